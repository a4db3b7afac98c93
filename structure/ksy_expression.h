#pragma once
// The expression language of format definitions: literals, names of fields
// and instances, _root/_parent/_io/_index, arithmetic, comparisons, bit and
// logical operators, the ternary, member access, method calls, indexing,
// enum literals (kind::value) and the casts as<type> and sizeof<type>.
// parseExpression turns a text into a tree, or says where it stopped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class ExpressionKind {
    Integer,   // number
    Float,     // real
    String,    // text
    Boolean,   // number is 0 or 1
    Name,      // text: a field, instance, parameter or _root, _parent, _io, _index, _, _sizeof
    EnumValue, // path: the enum's scope and name, text: the value's name
    Member,    // operands[0].text
    Call,      // operands[0].text(operands[1..])
    Index,     // operands[0][operands[1]]
    Unary,     // text: "-", "~", "not"
    Binary,    // text: the operator; "and", "or" short-circuit
    Ternary,   // operands[0] ? operands[1] : operands[2]
    Cast,      // operands[0].as<text>
    SizeOf,    // sizeof<text>
    Array,     // [operands...]
};

struct Expression {
    ExpressionKind kind = ExpressionKind::Integer;
    std::int64_t number = 0;
    // An integer literal past the signed range (0xFFFFFFFFFFFFFFFF).
    bool unsignedNumber = false;
    double real = 0;
    std::string text;
    std::vector<std::string> path;
    std::vector<std::shared_ptr<const Expression>> operands;
};

using ExpressionPointer = std::shared_ptr<const Expression>;

struct ExpressionParse {
    ExpressionPointer expression;
    // Empty when the text parsed; else why, at column (0-based) of the text.
    std::string error;
    std::size_t column = 0;
};

[[nodiscard]] ExpressionParse parseExpression(std::string_view text);

} // namespace tav
