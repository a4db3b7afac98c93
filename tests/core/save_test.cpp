// Saving a buffer into a file: a copy of the source with the patches
// written over it, put in place by a rename, never a half-written target.

#include "core/edit_buffer.h"
#include "source/descriptor.h"

#include "tests/support/ordinary_user.h"
#include "tests/support/buffer_checks.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::modeOf;
using test::readAll;
using test::TemporaryFolder;

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
public:
    // The umask call sets the new mask and returns the old one, so one step does both. The mask
    // belongs to the whole process: nested instances must end in reverse order, or the wrong mask
    // is left behind.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The fixture's bytes as the patches lay them over the source: 0..99 with
// A0 A1 at 10 and B2..B5 at 12 (the newer patch wins), then a gap of zeros
// up to the patch C0 C1 at 104.
std::vector<Byte> patchedFixtureBytes() {
    // The result is 106 bytes long: 100 of the source, four zeros at 100 to 103, and C0 C1 at 104
    // and 105.
    std::vector<Byte> bytes = countingBytes(100);
    const std::vector<Byte> head = bytesOf({0xA0, 0xA1, 0xB2, 0xB3, 0xB4, 0xB5});
    // Six bytes land at 10 to 15. The older patch also wrote A2 A3 at 12 and 13, but B2 B3 cover
    // them, so they must not appear in a saved file.
    std::copy(head.begin(), head.end(), bytes.begin() + 10);
    for (const int value : {0, 0, 0, 0, 0xC0, 0xC1}) {
        bytes.push_back(static_cast<Byte>(value));
    }
    return bytes;
}

// Each test starts with a 100-byte source open in the buffer and three unsaved patches over it.
// The member shown holds the bytes a save must produce; a test that patches further has to update
// it, as the second round in OntoItsOwnSourceFile does.
class Save : public ::testing::Test {
protected:
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(100));
        // The mode has no write bit, so the tests can tell a new file, which gains owner write,
        // from a replaced one, which keeps 0444.
        ASSERT_EQ(::chmod(sourcePath.c_str(), 0444), 0);
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)) << buffer.lastError();
        // Overlapping patches, one past the end with a gap before it.
        ASSERT_TRUE(buffer.addPatch(10, 4, bytesOf({0xA0, 0xA1, 0xA2, 0xA3}).data()));
        ASSERT_TRUE(buffer.addPatch(12, 4, bytesOf({0xB2, 0xB3, 0xB4, 0xB5}).data()));
        ASSERT_TRUE(buffer.addPatch(104, 2, bytesOf({0xC0, 0xC1}).data()));
        // Checked before any save, so that a later mismatch in a file comes from the saving and
        // not from how the patches were laid.
        ASSERT_EQ(readAll(buffer), shown);
    }

    // Nothing but the named files in the folder: no temporary file left over.
    void expectOnlyFiles(const std::vector<std::string>& names) const { EXPECT_EQ(folder.list(), names); }

    // Members are destroyed in reverse order, so the buffer, which reads a file in this folder,
    // goes before the folder does.
    TemporaryFolder folder;
    std::string sourcePath;
    EditBuffer buffer;
    std::vector<Byte> shown = patchedFixtureBytes();
};

TEST_F(Save, NewFileHoldsWhatReadShowedAndBecomesTheSource) {
    // The source's 0444 with owner write added is 0644; the mask 027 takes away the others' read,
    // which leaves the 0640 expected below.
    const ScopedUmask mask(027);
    const std::string target = folder.pathOf("saved.bin");
    ASSERT_TRUE(buffer.saveToFile(target)) << buffer.lastError();

    EXPECT_EQ(folder.readFile("saved.bin"), shown);
    EXPECT_EQ(folder.readFile("source.bin"), countingBytes(100)) << "the source is never written";
    EXPECT_EQ(modeOf(target), 0640U) << "a new file: read-write for the owner, less the umask";
    // From here on the buffer reads the saved file: the patches are part of its source now, so
    // none are left, yet the size stays 106 and the bytes read the same.
    EXPECT_EQ(buffer.name, target);
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_EQ(buffer.size, 106U);
    EXPECT_EQ(readAll(buffer), shown);
    EXPECT_TRUE(buffer.lastError().empty());
    expectOnlyFiles({"saved.bin", "source.bin"});
}

