/*
 * Creates a log under a fixed handle, initialises it at detail 5, then sets its IDE output
 * threshold to severity 0; a nonzero status from a step fails `require`.
 */
#include "sdk_log.h"

#include "fuzz_check.h"

#include "TalLog.h"

namespace velm::fuzz {

void open_sdk_log() {
    constexpr DWORD kSdkLog = 0x5141524E; // the shared library's log handle
    constexpr DWORD kMostDetail = 5;
    require(TLCreateOwnLog(kSdkLog) == 0, "TLCreateOwnLog");
    require(TLInitOwnLogW(kSdkLog, u"fuzz", nullptr, 0, 0, 0, 0, kMostDetail) == 0,
            "TLInitOwnLogW");
    require(TLSetOwnLogSeverityThreshold(kSdkLog, 0, TL_OUTPUT_IDE) == 0,
            "TLSetOwnLogSeverityThreshold");
}

} // namespace velm::fuzz
