// Export Patches and Import Patches: each format carries a buffer's edits
// onto a fresh copy of its source, and a damaged patch file changes nothing.

#include "core/edit_buffer.h"
#include "patches/ips_file.h"
#include "patches/patch_files.h"
#include "source/source_opening.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::readAll;
using test::TemporaryFolder;

// Checks what exporting a buffer's edits to IPS, IPS32 or script files and importing them again
// must preserve, and which inputs must be refused. A typical test opens an EditBuffer on the
// fixture's 300-byte source file, lays edits on it, exports them to a temporary folder and imports
// the result into a second buffer on the same source. That second buffer is compared with a model
// worked out apart from EditBuffer, often by laying Write entries over a plain vector. Other tests
// compare the exported bytes or text exactly, or look for a fragment of the error and make sure a
// refusal left no file or no change behind.
struct Write {
    Address address;
    std::vector<Byte> bytes;
};

// The source with the writes laid over it in order, grown with zeros where
// a write lies past its end.
std::vector<Byte> expectedBytes(std::vector<Byte> bytes, const std::vector<Write>& writes) {
    // Order matters: a later write wins where two overlap. With A0 A1 A2 A3 at 10 and then B2 B3
    // B4 B5 at 12, offsets 10 to 15 read A0 A1 B2 B3 B4 B5.
    for (const Write& write : writes) {
        // Only ever grows the vector; a write that ends inside it leaves the length alone. From
        // 300 bytes, 600 bytes at 150 give 750, and 11 bytes at 1000 then give 1011 with zeros
        // from 750 to 999. The resize must come before the copy, which needs its whole target
        // range to exist.
        if (bytes.size() < write.address + write.bytes.size()) {
            bytes.resize(write.address + write.bytes.size(), 0);
        }
        std::copy(write.bytes.begin(), write.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(write.address));
    }
    return bytes;
}

std::vector<Byte> repeated(Byte value, std::size_t count) {
    // The parentheses matter: braces would build a two-element vector holding count and value.
    return std::vector<Byte>(count, value);
}

// Gives each test its own folder and source file but no buffer, since a test needs separate
// buffers on the same file: one to export from and a fresh one to import into.
class PatchFiles : public ::testing::Test {
protected:
    void SetUp() override { sourcePath = folder.writeFile("source.bin", source); }

    // Lays the writes in list order as separate patches. The ASSERT macros need a void function,
    // and a failure returns from this helper only, so the calling test still runs on. An empty
    // list just opens the source.
    void openAndWrite(EditBuffer& buffer, const std::vector<Write>& writes) const {
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)) << buffer.lastError();
        for (const Write& write : writes) {
            ASSERT_TRUE(buffer.addPatch(write.address, write.bytes.size(), write.bytes.data()));
        }
    }

    TemporaryFolder folder;
    // Tests count on this length: 300 is the 0x00012C of the hand-written IPS record that must
    // grow the file, and is far below the offsets used to test writes past the end.
    std::vector<Byte> source = countingBytes(300);
    std::string sourcePath;
};

