/*
 * Ties the log's lifetime to an object: construction reads the options, opens and sets up the log,
 * and destruction closes it.
 */
#include "static_init.h"

#include "TalLog.h"
#include "build_identity.h"

namespace orvsdi {

CStaticInit::CStaticInit() : options_(read_log_options()) {
    const DWORD handle = build::log_handle();
    if (TLCreateOwnLog(handle) != 0)
        return;
    // Set before the initialization, so that a log which was created but failed to initialize is
    // still closed.
    log_opened_ = true;
    const WCHAR* dir = options_.has_log_dir ? options_.log_dir.c_str() : nullptr;
    if (TLInitOwnLogW(handle, u"ORVSDI", dir, 0, 0, options_.sys_detail, options_.file_detail,
                      options_.ide_detail) != 0)
        return;
    const struct {
        DWORD detail;
        DWORD threshold;
        DWORD output;
    } outputs[] = {{options_.sys_detail, options_.sys_threshold, TL_OUTPUT_SYSTEM},
                   {options_.file_detail, options_.file_threshold, TL_OUTPUT_FILE},
                   {options_.ide_detail, options_.ide_threshold, TL_OUTPUT_IDE}};
    for (const auto& output : outputs)
        if (output.detail != 0)
            TLSetOwnLogSeverityThreshold(handle, output.threshold, output.output);
}

CStaticInit::~CStaticInit() {
    if (log_opened_)
        TLCloseOwnLog(build::log_handle());
}

} // namespace orvsdi
