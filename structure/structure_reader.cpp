/*
 * Reads a format definition over a byte source into a tree of structures, arrays and values, and
 * works out the expressions that steer the reading. readStructure builds the root and a session
 * shared by the whole tree; Reader::parse then walks a sequence with a cursor, where readField
 * handles conditions and repeats, readItem picks the type, and readBuiltIn, readSized or
 * makeStruct take the bytes. Expressions reach back into the tree, so working one out may parse
 * another structure or instance midway. Failures travel as DataFailure to the record, array or
 * structure that keeps the reason. The session changes without locks, even on reads, so a tree
 * belongs to one thread at a time.
 */
#include "structure/structure_objects.h"

#include "structure/text_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace tav {

namespace {

// Structures and instances nested deeper than this are taken for a cycle
// of the definition (a type that holds itself, an instance that reads itself).
constexpr int DEEPEST_NESTING = 128;
// Items a repeat reads one by one at most; past it the repeat fails rather
// than filling the memory.
constexpr Size MOST_READ_ITEMS = 50'000'000;
// The largest bytes an expression, a terminator search or a process step
// takes into memory.
constexpr Size LARGEST_HELD_BYTES = Size{256} << 20;

// Thrown when the data or an expression does not fit. It is no std::exception, so the handlers
// here catch just these failures and let others, such as a failed allocation, pass through.
struct DataFailure {
    std::string reason;
};

// Being noreturn, it can stand as the last statement of a function that returns a value, as in
// integerOf and compareValues.
[[noreturn]] void failWith(std::string reason) {
    throw DataFailure{std::move(reason)};
}

std::string hexText(Size value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads whole blocks of the buffer, so that fields of a few bytes each do
// not each go through the buffer's patches.
class CachedSource final : public ByteSource {
public:
    // The inner source is held by reference and must outlive the tree. Its size is taken once, and
    // a block already held is not refreshed, so bytes that change later may still be seen as they
    // were.
    explicit CachedSource(const ByteSource& inner) : inner_(inner), size_(inner.size()) {}
    [[nodiscard]] Size size() const override { return size_; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        // Requests over 32 KiB go straight to the inner source and leave the held block as it is,
        // so one large read does not push out the block that small fields nearby are using.
        if (length > BLOCK / 2) {
            return inner_.read(address, length, destination);
        }
        Size done = 0;
        while (done < length) {
            const Address at = address + done;
            if (!(valid_ && at >= start_ && at < start_ + count_)) {
                // Rounds down to a block boundary: 0x12345 loads the block at 0x10000. A 4-byte
                // read at 0x1FFFE takes 2 bytes from that block, then comes round again and loads
                // 0x20000 for the other 2.
                start_ = at & ~(BLOCK - 1);
                block_.resize(BLOCK);
                count_ = inner_.read(start_, BLOCK, block_.data());
                valid_ = true;
                // The block came back too short to hold the wanted address, so the data ends here.
                // The count gathered so far is returned, and callers tell the end of the data by
                // that short count.
                if (at >= start_ + count_) {
                    return done;
                }
            }
            const Size take = std::min(length - done, start_ + count_ - at);
            std::memcpy(destination + done, block_.data() + (at - start_), take);
            done += take;
        }
        return done;
    }

private:
    // Must stay a power of two, since the start of a block is found by masking with BLOCK - 1.
    static constexpr Size BLOCK = 64 * 1024;
    const ByteSource& inner_;
    Size size_;
    // Mutable because read is const for its callers but replaces the held block.
    mutable std::vector<Byte> block_;
    mutable Address start_ = 0;
    mutable Size count_ = 0;
    mutable bool valid_ = false;
};

} // namespace

// What one reading shares. Each structure holds it by shared pointer, which keeps alive the
// definition and the cached source that structures, records and streams point to with plain
// pointers. depth counts the parses and instances now running. In staticSizes an empty entry means
// that the size is unknown or still being worked out.
struct ReadSession {
    std::shared_ptr<const FormatDefinition> definition;
    std::unique_ptr<CachedSource> source;
    int depth = 0;
    std::map<const TypeDefinition*, std::optional<Size>> staticSizes;
};

// Offsets count from the start of this stream, not of the buffer. A read at or past the end gives
// 0 and one that crosses the end is cut short; neither fails, so callers compare the count with
// what they asked for.
Size DataStream::read(Size offset, Size count, Byte* destination) const {
    if (offset >= length) {
        return 0;
    }
    // offset is below length here, so the subtraction cannot wrap, and comparing count with the
    // rest avoids the sum offset + count, which could overflow.
    count = std::min(count, length - offset);
    if (made) {
        std::memcpy(destination, made->data() + offset, count);
        return count;
    }
    return source->read(base + offset, count, destination);
}

namespace {

// Counts nesting for as long as it lives. The constructor throws before it adds one, and the
// destructor does not run for an object whose constructor threw, so the count stays balanced on
// that path too.
class NestingGuard {
public:
    explicit NestingGuard(ReadSession& session) : session_(session) {
        if (session_.depth >= DEEPEST_NESTING) {
            failWith("structures or instances nest deeper than " + std::to_string(DEEPEST_NESTING) +
                     " (a cycle in the definition?)");
        }
        ++session_.depth;
    }
    ~NestingGuard() { --session_.depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ReadSession& session_;
};

// Wider than 64 bits because a 64-bit field may begin with 7 bits left over: eight more bytes are
// pulled in and the buffer holds 71 bits. __extension__ keeps pedantic builds quiet about the
// non-standard type.
__extension__ typedef unsigned __int128 BitBuffer;

// The place reached in a stream. position is the next byte not yet taken: while bitsLeft is above
// 0, the byte those bits came from already lies before it.
struct Cursor {
    StreamPointer stream;
    Size position = 0;
    BitBuffer bits = 0;
    int bitsLeft = 0;
};

// What names mean where an expression is worked out.
struct Scope {
    explicit Scope(StructObject* self_, const Value* underscore_ = nullptr,
                   std::optional<std::int64_t> index_ = {}, const Cursor* cursor_ = nullptr)
        : self(self_), underscore(underscore_), index(index_), cursor(cursor_) {}