TEST_F(PatchFiles, EveryFormatRoundTripsOntoTheSource) {
    const std::vector<Write> writes{
        {10, bytesOf({0xA0, 0xA1, 0xA2, 0xA3})},
        {12, bytesOf({0xB2, 0xB3, 0xB4, 0xB5})}, // overlaps the one before
        {16, bytesOf({0xC0})},                   // touches it
        {40, repeated(0x00, 70)},                // a stretch of one byte
        {150, countingBytes(600, 7)},            // longer than one write line, past the end
        {1000, bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00})}, // zeros inside
    };
    // The model is 1011 bytes long, so the round trip must also carry the growth and the zero gap
    // between the last two writes.
    const std::vector<Byte> wanted = expectedBytes(source, writes);
    for (const char* name : {"patches.tav", "patches.ips", "patches.ips32"}) {
        SCOPED_TRACE(name);
        EditBuffer patched;
        openAndWrite(patched, writes);
        // Checks the edited buffer against the model first, so that a mismatch after the import
        // points at the export or import and not at the patches.
        ASSERT_EQ(readAll(patched), wanted);
        std::string error;
        const std::string path = folder.pathOf(name);
        ASSERT_TRUE(exportPatches(patched, path, patchFileFormatOf(path), error)) << error;

        EditBuffer fresh;
        ASSERT_TRUE(fresh.open(openFileSource(sourcePath), sourcePath));
        ASSERT_TRUE(importPatches(fresh, path, error)) << error;
        EXPECT_EQ(readAll(fresh), wanted);
        // One undo takes the whole import back.
        EXPECT_TRUE(fresh.undo());
        // The import lays more than one write, so a single undo that leaves no patches shows they
        // were grouped as one step.
        EXPECT_FALSE(fresh.hasPatches());
        EXPECT_EQ(readAll(fresh), source);
        // And one redo puts it all back.
        EXPECT_TRUE(fresh.redo());
        EXPECT_EQ(readAll(fresh), wanted);
        // Nothing left to redo confirms that the step just redone was the whole import.
        EXPECT_FALSE(fresh.canRedo());
    }
}

// An IPS reader compares the bytes where the next offset would stand with the end marker, so a
// record at exactly that offset looks like the end of the file. The second write runs from
// 0x454F36 for 16 bytes and so ends at 0x454F46, which makes the two writes adjoin right at the
// forbidden offset.
TEST_F(PatchFiles, IpsRecordsAvoidTheOffsetThatSpellsTheEndMarker) {
    // 0x454F46 is "EOF" and 0x45454F46 "EEOF": a record starting there would
    // end the file for a reader.
    const std::vector<Write> writes{
        {0x454F46, bytesOf({0x11, 0x22})},
        {0x454F36, repeated(0x33, 16)}, // a run record ending right before the marker
        {0x45454F46, bytesOf({0x44})},
    };
    const std::vector<std::string> names{"marker.ips", "marker.ips32"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EditBuffer patched;
        // The third write's offset does not fit the three offset bytes of plain IPS and would have
        // the whole export refused, so that format gets the first two writes only.
        openAndWrite(patched,
                     name == "marker.ips" ? std::vector<Write>(writes.begin(), writes.begin() + 2) : writes);
        std::string error;
        ASSERT_TRUE(exportPatches(patched, folder.pathOf(name), patchFileFormatOf(name), error)) << error;
        const std::vector<Byte> file = folder.readFile(name);
        // Decodes the file directly because a successful import would not show where each record
        // starts.
        const auto patch = decodeIps(file.data(), file.size(), error);
        ASSERT_TRUE(patch) << error;
        const Address marker = name == "marker.ips" ? 0x454F46 : 0x45454F46;
        for (const IpsRecord& record : patch->records) {
            EXPECT_NE(record.address, marker);
        }
        EditBuffer fresh;
        ASSERT_TRUE(fresh.open(openFileSource(sourcePath), sourcePath));
        ASSERT_TRUE(importPatches(fresh, folder.pathOf(name), error)) << error;
        // Reads back just the written ranges. For the IPS32 case the buffer reaches past
        // 0x45454F46, more than a gigabyte, too much to compare whole.
        for (const Write& write : writes) {
            // Skips the write that was held back from the plain IPS export above.
            if (write.address > largestIpsOffset(name == "marker.ips" ? IpsKind::Ips : IpsKind::Ips32) ||
                (name == "marker.ips" && write.address == 0x45454F46)) {
                continue;
            }
            std::vector<Byte> got(write.bytes.size());
            ASSERT_EQ(fresh.read(write.address, got.size(), got.data()), got.size());
            EXPECT_EQ(got, write.bytes) << write.address;
        }
    }
}

