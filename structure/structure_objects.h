#pragma once
// What reading a definition over the data makes: structures holding their
// fields in the order read, arrays, and the values of scalars. Reading is
// lazy: a structure with a size of its own is read when its fields are
// asked for, an instance when it is asked for, and a repeat of items whose
// size is known without reading them (a fixed-width type, a constant size)
// makes each item only when it is asked for, so a repeat over 16 GiB costs
// nothing until it is shown.
//
// Data that does not fit never throws out of here: the field that failed
// keeps the reason (a contents mismatch, a valid rule, the end of the data,
// an expression naming nothing) and the structure holds every field read
// before it.

#include "source/address_range.h"
#include "source/types.h"
#include "structure/byte_source.h"
#include "structure/ksy_definition.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tav {

struct StructObject;
struct ArrayObject;
struct ReadSession;

// A window of bytes a structure reads from: a span of the buffer, or bytes
// made by a process step (zlib, xor, rol/ror), which stand for the span of
// the buffer they were made from.
struct DataStream {
    const ByteSource* source = nullptr;
    Address base = 0;
    Size length = 0;
    std::shared_ptr<const std::vector<Byte>> made;
    // For made bytes: the buffer's span they came from.
    Address madeFrom = 0;
    Size madeFromLength = 0;

    [[nodiscard]] Size read(Size offset, Size count, Byte* destination) const;
    // The buffer's address of offset, and the span that count bytes from
    // there cover (made bytes: the whole span they came from).
    [[nodiscard]] Address addressOf(Size offset) const { return made ? madeFrom : base + offset; }
    [[nodiscard]] Size spanOf(Size count) const { return made ? madeFromLength : count; }
};

using StreamPointer = std::shared_ptr<const DataStream>;

struct Value {
    enum class Kind { None, Integer, Float, Boolean, Bytes, String, Struct, Array, Stream, Enum };
    Kind kind = Kind::None;
    std::int64_t integer = 0;
    bool isUnsigned = false;
    double real = 0;
    // A String's text (UTF-8); the bytes of a Bytes value made by an expression.
    std::string text;
    // A Bytes value read from the data: held as where it is, read when used.
    StreamPointer stream;
    Size offset = 0;
    Size length = 0;
    std::shared_ptr<StructObject> structure;
    std::shared_ptr<ArrayObject> array;
    const EnumDefinition* enumeration = nullptr;

    static Value ofInteger(std::int64_t number, bool unsignedNumber = false) {
        Value value;
        value.kind = Kind::Integer;
        value.integer = number;
        value.isUnsigned = unsignedNumber && number < 0;
        return value;
    }
    static Value ofBoolean(bool truth) {
        Value value;
        value.kind = Kind::Boolean;
        value.integer = truth ? 1 : 0;
        return value;
    }
    static Value ofFloat(double number) {
        Value value;
        value.kind = Kind::Float;
        value.real = number;
        return value;
    }
    static Value ofString(std::string text) {
        Value value;
        value.kind = Kind::String;
        value.text = std::move(text);
        return value;
    }
    static Value ofBytes(std::string bytes) {
        Value value;
        value.kind = Kind::Bytes;
        value.text = std::move(bytes);
        value.length = value.text.size();
        return value;
    }
};

// One field as read: where its bytes are in the buffer and what they hold.
struct FieldRecord {
    std::string name;
    const AttributeDefinition* attribute = nullptr;
    Address address = 0;
    Size size = 0;
    Value value;
    // Why the field failed; empty when it was read.
    std::string error;
    // For an instance: whether it has been worked out yet.
    bool evaluated = false;
    // Its if was false: the field is not there.
    bool absent = false;
};

struct StructObject : std::enable_shared_from_this<StructObject> {
    const TypeDefinition* type = nullptr;
    std::shared_ptr<ReadSession> session;
    StructObject* parent = nullptr;
    StructObject* root = nullptr;
    StreamPointer stream;
    Size start = 0;
    Size end = 0;
    // The parse is running or has run.
    bool started = false;
    bool parsed = false;
    // The first failure in this structure or in a structure it holds.
    std::string error;
    Endian endian = Endian::Unset;
    bool bitEndianBig = true;
    std::string encoding;
    std::map<std::string, Value> parameters;
    std::vector<FieldRecord> fields;
    std::unordered_map<std::string, std::size_t> fieldIndex;
    std::vector<FieldRecord> instances; // as the definition lists them
    std::vector<bool> instanceRunning;
    // While the sequence is read: the position reached (for _io.pos).
    Size position = 0;
};

struct ArrayObject {
    // Items read one after the other, with the span of each.
    std::vector<Value> items;
    std::vector<AddressRange> spans;
    // Or items worked out from a fixed size: count of itemSize bytes each,
    // from offset first of stream; each made when asked for.
    bool computed = false;
    Size count = 0;
    Size itemSize = 0;
    Size first = 0;
    StreamPointer stream;
    const AttributeDefinition* attribute = nullptr;
    StructObject* owner = nullptr;
    std::unordered_map<Size, FieldRecord> madeItems;
    // Why an item could not be read, and which (items.size() when it
    // failed before it had any value); empty when none failed.
    std::string error;
    Size failedIndex = 0;

    [[nodiscard]] Size size() const { return computed ? count : items.size(); }
};

// Reads the root type of definition over source; the root's own fields
// are read at once.
[[nodiscard]] std::shared_ptr<StructObject>
readStructure(const std::shared_ptr<const FormatDefinition>& definition, const ByteSource& source);

// Reads structure's sequence if it has not been read yet.
void ensureParsed(StructObject& structure);
// Works out the instance at index of structure's type, once.
const FieldRecord& instanceAt(StructObject& structure, std::size_t index);
// The item at index of array as a field named "[index]".
FieldRecord arrayItem(ArrayObject& array, Size index);

// A value as the tree shows it: integers in decimal with hex beside, an
// enum by its name, a text quoted, bytes as their first few; nothing for a
// structure or an array.
[[nodiscard]] std::string valueText(const Value& value);

} // namespace tav
