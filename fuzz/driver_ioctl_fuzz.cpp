// Fuzz target: the driver's request interface through DeviceIoControl, ReadFile and WriteFile on
// the simulated boards. After every input: no request completed twice or left pending, no DMA
// fault, every access flag free, no pool left over (see DriverSession::check_after_input).
#include "ioctl_script.h"
#include "ioctl_session.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<velm::fuzz::DriverSession> g_session;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_session = std::make_unique<velm::fuzz::DriverSession>();
    // The machine goes down before the kernel layer's own statics do.
    std::atexit([] { g_session.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velm::fuzz::IoctlScript script(*g_session, data, size);
    script.run();
    g_session->check_after_input();
    return 0;
}
