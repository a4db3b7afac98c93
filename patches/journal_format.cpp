#include "patches/journal_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tav {
namespace {

constexpr std::string_view MARK = "TAVJRNL1";

enum class RecordKind : Byte { Source = 1, Patch = 2, Undo = 3 };

constexpr Size HEAD_SIZE = 9; // kind and payload length
constexpr Size CHECKSUM_SIZE = 4;
constexpr Byte JOINS_PREVIOUS = 1;

// The payload of a patch record before its bytes: address, length and flags.
constexpr Size PATCH_FIELDS = 17;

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
    const std::size_t start = out.size();
    const std::vector<Byte> head = headOf(kind, payload.size());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), payload.begin(), payload.end());
    const auto checksum = checksumBytes(crc32(out.data() + start, out.size() - start));
    out.insert(out.end(), checksum.begin(), checksum.end());
}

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

    // The next record, when it is whole and its checksum matches.
    bool record(RecordKind& kind, const Byte*& payload, Size& payloadLength) {
        if (left() < HEAD_SIZE + CHECKSUM_SIZE) {
            return false;
        }
        const Size start = at_;
        kind = static_cast<RecordKind>(data_[at_++]);
        payloadLength = number();
        if (payloadLength > left() - CHECKSUM_SIZE) {
            at_ = start;
            return false;
        }
        payload = data_ + at_;
        at_ += payloadLength;
        const std::uint32_t expected = crc32(data_ + start, at_ - start);
        if (number(4) != expected) {
            at_ = start;
            return false;
        }
        return true;
    }

private:
    const Byte* data_;
    Size size_;
    Size at_ = 0;
};

std::optional<JournalSource> decodeSource(const Byte* payload, Size length) {
    Reader reader(payload, length);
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
    if (nameLength > reader.left() || reader.left() - nameLength != FIELDS) {
        return std::nullopt;
    }
    source.name.assign(reinterpret_cast<const char*>(payload + reader.at()), nameLength);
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

std::uint32_t crc32(const Byte* data, Size size, std::uint32_t crc) {
    // zlib's CRC-32 is this one (reflected, polynomial 0xEDB88320, inverted
    // before and after), at some 3.7 GB/s where a byte-by-byte table walk
    // managed 0.5: a journaled XOR of gigabytes waits on it before it shows.
    while (size > 0) {
        const auto piece = static_cast<z_size_t>(std::min<Size>(size, Size{1} << 30));
        crc = static_cast<std::uint32_t>(crc32_z(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

std::vector<Byte> encodeJournalStart(const JournalSource& source) {
    std::vector<Byte> out(MARK.begin(), MARK.end());
    std::vector<Byte> payload;
    payload.push_back(static_cast<Byte>(source.kind));
    putNumber(payload, source.name.size());
    payload.insert(payload.end(), source.name.begin(), source.name.end());
    const FileIdentity& file = source.file;
    for (const std::uint64_t field : {file.device, file.inode, static_cast<std::uint64_t>(file.size),
                                      static_cast<std::uint64_t>(file.modifiedSeconds),
                                      static_cast<std::uint64_t>(file.modifiedNanoseconds), source.placement,
                                      static_cast<std::uint64_t>(source.processId), source.startTime}) {
        putNumber(payload, field);
    }
    appendRecord(out, RecordKind::Source, payload);
    return out;
}

EncodedRecord encodePatchRecord(const Patch& patch) {
    EncodedRecord record;
    record.head = headOf(RecordKind::Patch, PATCH_FIELDS + patch.bytes.size());
    putNumber(record.head, patch.address);
    putNumber(record.head, patch.length);
    record.head.push_back(patch.joinsPrevious ? JOINS_PREVIOUS : 0);
    record.body = patch.bytes.data();
    record.bodyLength = patch.bytes.size();
    std::uint32_t crc = crc32(record.head.data(), record.head.size());
    crc = crc32(record.body, record.bodyLength, crc);
    record.checksum = checksumBytes(crc);
    return record;
}

EncodedRecord encodeUndoRecord() {
    EncodedRecord record;
    record.head = headOf(RecordKind::Undo, 0);
    record.checksum = checksumBytes(crc32(record.head.data(), record.head.size()));
    return record;
}

std::optional<JournalContents> decodeJournal(const Byte* data, Size size, std::string& error) {
    if (size < MARK.size() || std::memcmp(data, MARK.data(), MARK.size()) != 0) {
        error = "It is not a Tav journal.";
        return std::nullopt;
    }
    Reader reader(data + MARK.size(), size - MARK.size());
    RecordKind kind{};
    const Byte* payload = nullptr;
    Size length = 0;
    std::optional<JournalSource> source;
    if (!reader.record(kind, payload, length) || kind != RecordKind::Source ||
        !(source = decodeSource(payload, length))) {
        error = "Its first record, which names the file or process, is damaged.";
        return std::nullopt;
    }
    JournalContents contents;
    contents.source = *source;
    contents.goodLength = MARK.size() + reader.at();
    // The joined flags of the patches a replay would leave, to count them.
    std::vector<bool> joined;
    while (reader.record(kind, payload, length)) {
        JournalEdit edit;
        if (kind == RecordKind::Undo && length == 0) {
            edit.undo = true;
            bool joinsPrevious = true;
            while (joinsPrevious && !joined.empty()) {
                joinsPrevious = joined.back();
                joined.pop_back();
            }
        } else if (kind == RecordKind::Patch && length >= PATCH_FIELDS) {
            Reader fields(payload, PATCH_FIELDS);
            edit.address = fields.number();
            edit.length = fields.number();
            edit.joinsPrevious = (fields.number(1) & JOINS_PREVIOUS) != 0;
            edit.bytes.assign(payload + PATCH_FIELDS, payload + length);
            // More bytes than the patch covers, or a pattern for bytes that
            // are there, is no record this program writes.
            if (edit.bytes.size() > edit.length || (edit.bytes.empty() && edit.length > 0)) {
                break;
            }
            joined.push_back(edit.joinsPrevious && !joined.empty());
        } else {
            break; // a record this program does not write
        }
        contents.edits.push_back(std::move(edit));
        contents.goodLength = MARK.size() + reader.at();
    }
    contents.patchCount = joined.size();
    contents.torn = contents.goodLength < size;
    return contents;
}

} // namespace tav
