// The program and the shared objects mapped into the process.
#include "modules_internal.h"

#include <algorithm>
#include <link.h>
#include <unistd.h>
#include <utility>

namespace velm::win32 {
namespace {

struct Walk {
    std::vector<MappedModule> modules;
    bool first = true;
};

// Where the module's first loadable segment starts: what dladdr reports as its base.
uintptr_t mapped_base(const dl_phdr_info* info) {
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min<uintptr_t>(lowest, info->dlpi_phdr[i].p_vaddr);
    return lowest == UINTPTR_MAX ? 0 : info->dlpi_addr + lowest / page * page;
}

int visit(dl_phdr_info* info, size_t, void* data) {
    auto& walk = *static_cast<Walk*>(data);
    bool program = std::exchange(walk.first, false);
    const char* name = info->dlpi_name;
    // The program comes first with no name; the vDSO has a name that is no file.
    if (!program && (!name || name[0] != '/'))
        return 0;
    uintptr_t base = mapped_base(info);
    if (base)
        walk.modules.push_back(
            {base, program ? executable_path() : std::filesystem::path(name), program});
    return 0;
}

} // namespace

std::filesystem::path executable_path() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::vector<MappedModule> mapped_modules() {
    Walk walk;
    dl_iterate_phdr(&visit, &walk);
    return walk.modules;
}

std::optional<MappedModule> mapped_module_at(uintptr_t base) {
    for (auto& module : mapped_modules())
        if (base == 0 ? module.is_program : module.base == base)
            return module;
    return std::nullopt;
}

} // namespace velm::win32
