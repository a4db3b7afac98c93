#include "patches/patch_files.h"

#include "core/edit_buffer.h"
#include "patches/ips_file.h"
#include "patches/patch_script.h"
#include "patches/patched_ranges.h"
#include "source/address_text.h"
#include "source/file_source.h"
#include "source/safe_save.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <new>
#include <stdexcept>

namespace tav {
namespace {

// A patch file larger than this is not read into memory.
constexpr Size LARGEST_PATCH_FILE = Size{1} << 32;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lower;
}

bool readWholeFile(const std::string& path, std::vector<Byte>& bytes, std::string& error) {
    auto file = FileSource::open(path, error);
    if (file == nullptr) {
        return false;
    }
    if (file->length() > LARGEST_PATCH_FILE) {
        error = "The file is larger than 4 GiB.";
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(file->length()));
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to read the file.";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file->read(0, bytes.size(), bytes.data())));
    return true;
}

// length bytes at address: bytes, or bytes repeated when there are fewer;
// or bytes inserted before address, or length bytes deleted there.
struct Edit {
    Address address;
    Size length;
    const std::vector<Byte>* bytes;
    EditKind kind = EditKind::Write;
};

// Lays the edits over buffer as one undo step; on a lack of memory, or an
// insert or delete the buffer refuses, takes back what it laid. A file's
// edits are at file offsets: each goes where the buffer shows that offset
// (past its placement; for a file placed by its segments, piece by piece
// where each segment loads it).
bool applyEdits(EditBuffer& buffer, const std::vector<Edit>& edits, std::string& error) {
    // Every edit laid changes the count; one that lays nothing (a write
    // wholly below a placed file) must not make the next join the step
    // before the import.
    const std::uint64_t before = buffer.changeCount();
    const auto laid = [&] { return buffer.changeCount() != before; };
    const auto fail = [&](std::string reason) {
        if (laid()) {
            buffer.undo();
        }
        error = std::move(reason);
        return false;
    };
    // A fill laid in pieces starts each piece where its pattern is there.
    std::deque<std::vector<Byte>> turned;
    for (const Edit& edit : edits) {
        if (edit.kind != EditKind::Write) {
            const char* what = edit.kind == EditKind::Insert ? "insert bytes" : "delete bytes";
            Size run = 0;
            const std::optional<Address> shown = buffer.isFile()
                                                     ? buffer.addressOfFileOffset(edit.address, run)
                                                     : std::optional<Address>(edit.address);
            if (!shown) {
                return fail(std::string("Cannot ") + what + " at offset " + std::to_string(edit.address) +
                            ": it has no address in the buffer.");
            }
            const bool done = edit.kind == EditKind::Insert
                                  ? buffer.insertBytes(*shown, edit.bytes->size(), edit.bytes->data(), laid())
                                  : buffer.deleteBytes(*shown, edit.length, laid());
            if (!done) {
                return fail(std::string("Cannot ") + what + " at offset " + std::to_string(edit.address) +
                            ": " + buffer.lastError() + ".");
            }
            continue;
        }
        Size done = 0;
        do {
            Address address = edit.address + done;
            Size length = edit.length - done;
            if (buffer.isFile()) {
                Size run = 0;
                const std::optional<Address> shown = buffer.addressOfFileOffset(address, run);
                if (!shown && buffer.placedBySegments()) {
                    return fail("The patch at offset " + std::to_string(address) +
                                " lies in no segment of the placed file, so it has no address there.");
                }
                if (!shown) {
                    return fail("The patch of " + std::to_string(edit.length) + " bytes at offset " +
                                std::to_string(edit.address) +
                                " would pass the end of the 64-bit address space.");
                }
                address = *shown;
                if (buffer.placedBySegments()) {
                    length = std::min(length, run);
                }
            }
            if (!fitsInAddressSpace(address, length)) {
                return fail("The patch of " + std::to_string(edit.length) + " bytes at offset " +
                            std::to_string(edit.address) +
                            " would pass the end of the 64-bit address space.");
            }
            const std::vector<Byte>& bytes = *edit.bytes;
            bool added = false;
            try {
                if (bytes.size() >= edit.length) {
                    added = buffer.addPatch(address, length, bytes.data() + done, laid());
                } else if (done == 0 || bytes.empty()) {
                    added = buffer.addFill(address, length, bytes.data(), bytes.size(), laid());
                } else {
                    std::vector<Byte>& pattern = turned.emplace_back(bytes);
                    std::rotate(pattern.begin(),
                                pattern.begin() + static_cast<std::ptrdiff_t>(done % bytes.size()),
                                pattern.end());
                    added = buffer.addFill(address, length, pattern.data(), pattern.size(), laid());
                }
            } catch (const std::bad_alloc&) {
                added = false;
            }
            if (!added) {
                return fail("There is not enough memory for the patches.");
            }
            done += length;
        } while (done < edit.length);
    }
    return true;
}

// The patched ranges of buffer at the file offsets they lie at (a process's
// addresses are its own), each with the address it is shown at. False,
// with the reason in error, where a patch lies on no byte of the file.
bool fileOffsetRanges(const EditBuffer& buffer, std::vector<OffsetRange>& ranges, std::string& error) {
    for (const AddressRange& range : changedRanges(buffer)) {
        if (!buffer.isFile()) {
            ranges.push_back({range.address, range.length, range.address});
            continue;
        }
        for (Size done = 0; done < range.length;) {
            const Address at = range.address + done;
            const ElfLayout::Piece piece = buffer.filePieceAt(at, range.length - done);
            if (!piece.inFile) {
                error = buffer.placedBySegments()
                            ? "The patch at " + hexAddress(at) +
                                  " lies where the placed file holds no bytes (a segment's zeros or no "
                                  "segment), so it has no offset."
                            : "A patch lies before the start of the file, where it has no offset.";
                return false;
            }
            ranges.push_back({piece.fileOffset, piece.length, at});
            done += piece.length;
        }
    }
    return true;
}

bool importIps(EditBuffer& buffer, const std::vector<Byte>& file, std::string& error) {
    const auto patch = decodeIps(file.data(), file.size(), error);
    if (!patch) {
        return false;
    }
    Size reach = buffer.size;
    std::vector<Edit> edits;
    for (const IpsRecord& record : patch->records) {
        edits.push_back({record.address, record.bytes.size(), &record.bytes});
        reach = std::max(reach, record.address + record.bytes.size());
    }
    // A buffer never shrinks; a cut to the size it has (or beyond) says nothing.
    if (patch->truncateTo && *patch->truncateTo < reach) {
        error = "The patch cuts the file to " + std::to_string(*patch->truncateTo) +
                " bytes; Tav patches bytes but does not cut files.";
        return false;
    }
    return applyEdits(buffer, edits, error);
}

bool importScript(EditBuffer& buffer, const std::vector<Byte>& file, std::string& error) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (text.find('\0') != std::string_view::npos) {
        error = "It is neither an IPS file nor a Tav script.";
        return false;
    }
    const auto script = decodeScript(text, error);
    if (!script) {
        return false;
    }
    std::vector<Edit> edits;
    for (const ScriptEdit& edit : *script) {
        edits.push_back({edit.address, edit.length, &edit.bytes, edit.kind});
    }
    return applyEdits(buffer, edits, error);
}

} // namespace

