// The preprocessor of resource scripts: #include, #define, #undef, #if/#ifdef/#ifndef/#elif/
// #else/#endif, #pragma once, #error. Headers (.h) give only their directives, as C code in
// them means nothing to a script.
#pragma once

#include "expr.h"

#include <filesystem>
#include <set>

namespace velm::rc {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::filesystem::path> include_dirs)
        : include_dirs_(std::move(include_dirs)) {}

    // The script's tokens; throws Error.
    std::vector<Token> run(const std::filesystem::path& file);
    // A script given as text, under the name `name`, including from `dir`.
    std::vector<Token> run_text(const std::string& text, const std::string& name);

    const Macros& macros() const { return macros_; }
    // Every file read, for the build's dependency list.
    const std::set<std::string>& files() const { return files_; }

private:
    struct Condition {
        bool parent_active;
        bool taken;
        bool active;
        bool seen_else;
        Location where;
    };

    void process(const std::string& text, const std::filesystem::path& file, bool header);
    void directive(std::string_view line, const Location& where, const std::filesystem::path& file);
    void include(std::string_view rest, const Location& where, const std::filesystem::path& file);
    void define(std::string_view rest, const Location& where);
    bool condition(std::string_view expression, const Location& where);
    std::optional<std::filesystem::path> find(std::string_view name, bool quoted,
                                              const std::filesystem::path& from) const;
    bool active() const { return conditions_.empty() || conditions_.back().active; }

    std::vector<std::filesystem::path> include_dirs_;
    Macros macros_;
    std::vector<Token> out_;
    std::vector<Condition> conditions_;
    std::set<std::filesystem::path> once_;
    std::set<std::string> files_;
    int depth_ = 0;
};

} // namespace velm::rc
