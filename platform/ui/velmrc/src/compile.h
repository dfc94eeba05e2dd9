// velmrc's stages: a script through the preprocessor and the parser, and the resources as a
// C++ source that registers them with the module it is linked into.
#pragma once

#include "resource.h"

#include <filesystem>
#include <set>

namespace velm::rc {

struct Compiled {
    std::vector<Resource> resources;
    std::set<std::string> files; // every file read
};

// Throws Error naming the file and line of the fault.
Compiled compile(const std::filesystem::path& script,
                 const std::vector<std::filesystem::path>& include_dirs);
Compiled compile_text(const std::string& text, const std::string& name,
                      const std::vector<std::filesystem::path>& include_dirs);

std::string to_cpp(const std::vector<Resource>& resources);

} // namespace velm::rc