std::optional<PatchFileFormat> patchFileFormatNamed(std::string_view word) {
    const std::string lower = lowerCase(word);
    if (lower == "script") {
        return PatchFileFormat::Script;
    }
    if (lower == "ips") {
        return PatchFileFormat::Ips;
    }
    if (lower == "ips32") {
        return PatchFileFormat::Ips32;
    }
    return std::nullopt;
}

PatchFileFormat patchFileFormatOf(std::string_view path) {
    const std::string lower = lowerCase(path);
    if (lower.ends_with(".ips")) {
        return PatchFileFormat::Ips;
    }
    if (lower.ends_with(".ips32")) {
        return PatchFileFormat::Ips32;
    }
    return PatchFileFormat::Script;
}

bool exportPatches(const EditBuffer& buffer, const std::string& path, PatchFileFormat format,
                   std::string& error) {
    // Only a script can move bytes: an IPS record writes bytes at an offset
    // of the file as it was, which after a move holds other bytes.
    if (buffer.layoutMoved() && format != PatchFileFormat::Script) {
        error = "IPS patches cannot move bytes: they only write bytes at the file's offsets. With bytes "
                "inserted or deleted, export the patches as a script.";
        return false;
    }
    std::vector<OffsetRange> ranges;
    if (!buffer.layoutMoved() && !fileOffsetRanges(buffer, ranges, error)) {
        return false;
    }
    std::vector<Byte> file;
    try {
        if (buffer.layoutMoved()) {
            const std::string text = encodeMovedScript(buffer);
            file.assign(text.begin(), text.end());
        } else if (format == PatchFileFormat::Script) {
            const std::string text = encodeScript(buffer, ranges);
            file.assign(text.begin(), text.end());
        } else {
            if (!buffer.isFile()) {
                error = "IPS patches are offsets into a file; export the patches of a process as a script.";
                return false;
            }
            const IpsKind kind = format == PatchFileFormat::Ips ? IpsKind::Ips : IpsKind::Ips32;
            if (!encodeIps(buffer, ranges, kind, file, error)) {
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to build the patch file.";
        return false;
    } catch (const std::length_error&) {
        error = "There is not enough memory to build the patch file.";
        return false;
    }
    const std::vector<ByteRun> runs{{0, file.size(), file.data()}};
    return saveFile(path, nullptr, runs, error, SaveBase::Replace) != nullptr;
}

bool importPatches(EditBuffer& buffer, const std::string& path, std::string& error) {
    std::vector<Byte> file;
    if (!readWholeFile(path, file, error)) {
        return false;
    }
    if (looksLikeIps(file.data(), file.size())) {
        return importIps(buffer, file, error);
    }
    return importScript(buffer, file, error);
}

} // namespace tav
