// The host's global variables and switches.
#include "library.h"

int32_t HTraceMemory = 0;
HAcqROInfo HROInfo = {};

using velm::halcon::library::Global;

namespace {

// The variable's own type decides what is written, so value_out must point to an int64_t, a double
// or a const char* to match. A text is handed out as a pointer into the stored string.
void read_value(const Global& global, void* value_out) {
    switch (global.type) {
    case HACQ_PAR_INT:
        *static_cast<int64_t*>(value_out) = global.l;
        break;
    case HACQ_PAR_DOUBLE:
        *static_cast<double*>(value_out) = global.d;
        break;
    default:
        *static_cast<const char**>(value_out) = global.s.c_str();
        break;
    }
}

HAcqErr write_value(Global& global, double value, const char* text) {
    switch (global.type) {
    case HACQ_PAR_INT:
        // The number arrives as a double even for an integer variable, and the cast cuts off its
        // fraction: 2.7 is stored as 2.
        global.l = int64_t(value);
        return HACQ_OK;
    case HACQ_PAR_DOUBLE:
        global.d = value;
        return HACQ_OK;
    default:
        // Only a text variable needs text; for the numeric types the argument is ignored.
        if (!text)
            return HACQ_ERR_PARAMETER;
        global.s = text;
        return HACQ_OK;
    }
}

} // namespace

// A text read stays valid until the variable is written again.
HAcqErr HAccessGlVar(HAcqProc /*proc_id*/, int32_t global, int32_t mode, void* value_out,
                     double value, char* text, Hkey /*key*/, int32_t /*index*/) {
    auto& s = velm::halcon::library::state();
    std::lock_guard guard(s.lock);
    // Looked up with find, as indexing the map would create an unknown variable instead of
    // answering HACQ_ERR_GLOBAL.
    auto found = s.globals.find(global);
    if (found == s.globals.end())
        return HACQ_ERR_GLOBAL;
    if (mode == GV_READ_INFO) {
        if (!value_out)
            return HACQ_ERR_PARAMETER;
        read_value(found->second, value_out);
        return HACQ_OK;
    }
    if (mode == GV_WRITE_INFO)
        return write_value(found->second, value, text);
    return HACQ_ERR_PARAMETER;
}
