/*
 * Passes the text and line of a host call on to the host's trace and error functions.
 */
#include "host_calls.h"

namespace hvelmora {

void spy(const HostCall& call) {
    if (HROInfo.spy && HROInfo.spy_framegrabber)
        IOSpyProcCall(call.text, call.line, kSource);
}

HAcqErr failed(const HostCall& call, HAcqErr error) {
    const HAcqErr answer = HProcessErr(call.text, error, call.line, kSource);
    // HProcessErr may replace the error, but its HACQ_OK never hides the failure.
    return answer == HACQ_OK ? error : answer;
}

} // namespace hvelmora
