// How Windows module names become shared-object files.
#include "modules_internal.h"

#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace velm::win32 {
namespace {

namespace fs = std::filesystem;

// The size test comes first because std::equal reads as many bytes from `b` as `a` holds. The
// casts are needed since tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower((unsigned char)x) == tolower((unsigned char)y);
           });
}

// The shared-object file names for one module file name.
std::vector<std::string> file_names(const std::string& name) {
    std::string_view n(name);
    if (n.ends_with('.')) // "X." names a file without an extension
        return {std::string(n.substr(0, n.size() - 1))};
    fs::path p(name);
    // "X" and "X.dll" both give libX.so, then X.so; a name with another extension, such as "X.so",
    // comes back unchanged.
    if (!p.has_extension())
        p += ".dll";
    std::string stem = p.stem().string();
    if (iequals(p.extension().string(), ".dll"))
        return {"lib" + stem + ".so", stem + ".so"};
    return {name};
}

std::vector<fs::path> search_directories() {
    std::vector<fs::path> dirs{executable_path().parent_path()};
    if (const char* env = getenv("LD_LIBRARY_PATH")) {
        std::string_view list(env);
        // Empty entries are skipped: "/a::/b" yields "/a" and "/b". At the last entry `end` is
        // list.size(), so `start` moves past it and the loop ends.
        for (size_t start = 0; start <= list.size();) {
            size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                dirs.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    return dirs;
}

} // namespace

std::vector<fs::path> module_candidates(std::u16string_view name) {
    std::string narrow = to_utf8(name);
    std::vector<fs::path> out;
    if (narrow.find_first_of("/\\") != narrow.npos) {
        std::error_code ec;
        fs::path path =
            fs::absolute(map_path(name), ec).lexically_normal(); // as the module list has it
        for (const auto& file : file_names(path.filename().string()))
            out.push_back(path.parent_path() / file);
        // The path as given comes last, after its .so forms, unless file_names already produced
        // it.
        if (std::find(out.begin(), out.end(), path) == out.end())
            out.push_back(path);
        return out;
    }
    auto files = file_names(narrow);
    // Directory order outranks file order, and only files that exist are listed, as absolute paths
    // that dlopen opens without searching.
    for (const auto& dir : search_directories())
        for (const auto& file : files)
            if (std::error_code ec; fs::is_regular_file(dir / file, ec))
                out.push_back(fs::absolute(dir / file, ec).lexically_normal());
    // Bare names have no slash, so dlopen does its own search. They are added unchecked, which
    // keeps the list from being empty.
    for (const auto& file : files)
        out.emplace_back(file);
    return out;
}

bool module_name_matches(std::u16string_view name, const fs::path& path) {
    std::string narrow = to_utf8(name);
    if (narrow.find_first_of("/\\") != narrow.npos) {
        auto files = module_candidates(name);
        // Paths are compared exactly, including case, unlike the bare names below.
        return std::find(files.begin(), files.end(), path) != files.end();
    }
    std::string mapped = path.filename().string();
    // A versioned file matches too: for "X", "libX.so.1" begins with "libX.so.", while
    // "libX.sound" does not.
    for (const auto& file : file_names(narrow))
        if (iequals(mapped, file) ||
            (mapped.size() > file.size() && iequals(mapped.substr(0, file.size() + 1), file + ".")))
            return true;
    return false;
}

} // namespace velm::win32
