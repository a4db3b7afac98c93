#pragma once
// The crash journal's file format: what a journal says about its source and
// the edits made over it, one checksummed record per edit.
//
// A journal starts with the 8 bytes "TAVJRNL1" and a source record, then
// holds a record per patch and per undo in the order they happened. A record
// is a kind byte, its payload's length (8 bytes), the payload and a CRC-32 of
// all that came before it in the record; numbers are little-endian. A
// reader keeps every record up to the first one that is cut short or does
// not match its checksum (a write torn by a power loss) and drops the rest.

#include "core/patch_list.h"
#include "core/patch_observer.h"
#include "source/file_source.h"
#include "source/types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tav {

enum class JournalSourceKind : Byte { File = 1, Process = 2 };

// What the edits were made over: a file as it was when the first patch was
// made (it must be the same file, unchanged, for them to apply), or a
// process (the same process, not one that got its id later).
struct JournalSource {
    JournalSourceKind kind = JournalSourceKind::File;
    std::string name; // the file's path, or the process's name
    FileIdentity file;
    Address placement = 0; // where a placed file's byte 0 was shown
    std::int64_t processId = 0;
    std::uint64_t startTime = 0; // field 22 of /proc/PID/stat

    bool operator==(const JournalSource&) const = default;
};

// One edit: a patch, an insert, a delete, an XOR or AND, or one undo step.
// A patch holds all its length bytes, or fewer: a pattern that repeats over
// them (a fill, kept compact); an insert holds all its bytes, a delete none,
// an XOR or AND its pattern. Those four are recorded in the buffer's shown
// addresses, as are the patches after them (see EditBuffer::forEachEdit).
struct JournalEdit {
    bool undo = false;
    EditKind kind = EditKind::Write;
    Address address = 0;
    Size length = 0;
    bool joinsPrevious = false;
    std::vector<Byte> bytes;
};

// A record ready to be written: head, then body, then checksum. The body
// points into the patch it was made from: a fill's body is its pattern.
struct EncodedRecord {
    std::vector<Byte> head;
    const Byte* body = nullptr;
    Size bodyLength = 0;
    std::array<Byte, 4> checksum{};
};

// The file's start: its mark and the source record.
[[nodiscard]] std::vector<Byte> encodeJournalStart(const JournalSource& source);
[[nodiscard]] EncodedRecord encodePatchRecord(const Patch& patch);
// A patch's record without its checksum yet, which sealRecord adds: the
// checksum reads every byte of the patch, which may be gigabytes, so the
// journal takes it on a thread of its own.
[[nodiscard]] EncodedRecord patchRecordHead(const Patch& patch);
void sealRecord(EncodedRecord& record);
[[nodiscard]] EncodedRecord encodeUndoRecord();
// The record of an edit as a buffer whose bytes moved tells of it (its
// checksum still to add): a patch record for a write, an insert or a delete
// record. The body points into the edit's patch.
[[nodiscard]] EncodedRecord editRecordHead(const BufferEdit& edit);

struct JournalContents {
    JournalSource source;
    std::vector<JournalEdit> edits;
    // How many patches the edits leave when replayed.
    Size patchCount = 0;
    // The bytes up to the end of the last good record, and whether anything
    // followed them.
    Size goodLength = 0;
    bool torn = false;
};

// Reads a journal. Nothing, with the reason in error, when not even its
// start can be read.
[[nodiscard]] std::optional<JournalContents> decodeJournal(const Byte* data, Size size, std::string& error);

// Where a reader takes a journal's bytes from: up to length bytes at offset
// into destination; the count it got.
using JournalBytes = std::function<Size(Size offset, Size length, Byte* destination)>;

// Reads a journal of size bytes a record at a time, so that a journal of
// gigabytes costs no more memory than the record being read: its start
// alone to tell what it is for, every record only to restore or count them.
class JournalReader {
public:
    JournalReader(JournalBytes bytes, Size size) : bytes_(std::move(bytes)), size_(size) {}

    // The mark and the source record. Nothing, with the reason in error,
    // when they cannot be read; then next finds nothing.
    [[nodiscard]] std::optional<JournalSource> readStart(std::string& error);
    // The next edit into edit. With keepBytes false a patch's bytes are
    // checked but not kept. False at the end of the good records (may throw
    // std::bad_alloc for a patch too large to hold).
    bool next(JournalEdit& edit, bool keepBytes = true);
    // The bytes up to the end of the last good record.
    [[nodiscard]] Size goodLength() const { return at_; }
    // Once next gave false: how many records lie past the good ones, the
    // damaged or cut one and each after it; 0 where the file ends cleanly.
    [[nodiscard]] Size damagedRecords() const;

private:
    bool read(Size offset, Size length, Byte* destination) const;

    JournalBytes bytes_;
    Size size_;
    Size at_ = 0;
    bool started_ = false;
};

// Counts the patches a replay of edits leaves, one edit at a time: an undo
// takes back the newest patch and those joined to it.
class PatchCounter {
public:
    void add(const JournalEdit& edit);
    [[nodiscard]] Size patches() const { return joined_.size(); }

private:
    std::vector<bool> joined_;
};

// The CRC-32 (of zlib and PNG) of size bytes, continuing from crc.
[[nodiscard]] std::uint32_t crc32(const Byte* data, Size size, std::uint32_t crc = 0);

} // namespace tav