TEST_F(PatchFiles, OffsetsPastTheFormatAreRefusedAndNothingIsWritten) {
    struct Case {
        Address address;
        PatchFileFormat format;
        bool accepted;
    };
    // Pairs the last accepted offset with the first refused one: 0xFFFFFF is the largest
    // three-byte value and 0xFFFFFFFF the largest four-byte value. A script writes offsets as
    // text, so it takes 0x100000000, which IPS32 refuses.
    const Case cases[] = {
        {0xFFFFFF, PatchFileFormat::Ips, true},       {0x1000000, PatchFileFormat::Ips, false},
        {0x1000000, PatchFileFormat::Ips32, true},    {0xFFFFFFFF, PatchFileFormat::Ips32, true},
        {0x100000000, PatchFileFormat::Ips32, false}, {0x100000000, PatchFileFormat::Script, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EditBuffer patched;
        openAndWrite(patched, {{c.address, bytesOf({0x5A})}});
        std::string error;
        // This extension stands for no format; the export goes by the format passed in.
        const std::string path = folder.pathOf("far.patch");
        EXPECT_EQ(exportPatches(patched, path, c.format, error), c.accepted) << error;
        // A refused export must not leave even an empty or partial file.
        EXPECT_EQ(folder.exists("far.patch"), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(error.find("past the largest offset"), std::string::npos) << error;
        }
        // The cases share one path. Without this, the file of an accepted case would still exist
        // when the next, refused case checks that nothing was written.
        std::remove(path.c_str());
    }
}

TEST_F(PatchFiles, ABufferWhoseBytesMovedIsNotExportedAsIps) {
    const PatchFileFormat formats[] = {PatchFileFormat::Ips, PatchFileFormat::Ips32};
    for (const PatchFileFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        EditBuffer moved;
        // This patch alone could go out as IPS; the insert that follows is what rules it out, by
        // moving the patched byte from offset 10 to 12.
        openAndWrite(moved, {{10, bytesOf({0x5A})}});
        const std::vector<Byte> inserted = bytesOf({0x01, 0x02});
        ASSERT_TRUE(moved.insertBytes(0, inserted.size(), inserted.data())) << moved.lastError();
        std::string error;
        EXPECT_FALSE(exportPatches(moved, folder.pathOf("moved.patch"), format, error));
        // The message has to give both the reason and the way out, which is the script format.
        EXPECT_NE(error.find("IPS patches cannot move bytes"), std::string::npos) << error;
        EXPECT_NE(error.find("export the patches as a script"), std::string::npos) << error;
        EXPECT_FALSE(folder.exists("moved.patch"));
    }
}

TEST_F(PatchFiles, ExportReplacesAnOlderLongerFile) {
    // Much longer than the 14 bytes the export will write, so an export that failed to truncate
    // would leave a tail of 0x77.
    folder.writeFile("out.ips", repeated(0x77, 500));
    EditBuffer patched;
    openAndWrite(patched, {{1, bytesOf({0x99})}});
    std::string error;
    ASSERT_TRUE(exportPatches(patched, folder.pathOf("out.ips"), PatchFileFormat::Ips, error)) << error;
    // After the five header bytes come the offset 00 00 01, the length 00 01, the byte 99 and the
    // end marker.
    EXPECT_EQ(folder.readFile("out.ips"),
              bytesOf({'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 1, 0x99, 'E', 'O', 'F'}));
}

// The header comment names the file; a newline in the name must not end
// the comment and put a command of its own on the next line.
TEST_F(PatchFiles, AScriptHeaderEscapesTheControlBytesOfTheName) {
    // The name holds a newline and an escape byte, which needs a file system that allows control
    // bytes in names.
    const std::string named = folder.writeFile("x\nsave pwned\x1B", source);
    EditBuffer patched;
    ASSERT_TRUE(patched.open(openFileSource(named), named));
    ASSERT_TRUE(patched.addPatch(2, 1, bytesOf({0x99}).data()));
    std::string error;
    ASSERT_TRUE(exportPatches(patched, folder.pathOf("out.tav"), PatchFileFormat::Script, error)) << error;
    const std::vector<Byte> written = folder.readFile("out.tav");
    // The doubled backslashes make the expected text hold a literal backslash, x and two hex
    // digits for each control byte, so the header stays one line.
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "# Tav patches of " + folder.path() + "/x\\x0Asave pwned\\x1B\nselect 0x2 1\nwrite 0x99\n");
}

TEST_F(PatchFiles, AHandWrittenIpsFileIsReadAsItsRecordsSay) {
    // A length of zero marks a run record, followed by a two-byte count and the byte to repeat.
    // Records apply in file order, so the third one replaces the BB that the first put at 0x11.
    const std::vector<Byte> file =
        bytesOf({'P',  'A',  'T',  'C',  'H',                    //
                 0x00, 0x00, 0x10, 0x00, 0x02, 0xAA, 0xBB,       // 2 bytes at 0x10
                 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x03, 0xCC, // CC x3 at 300: grows
                 0x00, 0x00, 0x11, 0x00, 0x01, 0xDD,             // over the first record
                 'E',  'O',  'F'});
    folder.writeFile("hand.ips", file);
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath));
    std::string error;
    ASSERT_TRUE(importPatches(buffer, folder.pathOf("hand.ips"), error)) << error;
    // Offsets 0x10 and 0x11 end as AA DD, and the run at 300, the source's length, makes the
    // result 303 bytes long.
    EXPECT_EQ(readAll(buffer),
              expectedBytes(source, {{0x10, bytesOf({0xAA, 0xDD})}, {300, bytesOf({0xCC, 0xCC, 0xCC})}}));
}

TEST_F(PatchFiles, AMalformedFileIsRefusedWithItsReasonAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<Byte> file;
        const char* reason;
    };
    const std::vector<Byte> header{'P', 'A', 'T', 'C', 'H'};
    // Puts the five-byte header before the given bytes, so the first record starts at byte 5.
    // Taking ints lets character literals and numbers mix in one list.
    auto ips = [&](std::initializer_list<int> rest) {
        std::vector<Byte> file = header;
        for (int value : rest) {
            file.push_back(static_cast<Byte>(value));
        }
        return file;
    };
    auto textBytes = [](std::string_view text) { return std::vector<Byte>(text.begin(), text.end()); };
    // Byte positions in the reasons count from the start of the file: a first record of six bytes
    // (offset, length, one byte) puts the second at 5 + 6 = 11. In the case of the cut, the three
    // bytes after the marker are a target size of 10, below the 300 bytes of the source.
    const Case cases[] = {
        {"no end marker", ips({0, 0, 1, 0, 1, 0x42}), "before its end marker"},
        {"cut inside the bytes", ips({0, 0, 1, 0, 4, 1, 2}), "ends inside the record at byte 5"},
        {"cut inside a run record", ips({0, 0, 1, 0, 0, 0}), "ends inside the record"},
        {"a run record of no bytes", ips({0, 0, 1, 0, 1, 0x42, 0, 0, 2, 0, 0, 0, 0, 0x43, 'E', 'O', 'F'}),
         "The run record at byte 11 repeats its byte 0 times"},
        {"junk after the end", ips({'E', 'O', 'F', 1, 2}), "2 bytes follow the end marker"},
        {"a cut below the patched size", ips({0, 0, 1, 0, 1, 0x42, 'E', 'O', 'F', 0, 0, 10}),
         "does not cut files"},
        {"binary junk", bytesOf({0x7F, 'E', 'L', 'F', 0, 1}), "neither an IPS file nor a Tav script"},
        {"a script with another command", bytesOf({'s', 'a', 'v', 'e', '\n'}), "Line 1: only select, write"},
        {"a script with an empty write",
         bytesOf({'s', 'e', 'l', 'e', 'c', 't', ' ', '1', '\n', 'w', 'r', 'i', 't', 'e', '\n'}),
         "Line 2: write needs bytes"},
        {"a script with an empty insert", textBytes("select 4 0\ninsert\n"), "Line 2: insert needs bytes"},
        {"a script whose delete has an argument", textBytes("delete 4\n"),
         "Line 1: delete takes no argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath));
        // The user's own patch, laid before the import, must survive it. Some cases hold a
        // complete record ahead of the damage, so an import that laid records while still reading
        // would push the patch count above one.
        ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0xEE}).data()));
        // IPS and script cases share this one name, so the import has to tell them apart by
        // content, not by extension.
        folder.writeFile("bad.patch", c.file);
        std::string error;
        EXPECT_FALSE(importPatches(buffer, folder.pathOf("bad.patch"), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(buffer.patches().count(), 1U);
        EXPECT_EQ(buffer.size, source.size());
    }
}