    StructObject* self = nullptr;
    // What _ stands for: the item just read in a repeat-until, or the value being checked in a
    // valid rule. It is borrowed, so the value must outlive the scope.
    const Value* underscore = nullptr;
    std::optional<std::int64_t> index;
    // Set while a field is being read, so that _io.pos can give the exact place.
    // StructObject::position moves only after a whole field.
    const Cursor* cursor = nullptr;
};

// Brings the bytes of a value into memory: a text's UTF-8, the bytes an expression made, or those
// a stream holds. The result is shorter than value.length if the stream ends first.
std::string bytesOf(const Value& value) {
    if (value.kind == Value::Kind::String) {
        return value.text;
    }
    if (!value.stream) {
        return value.text;
    }
    // Checked before the string is allocated, since the length can come straight from the data.
    if (value.length > LARGEST_HELD_BYTES) {
        failWith("the bytes are too many to work with (" + std::to_string(value.length) + ")");
    }
    std::string bytes(static_cast<std::size_t>(value.length), '\0');
    const Size count = value.stream->read(value.offset, value.length, reinterpret_cast<Byte*>(bytes.data()));
    bytes.resize(static_cast<std::size_t>(count));
    return bytes;
}

const char* kindName(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::None:
        return "nothing";
    case Value::Kind::Integer:
        return "an integer";
    case Value::Kind::Float:
        return "a float";
    case Value::Kind::Boolean:
        return "a boolean";
    case Value::Kind::Bytes:
        return "bytes";
    case Value::Kind::String:
        return "a text";
    case Value::Kind::Struct:
        return "a structure";
    case Value::Kind::Array:
        return "an array";
    case Value::Kind::Stream:
        return "a stream";
    case Value::Kind::Enum:
        return "an enum value";
    }
    return "a value";
}

// Enums and booleans keep their number in integer as well, so they share the integer paths: an
// enum value compares equal to the plain number behind it. A Float is left out because its number
// is in real.
bool isNumber(const Value& value) {
    return value.kind == Value::Kind::Integer || value.kind == Value::Kind::Enum ||
           value.kind == Value::Kind::Boolean;
}

// A Float loses its fraction towards zero: 2.9 gives 2 and -2.9 gives -2. what is used just for
// the wording of the failure.
std::int64_t integerOf(const Value& value, const char* what = "an integer") {
    if (isNumber(value)) {
        return value.integer;
    }
    if (value.kind == Value::Kind::Float) {
        return static_cast<std::int64_t>(value.real);
    }
    failWith(std::string("expected ") + what + ", got " + kindName(value.kind));
}

// isUnsigned is set when the number is past the signed range and so looks negative in integer.
// Without this case an unsigned value of all one bits would become -1.0 instead of about 1.8e19.
double realOf(const Value& value) {
    if (value.kind == Value::Kind::Float) {
        return value.real;
    }
    if (value.isUnsigned) {
        return static_cast<double>(static_cast<std::uint64_t>(value.integer));
    }
    return static_cast<double>(integerOf(value, "a number"));
}

// Nothing counts as false, so a condition on a field that was not read is simply not met. Floats,
// texts, enums and the remaining kinds fail rather than being guessed at.
bool truthOf(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Boolean:
    case Value::Kind::Integer:
        return value.integer != 0;
    case Value::Kind::None:
        return false;
    default:
        failWith(std::string("expected a boolean, got ") + kindName(value.kind));
    }
}

// Gives -1, 0 or 1. Floats are tried first, so 1 and 1.0 compare as reals and are equal; then the
// integer kinds, then texts and bytes, which may be mixed. Pairs of other kinds fail, except two
// structures.
int compareValues(const Value& left, const Value& right) {
    if (left.kind == Value::Kind::Float || right.kind == Value::Kind::Float) {
        const double a = realOf(left);
        const double b = realOf(right);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (isNumber(left) && isNumber(right)) {
        if (left.isUnsigned || right.isUnsigned) {
            // One of them is past the signed range; a negative other is smaller.
            if (!left.isUnsigned && left.integer < 0) {
                return -1;
            }
            if (!right.isUnsigned && right.integer < 0) {
                return 1;
            }
            // Both numbers are now known not to be negative, so their bits can be compared
            // unsigned. All one bits against 5 gives 1 here, where the signed numbers would be -1
            // and 5 and give the opposite.
            const auto a = static_cast<std::uint64_t>(left.integer);
            const auto b = static_cast<std::uint64_t>(right.integer);
            return a < b ? -1 : a > b ? 1 : 0;
        }
        return left.integer < right.integer ? -1 : left.integer > right.integer ? 1 : 0;
    }
    const bool leftText = left.kind == Value::Kind::String || left.kind == Value::Kind::Bytes;
    const bool rightText = right.kind == Value::Kind::String || right.kind == Value::Kind::Bytes;
    if (leftText && rightText) {
        const std::string a = bytesOf(left);
        const std::string b = bytesOf(right);
        // std::string compares chars as unsigned bytes, so 0x80 sorts after 0x7F, and a value that
        // is the beginning of a longer one sorts before it.
        return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    }
    if (left.kind == Value::Kind::Struct && right.kind == Value::Kind::Struct) {
        // Structures are equal just when they are the same object; their contents are not looked
        // at. The 1 means different and says nothing about order.
        return left.structure == right.structure ? 0 : 1;
    }
    failWith(std::string("cannot compare ") + kindName(left.kind) + " with " + kindName(right.kind));
}

const EnumDefinition* enumIn(const TypeDefinition* type, const std::vector<std::string>& path);
const TypeDefinition* typeIn(const TypeDefinition* type, const std::vector<std::string>& path);

// "a::b" gives two parts, a name without the separator gives itself as one part, and an empty name
// gives one empty part, so the result is never an empty list.
std::vector<std::string> splitPath(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = name.find("::", start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 2;
    }
}

// A type path from type inward: "a" is one of its types, "a::b" a type of that.
const TypeDefinition* typeInward(const TypeDefinition* type, const std::vector<std::string>& path,
                                 std::size_t from, std::size_t to) {
    // The loop stops at the first part that is not found, and a null start gives null back, so
    // callers need no check of their own in between.
    for (std::size_t i = from; i < to && type != nullptr; ++i) {
        const auto found = type->types.find(path[i]);
        type = found == type->types.end() ? nullptr : found->second.get();
    }
    return type;
}

// Where path[0..to) names a type seen from scope: a type of scope or of a
// type around it, the root of a definition by its id, or an imported one.
const TypeDefinition* resolveTypePath(const TypeDefinition* scope, const std::vector<std::string>& path,
                                      std::size_t to) {
    // No parts name the scope itself. The code below also looks at path[0], which needs at least
    // one part.
    if (to == 0) {
        return scope;
    }
    const TypeDefinition* root = scope;
    for (const TypeDefinition* around = scope; around != nullptr; around = around->scope) {
        if (const TypeDefinition* found = typeInward(around, path, 0, to)) {
            return found;
        }
        // Once the loop is through, this is the outermost type around scope, the one whose name
        // and format are looked at next.
        root = around;
    }
    if (root->name == path[0]) {
        return typeInward(root, path, 1, to);
    }
    if (root->format != nullptr) {
        // Imports come last, so a type of this definition hides an imported one of the same name.
        // They are tried in their listed order, and an import whose root bears the first name
        // settles the answer even if the rest of the path is not found in it.
        for (const auto& imported : root->format->imports) {
            if (imported->root->name == path[0]) {
                return typeInward(imported->root.get(), path, 1, to);
            }
            if (const TypeDefinition* found = typeInward(imported->root.get(), path, 0, to)) {
                return found;
            }
        }
    }
    return nullptr;
}

const TypeDefinition* typeIn(const TypeDefinition* scope, const std::vector<std::string>& path) {
    return resolveTypePath(scope, path, path.size());
}

const EnumDefinition* enumIn(const TypeDefinition* scope, const std::vector<std::string>& path) {
    if (path.empty()) {
        return nullptr;
    }
    // A bare enum name is looked up outward from scope; a qualified one in the type it names.
    if (path.size() == 1) {
        // The same order as for types: the innermost enum of that name wins, then those of the
        // types around it, and last the enums of each import's root type.
        const TypeDefinition* root = scope;
        for (const TypeDefinition* around = scope; around != nullptr; around = around->scope) {
            if (const auto found = around->enums.find(path[0]); found != around->enums.end()) {
                return &found->second;
            }
            root = around;
        }
        if (root->format != nullptr) {
            for (const auto& imported : root->format->imports) {
                if (const auto found = imported->root->enums.find(path[0]);
                    found != imported->root->enums.end()) {
                    return &found->second;
                }
            }
        }
        return nullptr;
    }
    // For "header::kind" the type header is looked up outward from scope, but kind is then taken
    // from that type's own enums alone.
    const TypeDefinition* holder = resolveTypePath(scope, path, path.size() - 1);
    if (holder == nullptr) {
        return nullptr;
    }
    const auto found = holder->enums.find(path.back());
    return found == holder->enums.end() ? nullptr : &found->second;
}

// Holds nothing but the session, so a new one can be made for each call from outside. The progress
// of a reading lives in the structures, the cursors and the session.
class Reader {
public:
    explicit Reader(ReadSession& session) : session_(session) {}

    void parse(StructObject& structure);
    void evaluateInstance(StructObject& structure, std::size_t index);
    FieldRecord makeItem(ArrayObject& array, Size index);
    Value evaluate(const Expression& expression, const Scope& scope);

private:
    void readField(StructObject& self, const AttributeDefinition& attribute, Cursor& cursor,
                   FieldRecord& record);
    Value readItem(StructObject& self, const AttributeDefinition& attribute, Cursor& cursor,
                   std::optional<std::int64_t> index);
    Value readBuiltIn(StructObject& self, const TypeReference& type, const AttributeDefinition& attribute,
                      Cursor& cursor);
    Value readSized(StructObject& self, const TypeReference* type, const AttributeDefinition& attribute,
                    Cursor& cursor, const Scope& scope);
    std::shared_ptr<StructObject> makeStruct(StructObject& parent, const TypeReference& type,
                                             StreamPointer stream, Size start, const Scope& scope);
    const TypeReference* chosenType(const AttributeDefinition& attribute, const Scope& scope);
    std::optional<Size> staticItemSize(StructObject& self, const AttributeDefinition& attribute);
    std::optional<Size> staticTypeSize(const TypeDefinition* type);
    void check(const AttributeDefinition& attribute, const Value& value, const Scope& scope);
    Value applyEnum(StructObject& self, const AttributeDefinition& attribute, Value value);

    Value name(const std::string& name, const Scope& scope);
    Value member(const Value& subject, const std::string& name, const Scope& scope);
    Value call(const Value& subject, const std::string& name, const std::vector<Value>& arguments);
    Value binary(const Expression& expression, const Scope& scope);
    Value fieldOf(StructObject& structure, const std::string& name, bool mustExist, bool& found);
    Value streamValue(StructObject& structure, const Scope* scope);

    ReadSession& session_;
};

// Makes a snapshot: pos and eof of the value do not move when reading goes on. The scope's cursor
// is used just when its expression belongs to this same structure, since the position of another
// structure's cursor says nothing about this one.
Value Reader::streamValue(StructObject& structure, const Scope* scope) {
    Value value;
    value.kind = Value::Kind::Stream;
    value.stream = structure.stream;
    value.structure = structure.shared_from_this();
    // The position the structure's reading has reached, or its end once read.
    value.offset = scope != nullptr && scope->cursor != nullptr && scope->self == &structure
                       ? scope->cursor->position
                   : structure.parsed ? structure.end
                                      : structure.position;
    return value;
}

// Reads the sequence in order and stops at the first failure. A DataFailure is kept in
// structure.error, not thrown, and parsed is set either way, so a structure that failed is not
// read again.
void Reader::parse(StructObject& structure) {
    // This also covers a structure still being read: an expression in a child that reaches for
    // _parent comes back here and must see the fields read so far, not start the sequence over.
    if (structure.started) {
        return;
    }
    structure.started = true;
    try {
        // Stands inside the try, so nesting too deep becomes the error of the structure that went
        // one level too far.
        NestingGuard guard(session_);
        const TypeDefinition& type = *structure.type;
        if (type.endian != Endian::Unset) {
            structure.endian = type.endian;
        } else if (type.endianSwitch) {
            const Value on = evaluate(*type.endianSwitch, Scope{&structure});
            bool matched = false;
            for (const auto& [key, endian] : type.endianCases) {
                // A case without a key matches anything, so it hides every case listed after it.
                // If the type has neither an endian nor a switch, the one makeStruct copied from
                // the parent stays.
                if (!key || compareValues(on, evaluate(*key, Scope{&structure})) == 0) {
                    structure.endian = endian;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                failWith("no endian case matches " + valueText(on));
            }
        }
        Cursor cursor{structure.stream, structure.start};
        structure.position = cursor.position;
        for (const AttributeDefinition& attribute : type.sequence) {
            FieldRecord record;
            record.name = attribute.id;
            record.attribute = &attribute;
            // Set before the read so that a field that is absent, or that fails before it takes a
            // byte, still has a place in the buffer.
            record.address = structure.stream->addressOf(cursor.position);
            readField(structure, attribute, cursor, record);
            structure.position = cursor.position;
            // The record joins fields after it was read. An expression inside the field that names
            // the field itself therefore finds nothing, not a half-filled record.
            structure.fieldIndex[record.name] = structure.fields.size();
            structure.fields.push_back(std::move(record));
            const FieldRecord& last = structure.fields.back();
            std::string inner;
            // A child that has not been parsed yet is one with a size of its own; its errors show
            // later and do not stop this structure, because the next field's place is known
            // without them.
            if (last.value.kind == Value::Kind::Struct && last.value.structure->parsed) {
                inner = last.value.structure->error;
            } else if (last.value.kind == Value::Kind::Array) {
                inner = last.value.array->error;
            }
            if (!last.error.empty() || !inner.empty()) {
                // Each level puts its name in front, so a failure of magic inside header arrives
                // here as "magic: ..." and leaves as "header: magic: ...". The failed record stays
                // as the last of fields.
                structure.error = last.name + ": " + (last.error.empty() ? inner : last.error);
                break;
            }
        }
        structure.end = cursor.position;
    } catch (const DataFailure& failure) {
        structure.error = failure.reason;
        // The failure came from outside a field's own read, so the end is the position after the
        // last field that finished.
        structure.end = structure.position;
    }
    structure.parsed = true;
}

// Reads one field of a sequence, or the data of an instance, into record. Failures that reach this
// level end in record.error; those of a single item in a repeat go to the array, so the field
// keeps the items before it.
void Reader::readField(StructObject& self, const AttributeDefinition& attribute, Cursor& cursor,
                       FieldRecord& record) {
    try {
        const Scope scope{&self, nullptr, std::nullopt, &cursor};
        // An absent field takes no bytes: the cursor does not move and the value stays nothing.
        if (attribute.condition && !truthOf(evaluate(*attribute.condition, scope))) {
            record.absent = true;
            return;
        }
        const Size startPosition = cursor.position;
        // A bit field may start inside the byte before the position.
        const Size firstByte = cursor.bitsLeft > 0 && attribute.type.kind == TypeReference::Kind::Bits
                                   ? startPosition - 1
                                   : startPosition;
        // For example, a 3-bit field took byte 10, so position is 11 with 5 bits left. A 5-bit
        // field after it starts in byte 10, and its size comes out as 11 - 10 = 1 byte.
        record.address = cursor.stream->addressOf(firstByte);
        if (attribute.repeat == Repeat::None) {
            record.value = readItem(self, attribute, cursor, std::nullopt);
        } else {
            auto array = std::make_shared<ArrayObject>();
            array->attribute = &attribute;
            array->owner = &self;
            record.value.kind = Value::Kind::Array;
            record.value.array = array;
            const auto itemSize = staticItemSize(self, attribute);
            // With a fixed item size the array is worked out by arithmetic and no item is read
            // here. repeat-until is left out because its condition needs the value of each item,
            // and a size of 0 could not be divided by.
            if (itemSize && *itemSize > 0 && attribute.repeat != Repeat::Until) {
                // The min keeps this at 0 instead of wrapping round if the position lies past the
                // end.
                const Size left = cursor.stream->length - std::min(cursor.stream->length, cursor.position);
                Size wanted = 0;
                if (attribute.repeat == Repeat::Eos) {
                    // Rounds up so that a broken last item is noticed. With 10 bytes left and
                    // items of 4, wanted is 3 and fitting is 2: two items are kept, and item 2 is
                    // reported as needing 4 bytes where 2 are left.
                    wanted = (left + *itemSize - 1) / *itemSize;
                } else {
                    const std::int64_t count = integerOf(evaluate(*attribute.repeatExpression, scope));
                    if (count < 0) {
                        failWith("repeat-expr is negative (" + std::to_string(count) + ")");
                    }
                    wanted = static_cast<Size>(count);
                }
                const Size fitting = left / *itemSize;
                array->computed = true;
                // Cut to what fits, so a huge count in the data costs nothing, and count times
                // itemSize cannot exceed the bytes left.
                array->count = std::min(wanted, fitting);
                array->itemSize = *itemSize;
                array->first = cursor.position;
                array->stream = cursor.stream;
                cursor.position += array->count * *itemSize;
                // Kept as the array's error instead of being thrown, so the whole items before the
                // end can still be shown.
                if (wanted > fitting) {
                    array->failedIndex = array->count;
                    array->error = "the end of the data: item " + std::to_string(array->count) + " needs " +
                                   std::to_string(*itemSize) + " bytes, " + std::to_string(left % *itemSize) +
                                   " are left";
                }
            } else {
                for (Size index = 0;; ++index) {
                    // Leftover bits count as data: a repeat of bit fields goes on through the last
                    // byte after the position has reached the end.
                    if (attribute.repeat == Repeat::Eos && cursor.position >= cursor.stream->length &&
                        cursor.bitsLeft == 0) {
                        break;
                    }
                    if (attribute.repeat == Repeat::Expression) {
                        // Worked out again before each item. An expression that depends on _io.pos
                        // can therefore change its answer while the repeat runs, and a costly one
                        // is paid for once per item.
                        const std::int64_t count = integerOf(evaluate(*attribute.repeatExpression, scope));
                        if (count < 0) {
                            failWith("repeat-expr is negative (" + std::to_string(count) + ")");
                        }
                        if (index >= static_cast<Size>(count)) {
                            break;
                        }
                    }
                    if (index >= MOST_READ_ITEMS) {
                        array->failedIndex = index;
                        array->error =
                            "the repeat reads more than " + std::to_string(MOST_READ_ITEMS) + " items";
                        break;
                    }
                    const Size before = cursor.position;
                    const Address itemAddress = cursor.stream->addressOf(before);
                    Value item;
                    try {
                        item = readItem(self, attribute, cursor, static_cast<std::int64_t>(index));
                    } catch (const DataFailure& failure) {
                        // Caught here so that the array knows which item failed. That item has no
                        // value, so failedIndex equals items.size().
                        array->failedIndex = index;
                        array->error = failure.reason;
                        break;
                    }
                    array->items.push_back(item);
                    array->spans.push_back({itemAddress, cursor.stream->spanOf(cursor.position - before)});
                    // The structure that failed is already in items with the fields it managed to
                    // read, so here failedIndex names an item that exists.
                    if (item.kind == Value::Kind::Struct && !item.structure->error.empty() &&
                        item.structure->parsed) {
                        array->failedIndex = index;
                        array->error = item.structure->error;
                        break;
                    }
                    if (attribute.repeat == Repeat::Until) {
                        // The item just read is _ and its number is _index. The item that meets
                        // the condition is already in the array and belongs to it.
                        const Scope until{&self, &item, static_cast<std::int64_t>(index), &cursor};
                        if (truthOf(evaluate(*attribute.repeatExpression, until))) {
                            break;
                        }
                    }
                    // A repeat to the end or until a condition would go round forever on items
                    // that take no bytes. A counted repeat ends by its count, and a bit field may
                    // use up buffered bits without moving the position. The item was read, so the
                    // failure belongs to the one after it.
                    if (cursor.position == before && attribute.repeat != Repeat::Expression &&
                        attribute.type.kind != TypeReference::Kind::Bits) {
                        array->failedIndex = index + 1;
                        array->error = "the repeat reads items of no size and would never end";
                        break;
                    }
                }
            }
        }
        const Size end = cursor.position;
        // Not reached when a failure was thrown above, so such a field keeps size 0. For made
        // bytes this is the whole span they were made from, whatever part was read.
        record.size = cursor.stream->spanOf(end - firstByte);
    } catch (const DataFailure& failure) {
        record.error = failure.reason;
    }
}

// The first case that equals the switched value wins. The case without a key is held back until
// the others have been tried, so its place in the list does not matter. The result is null if
// nothing matches, which readItem accepts for a field with a size and then keeps as bytes.
const TypeReference* Reader::chosenType(const AttributeDefinition& attribute, const Scope& scope) {
    if (attribute.type.kind != TypeReference::Kind::Switch) {
        return &attribute.type;
    }
    const Value on = evaluate(*attribute.type.switchOn, scope);
    const TypeReference* fallback = nullptr;
    for (const auto& [key, type] : attribute.type.cases) {
        if (!key) {
            fallback = type.get();
            continue;
        }
        const Value match = evaluate(*key, scope);
        if (compareValues(on, match) == 0) {
            return type.get();
        }
    }
    return fallback;
}

// Turns an integer into an enum value and leaves every other kind as it is. A number the enum does
// not list is no failure: valueText then shows the plain number.
Value Reader::applyEnum(StructObject& self, const AttributeDefinition& attribute, Value value) {
    if (attribute.enumName.empty() || value.kind != Value::Kind::Integer) {
        return value;
    }
    const EnumDefinition* enumeration = enumIn(self.type, splitPath(attribute.enumName));
    if (enumeration == nullptr) {
        failWith("the enum " + attribute.enumName + " is defined nowhere");
    }
    value.kind = Value::Kind::Enum;
    value.enumeration = enumeration;
    return value;
}

void Reader::check(const AttributeDefinition& attribute, const Value& value, const Scope& scope) {
    const ValidRule& rule = attribute.valid;
    if (!rule.any()) {
        return;
    }
    // Inside the rules _ is the value being checked, while self, index and cursor stay those of
    // the field. Each rule that is given has to hold, and the first that does not ends the check.
    const Scope withValue{scope.self, &value, scope.index, scope.cursor};
    if (rule.equals) {
        const Value expected = evaluate(*rule.equals, withValue);
        if (compareValues(value, expected) != 0) {
            failWith("not valid: " + valueText(value) + " is not " + valueText(expected));
        }
    }
    if (rule.min) {
        const Value least = evaluate(*rule.min, withValue);
        if (compareValues(value, least) < 0) {
            failWith("not valid: " + valueText(value) + " is less than " + valueText(least));
        }
    }
    if (rule.max) {
        const Value most = evaluate(*rule.max, withValue);
        if (compareValues(value, most) > 0) {
            failWith("not valid: " + valueText(value) + " is more than " + valueText(most));
        }
    }
    if (!rule.anyOf.empty()) {
        bool matched = false;
        for (const ExpressionPointer& option : rule.anyOf) {
            if (compareValues(value, evaluate(*option, withValue)) == 0) {
                matched = true;
                break;
            }
        }
        if (!matched) {
            failWith("not valid: " + valueText(value) + " is none of the values allowed");
        }
    }
    if (rule.expression && !truthOf(evaluate(*rule.expression, withValue))) {
        failWith("not valid: " + valueText(value) + " fails the valid expression");
    }
}

// Reads one value at the cursor and moves the cursor past it. The enum is applied before the valid
// rules, so a rule sees the enum value. A field with contents returns earlier and goes through
// neither step.
Value Reader::readItem(StructObject& self, const AttributeDefinition& attribute, Cursor& cursor,
                       std::optional<std::int64_t> index) {
    const Scope scope{&self, nullptr, index, &cursor};
    // Anything but a bit field starts on a whole byte, so unused bits are dropped. After a 3-bit
    // field in byte 10, a one-byte number reads byte 11.
    if (attribute.type.kind != TypeReference::Kind::Bits) {
        cursor.bitsLeft = 0;
        cursor.bits = 0;
    }
    Value value;
    if (attribute.contents) {
        const std::vector<Byte>& expected = *attribute.contents;
        std::vector<Byte> found(expected.size());
        const Size count = cursor.stream->read(cursor.position, found.size(), found.data());
        if (count < found.size()) {
            failWith("the end of the data: " + std::to_string(found.size()) + " bytes of contents wanted, " +
                     std::to_string(count) + " are left");
        }
        cursor.position += count;
        value = Value::ofBytes(std::string(found.begin(), found.end()));
        if (found != expected) {
            std::string wanted;
            for (const Byte byte : expected) {
                char cell[4];
                std::snprintf(cell, sizeof cell, "%s%02X", wanted.empty() ? "" : " ", byte);
                wanted += cell;
            }
            failWith("contents mismatch: expected " + wanted + ", read " + valueText(value));
        }
        return value;
    }
    const TypeReference* type = chosenType(attribute, scope);
    // chosenType looks through one level of switch. A second one would fall through to
    // readBuiltIn, which knows bits and plain numbers alone.
    if (type != nullptr && type->kind == TypeReference::Kind::Switch) {
        failWith("a switch case names another switch");
    }
    const bool sized = attribute.size || attribute.sizeEos;
    // These kinds take their extent from the attribute, as a size or a terminator, and not from
    // the type. With no type at all but a size, the field is kept as bytes.
    if (type == nullptr || type->kind == TypeReference::Kind::None ||
        type->kind == TypeReference::Kind::String || type->kind == TypeReference::Kind::TerminatedString ||
        (type->kind == TypeReference::Kind::User && sized)) {
        if (type == nullptr && !sized) {
            failWith("no case of the switch matches and the field has no size");
        }
        value = readSized(self, type, attribute, cursor, scope);
    } else if (type->kind == TypeReference::Kind::User) {
        auto child = makeStruct(self, *type, cursor.stream, cursor.position, scope);
        // Read at once, because where it ends is not known until its sequence has been walked. A
        // failure stays in child->error, and the cursor goes on to the place where the child
        // stopped.
        parse(*child);
        cursor.position = child->end;
        value.kind = Value::Kind::Struct;
        value.structure = child;
    } else {
        value = readBuiltIn(self, *type, attribute, cursor);
    }
    value = applyEnum(self, attribute, value);
    check(attribute, value, scope);
    return value;
}

Value Reader::readBuiltIn(StructObject& self, const TypeReference& type, const AttributeDefinition& attribute,
                          Cursor& cursor) {
    if (type.kind == TypeReference::Kind::Bits) {
        const int width = type.width;
        const bool big = type.endian == Endian::Unset ? self.bitEndianBig : type.endian == Endian::Big;
        // Takes one whole byte at a time until enough bits are waiting. position therefore counts
        // the bytes taken, including one whose bits are used just in part.
        while (cursor.bitsLeft < width) {
            Byte byte = 0;
            if (cursor.stream->read(cursor.position, 1, &byte) != 1) {
                failWith("the end of the data: a " + std::to_string(width) + "-bit field runs past it");
            }
            ++cursor.position;
            if (big) {
                // Big bit order: older bits move up and the new byte comes in below them, so the
                // field is taken from the top of the waiting bits.
                cursor.bits = (cursor.bits << 8) | byte;
            } else {
                // Little bit order: the new byte goes above the bits still waiting, and the field
                // is taken from the bottom.
                cursor.bits |= static_cast<BitBuffer>(byte) << cursor.bitsLeft;
            }
            cursor.bitsLeft += 8;
        }
        // Made in the wide type, because shifting a 64-bit one by 64 for the widest field would be
        // undefined.
        const BitBuffer mask = (static_cast<BitBuffer>(1) << width) - 1;
        std::uint64_t bits = 0;
        if (big) {
            // For the byte 0xB4 (1011 0100), a 3-bit field takes the top 101, which is 5, and a
            // 5-bit field after it takes 10100, which is 20. The used bits are masked off so that
            // they do not move up into later fields.
            bits = static_cast<std::uint64_t>((cursor.bits >> (cursor.bitsLeft - width)) & mask);
            cursor.bitsLeft -= width;
            cursor.bits &= (static_cast<BitBuffer>(1) << cursor.bitsLeft) - 1;
        } else {
            // For the same 0xB4, a 3-bit field takes the low 100, which is 4, and the 5-bit field
            // after it takes 10110, which is 22.
            bits = static_cast<std::uint64_t>(cursor.bits & mask);
            cursor.bits >>= width;
            cursor.bitsLeft -= width;
        }
        // A single bit is a boolean unless the field names an enum: applyEnum converts integers
        // alone, so it has to stay one.
        if (width == 1 && attribute.enumName.empty()) {
            return Value::ofBoolean(bits != 0);
        }
        return Value::ofInteger(static_cast<std::int64_t>(bits), true);
    }
    const int width = type.width;
    const Endian endian = type.endian != Endian::Unset ? type.endian : self.endian;
    // The endian of the type itself goes before that of the structure. A one-byte number reads the
    // same either way and needs none.
    if (endian == Endian::Unset && width > 1) {
        failWith("the definition gives no endian for a " + std::to_string(width) + "-byte number");
    }
    Byte bytes[8] = {};
    const Size count = cursor.stream->read(cursor.position, static_cast<Size>(width), bytes);
    if (count < static_cast<Size>(width)) {
        failWith("the end of the data: " + std::to_string(width) + " bytes wanted, " + std::to_string(count) +
                 " are left");
    }
    cursor.position += static_cast<Size>(width);
    std::uint64_t bits = 0;
    for (int i = 0; i < width; ++i) {
        // Goes from the most significant byte to the least. The little-endian bytes 34 12 are
        // visited as 12, then 34, and give 0x1234.
        const int at = endian == Endian::Big ? i : width - 1 - i;
        bits = (bits << 8) | bytes[at];
    }
    if (type.kind == TypeReference::Kind::Float) {
        if (width == 4) {
            // The number's bits are copied into a float by memcpy, since reading them through a
            // cast pointer would break the aliasing rules. Four bytes go through a 32-bit integer
            // first; the other width is taken as a double.
            const auto narrow = static_cast<std::uint32_t>(bits);
            float real = 0;
            std::memcpy(&real, &narrow, sizeof real);
            return Value::ofFloat(real);
        }
        double real = 0;
        std::memcpy(&real, &bits, sizeof real);
        return Value::ofFloat(real);
    }
    if (type.kind == TypeReference::Kind::Signed && width < 8) {
        // Extends the sign without a branch. For the byte 0xFE, 0xFE ^ 0x80 is 0x7E, and taking
        // 0x80 away gives -2. Eight bytes already fill the integer and skip this.
        const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
        return Value::ofInteger(static_cast<std::int64_t>((bits ^ sign) - sign));
    }
    return Value::ofInteger(static_cast<std::int64_t>(bits), type.kind == TypeReference::Kind::Unsigned);
}

// Runs one process step over its own copy of the bytes. If the definition gives no argument the
// value is nothing, and the steps that need a number fail on it.
std::string processed(std::string bytes, const ProcessStep& step, const Value& argument) {
    switch (step.kind) {
    case ProcessStep::Kind::None:
        return bytes;
    case ProcessStep::Kind::Xor: {
        // The key is either bytes, used over and over, or one integer cut to its low byte. With
        // the key 01 02, three bytes are combined with 01, 02 and 01.
        const std::string key = argument.kind == Value::Kind::Bytes
                                    ? bytesOf(argument)
                                    : std::string(1, static_cast<char>(integerOf(argument)));
        if (key.empty()) {
            failWith("xor needs a key of at least one byte");
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
        }
        return bytes;
    }
    case ProcessStep::Kind::RotateLeft:
    case ProcessStep::Kind::RotateRight: {
        // Brings any amount into 0 to 7; the added 8 is for negative ones, since % keeps the sign:
        // -3 becomes 5. Turning right by 3 is the same as turning left by 5, so the loop needs one
        // direction.
        int amount = static_cast<int>(((integerOf(argument) % 8) + 8) % 8);
        if (step.kind == ProcessStep::Kind::RotateRight) {
            amount = (8 - amount) % 8;
        }
        for (char& c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            // 0x81 turned left by 1: the shift up gives 0x102, the shift down by 7 gives 1, and
            // together, cut to a byte, they make 0x03. With an amount of 0 both shifts are 0 and
            // the byte is unchanged.
            c = static_cast<char>(
                static_cast<unsigned char>((byte << amount) | (byte >> ((8 - amount) % 8))));
        }
        return bytes;
    }
    case ProcessStep::Kind::Zlib: {
        // zlib keeps memory of its own behind this struct, so each failure after inflateInit must
        // call inflateEnd before failWith throws.
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) {
            failWith("zlib cannot start");
        }
        std::string out;
        stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
        // The input comes through bytesOf, which stops at LARGEST_HELD_BYTES, so the length fits
        // zlib's 32-bit counter.
        stream.avail_in = static_cast<uInt>(bytes.size());
        int result = Z_OK;
        char chunk[64 * 1024];
        while (result != Z_STREAM_END) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                const std::string why = stream.msg != nullptr ? stream.msg : "the data ends too soon";
                inflateEnd(&stream);
                failWith("zlib: " + why);
            }
            out.append(chunk, sizeof chunk - stream.avail_out);
            // Checked after each chunk, so a small input that inflates without end is stopped at
            // most one chunk past the limit.
            if (out.size() > LARGEST_HELD_BYTES) {
                inflateEnd(&stream);
                failWith("zlib: the data inflates past " + std::to_string(LARGEST_HELD_BYTES >> 20) + " MiB");
            }
            // The input is used up and zlib still had room to write, so nothing more can come. If
            // the output was full instead, more may be waiting inside zlib and the loop goes round
            // again.
            if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
                inflateEnd(&stream);
                failWith("zlib: the data ends too soon");
            }
        }
        inflateEnd(&stream);
        return out;
    }
    }
    return bytes;
}

