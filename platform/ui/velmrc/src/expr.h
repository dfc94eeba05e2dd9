// Constant expressions of the script and of preprocessor conditions, and the macros they use.
#pragma once

#include "tokens.h"

#include <map>
#include <optional>
#include <span>

namespace velm::rc {

struct Macro {
    bool function_like = false;
    std::vector<Token> body;
};

using Macros = std::map<std::string, Macro, std::less<>>;

// Evaluates the expression at `tokens[pos]`, stopping before the first token that cannot
// continue it (a comma, a string, a keyword). Object-like macros expand; an unknown identifier
// is 0 when `unknown_is_zero`, else an error naming it.
class Evaluator {
public:
    Evaluator(std::span<const Token> tokens, const Macros& macros, bool unknown_is_zero)
        : tokens_(tokens), macros_(macros), unknown_is_zero_(unknown_is_zero) {}

    int64_t evaluate(size_t& pos);
    // One operand of '|': stops before '|', '||' and '&&'.
    int64_t evaluate_operand(size_t& pos);
    // Whether the token at `pos` can start an expression.
    bool starts_expression(size_t pos) const;

private:
    int64_t binary(size_t& pos, int level);
    int64_t unary(size_t& pos);
    int64_t primary(size_t& pos);
    int64_t macro_value(const Token& name);
    const Token& at(size_t pos) const;
    bool punct(size_t pos, std::string_view op) const;

    std::span<const Token> tokens_;
    const Macros& macros_;
    bool unknown_is_zero_;
    int depth_ = 0;
};

// True when `t` is the identifier `word`, case aside.
bool is_word(const Token& t, std::string_view word);

} // namespace velm::rc
