// The velmreg commands. Each prints its result or a message and returns the exit code.
#pragma once

#include <optional>
#include <string>

namespace velmreg {

struct Arguments {
    std::string command;
    std::string key;                  // KEY, or FILE for import
    std::string file;                 // FILE of export
    std::optional<std::string> value; // /v NAME ("" is the default value)
    std::optional<std::string> type;  // /t TYPE
    std::optional<std::string> data;  // /d DATA
    bool force = false;               // /f
};

int run_query(const Arguments& args);
int run_add(const Arguments& args);
int run_delete(const Arguments& args);
int run_export(const Arguments& args);
int run_import(const Arguments& args);

} // namespace velmreg