// Works in steps: find the span, run the process step over it, cut padding and terminator, then
// wrap the rest as a structure, a text or bytes. stream, offset and length describe the value
// throughout, while the cursor moves by the full size even if the value is cut shorter.
Value Reader::readSized(StructObject& self, const TypeReference* type, const AttributeDefinition& attribute,
                        Cursor& cursor, const Scope& scope) {
    const Size left = cursor.stream->length - std::min(cursor.position, cursor.stream->length);
    const bool terminated = type != nullptr && type->kind == TypeReference::Kind::TerminatedString;
    // A strz ends at a zero byte unless the field names another.
    const bool hasTerminator = attribute.terminator.has_value() || terminated;
    const int terminatorByte = attribute.terminator.value_or(0);
    StreamPointer stream;
    Size offset = 0;
    Size length = 0;
    if (attribute.size || attribute.sizeEos) {
        // A size goes before size-eos when both are given. A size larger than what is left fails
        // as a whole, with no shorter value in its place.
        if (attribute.size) {
            const std::int64_t size = integerOf(evaluate(*attribute.size, scope), "a size");
            if (size < 0) {
                failWith("the size is negative (" + std::to_string(size) + ")");
            }
            length = static_cast<Size>(size);
            if (length > left) {
                failWith("the end of the data: " + std::to_string(length) + " bytes wanted, " +
                         std::to_string(left) + " are left");
            }
        } else {
            length = left;
        }
        stream = cursor.stream;
        offset = cursor.position;
        cursor.position += length;
        if (attribute.process.kind != ProcessStep::Kind::None) {
            Value raw;
            raw.kind = Value::Kind::Bytes;
            raw.stream = stream;
            raw.offset = offset;
            raw.length = length;
            const Value argument =
                attribute.process.argument ? evaluate(*attribute.process.argument, scope) : Value{};
            auto made = std::make_shared<DataStream>();
            made->made = std::make_shared<std::vector<Byte>>();
            const std::string bytes = processed(bytesOf(raw), attribute.process, argument);
            auto held = std::make_shared<std::vector<Byte>>(bytes.begin(), bytes.end());
            made->made = held;
            made->length = held->size();
            // Asked of the stream the raw bytes came from. If that one was itself made by a
            // process step, it answers with its own origin, so addresses lead back to the buffer
            // through any number of steps.
            made->madeFrom = stream->addressOf(offset);
            made->madeFromLength = stream->spanOf(length);
            stream = made;
            offset = 0;
            length = made->length;
        }
        // Padding and a terminator cut the value inside its size.
        if (attribute.padRight ||
            (hasTerminator && type != nullptr && type->kind != TypeReference::Kind::User)) {
            Value whole;
            whole.kind = Value::Kind::Bytes;
            whole.stream = stream;
            whole.offset = offset;
            whole.length = length;
            std::string bytes = bytesOf(whole);
            // The terminator is looked for first, so whatever follows it goes with it, and padding
            // is stripped from what remains. If the terminator does not occur, the full size stays
            // and nothing fails.
            if (hasTerminator) {
                const auto at = bytes.find(static_cast<char>(terminatorByte));
                if (at != std::string::npos) {
                    bytes.resize(attribute.include ? at + 1 : at);
                }
            }
            if (attribute.padRight) {
                // Compared as unsigned, since a plain char may be signed and a padding byte of
                // 0x80 or more would then never match.
                while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == *attribute.padRight) {
                    bytes.pop_back();
                }
            }
            // Just the length changes. The value still points into the stream, and the bytes
            // loaded for the search are dropped.
            length = bytes.size();
        }
    } else if (hasTerminator) {
        // Up to the terminator, which the value includes or not and the position skips or not.
        Size at = cursor.position;
        bool found = false;
        Byte chunk[4096];
        // Searches in chunks from the cursor. at ends on the terminator if there is one and
        // otherwise at the end of the stream.
        while (!found) {
            const Size count = cursor.stream->read(at, sizeof chunk, chunk);
            if (count == 0) {
                break;
            }
            const void* hit = std::memchr(chunk, terminatorByte, static_cast<std::size_t>(count));
            if (hit != nullptr) {
                at += static_cast<Size>(static_cast<const Byte*>(hit) - chunk);
                found = true;
            } else {
                at += count;
            }
            if (at - cursor.position > LARGEST_HELD_BYTES) {
                failWith("no terminator in the first " + std::to_string(LARGEST_HELD_BYTES >> 20) + " MiB");
            }
        }
        // Without eosError a missing terminator is allowed, and the value runs to the end of the
        // data.
        if (!found && attribute.eosError) {
            failWith("the end of the data came before the terminator " +
                     hexText(static_cast<Size>(terminatorByte)));
        }
        stream = cursor.stream;
        offset = cursor.position;
        // With the position at 10 and the terminator at 12, the length is 2, or 3 if the
        // terminator is included. The position becomes 13 if it is consumed and stays at 12 if it
        // is not.
        length = at - cursor.position + (found && attribute.include ? 1 : 0);
        cursor.position = found && attribute.consume ? at + 1 : at;
    } else {
        failWith("the field has no size");
    }
    if (type != nullptr && type->kind == TypeReference::Kind::User) {
        // The structure gets a stream of its own that covers exactly its bytes. Inside it
        // positions start at 0, size-eos stops at its end, and no read can run into the field
        // after it.
        auto window = std::make_shared<DataStream>(*stream);
        if (window->made) {
            // Made bytes are indexed from 0 with no base to add, so the part is copied out.
            // madeFrom stays the whole span, because a place inside made bytes has no exact place
            // in the buffer.
            window->made = std::make_shared<std::vector<Byte>>(
                stream->made->begin() + static_cast<std::ptrdiff_t>(offset),
                stream->made->begin() + static_cast<std::ptrdiff_t>(offset + length));
        } else {
            // Bytes of the buffer are not copied: moving the base is enough.
            window->base = stream->base + offset;
        }
        window->length = length;
        // Read when its fields are asked for: its size is known without them.
        Value value;
        value.kind = Value::Kind::Struct;
        value.structure = makeStruct(self, *type, window, 0, scope);
        return value;
    }
    Value value;
    value.kind = Value::Kind::Bytes;
    value.stream = stream;
    value.offset = offset;
    value.length = length;
    // A text is decoded now and held as UTF-8. Plain bytes stay a reference to where they lie, so
    // large ones cost no memory until they are used.
    if (type != nullptr && (type->kind == TypeReference::Kind::String || terminated)) {
        const std::string encoding = !attribute.encoding.empty() ? attribute.encoding : self.encoding;
        return Value::ofString(decodeText(bytesOf(value), encoding));
    }
    return value;
}

