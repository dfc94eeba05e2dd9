/*
 * Reads a script line by line, carries out its directives and gathers the remaining text as one
 * flat token list. process sends directive lines to directive and active text to tokenize; an
 * #include calls process again, so included tokens land in out_ exactly where the #include stood.
 * Macros, the condition stack, the once set and the nesting depth are members shared by that whole
 * recursion, which is how a header's #define reaches the script. Faults in the script are thrown
 * as Error with the file and line.
 */
#include "preprocessor.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velm::rc {
namespace {

namespace fs = std::filesystem;

// The casts to unsigned char matter because std::isspace is undefined for negative values, which
// bytes above 0x7F can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The directive's name and the rest of its line.
std::pair<std::string_view, std::string_view> split_directive(std::string_view line) {
    // Expects a line whose first non-space character is '#'. Trimming again after it lets "#
    // define X" work, and a lone '#' yields an empty name, which directive ignores. Both results
    // are views into `line`.
    line = trim(trim(line).substr(1));
    size_t end = 0;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
        ++end;
    return {line.substr(0, end), trim(line.substr(end))};
}

// Files with these extensions contribute directives only; process drops their other text. The
// comparison is case-sensitive.
bool is_header(const fs::path& file) {
    auto ext = file.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".c";
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Joins lines that end in a backslash; each entry keeps its first line's number.
std::vector<std::pair<int, std::string>> logical_lines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool continued = false;
    while (std::getline(in, line)) {
        ++number;
        // The file is read in binary, so CRLF endings leave a '\r' here. It has to go before the
        // backslash test, or a continued line would not be recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool next = !line.empty() && line.back() == '\\';
        if (next)
            line.pop_back();
        // `continued` is set only after an entry has been stored, so lines.back() exists. The
        // space keeps words on both sides of the break apart: "A\" followed by "B" becomes "A B".
        if (continued)
            lines.back().second += " " + line;
        else
            lines.emplace_back(number, line);
        continued = next;
    }
    return lines;
}

// Follows /* */ comments through a line that is not tokenized.
void skip_comments(std::string_view line, bool& in_comment) {
    // Only the comment state is kept, so that a '#' inside a block comment of skipped text is not
    // taken for a directive.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (!in_comment && line.substr(i, 2) == "//")
            return;
        if (line.substr(i, 2) == (in_comment ? "*/" : "/*")) {
            in_comment = !in_comment;
            ++i;
        }
    }
}

} // namespace

std::vector<Token> Preprocessor::run(const fs::path& file) {
    if (!fs::exists(file))
        throw Error({file.string(), 0}, "cannot open file");
    files_.insert(file.string());
    process(read_file(file), file, is_header(file));
    // Hands the tokens over and leaves macros_ and files_ in place for their accessors.
    return std::move(out_);
}

// The text is never treated as a header, whatever `name` looks like. The name also serves as the
// path from which quoted includes are resolved.
std::vector<Token> Preprocessor::run_text(const std::string& text, const std::string& name) {
    process(text, name, false);
    return std::move(out_);
}

void Preprocessor::process(const std::string& text, const fs::path& file, bool header) {
    if (++depth_ > 64)
        throw Error({file.string(), 1}, "#include nested too deeply");
    // Conditions opened by the including files lie below this mark, so the check at the end
    // reports only an #if left open in this file, at that #if's own line.
    size_t open_conditions = conditions_.size();
    bool in_comment = false;
    for (auto& [number, line] : logical_lines(text)) {
        Location where{file.string(), number};
        if (!in_comment && trim(line).starts_with("#")) {
            directive(line, where, file);
            continue;
        }
        // Header text and inactive text are never tokenized, so C code or characters that tokenize
        // rejects cause no error there.
        if (header || !active()) {
            skip_comments(line, in_comment);
            continue;
        }
        for (auto& t : tokenize(line, where, in_comment))
            out_.push_back(std::move(t));
    }
    if (conditions_.size() > open_conditions)
        throw Error(conditions_.back().where, "#if without #endif");
    --depth_;
}

void Preprocessor::directive(std::string_view line, const Location& where, const fs::path& file) {
    auto [name, rest] = split_directive(line);
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // Taken before the push, so it describes the surrounding text. Under an inactive parent
        // the expression is not evaluated, but the condition is still pushed so that its #endif
        // finds its match.
        bool parent = active();
        bool value = false;
        if (parent)
            value = name == "if"      ? condition(rest, where)
                    : name == "ifdef" ? macros_.count(std::string(rest)) > 0
                                      : macros_.count(std::string(rest)) == 0;
        conditions_.push_back({parent, value, parent && value, false, where});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditions_.empty())
            throw Error(where, "#" + std::string(name) + " without #if");
        auto& c = conditions_.back();
        if (name == "endif") {
            conditions_.pop_back();
            return;
        }
        if (c.seen_else)
            throw Error(where, "#" + std::string(name) + " after #else");
        // The short circuit leaves an #elif expression unevaluated once a branch was taken or when
        // the parent is inactive. For #if 0, #elif 1, #else: the #elif becomes active and sets
        // `taken`, then the #else has a true value but stays inactive because `taken` is set.
        bool value = name == "else" || (c.parent_active && !c.taken && condition(rest, where));
        c.seen_else = name == "else";
        c.active = c.parent_active && !c.taken && value;
        c.taken |= c.active;
        return;
    }
    // The conditionals are handled above this test because they must be tracked in skipped text
    // too; everything below takes effect in active text only.
    if (!active())
        return;
    if (name == "include")
        include(rest, where, file);
    else if (name == "define")
        define(rest, where);
    else if (name == "undef")
        macros_.erase(std::string(rest));
    else if (name == "pragma") {
        // The canonical path makes different spellings of one file, such as "a/../b.h" and "b.h",
        // count as the same entry. include looks it up in the same form.
        if (trim(rest) == "once")
            once_.insert(fs::weakly_canonical(file));
    } else if (name == "error")
        throw Error(where, "#error " + std::string(rest));
    else if (!name.empty())
        throw Error(where, "unknown directive #" + std::string(name));
}

