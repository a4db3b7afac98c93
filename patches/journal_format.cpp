/*
 * Turns edits into the journal's records and reads them back. A journal is an 8-byte mark, a
 * record naming the source, then the edits; each record is a kind byte, an 8-byte payload length,
 * the payload and a CRC-32 of all that, numbers with their lowest byte first. When writing, an
 * edit's bytes stay where they are and the record only points at them until it is sealed. When
 * reading, readStart has to succeed before next gives anything, and next moves on only past a
 * record that checks out, so the position it stops at parts the good records from the lost ones.
 */
#include "patches/journal_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tav {
namespace {

// Stands before the first record and outside its checksum; readStart compares it byte for byte.
constexpr std::string_view MARK = "TAVJRNL1";

// Insert and Delete came later, and Xor and And (a pattern combined over
// a range) after them: a journal without them reads as before, and an older
// program stops at the first of them as at a damaged record.
enum class RecordKind : Byte { Source = 1, Patch = 2, Undo = 3, Insert = 4, Delete = 5, Xor = 6, And = 7 };

RecordKind recordKindOf(EditKind kind) {
    switch (kind) {
    case EditKind::Insert:
        return RecordKind::Insert;
    case EditKind::Delete:
        return RecordKind::Delete;
    case EditKind::Xor:
        return RecordKind::Xor;
    case EditKind::And:
        return RecordKind::And;
    // A write is stored under the kind named Patch. Without a default label, a compiler can warn
    // when a new kind is missing here.
    case EditKind::Write:
        break;
    }
    return RecordKind::Patch;
}

// The edit a record of one of the edit kinds holds; nothing for another record.
std::optional<EditKind> editKindOf(RecordKind kind) {
    // The kind comes from a byte in the file and may be none of those named; such a value matches
    // no case and gives nothing.
    switch (kind) {
    case RecordKind::Patch:
        return EditKind::Write;
    case RecordKind::Insert:
        return EditKind::Insert;
    case RecordKind::Delete:
        return EditKind::Delete;
    case RecordKind::Xor:
        return EditKind::Xor;
    case RecordKind::And:
        return EditKind::And;
    case RecordKind::Source:
    case RecordKind::Undo:
        break;
    }
    return std::nullopt;
}

constexpr Size HEAD_SIZE = 9; // kind and payload length
constexpr Size CHECKSUM_SIZE = 4;
// The lowest bit of the flags byte; reading masks it out and ignores the other bits.
constexpr Byte JOINS_PREVIOUS = 1;

// The payload of a patch record before its bytes: address, length and flags.
constexpr Size PATCH_FIELDS = 17;

// Lowest byte first whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01.
// Reader::number is its counterpart, and both must change together.
void putNumber(std::vector<Byte>& out, std::uint64_t value, int bytes = 8) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<Byte>(value >> (8 * i)));
    }
}

std::vector<Byte> headOf(RecordKind kind, Size payloadLength) {
    std::vector<Byte> head;
    head.push_back(static_cast<Byte>(kind));
    putNumber(head, payloadLength);
    return head;
}

std::array<Byte, 4> checksumBytes(std::uint32_t crc) {
    return {static_cast<Byte>(crc), static_cast<Byte>(crc >> 8), static_cast<Byte>(crc >> 16),
            static_cast<Byte>(crc >> 24)};
}

// The whole record of a payload held in one piece.
void appendRecord(std::vector<Byte>& out, RecordKind kind, const std::vector<Byte>& payload) {
    // out may already hold the mark, so the checksum is taken from here and not from the front.
    const std::size_t start = out.size();
    const std::vector<Byte> head = headOf(kind, payload.size());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), payload.begin(), payload.end());
    const auto checksum = checksumBytes(crc32(out.data() + start, out.size() - start));
    out.insert(out.end(), checksum.begin(), checksum.end());
}

// Takes numbers off a run of bytes in order. It checks no bounds: whoever calls number must know
// that enough bytes are left.
class Reader {
public:
    Reader(const Byte* data, Size size) : data_(data), size_(size) {}

