#pragma once
// Patches as a Tav batch script: "select ADDRESS LENGTH" followed by
// "write BYTES" (or, for a stretch of one repeated byte, "fill BYTE"), which
// `tav --batch SCRIPT FILE` replays onto a copy of the source. Where bytes
// were inserted or deleted, "insert BYTES" and "delete" lines move them.
//
// Each write line stays within what the input box takes (255 characters,
// 256 bytes), so a long stretch becomes several select and write pairs.
// A byte group is written as one little-endian number ("0x30201" for
// 01 02 03) where its last byte is not zero, since a number is written in
// as many bytes as its value needs.

#include "core/patch_observer.h"
#include "patches/patched_ranges.h"
#include "source/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class EditBuffer;

// Appends the lines that write length bytes at address to text.
void appendScriptLines(Address address, const Byte* bytes, Size length, std::string& text);
// Appends the lines that insert length bytes before address: "select
// ADDRESS 0" and "insert BYTES" pairs, each within the input box as a write
// line is, the next one's address past the bytes the one before inserted.
void appendInsertLines(Address address, const Byte* bytes, Size length, std::string& text);
// Appends the lines that delete length bytes at address: "select ADDRESS
// LENGTH" and "delete".
void appendDeleteLines(Address address, Size length, std::string& text);

// The lines for ranges of offsets, each read where buffer shows it, after a
// comment line naming what they were made from. For a buffer whose bytes
// moved see encodeMovedScript.
[[nodiscard]] std::string encodeScript(const EditBuffer& buffer, const std::vector<OffsetRange>& ranges);

// The lines that make the bytes of buffer, whose layout moved, from its
// file. They walk the file from its start, each stretch at the offset it
// has once the lines before it have run: "select ADDRESS LENGTH" and
// "delete" where the file's bytes were deleted, "select ADDRESS 0" and
// "insert BYTES" where bytes were inserted (or the file grew), and write
// and fill lines where patches show over the file's own bytes.
[[nodiscard]] std::string encodeMovedScript(const EditBuffer& buffer);

// One edit a script line makes: a write of length bytes at address, which
// are bytes or, when there are fewer, bytes repeated (a fill); an insert of
// bytes (length of them) before address; or a delete of length bytes at
// address (no bytes).
struct ScriptEdit {
    EditKind kind = EditKind::Write;
    Address address = 0;
    Size length = 0;
    std::vector<Byte> bytes;
};

// Reads the select, write, fill, insert and delete lines of a script (blank
// lines and lines starting with '#' are skipped) into the edits they make,
// in order: an insert or delete moves the bytes after it for the lines that
// follow, as in the batch mode, and an insert selects the bytes it
// inserted. Nothing, with the line and the reason in error, for any other
// command or a malformed argument: an import changes nothing unless all of
// it can be read.
[[nodiscard]] std::optional<std::vector<ScriptEdit>> decodeScript(std::string_view text, std::string& error);

} // namespace tav
