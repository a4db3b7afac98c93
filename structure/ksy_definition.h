#pragma once
// A format definition as read from a .ksy file: its types, each with the
// fields of its sequence, its instances, its enums and its nested types.
// Every expression is parsed when the file is read, so a definition that
// loads has no syntax left to fail on; names are resolved while the data
// is read, where a missing one is that field's failure.

#include "source/types.h"
#include "structure/ksy_expression.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

// Where something stands in a definition file: line and column from 1.
struct DefinitionPlace {
    std::string file;
    int line = 0;
    int column = 0;
};

enum class Endian { Unset, Little, Big };

// What a field reads: a built-in type, a type of the definition, or, with
// a switch, the type the first matching case names.
struct TypeReference {
    enum class Kind { None, Unsigned, Signed, Float, Bits, String, TerminatedString, User, Switch };
    Kind kind = Kind::None; // None: bytes (with size, size-eos or a terminator)
    int width = 0;          // bytes; bits for Bits
    Endian endian = Endian::Unset;
    std::string userName;                     // "header", "elf::header"
    std::vector<ExpressionPointer> arguments; // a user type's parameters
    ExpressionPointer switchOn;
    // A case of "_" is the default; its key is null.
    std::vector<std::pair<ExpressionPointer, std::shared_ptr<TypeReference>>> cases;
};

enum class Repeat { None, Eos, Expression, Until };

struct ProcessStep {
    enum class Kind { None, Zlib, Xor, RotateLeft, RotateRight };
    Kind kind = Kind::None;
    ExpressionPointer argument;
};

struct ValidRule {
    ExpressionPointer equals;
    ExpressionPointer min;
    ExpressionPointer max;
    std::vector<ExpressionPointer> anyOf;
    ExpressionPointer expression; // with _ as the value
    [[nodiscard]] bool any() const { return equals || min || max || !anyOf.empty() || expression; }
};

// A field of a sequence, or an instance.
struct AttributeDefinition {
    std::string id;
    DefinitionPlace place;
    std::string doc;
    TypeReference type;
    ExpressionPointer size;
    bool sizeEos = false;
    std::optional<std::vector<Byte>> contents;
    std::optional<int> terminator;
    bool include = false;
    bool consume = true;
    bool eosError = true;
    std::optional<int> padRight;
    std::string encoding;
    Repeat repeat = Repeat::None;
    ExpressionPointer repeatExpression; // the count, or the condition for until
    ExpressionPointer condition;        // if
    ProcessStep process;
    std::string enumName;
    ValidRule valid;
    // Instances only.
    bool isInstance = false;
    ExpressionPointer position;
    ExpressionPointer stream; // io
    ExpressionPointer value;
};

struct EnumDefinition {
    std::string name;
    std::map<std::int64_t, std::string> names;
    std::map<std::string, std::int64_t> values;
    std::map<std::int64_t, std::string> docs;
};

struct TypeDefinition {
    std::string name;
    DefinitionPlace place;
    std::string doc;
    // The type whose types: section holds this one; null for a file's root.
    const TypeDefinition* scope = nullptr;
    // The definition this type belongs to (for its imports).
    const struct FormatDefinition* format = nullptr;
    std::vector<AttributeDefinition> sequence;
    std::vector<AttributeDefinition> instances;
    std::map<std::string, std::unique_ptr<TypeDefinition>> types;
    std::map<std::string, EnumDefinition> enums;
    std::vector<std::string> parameters;
    // meta of this type; unset ones are inherited from the type that reads it.
    Endian endian = Endian::Unset;
    ExpressionPointer endianSwitch;
    std::vector<std::pair<ExpressionPointer, Endian>> endianCases;
    std::optional<bool> bitEndianBig;
    std::string encoding;
};

struct FormatDefinition {
    std::string id;
    std::string title;
    std::string file;
    std::vector<std::string> fileExtensions;
    std::unique_ptr<TypeDefinition> root;
    std::vector<std::shared_ptr<const FormatDefinition>> imports;
};

} // namespace tav