// Prepares a structure without reading its sequence. parent and root are plain pointers, which
// avoids a cycle of owners but means that the parent must stay alive as long as the child is used.
std::shared_ptr<StructObject> Reader::makeStruct(StructObject& parent, const TypeReference& type,
                                                 StreamPointer stream, Size start, const Scope& scope) {
    const TypeDefinition* definition = typeIn(parent.type, splitPath(type.userName));
    if (definition == nullptr) {
        failWith("the type " + type.userName + " is defined nowhere");
    }
    auto child = std::make_shared<StructObject>();
    child->type = definition;
    child->session = parent.session;
    child->parent = &parent;
    child->root = parent.root;
    child->stream = std::move(stream);
    child->start = start;
    child->position = start;
    // The parent's endian is just the starting value. The type's own is applied in parse, because
    // an endian switch needs an expression worked out on the finished structure.
    child->endian = parent.endian;
    child->bitEndianBig = definition->bitEndianBig.value_or(parent.bitEndianBig);
    child->encoding = !definition->encoding.empty() ? definition->encoding : parent.encoding;
    if (type.arguments.size() != definition->parameters.size()) {
        failWith("the type " + type.userName + " takes " + std::to_string(definition->parameters.size()) +
                 " parameters, " + std::to_string(type.arguments.size()) + " are given");
    }
    for (std::size_t i = 0; i < type.arguments.size(); ++i) {
        // Arguments are worked out where the type is used, so their names mean fields of the
        // parent, and their values are fixed from then on.
        child->parameters[definition->parameters[i]] = evaluate(*type.arguments[i], scope);
    }
    // One record for each instance, with a name and an attribute but not yet evaluated. The two
    // lists keep the order of the definition, and the same index is used for all three.
    child->instances.resize(definition->instances.size());
    child->instanceRunning.assign(definition->instances.size(), false);
    for (std::size_t i = 0; i < definition->instances.size(); ++i) {
        child->instances[i].name = definition->instances[i].id;
        child->instances[i].attribute = &definition->instances[i];
    }
    return child;
}