// An XOR or AND moves no byte: such a buffer exports in every format, as
// the bytes it shows (a fill beneath an XOR goes out as the XORed bytes, not
// as the fill's pattern), and the rest of its patches as before.
TEST_F(PatchFiles, ABufferWhoseBytesWereCombinedExportsWhatItShows) {
    const std::vector<Byte> pattern = bytesOf({0x0F, 0xF0});
    std::vector<Byte> wanted = source;
    for (std::size_t index = 20; index < 120; ++index) {
        wanted[index] = 0x11;
    }
    for (std::size_t index = 50; index < 90; ++index) {
        // The XOR starts at 50, an even offset, so the parity of the index gives the place in the
        // pattern: even offsets become 0x11 ^ 0x0F = 0x1E and odd ones 0x11 ^ 0xF0 = 0xE1.
        wanted[index] = static_cast<Byte>(wanted[index] ^ (index % 2 == 0 ? 0x0F : 0xF0));
    }
    wanted[200] = 0x7E;
    for (const char* name : {"combined.tav", "combined.ips", "combined.ips32"}) {
        SCOPED_TRACE(name);
        EditBuffer patched;
        openAndWrite(patched, {});
        const Byte fill = 0x11;
        // The fill must be laid before the XOR, which works on the bytes it finds; offsets 20 to
        // 49 and 90 to 119 keep the plain 0x11.
        ASSERT_TRUE(patched.addFill(20, 100, &fill, 1));
        ASSERT_TRUE(patched.transformBytes(50, 40, LensOperation::Xor, pattern.data(), pattern.size()));
        ASSERT_TRUE(patched.addPatch(200, 1, bytesOf({0x7E}).data()));
        ASSERT_EQ(readAll(patched), wanted);
        std::string error;
        const std::string path = folder.pathOf(name);
        ASSERT_TRUE(exportPatches(patched, path, patchFileFormatOf(path), error)) << error;

        EditBuffer fresh;
        ASSERT_TRUE(fresh.open(openFileSource(sourcePath), sourcePath));
        ASSERT_TRUE(importPatches(fresh, path, error)) << error;
        EXPECT_EQ(readAll(fresh), wanted);
    }
}