void Preprocessor::include(std::string_view rest, const Location& where, const fs::path& file) {
    if (rest.size() < 2 || !((rest.front() == '"' && rest.find('"', 1) != rest.npos) ||
                             (rest.front() == '<' && rest.find('>') != rest.npos)))
        throw Error(where, "#include expects \"file\" or <file>");
    bool quoted = rest.front() == '"';
    // Takes the text between the delimiters and ignores what follows: for "a.h" in quotes the
    // closing quote is at 4, so 3 characters are taken from index 1.
    auto name = rest.substr(1, rest.find(quoted ? '"' : '>', 1) - 1);
    auto found = find(name, quoted, file);
    if (!found) {
        if (!quoted)
            return; // a system header: it defines nothing a script uses
        throw Error(where, "cannot open include file '" + std::string(name) + "'");
    }
    // Tested before the file is read, so a repeated header adds neither tokens nor definitions.
    if (once_.count(fs::weakly_canonical(*found)))
        return;
    files_.insert(found->string());
    process(read_file(*found), *found, is_header(*found));
}

std::optional<fs::path> Preprocessor::find(std::string_view name, bool quoted,
                                           const fs::path& from) const {
    std::string fixed(name);
    // Scripts may write paths with backslashes, which are not separators on every platform.
    std::replace(fixed.begin(), fixed.end(), '\\', '/');
    std::vector<fs::path> dirs;
    // A quoted name is tried beside the including file first; a name in angle brackets is looked
    // up only in the include directories. The first match wins.
    if (quoted)
        dirs.push_back(from.parent_path());
    dirs.insert(dirs.end(), include_dirs_.begin(), include_dirs_.end());
    for (const auto& dir : dirs) {
        auto candidate = dir / fixed;
        if (fs::is_regular_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

void Preprocessor::define(std::string_view rest, const Location& where) {
    size_t end = 0;
    while (end < rest.size() &&
           (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
        ++end;
    if (end == 0)
        throw Error(where, "#define expects a name");
    std::string name(rest.substr(0, end));
    Macro macro;
    std::string_view body = rest.substr(end);
    // The parenthesis must touch the name: "F(x)" is function-like, while "F (x)" is an ordinary
    // macro whose body starts with '('.
    if (!body.empty() && body.front() == '(') {
        macro.function_like = true; // kept only so that #ifdef sees it
    } else {
        bool in_comment = false;
        try {
            macro.body = tokenize(body, where, in_comment);
        } catch (const Error&) {
            macro.body.clear(); // C text a script cannot use anyway
        }
    }
    // A later definition replaces the earlier one without an error. A body that failed to tokenize
    // still leaves the name defined, so #ifdef finds it.
    macros_[name] = std::move(macro);
}

// Replaces `defined` and `__has_include` with 1 or 0 first, while their operands are still plain
// names, and gives the resulting tokens to the Evaluator.
bool Preprocessor::condition(std::string_view expression, const Location& where) {
    bool in_comment = false;
    auto raw = tokenize(expression, where, in_comment);
    std::vector<Token> tokens;
    auto number = [&](bool value) {
        tokens.push_back({Token::Number, value ? "1" : "0", value ? 1u : 0u, false, false, where});
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        bool is_defined = raw[i].kind == Token::Identifier && raw[i].text == "defined";
        bool is_has_include = raw[i].kind == Token::Identifier && raw[i].text == "__has_include";
        if (!is_defined && !is_has_include) {
            tokens.push_back(raw[i]);
            continue;
        }
        // The parentheses are optional. For "defined(X)" at i = 0 the operand is at 2 and i ends
        // on the ')' at 3; for "defined X" the operand is at 1 and i ends there.
        bool paren = i + 1 < raw.size() && raw[i + 1].text == "(";
        size_t arg = i + (paren ? 2 : 1);
        if (arg >= raw.size())
            throw Error(where, "bad " + raw[i].text);
        if (is_defined)
            number(macros_.count(raw[arg].text) > 0);
        else
            number(raw[arg].kind == Token::String && find(raw[arg].text, true, where.file));
        i = arg + (paren ? 1 : 0);
    }
    Evaluator evaluator(tokens, macros_, true);
    size_t pos = 0;
    int64_t value = evaluator.evaluate(pos);
    // The expression has to use up all the tokens; anything left over is an error.
    if (pos != tokens.size())
        throw Error(where, "bad #if expression");
    return value != 0;
}

} // namespace velm::rc