    [[nodiscard]] Size left() const { return size_ - at_; }
    [[nodiscard]] Size at() const { return at_; }

    std::uint64_t number(int bytes = 8) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= std::uint64_t{data_[at_++]} << (8 * i);
        }
        return value;
    }

private:
    const Byte* data_;
    Size size_;
    Size at_ = 0;
};

std::optional<JournalSource> decodeSource(const Byte* payload, Size length) {
    Reader reader(payload, length);
    // The kind byte and the 8 bytes of the name's length, both read before the length can be
    // tested.
    if (reader.left() < 1 + 8) {
        return std::nullopt;
    }
    JournalSource source;
    const auto kind = static_cast<JournalSourceKind>(reader.number(1));
    if (kind != JournalSourceKind::File && kind != JournalSourceKind::Process) {
        return std::nullopt;
    }
    source.kind = kind;
    const std::uint64_t nameLength = reader.number();
    constexpr Size FIELDS = 8 * 8;
    // The name and the eight numbers must fill the payload exactly. With 69 bytes left, a name of
    // 5 leaves the 64 wanted. The first test keeps the subtraction from wrapping on a junk length.
    if (nameLength > reader.left() || reader.left() - nameLength != FIELDS) {
        return std::nullopt;
    }
    source.name.assign(reinterpret_cast<const char*>(payload + reader.at()), nameLength);
    // The first reader still stands at the name, so a second one starts behind it. The fields
    // follow in the order encodeJournalStart writes them.
    Reader fields(payload + reader.at() + nameLength, FIELDS);
    source.file.device = fields.number();
    source.file.inode = fields.number();
    source.file.size = static_cast<std::int64_t>(fields.number());
    source.file.modifiedSeconds = static_cast<std::int64_t>(fields.number());
    source.file.modifiedNanoseconds = static_cast<std::int64_t>(fields.number());
    source.placement = fields.number();
    source.processId = static_cast<std::int64_t>(fields.number());
    source.startTime = fields.number();
    return source;
}

} // namespace

