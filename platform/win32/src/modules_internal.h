// Module names and the modules mapped into the process.
#pragma once

#include "velm_basetypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velm::win32 {

// The files LoadLibrary tries for `name`, in order: "X.dll" (or "X") is "libX.so" or "X.so"
// beside the program, then in LD_LIBRARY_PATH, then wherever dlopen looks; a name with a
// slash or backslash is a path.
std::vector<std::filesystem::path> module_candidates(std::u16string_view name);

// Whether the mapped file `path` is what GetModuleHandle(`name`) means.
bool module_name_matches(std::u16string_view name, const std::filesystem::path& path);

std::filesystem::path executable_path();

// A module mapped into the process; `base` is its HMODULE value.
struct MappedModule {
    uintptr_t base;
    std::filesystem::path path;
    bool is_program;
};

std::vector<MappedModule> mapped_modules();
// The module mapped at `base`; 0 means the program.
std::optional<MappedModule> mapped_module_at(uintptr_t base);

} // namespace velm::win32