// A fill keeps only its pattern, however long its range; the script keeps
// it as a fill too, and where a later patch cuts it, each piece that shows
// is a fill of the pattern turned to the phase it starts at.
TEST_F(PatchFiles, AScriptKeepsALongFillAsFillLines) {
    constexpr Size FILL_LENGTH = Size{64} << 20; // far past the 300-byte source
    EditBuffer patched;
    openAndWrite(patched, {});
    const std::vector<Byte> pattern = bytesOf({0xCD, 0xAB});
    ASSERT_TRUE(patched.addFill(0x100, FILL_LENGTH, pattern.data(), pattern.size()));
    const std::vector<Byte> cut = bytesOf({0x11, 0x22, 0x33});
    // Cuts the fill in two: 256 bytes before it, from 0x100 to 0x1FF, and the rest from 0x203 on.
    ASSERT_TRUE(patched.addPatch(0x200, cut.size(), cut.data()));
    std::string error;
    ASSERT_TRUE(exportPatches(patched, folder.pathOf("fill.tav"), PatchFileFormat::Script, error)) << error;
    const std::vector<Byte> script = folder.readFile("fill.tav");
    // Numbers in the script are little-endian, so the pattern CD AB is written 0xABCD. The second
    // piece starts 0x103 bytes into the fill, an odd distance, so it begins with AB and its
    // pattern AB CD is written 0xCDAB. Its length is the fill's less the 0x100 bytes before the
    // cut and the 3 bytes of the cut.
    const std::string expected = "# Tav patches of " + sourcePath +
                                 "\n"
                                 "select 0x100 256\n"
                                 "fill 0xABCD\n"
                                 "select 0x200 3\n"
                                 "write 0x332211\n"
                                 "select 0x203 " +
                                 std::to_string(FILL_LENGTH - 0x103) +
                                 "\n"
                                 "fill 0xCDAB\n";
    EXPECT_EQ(std::string(script.begin(), script.end()), expected);
}

