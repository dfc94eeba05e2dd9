// Opens the SDK's own log with the options of the registry when the module is loaded and closes
// it when the module is unloaded. One object per module, which its identity brings
// (module_static_init.cpp).
#pragma once

#include "log_options.h"

namespace orvsdi {

class CStaticInit {
public:
    CStaticInit();
    ~CStaticInit();
    CStaticInit(const CStaticInit&) = delete;
    CStaticInit& operator=(const CStaticInit&) = delete;

    const LogOptions& options() const { return options_; }
    bool log_opened() const { return log_opened_; }

private:
    LogOptions options_;
    bool log_opened_ = false;
};

} // namespace orvsdi