// Passing the result of one call as crc to the next gives the checksum of both pieces laid end to
// end; that is how a head and a body kept apart are checked as one record. With size 0, crc comes
// back unchanged and zlib is not called: given a null pointer, it would return its starting value
// and lose the head's checksum.
std::uint32_t crc32(const Byte* data, Size size, std::uint32_t crc) {
    // zlib's CRC-32 is this one (reflected, polynomial 0xEDB88320, inverted
    // before and after), at some 3.7 GB/s where a byte-by-byte table walk
    // managed 0.5: a journaled XOR of gigabytes waits on it before it shows.
    while (size > 0) {
        // Pieces of at most 1 GiB fit zlib's length type even where that has 32 bits; 2.5 GiB
        // takes three rounds.
        const auto piece = static_cast<z_size_t>(std::min<Size>(size, Size{1} << 30));
        crc = static_cast<std::uint32_t>(crc32_z(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

// For a name of 5 characters the payload is 1 + 8 + 5 + 64 = 78 bytes, and the whole start 8 + 9 +
// 78 + 4 = 99.
std::vector<Byte> encodeJournalStart(const JournalSource& source) {
    std::vector<Byte> out(MARK.begin(), MARK.end());
    std::vector<Byte> payload;
    payload.push_back(static_cast<Byte>(source.kind));
    putNumber(payload, source.name.size());
    payload.insert(payload.end(), source.name.begin(), source.name.end());
    const FileIdentity& file = source.file;
    // decodeSource reads these eight by position alone, so their order and number are part of the
    // format. Signed values keep their bits through the cast and are cast back there.
    for (const std::uint64_t field : {file.device, file.inode, static_cast<std::uint64_t>(file.size),
                                      static_cast<std::uint64_t>(file.modifiedSeconds),
                                      static_cast<std::uint64_t>(file.modifiedNanoseconds), source.placement,
                                      static_cast<std::uint64_t>(source.processId), source.startTime}) {
        putNumber(payload, field);
    }
    appendRecord(out, RecordKind::Source, payload);
    return out;
}

// The body is only pointed at, not copied: the patch's bytes must stay in place until the record
// is sealed and written. The checksum is not filled in yet. The payload length in the head already
// counts the body.
EncodedRecord patchRecordHead(const Patch& patch) {
    EncodedRecord record;
    record.head = headOf(RecordKind::Patch, PATCH_FIELDS + patch.bytes.size());
    putNumber(record.head, patch.address);
    putNumber(record.head, patch.length);
    record.head.push_back(patch.joinsPrevious ? JOINS_PREVIOUS : 0);
    record.body = patch.bytes.data();
    record.bodyLength = patch.bytes.size();
    return record;
}

EncodedRecord editRecordHead(const BufferEdit& edit) {
    // A write's or an insert's bytes, or the pattern of an XOR or AND.
    const Byte* body = nullptr;
    Size bodyLength = 0;
    // An edit with neither a patch nor a pattern keeps a null body of length 0, the form in which
    // next accepts a delete.
    if (edit.patch != nullptr) {
        body = edit.patch->bytes.data();
        bodyLength = edit.patch->bytes.size();
    } else if (edit.pattern != nullptr) {
        body = edit.pattern->data();
        bodyLength = edit.pattern->size();
    }
    EncodedRecord record;
    record.head = headOf(recordKindOf(edit.kind), PATCH_FIELDS + bodyLength);
    putNumber(record.head, edit.address);
    putNumber(record.head, edit.length);
    record.head.push_back(edit.joinsPrevious ? JOINS_PREVIOUS : 0);
    record.body = body;
    record.bodyLength = bodyLength;
    return record;
}

// Works through the whole body, so it costs a pass over all the edit's bytes. The head must be
// complete by then, since a later change to it would no longer match the checksum.
void sealRecord(EncodedRecord& record) {
    std::uint32_t crc = crc32(record.head.data(), record.head.size());
    crc = crc32(record.body, record.bodyLength, crc);
    record.checksum = checksumBytes(crc);
}

EncodedRecord encodePatchRecord(const Patch& patch) {
    EncodedRecord record = patchRecordHead(patch);
    sealRecord(record);
    return record;
}

// With no body to go through it is sealed at once: 9 bytes of head and 4 of checksum, 13 in all.
EncodedRecord encodeUndoRecord() {
    EncodedRecord record;
    record.head = headOf(RecordKind::Undo, 0);
    record.checksum = checksumBytes(crc32(record.head.data(), record.head.size()));
    return record;
}

std::optional<JournalSource> JournalReader::readStart(std::string& error) {
    std::array<Byte, MARK.size()> mark{};
    if (!read(0, mark.size(), mark.data()) || std::memcmp(mark.data(), MARK.data(), MARK.size()) != 0) {
        error = "It is not a Tav journal.";
        return std::nullopt;
    }
    std::array<Byte, HEAD_SIZE> head{};
    const std::string damaged = "Its first record, which names the file or process, is damaged.";
    if (!read(MARK.size(), HEAD_SIZE, head.data()) || head[0] != static_cast<Byte>(RecordKind::Source)) {
        error = damaged;
        return std::nullopt;
    }
    const Size payloadLength = Reader(head.data() + 1, 8).number();
    // Cannot wrap: both reads above succeeded, so the file has at least these 17 bytes.
    const Size room = size_ - MARK.size() - HEAD_SIZE;
    // A path is at most some kilobytes: a longer source record is junk.
    constexpr Size LONGEST_SOURCE = Size{1} << 20;
    // Tested before anything is allocated, so that a junk length cannot ask for a huge buffer.
    if (room < CHECKSUM_SIZE || payloadLength > room - CHECKSUM_SIZE || payloadLength > LONGEST_SOURCE) {
        error = damaged;
        return std::nullopt;
    }
    std::vector<Byte> record(head.begin(), head.end());
    // The head stays in front of the payload, so that one pass over the vector checks both.
    record.resize(HEAD_SIZE + payloadLength + CHECKSUM_SIZE);
    if (!read(MARK.size() + HEAD_SIZE, payloadLength + CHECKSUM_SIZE, record.data() + HEAD_SIZE)) {
        error = damaged;
        return std::nullopt;
    }
    const Size checked = HEAD_SIZE + payloadLength;
    std::optional<JournalSource> source;
    // The checksum goes first, so the payload is decoded only once its bytes are known to be the
    // ones written.
    if (Reader(record.data() + checked, CHECKSUM_SIZE).number(4) != crc32(record.data(), checked) ||
        !(source = decodeSource(record.data() + HEAD_SIZE, payloadLength))) {
        error = damaged;
        return std::nullopt;
    }
    // Set only when the start was good; until then next refuses to read.
    at_ = MARK.size() + record.size();
    started_ = true;
    return source;
}

// Compared by subtraction, as offset + length could overflow with a length from a damaged file. A
// short read counts as a failure. A length of 0 succeeds without a call, so an empty vector's
// pointer is never passed on.
bool JournalReader::read(Size offset, Size length, Byte* destination) const {
    return offset <= size_ && length <= size_ - offset &&
           (length == 0 || bytes_(offset, length, destination) == length);
}

// False means the end of the file as well as a damaged record; damagedRecords tells the two apart.
// On false the position stays where it was and edit may be half filled, so callers must not use
// it.
bool JournalReader::next(JournalEdit& edit, bool keepBytes) {
    if (!started_ || size_ - at_ < HEAD_SIZE + CHECKSUM_SIZE) {
        return false;
    }
    std::array<Byte, HEAD_SIZE + PATCH_FIELDS> fields{};
    if (!read(at_, HEAD_SIZE, fields.data())) {
        return false;
    }
    const auto kind = static_cast<RecordKind>(fields[0]);
    const Size payloadLength = Reader(fields.data() + 1, 8).number();
    // The test above made sure that head and checksum fit, so the right side cannot wrap.
    if (payloadLength > size_ - at_ - HEAD_SIZE - CHECKSUM_SIZE) {
        return false;
    }
    // Clears what the last record left, which callers may also have moved from.
    edit = JournalEdit{};
    Size fieldLength = HEAD_SIZE;
    const std::optional<EditKind> editKind = editKindOf(kind);
    if (kind == RecordKind::Undo && payloadLength == 0) {
        edit.undo = true;
    } else if (editKind && payloadLength >= PATCH_FIELDS) {
        edit.kind = *editKind;
        fieldLength += PATCH_FIELDS;
        // Read in behind the head in the same array, so that one checksum call covers both.
        if (!read(at_ + HEAD_SIZE, PATCH_FIELDS, fields.data() + HEAD_SIZE)) {
            return false;
        }
        Reader patchFields(fields.data() + HEAD_SIZE, PATCH_FIELDS);
        edit.address = patchFields.number();
        edit.length = patchFields.number();
        edit.joinsPrevious = (patchFields.number(1) & JOINS_PREVIOUS) != 0;
        // More bytes than the patch covers, or a pattern for bytes that
        // are there, is no record this program writes.
        const Size byteCount = payloadLength - PATCH_FIELDS;
        // A length of 4096 with 1 byte is a pattern and passes; with 5000 bytes it is refused, and
        // so it is with none unless it is a delete.
        if (byteCount > edit.length || (byteCount == 0 && edit.length > 0 && edit.kind != EditKind::Delete)) {
            return false;
        }
        // An insert holds all its bytes, a delete none, an XOR or AND a
        // pattern for bytes that are there.
        const bool combines = edit.kind == EditKind::Xor || edit.kind == EditKind::And;
        if ((edit.kind == EditKind::Insert && byteCount != edit.length) ||
            (edit.kind == EditKind::Delete && byteCount != 0) || (combines && byteCount == 0)) {
            return false;
        }
    } else {
        return false; // a record this program does not write
    }
    std::uint32_t crc = crc32(fields.data(), fieldLength);
    // What of the record is not in fields yet: 9 + 0 - 9 = 0 for an undo, 9 + 20 - 26 = 3 for a
    // write of 3 bytes.
    const Size byteCount = HEAD_SIZE + payloadLength - fieldLength;
    const Size bytesAt = at_ + fieldLength;
    if (keepBytes) {
        // The length is bounded by the file's size but may still be more than the memory holds;
        // std::bad_alloc then goes to the caller.
        edit.bytes.resize(static_cast<std::size_t>(byteCount));
        if (!read(bytesAt, byteCount, edit.bytes.data())) {
            return false;
        }
        crc = crc32(edit.bytes.data(), byteCount, crc);
    } else {
        // Checked a piece at a time, so that counting a record of gigabytes needs 1 MiB at most.
        constexpr Size PIECE = Size{1} << 20;
        std::vector<Byte> piece(static_cast<std::size_t>(std::min(byteCount, PIECE)));
        for (Size done = 0; done < byteCount;) {
            const Size count = std::min(PIECE, byteCount - done);
            if (!read(bytesAt + done, count, piece.data())) {
                return false;
            }
            crc = crc32(piece.data(), count, crc);
            done += count;
        }
    }
    std::array<Byte, CHECKSUM_SIZE> checksum{};
    if (!read(bytesAt + byteCount, CHECKSUM_SIZE, checksum.data()) ||
        Reader(checksum.data(), CHECKSUM_SIZE).number(4) != crc) {
        // Bytes that failed the check are not handed out.
        edit.bytes.clear();
        return false;
    }
    // The one place where next moves on, reached only after the checksum agreed.
    at_ = bytesAt + byteCount + CHECKSUM_SIZE;
    return true;
}

Size JournalReader::damagedRecords() const {
    // Each record's head says where the next starts, as long as it fits.
    Size count = 0;
    // Starts at the record next stopped at and follows the lengths without checking checksums, so
    // good records behind a damaged one count as lost too. Two whole records and a tail of 5 bytes
    // make 3; a position at the end of the file makes 0.
    for (Size offset = at_; offset < size_; ++count) {
        std::array<Byte, HEAD_SIZE> head{};
        if (size_ - offset < HEAD_SIZE + CHECKSUM_SIZE || !read(offset, HEAD_SIZE, head.data())) {
            return count + 1;
        }
        const Size payloadLength = Reader(head.data() + 1, 8).number();
        if (payloadLength > size_ - offset - HEAD_SIZE - CHECKSUM_SIZE) {
            return count + 1;
        }
        offset += HEAD_SIZE + payloadLength + CHECKSUM_SIZE;
    }
    return count;
}

// Keeps one flag for each patch still standing, the newest last. After A, B and C, where C joins
// B, an undo takes C, sees that it joins, takes B as well and leaves 1.
void PatchCounter::add(const JournalEdit& edit) {
    if (!edit.undo) {
        // The first patch has nothing before it to join, whatever its record says.
        joined_.push_back(edit.joinsPrevious && !joined_.empty());
        return;
    }
    bool joinsPrevious = true;
    // Stops after the first patch that does not join the one before it; an undo with no patch left
    // changes nothing.
    while (joinsPrevious && !joined_.empty()) {
        joinsPrevious = joined_.back();
        joined_.pop_back();
    }
}

std::optional<JournalContents> decodeJournal(const Byte* data, Size size, std::string& error) {
    JournalReader reader(
        [data](Size offset, Size length, Byte* destination) {
            // Needs no bounds check of its own, as JournalReader::read lets no range past size
            // through.
            std::memcpy(destination, data + offset, static_cast<std::size_t>(length));
            return length;
        },
        size);
    std::optional<JournalSource> source = reader.readStart(error);
    if (!source) {
        return std::nullopt;
    }
    JournalContents contents;
    contents.source = std::move(*source);
    PatchCounter counter;
    JournalEdit edit;
    while (reader.next(edit)) {
        counter.add(edit);
        // The bytes are moved out, which is fine because next starts each record with a fresh
        // edit.
        contents.edits.push_back(std::move(edit));
    }
    contents.goodLength = reader.goodLength();
    contents.patchCount = counter.patches();
    // Anything behind the last good record makes the journal torn, even a few stray bytes.
    contents.torn = contents.goodLength < size;
    return contents;
}

} // namespace tav
