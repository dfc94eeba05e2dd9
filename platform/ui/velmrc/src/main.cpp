// velmrc: compiles a resource script into a C++ source of the module's resource table.
//   velmrc [-I dir]... [-d depfile] -o output.cpp script.rc
#include "compile.h"
#include "tokens.h"

#include <cstring>
#include <fstream>
#include <iostream>

namespace {

int usage() {
    std::cerr << "usage: velmrc [-I dir]... [-d depfile] -o output.cpp script.rc\n";
    return 2;
}

// A Makefile rule naming every file read, for the build to rerun velmrc when one changes.
void write_depfile(const std::string& path, const std::string& target,
                   const std::set<std::string>& files) {
    std::ofstream out(path);
    out << target << ":";
    for (const auto& f : files) {
        out << " \\\n ";
        for (char c : f)
            out << (c == ' ' ? "\\ " : std::string(1, c));
    }
    out << "\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> include_dirs;
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "-I")
            include_dirs.emplace_back(value());
        else if (arg.starts_with("-I"))
            include_dirs.emplace_back(arg.substr(2));
        else if (arg == "-o")
            output = value();
        else if (arg == "-d")
            depfile = value();
        else if (!arg.starts_with("-") && script.empty())
            script = arg;
        else
            return usage();
    }
    if (output.empty() || script.empty())
        return usage();
    try {
        auto compiled = velm::rc::compile(script, include_dirs);
        std::string text = velm::rc::to_cpp(compiled.resources);
        std::ofstream out(output, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "velmrc: cannot write " << output << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        if (!depfile.empty())
            write_depfile(depfile, output, compiled.files);
    } catch (const velm::rc::Error& e) {
        std::cerr << e.what() << "\n";
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