// The bytes a type takes if that can be told from the definition alone, or nothing. Asked for by
// repeats and by sizeof, and remembered in the session for each type.
std::optional<Size> Reader::staticTypeSize(const TypeDefinition* type) {
    if (const auto found = session_.staticSizes.find(type); found != session_.staticSizes.end()) {
        return found->second;
    }
    // Marked unknown while it is worked out, so a type that holds itself has no static size.
    session_.staticSizes[type] = std::nullopt;
    // The early returns below leave the mark standing, so the answer unknown is remembered as well
    // and not worked out again.
    Size total = 0;
    for (const AttributeDefinition& attribute : type->sequence) {
        if (attribute.condition || attribute.type.kind == TypeReference::Kind::Bits) {
            return std::nullopt;
        }
        std::optional<Size> one;
        if (attribute.contents) {
            one = attribute.contents->size();
        } else if (attribute.size) {
            // Just a plain number counts. Any other expression, even a constant sum, makes the
            // size unknown.
            if (attribute.size->kind != ExpressionKind::Integer || attribute.size->number < 0) {
                return std::nullopt;
            }
            one = static_cast<Size>(attribute.size->number);
        } else if (attribute.sizeEos || attribute.terminator) {
            return std::nullopt;
        } else if (attribute.type.kind == TypeReference::Kind::Unsigned ||
                   attribute.type.kind == TypeReference::Kind::Signed ||
                   attribute.type.kind == TypeReference::Kind::Float) {
            one = static_cast<Size>(attribute.type.width);
        } else if (attribute.type.kind == TypeReference::Kind::User) {
            const TypeDefinition* inner = typeIn(type, splitPath(attribute.type.userName));
            if (inner == nullptr) {
                return std::nullopt;
            }
            one = staticTypeSize(inner);
        }
        // Kinds with no branch above, such as a switch, leave this empty, and so does an inner
        // type whose own size is unknown.
        if (!one) {
            return std::nullopt;
        }
        if (attribute.repeat == Repeat::Expression) {
            if (attribute.repeatExpression->kind != ExpressionKind::Integer ||
                attribute.repeatExpression->number < 0) {
                return std::nullopt;
            }
            *one *= static_cast<Size>(attribute.repeatExpression->number);
        } else if (attribute.repeat != Repeat::None) {
            return std::nullopt;
        }
        // A 4-byte number followed by a 2-byte number repeated 3 times adds 4 and then 6, which
        // makes 10.
        total += *one;
    }
    session_.staticSizes[type] = total;
    return total;
}

// Decides whether a repeat can be laid out without reading its items. Contents and valid rules
// rule it out because each item must then be read to be checked, and a terminator, size-eos,
// switch or bit field because the size is not a fixed number of whole bytes.
std::optional<Size> Reader::staticItemSize(StructObject& self, const AttributeDefinition& attribute) {
    if (attribute.contents || attribute.terminator || attribute.sizeEos ||
        attribute.type.kind == TypeReference::Kind::Switch ||
        attribute.type.kind == TypeReference::Kind::Bits ||
        attribute.type.kind == TypeReference::Kind::TerminatedString || attribute.valid.any()) {
        return std::nullopt;
    }
    if (attribute.size) {
        if (attribute.size->kind == ExpressionKind::Integer && attribute.size->number > 0) {
            return static_cast<Size>(attribute.size->number);
        }
        return std::nullopt;
    }
    if (attribute.process.kind != ProcessStep::Kind::None) {
        return std::nullopt;
    }
    switch (attribute.type.kind) {
    case TypeReference::Kind::Unsigned:
    case TypeReference::Kind::Signed:
    case TypeReference::Kind::Float:
        return static_cast<Size>(attribute.type.width);
    case TypeReference::Kind::User: {
        const TypeDefinition* type = typeIn(self.type, splitPath(attribute.type.userName));
        // A type with parameters may read differently for each item.
        if (type == nullptr || !type->parameters.empty() || type->endianSwitch) {
            return std::nullopt;
        }
        return staticTypeSize(type);
    }
    default:
        return std::nullopt;
    }
}

