#include "machine_lookup.h"

#include "velm/sim/bus.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace velm::kernel {
namespace {

// VELMORA_SIM_LIBRARY, else the library beside the kernel's, else (a build tree, where the two
// lie apart) the one the program already linked or the loader finds.
void* load_simulation_library() {
    if (const char* env = std::getenv("VELMORA_SIM_LIBRARY"); env && *env)
        return dlopen(env, RTLD_NOW | RTLD_LOCAL);
    const std::string beside = kernel_directory() + "/libvelmsim.so";
    if (void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL))
        return library;
    return dlopen("libvelmsim.so", RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string kernel_directory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&kernel_directory), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path().string();
    return ".";
}

std::shared_ptr<sim::Machine> machine_from_simulation() {
    // Never closed: the machine's cards run code of the library until the process ends.
    void* library = load_simulation_library();
    if (!library) {
        std::fprintf(stderr, "velmkernel: no simulated machine: %s\n", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<sim::MachineEntryPoint>(dlsym(library, sim::kMachineEntryPoint));
    if (!entry) {
        std::fprintf(stderr, "velmkernel: no simulated machine: %s\n", dlerror());
        return nullptr;
    }
    std::shared_ptr<sim::Machine> machine;
    entry(&machine);
    return machine;
}

} // namespace velm::kernel