// A fill longer than the piece the saver lays out at a time, from inside
// the source to past its end, written out from its pattern.
TEST_F(Save, FillIsWrittenOutFromItsPattern) {
    const Byte pattern[3] = {0x01, 0x02, 0x03};
    // This is 2621447 bytes, which is 3 * 873815 + 2, so the last copy of the pattern is cut after
    // two bytes. A power of two is never a multiple of three either, so a piece of such a size
    // does not end where the pattern does, and the next one has to go on from the middle of it.
    const Size length = (Size{5} << 20) / 2 + 7; // two and a half MiB and a little
    ASSERT_TRUE(buffer.addFill(50, length, pattern, 3));
    EXPECT_EQ(buffer.patches().newest().bytes.size(), 3U) << "the patch keeps the pattern only";
    ASSERT_TRUE(buffer.saveToFile(folder.pathOf("filled.bin"))) << buffer.lastError();

    // Only the bytes before 50 survive from the fixture, the patches at 10 to 15 among them. The
    // fill is newer and covers the rest, including the gap and the patch at 104.
    std::vector<Byte> expected(shown.begin(), shown.begin() + 50);
    for (Size index = 0; index < length; ++index) {
        expected.push_back(pattern[index % 3]); // the byte index bytes into the fill
    }
    EXPECT_EQ(folder.readFile("filled.bin"), expected);
}

// Thousands of scattered one-byte patches are written a window at a time;
// a fill over some of them, newer bytes over the fill, and a fill shown from
// inside its pattern (its start covered) must come out as they show, and a
// placed file takes each at its offset, the part below the placement
// dropped.
TEST(SaveManyPatches, ScatteredAndStackedPatchesAreSavedAsTheyShow) {
    for (const Address placement : {Address{0}, Address{0x10000}}) {
        SCOPED_TRACE(placement == 0 ? "laid flat" : "placed at 0x10000");
        TemporaryFolder folder;
        const std::vector<Byte> source = countingBytes(3 << 20, 0x40);
        const std::string path = folder.writeFile("source.bin", source);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path, placement)) << buffer.lastError();
        std::vector<Byte> expected = source;
        // The seed is fixed and the generator is made anew in each round, so both placements get
        // the same draws and a failure can be repeated.
        std::mt19937_64 random(23);
        // Applies one byte to the buffer at its placed address and to the expected bytes at its
        // file offset. Both sides get the writes in the same order, so an offset drawn twice ends
        // with the newer value in each. A failed ASSERT leaves only this lambda, not the test.
        const auto write = [&](Address offset, Byte value) {
            ASSERT_TRUE(buffer.addPatch(placement + offset, 1, &value));
            expected[offset] = value;
        };
        for (int count = 0; count < 5000; ++count) {
            write(random() % source.size(), static_cast<Byte>(random()));
        }
        const Byte pattern[3] = {0xF1, 0xF2, 0xF3};
        // The fill covers file offsets 1000 to 9999 and hides the scattered patches that fell
        // there; the expected bytes are overwritten in the same way.
        ASSERT_TRUE(buffer.addFill(placement + 1000, 9000, pattern, 3));
        for (Size index = 0; index < 9000; ++index) {
            expected[1000 + index] = pattern[index % 3];
        }
        // Offsets 1000 to 1009 are covered, so the fill first shows at index 10, and 10 % 3 = 1
        // makes that byte F2. Starting the pattern afresh at the visible part would give F1 and
        // shift everything after it.
        for (Address offset = 1000; offset < 1010; ++offset) {
            write(offset, 0xEE); // the fill now shows from its eleventh byte
        }
        // These offsets all lie within the fill, so the single bytes break it into many visible
        // parts, each of which must keep its own place in the pattern.
        for (int count = 0; count < 500; ++count) {
            write(1000 + random() % 9000, static_cast<Byte>(random()));
        }
        // Laid flat, the file starts at address 0 and there is nothing below it to patch. Placed
        // at 0x10000, the four bytes go to 0xFFFE through 0x10001, and only the last two fall into
        // the file, at offsets 0 and 1.
        if (placement > 0) {
            const Byte below[4] = {0xDD, 0xDD, 0xDD, 0xDD};
            ASSERT_TRUE(buffer.addPatch(placement - 2, 4, below)); // two bytes below the file
            expected[0] = 0xDD;
            expected[1] = 0xDD;
        }
        ASSERT_TRUE(buffer.saveToFile(folder.pathOf("saved.bin"))) << buffer.lastError();
        // The comparison covers the length too: the placed file must come out at 3 MiB, with
        // neither the placement nor the two bytes below it added in front.
        EXPECT_TRUE(folder.readFile("saved.bin") == expected);
    }
}