// Makes the record for one item of either sort of array: from the stored values and spans, or by
// reading at a computed offset. Failures are kept in the record.
FieldRecord Reader::makeItem(ArrayObject& array, Size index) {
    FieldRecord record;
    record.name = "[" + std::to_string(index) + "]";
    record.attribute = array.attribute;
    if (!array.computed) {
        // An index equal to items.size() is allowed: it stands for the item that failed before it
        // had a value, and its record carries just the name and the reason.
        if (index < array.items.size()) {
            record.value = array.items[index];
            record.address = array.spans[index].address;
            record.size = array.spans[index].length;
        }
        if (!array.error.empty() && index == array.failedIndex) {
            record.error = array.error;
        }
        return record;
    }
    if (const auto found = array.madeItems.find(index); found != array.madeItems.end()) {
        return found->second;
    }
    // With first at 0x40 and items of 8 bytes, item 3 lies at 0x58. No item before it has to be
    // read.
    const Size offset = array.first + index * array.itemSize;
    record.address = array.stream->addressOf(offset);
    record.size = array.stream->spanOf(array.itemSize);
    try {
        Cursor cursor{array.stream, offset};
        StructObject& owner = *array.owner;
        const AttributeDefinition& attribute = *array.attribute;
        if (attribute.type.kind == TypeReference::Kind::User && !attribute.size) {
            // Each item read where it lies, later, as a sized structure is.
            Value value;
            value.kind = Value::Kind::Struct;
            value.structure = makeStruct(owner, attribute.type, array.stream, offset,
                                         Scope{&owner, nullptr, static_cast<std::int64_t>(index), &cursor});
            record.value = value;
        } else {
            record.value = readItem(owner, attribute, cursor, static_cast<std::int64_t>(index));
        }
    } catch (const DataFailure& failure) {
        record.error = failure.reason;
    }
    // The array already knows why this item does not fit, so its reason replaces whatever the
    // attempt above came to.
    if (!array.error.empty() && index == array.failedIndex) {
        record.error = array.error;
    }
    // Structures are kept, so that what was read of one is not read again;
    // scalars are read again each time, which costs less than holding millions.
    if (record.value.kind == Value::Kind::Struct) {
        array.madeItems[index] = record;
    }
    return record;
}

// Works out one instance and keeps the result, good or bad, so a failed one is not tried again. It
// is either an expression with no bytes of its own or data read at a position.
void Reader::evaluateInstance(StructObject& structure, std::size_t index) {
    // This reference stays good through all the nested evaluation below, because the list is sized
    // when the structure is made and does not grow.
    FieldRecord& record = structure.instances[index];
    if (record.evaluated) {
        return;
    }
    // Thrown before the try, so it reaches the expression that asked. If a reads b and b reads a,
    // b keeps this as its error, and a then fails because b did.
    if (structure.instanceRunning[index]) {
        failWith("the instance " + record.name + " depends on itself");
    }
    structure.instanceRunning[index] = true;
    const AttributeDefinition& attribute = *record.attribute;
    try {
        NestingGuard guard(session_);
        const Scope scope{&structure};
        if (attribute.value) {
            if (attribute.condition && !truthOf(evaluate(*attribute.condition, scope))) {
                record.absent = true;
            } else {
                record.value = applyEnum(structure, attribute, evaluate(*attribute.value, scope));
            }
            // A value takes no bytes, so it is placed at the start of its structure with size 0.
            record.address = structure.stream->addressOf(structure.start);
            record.size = 0;
        } else {
            StreamPointer stream = structure.stream;
            if (attribute.stream) {
                const Value io = evaluate(*attribute.stream, scope);
                if (io.kind != Value::Kind::Stream) {
                    failWith("io must name a stream, not " + std::string(kindName(io.kind)));
                }
                stream = io.stream;
            }
            // Without a position, an instance on another stream starts at 0, and one on the
            // structure's own stream starts where the sequence ended or has got to so far.
            Size position = attribute.stream ? 0 : (structure.parsed ? structure.end : structure.position);
            if (attribute.position) {
                const std::int64_t at = integerOf(evaluate(*attribute.position, scope), "a position");
                if (at < 0) {
                    failWith("the position is negative (" + std::to_string(at) + ")");
                }
                position = static_cast<Size>(at);
            }
            // A position exactly at the end is allowed, since a field of no bytes can still be
            // read there.
            if (position > stream->length) {
                failWith("the position " + hexText(position) + " lies past the end of the data (" +
                         hexText(stream->length) + ")");
            }
            Cursor cursor{stream, position};
            record.address = stream->addressOf(position);
            readField(structure, attribute, cursor, record);
        }
    } catch (const DataFailure& failure) {
        record.error = failure.reason;
    }
    structure.instanceRunning[index] = false;
    record.evaluated = true;
}

// Finds a name in this order: parameters, fields already read, instances, and last the fields the
// sequence declares but has not read. Asking for an instance works it out on the spot.
Value Reader::fieldOf(StructObject& structure, const std::string& name, bool mustExist, bool& found) {
    found = true;
    if (const auto parameter = structure.parameters.find(name); parameter != structure.parameters.end()) {
        return parameter->second;
    }
    if (const auto field = structure.fieldIndex.find(name); field != structure.fieldIndex.end()) {
        const FieldRecord& record = structure.fields[field->second];
        // A failed field fails whatever expression uses it. The message leaves out the original
        // reason, which is kept in the field's own record.
        if (!record.error.empty()) {
            failWith("the field " + name + " could not be read");
        }
        return record.value;
    }
    const auto& instances = structure.type->instances;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].id == name) {
            evaluateInstance(structure, i);
            const FieldRecord& record = structure.instances[i];
            if (!record.error.empty()) {
                failWith("the instance " + name + " failed: " + record.error);
            }
            return record.value;
        }
    }
    // A field of the sequence not read (yet, or at all, after an if) is nothing.
    for (const AttributeDefinition& attribute : structure.type->sequence) {
        if (attribute.id == name) {
            return Value{};
        }
    }
    found = false;
    if (mustExist) {
        failWith("the name " + name + " is defined nowhere in " + structure.type->name);
    }
    return Value{};
}

// Works out a bare name. The names that start with an underscore are looked at before the fields,
// so a field with one of those names cannot be reached this way.
Value Reader::name(const std::string& name, const Scope& scope) {
    StructObject& self = *scope.self;
    if (name == "_root") {
        Value value;
        value.kind = Value::Kind::Struct;
        value.structure = self.root->shared_from_this();
        return value;
    }
    if (name == "_parent") {
        Value value;
        // The root has no parent and gives nothing, and asking that for a member fails in call.
        if (self.parent != nullptr) {
            value.kind = Value::Kind::Struct;
            value.structure = self.parent->shared_from_this();
        }
        return value;
    }
    if (name == "_io") {
        return streamValue(self, &scope);
    }
    if (name == "_index") {
        if (!scope.index) {
            failWith("_index is used outside a repeat");
        }
        return Value::ofInteger(*scope.index);
    }
    if (name == "_") {
        if (scope.underscore == nullptr) {
            failWith("_ is used outside repeat-until and valid");
        }
        return *scope.underscore;
    }
    if (name == "_sizeof") {
        return Value::ofInteger(static_cast<std::int64_t>(self.end - self.start));
    }
    bool found = false;
    return fieldOf(self, name, true, found);
}

// Works out subject.name. A structure looks among its own fields, a stream knows size, pos and
// eof, and any other kind treats the name as a call without arguments.
Value Reader::member(const Value& subject, const std::string& name, const Scope& scope) {
    switch (subject.kind) {
    case Value::Kind::Struct: {
        StructObject& structure = *subject.structure;
        if (name == "_io") {
            // The scope is passed on just while the structure is being read, when its cursor may
            // be the one in use. Otherwise the position kept in the structure itself is taken.
            return streamValue(structure, structure.started && !structure.parsed ? &scope : nullptr);
        }
        if (name == "_parent" || name == "_root" || name == "_sizeof") {
            if (name == "_sizeof") {
                parse(structure);
            }
            // The scope is made anew with this structure as self, so that _parent means the parent
            // of the subject and not that of the expression's own structure.
            return this->name(name, Scope{&structure});
        }
        // A structure with a size of its own may not have been read yet, so asking for a member is
        // what reads it. If its read is running now this does nothing, and the fields so far are
        // what can be found.
        parse(structure);
        bool found = false;
        return fieldOf(structure, name, true, found);
    }
    case Value::Kind::Stream: {
        if (name == "size") {
            return Value::ofInteger(static_cast<std::int64_t>(subject.stream->length));
        }
        if (name == "pos") {
            return Value::ofInteger(static_cast<std::int64_t>(subject.offset));
        }
        if (name == "eof") {
            return Value::ofBoolean(subject.offset >= subject.stream->length);
        }
        break;
    }
    default:
        return call(subject, name, {});
    }
    failWith("a stream has no " + name);
}

