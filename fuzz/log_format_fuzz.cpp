// Fuzz target: the log formatters. Each input is one of: records of the driver's kernel log
// (kernel_log_case.h), messages and records of the user-mode log (user_log_case.h), or one
// conversion of the Windows printf dialect in the user-mode and kernel layers (printf_case.h).
#include "kernel_log_case.h"
#include "printf_case.h"
#include "user_log_case.h"
#include "velm/testsupport/testsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Formatters {
    velm::testsupport::TempHome home{"fuzz"};
    velm::testsupport::DebugCapture capture;

    Formatters() {
        velm::fuzz::prepare_kernel_log(home.path());
        velm::fuzz::open_user_logs(capture);
    }
    ~Formatters() {
        velm::fuzz::close_user_logs();
        velm::fuzz::close_kernel_log();
    }
};

std::unique_ptr<Formatters> g_formatters;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_formatters = std::make_unique<Formatters>();
    std::atexit([] { g_formatters.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        velm::fuzz::run_kernel_log_case(input, g_formatters->capture);
        break;
    case 1:
        velm::fuzz::run_user_log_case(input, g_formatters->capture);
        break;
    default:
        velm::fuzz::run_printf_case(input);
        break;
    }
    return 0;
}
