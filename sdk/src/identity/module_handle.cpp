/*
 * Caches the module handle in an atomic; without a stored one, the first query looks it up, and
 * racing queries find the same value.
 */
#include "build_identity.h"

#include <atomic>

namespace orvsdi::build {
namespace {

std::atomic<HMODULE> g_module{nullptr};

HMODULE own_module() {
    HMODULE module = nullptr;
    // Finds the module by an address inside it, without raising its reference count, so no release
    // is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&own_module), &module);
    return module;
}

} // namespace

HMODULE module_handle() {
    HMODULE module = g_module.load(std::memory_order_acquire);
    if (!module) {
        module = own_module();
        g_module.store(module, std::memory_order_release);
    }
    return module;
}

void set_module_handle(HMODULE module) {
    g_module.store(module, std::memory_order_release);
}

} // namespace orvsdi::build