// The methods of values, chosen by the kind of the subject and then by name. A name that the kind
// does not know leaves the switch and fails on the last line.
Value Reader::call(const Value& subject, const std::string& name, const std::vector<Value>& arguments) {
    const auto argument = [&](std::size_t i) -> const Value& {
        if (i >= arguments.size()) {
            failWith(name + " needs " + std::to_string(i + 1) + " arguments");
        }
        return arguments[i];
    };
    switch (subject.kind) {
    case Value::Kind::Integer:
    case Value::Kind::Boolean:
    case Value::Kind::Enum:
        if (name == "to_i") {
            return Value::ofInteger(subject.integer, subject.isUnsigned);
        }
        if (name == "to_s" && subject.kind == Value::Kind::Integer) {
            const int radix = arguments.empty() ? 10 : static_cast<int>(integerOf(argument(0)));
            // Room for the longest case: 64 binary digits and a minus sign.
            char text[80];
            const auto result = subject.isUnsigned
                                    ? std::to_chars(text, text + sizeof text,
                                                    static_cast<std::uint64_t>(subject.integer), radix)
                                    : std::to_chars(text, text + sizeof text, subject.integer, radix);
            return Value::ofString(std::string(text, result.ptr));
        }
        break;
    case Value::Kind::Float:
        if (name == "to_i") {
            return Value::ofInteger(static_cast<std::int64_t>(subject.real));
        }
        break;
    case Value::Kind::String:
        if (name == "length" || name == "size") {
            // In characters, as the text is read.
            std::int64_t count = 0;
            for (const char c : subject.text) {
                // Counts each byte that does not continue a UTF-8 character, that is, does not
                // start with the bits 10. The two bytes C3 A9 count as one character.
                count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            }
            return Value::ofInteger(count);
        }
        if (name == "reverse") {
            return Value::ofString(std::string(subject.text.rbegin(), subject.text.rend()));
        }
        if (name == "to_i") {
            const int radix = arguments.empty() ? 10 : static_cast<int>(integerOf(argument(0)));
            std::int64_t number = 0;
            const char* begin = subject.text.data();
            const char* end = begin + subject.text.size();
            const auto result = std::from_chars(begin, end, number, radix);
            // The whole text has to be the number: "12a" stops at the a and fails. from_chars also
            // takes no leading space or plus sign.
            if (result.ec != std::errc{} || result.ptr != end) {
                failWith("the text \"" + subject.text + "\" is no number");
            }
            return Value::ofInteger(number);
        }
        if (name == "substring") {
            const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, integerOf(argument(0))));
            const auto to = static_cast<std::size_t>(std::max<std::int64_t>(0, integerOf(argument(1))));
            if (from > subject.text.size() || to < from) {
                return Value::ofString("");
            }
            return Value::ofString(subject.text.substr(from, to - from));
        }
        if (name == "to_s") {
            return subject;
        }
        break;
    case Value::Kind::Bytes: {
        if (name == "length" || name == "size") {
            // Answered before the bytes are loaded, so the size of a field too large to hold can
            // still be asked for.
            return Value::ofInteger(
                static_cast<std::int64_t>(subject.stream ? subject.length : subject.text.size()));
        }
        const std::string bytes = bytesOf(subject);
        if (name == "to_s") {
            return Value::ofString(decodeText(bytes, arguments.empty() ? "" : bytesOf(argument(0))));
        }
        if (name == "first" || name == "last" || name == "min" || name == "max") {
            if (bytes.empty()) {
                failWith(name + " of no bytes");
            }
            // Read as unsigned, so that min and max order bytes from 0 to 255 and not with 0x80 as
            // the smallest.
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            const unsigned char pick = name == "first"  ? data[0]
                                       : name == "last" ? data[bytes.size() - 1]
                                       : name == "min"  ? *std::min_element(data, data + bytes.size())
                                                        : *std::max_element(data, data + bytes.size());
            return Value::ofInteger(pick);
        }
        if (name == "reverse") {
            return Value::ofBytes(std::string(bytes.rbegin(), bytes.rend()));
        }
        break;
    }
    case Value::Kind::Array: {
        ArrayObject& array = *subject.array;
        if (name == "size" || name == "length") {
            return Value::ofInteger(static_cast<std::int64_t>(array.size()));
        }
        if (name == "first" || name == "last") {
            if (array.size() == 0) {
                failWith(name + " of an empty array");
            }
            return makeItem(array, name == "first" ? 0 : array.size() - 1).value;
        }
        if (name == "min" || name == "max") {
            if (array.size() == 0) {
                failWith(name + " of an empty array");
            }
            Value best = makeItem(array, 0).value;
            // Visits every item, and in a computed array each scalar is read from the data again.
            // The comparison is strict, so of several equal items the first is kept.
            for (Size i = 1; i < array.size(); ++i) {
                const Value item = makeItem(array, i).value;
                const int order = compareValues(item, best);
                if ((name == "min" && order < 0) || (name == "max" && order > 0)) {
                    best = item;
                }
            }
            return best;
        }
        break;
    }
    default:
        break;
    }
    failWith(std::string(kindName(subject.kind)) + " has no " + name);
}

// Works out an operator on two operands. The order of the tests matters: comparisons come before
// arithmetic, joining texts before numbers, and floats before integers.
Value Reader::binary(const Expression& expression, const Scope& scope) {
    const std::string& op = expression.text;
    const Value left = evaluate(*expression.operands[0], scope);
    if (op == "and") {
        // The right side is worked out just when the left is true, so "n != 0 and 10 / n > 2" does
        // not divide when n is 0. The or below likewise skips its right side when the left is
        // true.
        return Value::ofBoolean(truthOf(left) && truthOf(evaluate(*expression.operands[1], scope)));
    }
    if (op == "or") {
        return Value::ofBoolean(truthOf(left) || truthOf(evaluate(*expression.operands[1], scope)));
    }
    const Value right = evaluate(*expression.operands[1], scope);
    if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
        const int order = compareValues(left, right);
        const bool truth = op == "=="   ? order == 0
                           : op == "!=" ? order != 0
                           : op == "<"  ? order < 0
                           : op == "<=" ? order <= 0
                           : op == ">"  ? order > 0
                                        : order >= 0;
        return Value::ofBoolean(truth);
    }
    if (op == "+" && (left.kind == Value::Kind::String || right.kind == Value::Kind::String)) {
        if (left.kind != Value::Kind::String || right.kind != Value::Kind::String) {
            failWith("+ joins a text only with another text");
        }
        return Value::ofString(left.text + right.text);
    }
    // One float makes both sides real. Remainder, bit operations and shifts are not offered for
    // floats and fail.
    if (left.kind == Value::Kind::Float || right.kind == Value::Kind::Float) {
        const double a = realOf(left);
        const double b = realOf(right);
        if (op == "+") {
            return Value::ofFloat(a + b);
        }
        if (op == "-") {
            return Value::ofFloat(a - b);
        }
        if (op == "*") {
            return Value::ofFloat(a * b);
        }
        if (op == "/") {
            return Value::ofFloat(a / b);
        }
        failWith("the operator " + op + " takes integers");
    }
    const std::int64_t a = integerOf(left);
    const std::int64_t b = integerOf(right);
    const bool wide = left.isUnsigned || right.isUnsigned;
    // Addition, subtraction and multiplication run on unsigned numbers, where overflow wraps round
    // as defined; on signed ones it would be undefined.
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    if (op == "+") {
        return Value::ofInteger(static_cast<std::int64_t>(ua + ub), wide);
    }
    if (op == "-") {
        return Value::ofInteger(static_cast<std::int64_t>(ua - ub));
    }
    if (op == "*") {
        return Value::ofInteger(static_cast<std::int64_t>(ua * ub), wide);
    }
    if (op == "/" || op == "%") {
        if (b == 0) {
            failWith("division by zero");
        }
        if (wide) {
            return Value::ofInteger(static_cast<std::int64_t>(op == "/" ? ua / ub : ua % ub), true);
        }
        // The true quotient, 2 to the 63rd, does not fit a signed integer, and the division itself
        // would be undefined. The quotient wraps to the same number, and the remainder is 0.
        if (a == INT64_MIN && b == -1) {
            return Value::ofInteger(op == "/" ? a : 0);
        }
        // Division rounds down and the remainder takes the divisor's sign.
        std::int64_t quotient = a / b;
        std::int64_t remainder = a % b;
        // C++ cuts towards zero, so -7 / 2 gives -3 with remainder -1. The signs of remainder and
        // divisor differ, so they are corrected to -4 and 1. An exact division has remainder 0 and
        // is left alone.
        if (remainder != 0 && ((remainder < 0) != (b < 0))) {
            --quotient;
            remainder += b;
        }
        return Value::ofInteger(op == "/" ? quotient : remainder);
    }
    if (op == "&") {
        return Value::ofInteger(static_cast<std::int64_t>(ua & ub), wide);
    }
    if (op == "|") {
        return Value::ofInteger(static_cast<std::int64_t>(ua | ub), wide);
    }
    if (op == "^") {
        return Value::ofInteger(static_cast<std::int64_t>(ua ^ ub), wide);
    }
    if (op == "<<") {
        // Shifting by 64 or more, or by a negative amount, is undefined in C++, so it is answered
        // with 0 here.
        return Value::ofInteger(b >= 64 || b < 0 ? 0 : static_cast<std::int64_t>(ua << b), wide);
    }
    if (op == ">>") {
        // The same limit for shifting right, where a negative signed number ends as -1, all sign
        // bits, and anything else as 0.
        if (b >= 64 || b < 0) {
            return Value::ofInteger(!wide && a < 0 ? -1 : 0);
        }
        return wide ? Value::ofInteger(static_cast<std::int64_t>(ua >> b), true) : Value::ofInteger(a >> b);
    }
    failWith("the operator " + op + " is not known");
}

