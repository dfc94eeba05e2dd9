// The module's error reports and traces, recorded for the host.
#include "library.h"

namespace velm::halcon {

// The answer holds for every later HProcessErr until it is set again or reset() puts HACQ_OK back.
void set_process_err_answer(HAcqErr answer) {
    auto& s = library::state();
    std::lock_guard guard(s.lock);
    s.process_err_answer = answer;
}

} // namespace velm::halcon

namespace {

// A std::string must not be built from a null pointer, so a missing text is recorded as an empty
// one.
std::string text_of(const char* text) {
    return text ? text : "";
}

} // namespace

// Returns the answer set beforehand, not the error reported, which is only recorded.
HAcqErr HProcessErr(const char* call, HAcqErr error, int32_t line, const char* file) {
    auto& s = velm::halcon::library::state();
    std::lock_guard guard(s.lock);
    velm::halcon::library::record(
        s.calls.errors, velm::halcon::ErrorReport{text_of(call), error, line, text_of(file)});
    return s.process_err_answer;
}

void IOSpyProcCall(const char* call, int32_t line, const char* file) {
    auto& s = velm::halcon::library::state();
    std::lock_guard guard(s.lock);
    velm::halcon::library::record(s.calls.spy,
                                  velm::halcon::SpyCall{text_of(call), line, text_of(file)});
}