TEST_F(Save, NewCopyOfAProgramStaysRunnableWithoutItsSetIdBits) {
    const ScopedUmask mask(022);
    // The mode changes after SetUp has opened the file, so the execute bits expected below cannot
    // come from a mode noted at the opening. 0555 with owner write is 0755, which the mask 022
    // leaves as it is.
    ASSERT_EQ(::chmod(sourcePath.c_str(), 04555), 0);
    const std::string target = folder.pathOf("patched");
    ASSERT_TRUE(buffer.saveToFile(target)) << buffer.lastError();
    EXPECT_EQ(modeOf(target), 0755U) << "the source's permission bits with owner write, never set-user-id";
}

TEST_F(Save, OntoItsOwnSourceFile) {
    // The target is the very file the buffer is reading, so the source has to stay readable until
    // the new copy is complete.
    ASSERT_TRUE(buffer.saveToFile(sourcePath)) << buffer.lastError();
    EXPECT_EQ(folder.readFile("source.bin"), shown);
    EXPECT_EQ(modeOf(sourcePath), 0444U) << "the replaced file keeps its mode";
    EXPECT_EQ(buffer.name, sourcePath);
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_EQ(readAll(buffer), shown) << "the buffer reads the new file";
    expectOnlyFiles({"source.bin"});

    // A second round on the reopened file.
    ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0xFF}).data()));
    // Saving again shows that the buffer moved on to the file now under this name, and that an
    // earlier save onto it does not count as a change by someone else.
    ASSERT_TRUE(buffer.saveToFile(sourcePath)) << buffer.lastError();
    shown[0] = 0xFF;
    EXPECT_EQ(folder.readFile("source.bin"), shown);
}

TEST_F(Save, ExistingTargetIsReplacedByTheSourceCopyAndKeepsItsMode) {
    // The old target is longer than the 106 bytes saved, so writing over it without shortening it
    // would leave a tail that the comparison catches.
    const std::string target = folder.writeFile("old.bin", countingBytes(300, 0x55));
    // An unusual mode that differs from the source's 0444, so finding it afterwards shows that it
    // was taken from the old target.
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(buffer.saveToFile(target)) << buffer.lastError();
    EXPECT_EQ(folder.readFile("old.bin"), shown) << "the source's bytes, not the old target's";
    EXPECT_EQ(modeOf(target), 0604U);
}

TEST_F(Save, ThroughASymbolicLinkTheLinkStays) {
    const std::string target = folder.writeFile("real.bin", "old");
    const std::string link = folder.pathOf("link.bin");
    // The link text is relative and is resolved from the link's own folder, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("real.bin", link.c_str()), 0);
    ASSERT_TRUE(buffer.saveToFile(link)) << buffer.lastError();
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and could not tell whether the rename
    // had replaced the link with a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(folder.readFile("real.bin"), shown);
}