TEST_F(PatchFiles, IpsNeedsAFileButAScriptTakesAProcessToo) {
    EditBuffer empty;
    // No source was opened, so there is no file for offsets to refer to; the script below carries
    // the address 0x401000 as it is.
    ASSERT_TRUE(empty.addPatch(0x401000, 2, bytesOf({0x90, 0x90}).data()));
    std::string error;
    EXPECT_FALSE(exportPatches(empty, folder.pathOf("p.ips"), PatchFileFormat::Ips, error));
    EXPECT_NE(error.find("as a script"), std::string::npos) << error;
    ASSERT_TRUE(exportPatches(empty, folder.pathOf("p.tav"), PatchFileFormat::Script, error)) << error;
    const std::vector<Byte> script = folder.readFile("p.tav");
    EXPECT_NE(std::string(script.begin(), script.end()).find("select 0x401000 2\nwrite 0x9090\n"),
              std::string::npos);
}

TEST_F(PatchFiles, APlacedFileSpeaksInFileOffsets) {
    constexpr Address PLACEMENT = 0x400000;
    EditBuffer placed;
    // The file's byte 0 shows at 0x400000 here, so the patch at 0x400005 must be exported as
    // offset 5.
    ASSERT_TRUE(placed.open(openFileSource(sourcePath), sourcePath, PLACEMENT));
    ASSERT_TRUE(placed.addPatch(PLACEMENT + 5, 2, bytesOf({0xE5, 0xE6}).data()));
    std::string error;
    for (const char* name : {"placed.ips", "placed.tav"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exportPatches(placed, folder.pathOf(name), patchFileFormatOf(name), error)) << error;
        // Opened without a placement, this buffer takes the exported offset 5 as it is.
        EditBuffer plain;
        ASSERT_TRUE(plain.open(openFileSource(sourcePath), sourcePath));
        ASSERT_TRUE(importPatches(plain, folder.pathOf(name), error)) << error;
        EXPECT_EQ(readAll(plain), expectedBytes(source, {{5, bytesOf({0xE5, 0xE6})}}));
        EditBuffer placedAgain;
        // With the same placement the import has to add it back, so the bytes land at 0x400005
        // again.
        ASSERT_TRUE(placedAgain.open(openFileSource(sourcePath), sourcePath, PLACEMENT));
        ASSERT_TRUE(importPatches(placedAgain, folder.pathOf(name), error)) << error;
        std::vector<Byte> got(2);
        ASSERT_EQ(placedAgain.read(PLACEMENT + 5, 2, got.data()), 2U);
        EXPECT_EQ(got, bytesOf({0xE5, 0xE6}));
    }
    // A byte typed above the placement has no offset in the file.
    ASSERT_TRUE(placed.addPatch(PLACEMENT - 1, 1, bytesOf({0x77}).data()));
    EXPECT_FALSE(exportPatches(placed, folder.pathOf("above.ips"), PatchFileFormat::Ips, error));
    EXPECT_NE(error.find("before the start of the file"), std::string::npos) << error;
}

} // namespace
} // namespace tav
