/*
 * Computes integer expressions in 64 bits by recursive descent over a span of tokens. The position
 * is passed by reference through all the steps and ends on the first token that does not continue
 * the expression, where the caller goes on. One routine serves all binary operators by walking the
 * precedence table from the loosest level down to the prefixes and single values. A macro's body
 * is evaluated on its own by a nested evaluator, so its value enters the outer expression as if in
 * parentheses.
 */
#include "expr.h"

#include <array>
#include <strings.h>

namespace velm::rc {
namespace {

// Binary operators, lowest precedence first.
const std::array<std::vector<std::string_view>, 10> kLevels = {{
    {"||"},
    {"&&"},
    {"|"},
    {"^"},
    {"&"},
    {"==", "!="},
    {"<", ">", "<=", ">="},
    {"<<", ">>"},
    {"+", "-"},
    {"*", "/", "%"},
}};

int64_t apply(std::string_view op, int64_t a, int64_t b, const Location& where) {
    // Tested before anything else, as dividing by zero is undefined in C++; the script gets an
    // error with a location instead.
    if ((op == "/" || op == "%") && b == 0)
        throw Error(where, "division by zero");
    if (op == "||")
        return a || b;
    if (op == "&&")
        return a && b;
    if (op == "|")
        return a | b;
    if (op == "^")
        return a ^ b;
    if (op == "&")
        return a & b;
    if (op == "==")
        return a == b;
    if (op == "!=")
        return a != b;
    if (op == "<")
        return a < b;
    if (op == ">")
        return a > b;
    if (op == "<=")
        return a <= b;
    if (op == ">=")
        return a >= b;
    // The count is kept within 0 to 63, since a wider shift of a 64-bit value is undefined. A
    // count of 64 therefore shifts by 0.
    if (op == "<<")
        return a << (b & 63);
    if (op == ">>")
        return a >> (b & 63);
    if (op == "+")
        return a + b;
    if (op == "-")
        return a - b;
    if (op == "*")
        return a * b;
    if (op == "/")
        return a / b;
    return a % b;
}

} // namespace

bool is_word(const Token& t, std::string_view word) {
    // Sizes are compared first, or "NOTE" would match "NOT" on its first three letters. A quoted
    // string never counts as a word.
    return t.kind == Token::Identifier && t.text.size() == word.size() &&
           strncasecmp(t.text.data(), word.data(), word.size()) == 0;
}

const Token& Evaluator::at(size_t pos) const {
    if (pos >= tokens_.size()) {
        // With no tokens there is no location to report, so an empty token is returned and
        // primary() makes the error. It is static because a reference to it leaves the function.
        static const Token end{Token::Punct, "", 0, false, false, {}};
        if (tokens_.empty())
            return end;
        throw Error(tokens_.back().where, "unexpected end of input");
    }
    return tokens_[pos];
}

bool Evaluator::punct(size_t pos, std::string_view op) const {
    // False past the end, so callers can probe without checking the position.
    return pos < tokens_.size() && tokens_[pos].kind == Token::Punct && tokens_[pos].text == op;
}

bool Evaluator::starts_expression(size_t pos) const {
    if (pos >= tokens_.size())
        return false;
    const Token& t = tokens_[pos];
    if (t.kind == Token::Number)
        return true;
    // Other identifiers are refused, which lets a caller tell a keyword or a name from a number.
    if (t.kind == Token::Identifier)
        return macros_.count(t.text) > 0 || is_word(t, "NOT");
    return t.kind == Token::Punct &&
           (t.text == "(" || t.text == "-" || t.text == "~" || t.text == "!" || t.text == "+");
}

int64_t Evaluator::evaluate(size_t& pos) {
    return binary(pos, 0);
}

int64_t Evaluator::evaluate_operand(size_t& pos) {
    // Level 3 is '^', the first one tighter than '|', so the operators of levels 0 to 2 are left
    // to the caller.
    return binary(pos, 3);
}

// Reads operands one level tighter and folds them from the left: 10 - 3 - 2 gives 5, and 2 + 3 * 4
// gives 14 because the product is complete before the sum is applied.
int64_t Evaluator::binary(size_t& pos, int level) {
    if (level == int(kLevels.size()))
        return unary(pos);
    int64_t value = binary(pos, level + 1);
    for (;;) {
        std::string_view op;
        for (auto candidate : kLevels[size_t(level)])
            if (punct(pos, candidate))
                op = candidate;
        if (op.empty())
            return value;
        // Taken before moving on, so that a division by zero is reported at its operator.
        const Location where = at(pos).where;
        ++pos;
        value = apply(op, value, binary(pos, level + 1), where);
    }
}

// Calls itself for the operand, so prefixes may be stacked, and they bind tighter than any binary
// operator: -2 + 3 is 1.
int64_t Evaluator::unary(size_t& pos) {
    if (punct(pos, "-"))
        return -unary(++pos);
    if (punct(pos, "+"))
        return unary(++pos);
    if (punct(pos, "~") || (pos < tokens_.size() && is_word(tokens_[pos], "NOT")))
        return ~unary(++pos);
    if (punct(pos, "!"))
        return !unary(++pos);
    return primary(pos);
}

int64_t Evaluator::primary(size_t& pos) {
    const Token& t = at(pos);
    if (t.kind == Token::Number) {
        ++pos;
        return t.value;
    }
    if (punct(pos, "(")) {
        ++pos;
        int64_t value = binary(pos, 0);
        if (!punct(pos, ")"))
            throw Error(at(pos).where, "')' expected");
        ++pos;
        return value;
    }
    if (t.kind == Token::Identifier) {
        ++pos;
        return macro_value(t);
    }
    throw Error(t.where, "value expected" + (t.text.empty() ? "" : ", found '" + t.text + "'"));
}

int64_t Evaluator::macro_value(const Token& name) {
    auto it = macros_.find(name.text);
    // A function-like macro has no value as a bare name, so it is treated as an unknown
    // identifier.
    if (it == macros_.end() || it->second.function_like) {
        if (unknown_is_zero_)
            return 0;
        throw Error(name.where, "undefined identifier '" + name.text + "'");
    }
    // The depth is handed on to each nested evaluator, which ends a macro that refers to itself,
    // directly or through others, before the recursion exhausts the stack.
    if (depth_ > 32)
        throw Error(name.where, "macro '" + name.text + "' expands into itself");
    const auto& body = it->second.body;
    if (body.empty())
        throw Error(name.where, "'" + name.text + "' has no value");
    ++depth_;
    Evaluator inner(body, macros_, unknown_is_zero_);
    inner.depth_ = depth_;
    size_t p = 0;
    int64_t value = inner.evaluate(p);
    --depth_;
    // The whole body must be used up: a body such as 1, 2 stops at the comma and is refused.
    if (p != body.size())
        throw Error(name.where, "'" + name.text + "' is not a constant expression");
    return value;
}

} // namespace velm::rc