// Works out an expression by recursion, with the same scope for each part. Names in it can start a
// parse or an instance, so evaluating may change the tree. Any failure is thrown for the caller to
// keep.
Value Reader::evaluate(const Expression& expression, const Scope& scope) {
    switch (expression.kind) {
    case ExpressionKind::Integer:
        return Value::ofInteger(expression.number, expression.unsignedNumber);
    case ExpressionKind::Float:
        return Value::ofFloat(expression.real);
    case ExpressionKind::String:
        return Value::ofString(expression.text);
    case ExpressionKind::Boolean:
        return Value::ofBoolean(expression.number != 0);
    case ExpressionKind::Name:
        return name(expression.text, scope);
    case ExpressionKind::EnumValue: {
        const EnumDefinition* enumeration = enumIn(scope.self->type, expression.path);
        if (enumeration == nullptr) {
            std::string path;
            for (const std::string& part : expression.path) {
                path += (path.empty() ? "" : "::") + part;
            }
            failWith("the enum " + path + " is defined nowhere");
        }
        const auto found = enumeration->values.find(expression.text);
        if (found == enumeration->values.end()) {
            failWith("the enum " + enumeration->name + " has no " + expression.text);
        }
        // Made as an integer first, then given its kind, so that the number stays in integer,
        // where comparisons look for it.
        Value value = Value::ofInteger(found->second);
        value.kind = Value::Kind::Enum;
        value.enumeration = enumeration;
        return value;
    }
    case ExpressionKind::Member:
        return member(evaluate(*expression.operands[0], scope), expression.text, scope);
    case ExpressionKind::Call: {
        const Value subject = evaluate(*expression.operands[0], scope);
        std::vector<Value> arguments;
        for (std::size_t i = 1; i < expression.operands.size(); ++i) {
            arguments.push_back(evaluate(*expression.operands[i], scope));
        }
        return call(subject, expression.text, arguments);
    }
    case ExpressionKind::Index: {
        const Value subject = evaluate(*expression.operands[0], scope);
        const std::int64_t index = integerOf(evaluate(*expression.operands[1], scope), "an index");
        if (subject.kind == Value::Kind::Array) {
            if (index < 0 || static_cast<Size>(index) >= subject.array->size()) {
                failWith("the index " + std::to_string(index) + " is outside the array of " +
                         std::to_string(subject.array->size()));
            }
            // Makes just this one item, so indexing a computed array costs the same wherever the
            // item lies.
            FieldRecord item = makeItem(*subject.array, static_cast<Size>(index));
            if (!item.error.empty()) {
                failWith("item " + std::to_string(index) + " could not be read");
            }
            return item.value;
        }
        if (subject.kind == Value::Kind::Bytes) {
            // Loads the whole value even for one byte, so the limit on held bytes applies here
            // too.
            const std::string bytes = bytesOf(subject);
            if (index < 0 || static_cast<std::size_t>(index) >= bytes.size()) {
                failWith("the index " + std::to_string(index) + " is outside the " +
                         std::to_string(bytes.size()) + " bytes");
            }
            return Value::ofInteger(static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)]));
        }
        failWith(std::string("cannot index ") + kindName(subject.kind));
    }
    case ExpressionKind::Unary: {
        const Value operand = evaluate(*expression.operands[0], scope);
        if (expression.text == "not") {
            return Value::ofBoolean(!truthOf(operand));
        }
        if (expression.text == "-") {
            if (operand.kind == Value::Kind::Float) {
                return Value::ofFloat(-operand.real);
            }
            // Subtracting from 0 unsigned also works for the smallest signed number, whose
            // negative does not fit and so wraps to itself.
            return Value::ofInteger(
                static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(integerOf(operand))));
        }
        return Value::ofInteger(~integerOf(operand), operand.isUnsigned);
    }
    case ExpressionKind::Binary:
        return binary(expression, scope);
    case ExpressionKind::Ternary:
        // Just the branch chosen is worked out, so the other may ask for something that is not
        // there.
        return truthOf(evaluate(*expression.operands[0], scope)) ? evaluate(*expression.operands[1], scope)
                                                                 : evaluate(*expression.operands[2], scope);
    case ExpressionKind::Cast: {
        Value value = evaluate(*expression.operands[0], scope);
        const std::string& type = expression.text;
        if (type.size() >= 2 && (type[0] == 'u' || type[0] == 's') &&
            std::isdigit(static_cast<unsigned char>(type[1]))) {
            const int width = type[1] - '0';
            std::int64_t number = integerOf(value);
            if (width < 8) {
                const int bits = 8 * width;
                // Keeps the low bytes of the number: 0x1FF as u1 gives 255. As s1 the top bit of
                // 0xFF is set, so the bits above are filled with ones and the result is -1. Eight
                // bytes are skipped, since the whole number stays and a shift by 64 would be
                // undefined.
                const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
                std::uint64_t narrow = static_cast<std::uint64_t>(number) & mask;
                if (type[0] == 's' && (narrow >> (bits - 1)) != 0) {
                    narrow |= ~mask;
                }
                number = static_cast<std::int64_t>(narrow);
            }
            return Value::ofInteger(number, type[0] == 'u');
        }
        // A cast to any other type changes nothing: the value goes through with the kind it had.
        return value;
    }
    case ExpressionKind::SizeOf: {
        const TypeDefinition* type = typeIn(scope.self->type, splitPath(expression.text));
        std::optional<Size> size;
        if (type != nullptr) {
            size = staticTypeSize(type);
        } else {
            TypeReference reference;
            const std::string& name = expression.text;
            if (name.size() >= 2 && std::isdigit(static_cast<unsigned char>(name[1])) != 0 &&
                (name[0] == 'u' || name[0] == 's' || name[0] == 'f')) {
                // Reached when no type of the definition has this name. stoi stops at the first
                // character that is no digit, so "u4le" gives 4.
                size = static_cast<Size>(std::stoi(name.substr(1)));
            }
        }
        if (!size) {
            failWith("sizeof<" + expression.text + "> is not known without reading");
        }
        return Value::ofInteger(static_cast<std::int64_t>(*size));
    }
    // A list in an expression becomes bytes, not an array: each item is cut to its low byte, so 31
    // and 300 give 1F 2C. This is the form a key for xor or a comparison with a bytes field needs.
    case ExpressionKind::Array: {
        std::string bytes;
        for (const ExpressionPointer& operand : expression.operands) {
            bytes.push_back(static_cast<char>(integerOf(evaluate(*operand, scope))));
        }
        return Value::ofBytes(bytes);
    }
    }
    failWith("an expression of an unknown kind");
}

} // namespace

// The result keeps the definition alive through the session, but source is just referenced and
// must outlive the tree.
std::shared_ptr<StructObject> readStructure(const std::shared_ptr<const FormatDefinition>& definition,
                                            const ByteSource& source) {
    auto session = std::make_shared<ReadSession>();
    session->definition = definition;
    session->source = std::make_unique<CachedSource>(source);
    auto stream = std::make_shared<DataStream>();
    stream->source = session->source.get();
    stream->length = session->source->size();
    auto root = std::make_shared<StructObject>();
    root->type = definition->root.get();
    root->session = session;
    // A plain pointer, since a shared one to itself would keep the root alive forever.
    root->root = root.get();
    root->stream = stream;
    root->bitEndianBig = root->type->bitEndianBig.value_or(true);
    root->encoding = root->type->encoding;
    root->instances.resize(root->type->instances.size());
    root->instanceRunning.assign(root->type->instances.size(), false);
    for (std::size_t i = 0; i < root->type->instances.size(); ++i) {
        root->instances[i].name = root->type->instances[i].id;
        root->instances[i].attribute = &root->type->instances[i];
    }
    // A failure stays in root->error, so the caller gets a root in any case and can show the
    // fields that were read.
    ensureParsed(*root);
    return root;
}

void ensureParsed(StructObject& structure) {
    Reader(*structure.session).parse(structure);
}

// evaluateInstance throws just when the instance is already being worked out; that is caught here
// so that no failure leaves this function. The reference stays good as long as the structure
// lives.
const FieldRecord& instanceAt(StructObject& structure, std::size_t index) {
    try {
        Reader(*structure.session).evaluateInstance(structure, index);
    } catch (const DataFailure& failure) {
        FieldRecord& record = structure.instances[index];
        record.error = failure.reason;
        record.evaluated = true;
    }
    return structure.instances[index];
}

// The session is reached through the array's owner, a plain pointer, so the owning structure must
// still be alive. The record is a copy, but a structure in it is shared, so what is read through
// it is not lost.
FieldRecord arrayItem(ArrayObject& array, Size index) {
    return Reader(*array.owner->session).makeItem(array, index);
}

std::string valueText(const Value& value) {
    // The longest integer form, the smallest signed number with its hex, takes 42 characters and
    // the closing zero.
    char text[64];
    switch (value.kind) {
    case Value::Kind::None:
    case Value::Kind::Struct:
    case Value::Kind::Array:
    case Value::Kind::Stream:
        return "";
    case Value::Kind::Boolean:
        return value.integer != 0 ? "true" : "false";
    case Value::Kind::Integer:
        if (value.isUnsigned) {
            std::snprintf(text, sizeof text, "%llu (0x%llX)", static_cast<unsigned long long>(value.integer),
                          static_cast<unsigned long long>(value.integer));
        } else if (value.integer < 0) {
            // The hex is shown as a magnitude with its own minus sign: -1 gives "-1 (-0x1)".
            // Subtracting from 0 unsigned also covers the smallest number.
            std::snprintf(text, sizeof text, "%lld (-0x%llX)", static_cast<long long>(value.integer),
                          0ULL - static_cast<unsigned long long>(value.integer));
        } else {
            std::snprintf(text, sizeof text, "%lld (0x%llX)", static_cast<long long>(value.integer),
                          static_cast<unsigned long long>(value.integer));
        }
        return text;
    case Value::Kind::Enum: {
        // The copy is turned into an integer for the fallback: a number the enum does not name is
        // shown as "3 (0x3)", a named one as the name with (3) after it.
        Value number = value;
        number.kind = Value::Kind::Integer;
        if (value.enumeration != nullptr) {
            if (const auto found = value.enumeration->names.find(value.integer);
                found != value.enumeration->names.end()) {
                return found->second + " (" + std::to_string(value.integer) + ")";
            }
        }
        return valueText(number);
    }
    case Value::Kind::Float: {
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, such as 0.1. It writes no closing zero, so the end comes from result.ptr.
        const auto result = std::to_chars(text, text + sizeof text, value.real);
        return std::string(text, result.ptr);
    }
    case Value::Kind::String: {
        constexpr std::size_t LONGEST = 200;
        std::string shown = "\"";
        std::size_t characters = 0;
        for (std::size_t i = 0; i < value.text.size(); ++i) {
            const auto c = static_cast<unsigned char>(value.text[i]);
            // Counts characters by their first byte, so the cut after 200 falls between two
            // characters and not inside one. Bytes of 0x80 and above are passed on unchanged
            // further down.
            if ((c & 0xC0) != 0x80 && ++characters > LONGEST) {
                shown += "…";
                break;
            }
            if (c == '"' || c == '\\') {
                shown += '\\';
                shown += static_cast<char>(c);
            } else if (c == '\n') {
                shown += "\\n";
            } else if (c == '\t') {
                shown += "\\t";
            } else if (c == '\r') {
                shown += "\\r";
            } else if (c < 0x20 || c == 0x7F) {
                std::snprintf(text, sizeof text, "\\x%02X", c);
                shown += text;
            } else {
                shown += static_cast<char>(c);
            }
        }
        return shown + "\"";
    }
    case Value::Kind::Bytes: {
        constexpr Size SHOWN = 16;
        Byte first[SHOWN] = {};
        Size count = 0;
        // Reads no more than the bytes shown, so a value of any length can be shown without
        // loading it.
        if (value.stream) {
            count = value.stream->read(value.offset, std::min(value.length, SHOWN), first);
        } else {
            count = std::min<Size>(value.text.size(), SHOWN);
            std::memcpy(first, value.text.data(), static_cast<std::size_t>(count));
        }
        std::string shown;
        for (Size i = 0; i < count; ++i) {
            std::snprintf(text, sizeof text, "%s%02X", i == 0 ? "" : " ", first[i]);
            shown += text;
        }
        // Uses the full length, not the count read: a value of 20 bytes shows 16 of them and then
        // the mark that more follow.
        const Size total = value.stream ? value.length : value.text.size();
        if (total > SHOWN) {
            shown += " …";
        }
        return shown;
    }
    }
    return "";
}

} // namespace tav
