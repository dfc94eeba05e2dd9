// The info queries: the interface's name, the defaults and the list of additional parameters.
#include "callbacks.h"

#include "host_calls/host_calls.h"
#include "slots/slots.h"

// Sizes the allocation, bounds the loop and is the count reported, so the three cannot drift
// apart.
#define FG_PARAM_NUM 15

namespace hvelmora {
namespace {

// The names of the additional parameters; the other entries are empty texts.
constexpr const char* kParameterNames[] = {"volatile", "revision", "grab_timeout"};

// Hands the list over through values, in memory from the host's allocator; nothing here frees it.
// On failure both outputs keep the null and 0 that info gave them.
HAcqErr parameter_list(HAcqProc proc_id, Hcpar** values, int32_t* num_values) {
    void* val = nullptr;
    const size_t size = size_t(FG_PARAM_NUM * sizeof(Hcpar));
    const HAcqErr result = traced(kAllocParams, [&] {
        return HTraceMemory ? HXAllocMemCheck(proc_id, size, kSource, kAllocParams.line, -112, &val)
                            : HXAlloc(proc_id, size, &val);
    });
    if (result != HACQ_OK)
        return result;
    auto* list = static_cast<Hcpar*>(val);
    for (int i = 0; i < FG_PARAM_NUM; ++i) {
        list[i] = Hcpar{};
        // Entries 0 to 2 get the three names, 3 to 14 the empty text, so s is a valid string in
        // each entry.
        list[i].par.s = i < int(std::size(kParameterNames)) ? kParameterNames[i] : "";
        list[i].type = HACQ_PAR_STRING;
    }
    *values = list;
    *num_values = FG_PARAM_NUM;
    return HACQ_OK;
}

} // namespace

// The outputs are cleared before the query is looked at, so a query without values answers null
// and 0.
HAcqErr info(HAcqProc proc_id, int32_t query, const char** text, Hcpar** values,
             int32_t* num_values) {
    if (!text || !values || !num_values)
        return HACQ_ERR_PARAMETER;
    *values = nullptr;
    *num_values = 0;
    switch (query) {
    case 2:
        *text = "Bramel Velmora";
        return HACQ_OK;
    case 3:
        *text = "Default values (as used for open_framegrabber).";
        // The text is already set when the host is asked, so it stands even if the call fails and
        // its error is returned.
        return traced(kGetDefaults,
                      [&] { return HFgGetDefaults(proc_id, class_record(), values, num_values); });
    case 4:
        *text = "Additional parameters for this frame grabber.";
        return parameter_list(proc_id, values, num_values);
    case 0:
    case 1:
    case 5:
    case 6:
        *text = "";
        return HACQ_OK;
    // An unknown query still answers HACQ_OK; only the text tells the caller.
    default:
        *text = "Unsupported query!";
        return HACQ_OK;
    }
}

} // namespace hvelmora
