// CoInitialize(Ex) and CoUninitialize: a count per thread.
#include "runtime_internal.h"

namespace velm::com {
namespace {
// Counts initializations separately on each thread, so one thread's call leaves another
// uninitialized.
thread_local unsigned t_init_count = 0;
} // namespace

bool thread_initialized() {
    return t_init_count > 0;
}

} // namespace velm::com

using velm::com::t_init_count;

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) {
    // A nested call answers S_FALSE yet still counts, so it needs its own CoUninitialize.
    return t_init_count++ == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize(void) {
    // Without this test a surplus call would wrap the unsigned count, and the thread would look
    // initialized.
    if (t_init_count > 0)
        --t_init_count;
}