TEST_F(Save, FailureLosesNothing) {
    const std::string existing = folder.writeFile("existing.bin", "keep me");
    folder.makeFolder("folder");
    struct Case {
        const char* name;
        std::string target;
    };
    // The last two rows exceed the usual Linux limits of 4096 bytes for a path and 255 for a
    // single name.
    const Case cases[] = {
        // Tests run as root, who may write every folder: a folder that
        // cannot hold a file is one that is a file, or is missing.
        {"folder is a regular file", existing + "/saved.bin"},
        {"folder is missing", folder.pathOf("missing/saved.bin")},
        {"target is a folder", folder.pathOf("folder")},
        {"empty path", ""},
        {"path longer than the system allows", folder.pathOf(std::string(5000, 'a'))},
        {"name longer than the system allows", folder.pathOf(std::string(300, 'a'))},
    };
    // One buffer goes through all the rows, so a refused save that dropped a patch, changed the
    // name or switched the source would also spoil the rows after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(buffer.saveToFile(c.target));
        EXPECT_FALSE(buffer.lastError().empty());
        EXPECT_EQ(buffer.name, sourcePath);
        EXPECT_EQ(buffer.patches().count(), 3U);
        EXPECT_EQ(buffer.size, 106U);
        EXPECT_EQ(readAll(buffer), shown);
        EXPECT_EQ(folder.readFile("existing.bin"), bytesOf({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        expectOnlyFiles({"existing.bin", "folder", "source.bin"});
    }
}

TEST_F(Save, WriteThatFailsHalfWayLeavesTheTargetAlone) {
    // The copy is made and the first patches written before this one fails:
    // no file system takes an offset of 2^62.
    ASSERT_TRUE(buffer.addPatch(Address{1} << 62, 1, bytesOf({1}).data()));
    const std::string target = folder.writeFile("target.bin", "old contents");
    EXPECT_FALSE(buffer.saveToFile(target));
    EXPECT_EQ(buffer.lastError(),
              "The patch at offset 0x4000000000000000 (1 bytes) lies past the largest file " + target +
                  " can be: " + std::strerror(EFBIG));
    EXPECT_EQ(folder.readFile("target.bin"),
              bytesOf({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    // The three patches of the fixture and the one added here: a failed save keeps them all, so
    // the edits can still be saved after the far patch is undone.
    EXPECT_EQ(buffer.patches().count(), 4U);
    expectOnlyFiles({"source.bin", "target.bin"});
}

TEST(SaveWithoutSource, PatchesAloneOrOverTheExistingTarget) {
    TemporaryFolder folder;
    struct Case {
        const char* name;
        bool targetExists;
        std::vector<Byte> expected;
    };
    // The patch covers offsets 2 and 3. With no file there, offsets 0 and 1 become zeros and the
    // file ends at 4; over "abcdef", the bytes on both sides stay and the length remains 6.
    const Case cases[] = {
        {"new file: the gap is zeros", false, bytesOf({0, 0, 0x12, 0x34})},
        {"existing target: its other bytes stay", true, bytesOf({'a', 'b', 0x12, 0x34, 'e', 'f'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder.pathOf("new.bin");
        ::unlink(target.c_str());
        if (c.targetExists) {
            folder.writeFile("new.bin", "abcdef");
        }
        // A new buffer for each round, since a save turns it into one with a source and the next
        // round would no longer test patches alone.
        EditBuffer buffer;
        ASSERT_TRUE(buffer.addPatch(2, 2, bytesOf({0x12, 0x34}).data()));
        ASSERT_TRUE(buffer.saveToFile(target)) << buffer.lastError();
        EXPECT_EQ(folder.readFile("new.bin"), c.expected);
        EXPECT_TRUE(buffer.isFile());
        // The size comes from the file as saved: 6 in the second round, although the patch itself
        // ends at 4.
        EXPECT_EQ(buffer.size, c.expected.size());
        EXPECT_EQ(readAll(buffer), c.expected);
    }
}

TEST(SaveLargeFile, PatchNearTheEndOfAFiveGibibyteFileKeepsItsSize) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("large.bin", "head");
    // The length and both patch offsets need more than 32 bits. Cut to 32 bits, the offset of 4
    // GiB would become 0 and the patch would land on "head", which the check of the first bytes
    // would show.
    const Size length = Size{5} << 30;
    // Growing the file with truncate leaves a hole behind the first four bytes, so the test needs
    // hardly any disk space.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0) << std::strerror(errno);

    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    ASSERT_EQ(buffer.size, length);
    ASSERT_TRUE(buffer.addPatch(length - 10, 4, bytesOf({1, 2, 3, 4}).data()));
    ASSERT_TRUE(buffer.addPatch(Size{4} << 30, 2, bytesOf({5, 6}).data()));
    ASSERT_EQ(buffer.size, length);

    // The first round writes a new file, which becomes the buffer's source; the second then saves
    // from that copy over the original large.bin.
    for (const std::string& target : {folder.pathOf("copy.bin"), path}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(buffer.saveToFile(target)) << buffer.lastError();
        EXPECT_EQ(buffer.size, length);
        struct stat status {};
        // st_size gives the length of the file, while st_blocks counts the 512-byte units really
        // allocated, so together they tell a sparse copy from one with its zeros written out.
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(static_cast<Size>(status.st_size), length);
        // The holes stay holes: saving costs no 5 GiB of disk.
        EXPECT_LT(static_cast<Size>(status.st_blocks) * 512, Size{64} << 20);

        // The file is opened apart from the buffer, so these reads show what is on disk and not
        // what the buffer believes it saved.
        const Descriptor file(::open(target.c_str(), O_RDONLY));
        ASSERT_TRUE(file.valid());
        const int descriptor = file.get();
        Byte tail[12] = {};
        // The read starts two bytes before the patch at length - 10: two zeros, the four patched
        // bytes, then six zeros up to the end.
        EXPECT_EQ(::pread(descriptor, tail, sizeof tail, static_cast<off_t>(length - 12)), 12);
        EXPECT_EQ(std::vector<Byte>(tail, tail + 12), bytesOf({0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
        Byte middle[4] = {};
        // Starts one byte before 4 GiB, so a patch shifted by one in either direction would show.
        EXPECT_EQ(::pread(descriptor, middle, sizeof middle, static_cast<off_t>((Size{4} << 30) - 1)), 4);
        EXPECT_EQ(std::vector<Byte>(middle, middle + 4), bytesOf({0, 5, 6, 0}));
        Byte head[4] = {};
        EXPECT_EQ(::pread(descriptor, head, sizeof head, 0), 4);
        EXPECT_EQ(std::vector<Byte>(head, head + 4), bytesOf({'h', 'e', 'a', 'd'}));

        Byte shown[4] = {};
        EXPECT_EQ(buffer.read(length - 10, 4, shown), 4U);
        EXPECT_EQ(std::vector<Byte>(shown, shown + 4), bytesOf({1, 2, 3, 4}));
        // The save left no patches, so both are laid again to give the next round something to
        // write.
        ASSERT_TRUE(buffer.addPatch(length - 10, 4, bytesOf({1, 2, 3, 4}).data()));
        ASSERT_TRUE(buffer.addPatch(Size{4} << 30, 2, bytesOf({5, 6}).data()));
    }
}

TEST_F(Save, FailureSaysWhatFailedAndWhy) {
    const std::string file = folder.writeFile("file.bin", "x");
    struct Case {
        const char* name;
        std::string target;
        std::string expectedError;
    };
    // The messages are compared whole. /proc/self/mem reports itself to stat as a regular file, so
    // looking at the file type alone would not yield the reason expected for it. A missing folder
    // is named as the folder, while a file in the folder's place is reported with the full target
    // path.
    const Case cases[] = {
        {"no file name (a new buffer)", "", "There is no file name to save to"},
        {"process memory", "/proc/self/mem", "/proc/self/mem is not a regular file"},
        {"character device", "/dev/null", "/dev/null is not a regular file"},
        {"folder", folder.path(), folder.path() + " is a folder"},
        {"missing folder", folder.pathOf("missing/saved.bin"),
         "Cannot create a file in the folder " + folder.pathOf("missing") + ": " + std::strerror(ENOENT)},
        {"a file where the folder should be", file + "/saved.bin",
         file + "/saved.bin: " + std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(buffer.saveToFile(c.target));
        EXPECT_EQ(buffer.lastError(), c.expectedError);
        EXPECT_EQ(buffer.patches().count(), 3U);
    }
    expectOnlyFiles({"file.bin", "source.bin"});
}

TEST_F(Save, DanglingLinkStaysAndTheFileItNamesIsCreated) {
    folder.makeFolder("sub");
    struct Case {
        const char* name;
        const char* linkText;
        const char* createdFile;
    };
    const Case cases[] = {
        {"relative link", "made.bin", "made.bin"},
        {"relative link into a subfolder", "sub/made.bin", "sub/made.bin"},
        {"link to a link that dangles", "second.lnk", "made.bin"},
    };
    // Made once and kept through all rounds; the last row goes from link.bin to second.lnk to
    // made.bin, which does not exist yet.
    ASSERT_EQ(::symlink("made.bin", folder.pathOf("second.lnk").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names left by the round before are removed so that the link dangles again; in the
        // first round there are none, and the failing unlink does no harm. Later rounds thus
        // delete the name of the file the buffer has as its source, and its bytes must still be
        // there for the save.
        const std::string link = folder.pathOf("link.bin");
        ::unlink(link.c_str());
        ::unlink(folder.pathOf("made.bin").c_str());
        ::unlink(folder.pathOf("sub/made.bin").c_str());
        ASSERT_EQ(::symlink(c.linkText, link.c_str()), 0);
        ASSERT_TRUE(buffer.saveToFile(link)) << buffer.lastError();
        struct stat status {};
        ASSERT_EQ(::lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
        // The same bytes are right in every round, because the patch added below writes 0 at
        // offset 0, where a 0 already stands.
        EXPECT_EQ(folder.readFile(c.createdFile), patchedFixtureBytes());
        // The saved file is the source now: a patch for the next round.
        ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0}).data()));
    }
}

// As an ordinary user, a save is refused where writing the file in place
// would be: a write-protected file is not replaced by the rename, which
// the folder alone would allow.
TEST(SaveAsAnOrdinaryUser, RefusedAsWritingInPlaceWouldBe) {
    std::string why;
    const std::optional<test::OrdinaryUser> user = test::ordinaryUser(why);
    if (!user) {
        GTEST_SKIP() << why;
    }
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t targetMode;
        bool ontoTheSource;
        bool folderNamed; // the reason names the folder
    };
    // In the first two rows the folder is writable, so a rename would succeed and only the
    // target's mode speaks against the save. In the third the target is writable, but no new file
    // can be made beside it, so the reason names the folder.
    const Case cases[] = {
        {"write-protected target", 0755, 0444, false, false},
        {"write-protected source saved onto itself", 0755, 0444, true, false},
        {"read-only folder, writable file", 0555, 0666, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        // The other user needs to pass through this folder to reach the work folder inside it.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        const std::string work = folder.makeFolder("work");
        const std::string source = folder.writeFile("work/source.bin", "source");
        const std::string target = c.ontoTheSource ? source : folder.writeFile("work/target.bin", "target");
        for (const std::string& path : {work, source, target}) {
            // The user owns the folder and both files, so a refusal can come only from the mode
            // bits set next.
            ASSERT_EQ(::chown(path.c_str(), user->user, user->group), 0) << path;
        }
        ASSERT_EQ(::chmod(target.c_str(), c.targetMode), 0);
        ASSERT_EQ(::chmod(work.c_str(), c.folderMode), 0);
        const std::vector<std::string> before = folder.list("work");

        // The outcome comes back as a string, so each step that can fail has its own answer and
        // cannot be taken for a refused save.
        const std::optional<std::string> answer = test::runAsOrdinaryUser(*user, [&] {
            // A parent of the temporary folder may be closed to this user, which says nothing
            // about saving; that answer skips the test below.
            if (::access(work.c_str(), R_OK | X_OK) != 0) {
                return std::string("unreachable");
            }
            EditBuffer buffer;
            if (!buffer.open(openFileSource(source), source)) {
                return "open: " + buffer.lastError();
            }
            const Byte patch[1] = {'S'};
            (void)buffer.addPatch(0, 1, patch);
            return buffer.saveToFile(target) ? std::string("saved") : buffer.lastError();
        });
        ASSERT_TRUE(answer.has_value());
        if (*answer == "unreachable") {
            GTEST_SKIP() << "the user cannot reach the temporary folder " << folder.path();
        }
        const std::string denied = std::strerror(EACCES);
        EXPECT_EQ(*answer, c.folderNamed ? "Cannot create a file in the folder " + work + ": " + denied
                                         : target + ": " + denied);
        // The patch would have turned the first letter into a capital S, so the old text shows
        // that nothing was written.
        EXPECT_EQ(folder.readFile(target), c.ontoTheSource ? bytesOf({'s', 'o', 'u', 'r', 'c', 'e'})
                                                           : bytesOf({'t', 'a', 'r', 'g', 'e', 't'}));
        EXPECT_EQ(folder.list("work"), before) << "no temporary file left";
        // In a folder of mode 0555 nobody but root can delete files, so write permission returns
        // before the temporary folder goes out of scope.
        ASSERT_EQ(::chmod(work.c_str(), 0755), 0);
    }
}

} // namespace
} // namespace tav
