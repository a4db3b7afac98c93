// The patch overlay: what read returns over a file, over nothing, and how
// addPatch and undo move the size.

#include "core/buffer_view.h"
#include "core/edit_buffer.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::TemporaryFolder;

// Reads into a buffer pre-filled with 0xEE and returns the valid bytes; the
// bytes past the count must be untouched.
std::vector<Byte> readValid(const EditBuffer& buffer, Address address, Size length) {
    std::vector<Byte> destination(length + 8, 0xEE);
    const Size count = buffer.read(address, length, destination.data());
    EXPECT_LE(count, length);
    for (Size index = count; index < destination.size(); ++index) {
        EXPECT_EQ(destination[index], 0xEE)
            << "byte " << index << " past the count " << count << " was written";
    }
    destination.resize(count);
    return destination;
}

class OverlayOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.writeFile("hundred", countingBytes(100));
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    }
    TemporaryFolder folder;
    std::string path;
    EditBuffer buffer;
};

TEST_F(OverlayOnFile, PatchPastTheEndEnlargesTheBufferAndTheRead) {
    ASSERT_TRUE(buffer.addPatch(98, 4, bytesOf({0xA0, 0xA1, 0xA2, 0xA3}).data()));
    EXPECT_EQ(buffer.size, 102U);
    EXPECT_EQ(readValid(buffer, 96, 16), bytesOf({96, 97, 0xA0, 0xA1, 0xA2, 0xA3}));
}

TEST_F(OverlayOnFile, PatchesAreClippedToTheRangeAndNewerOnesWin) {
    ASSERT_TRUE(buffer.addPatch(8, 4, bytesOf({0xA8, 0xA9, 0xAA, 0xAB}).data()));  // starts before the range
    ASSERT_TRUE(buffer.addPatch(18, 4, bytesOf({0xB2, 0xB3, 0xB4, 0xB5}).data())); // ends after it
    ASSERT_TRUE(buffer.addPatch(13, 3, bytesOf({0xC3, 0xC4, 0xC5}).data()));
    ASSERT_TRUE(buffer.addPatch(14, 1, bytesOf({0xD4}).data())); // over the previous one
    EXPECT_EQ(readValid(buffer, 10, 10), bytesOf({0xAA, 0xAB, 12, 0xC3, 0xD4, 0xC5, 16, 17, 0xB2, 0xB3}));

    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(readValid(buffer, 14, 1), bytesOf({0xC4})) << "undo brings back the older patch";
}

TEST_F(OverlayOnFile, GapBetweenTheEndAndAPatchBeyondItReadsAsZeros) {
    ASSERT_TRUE(buffer.addPatch(104, 2, bytesOf({0x11, 0x22}).data()));
    EXPECT_EQ(buffer.size, 106U);
    EXPECT_EQ(readValid(buffer, 98, 16), bytesOf({98, 99, 0, 0, 0, 0, 0x11, 0x22}));
    EXPECT_EQ(readValid(buffer, 101, 2), bytesOf({0, 0})) << "a read wholly in the gap reads its zeros";
    EXPECT_EQ(readValid(buffer, 105, 16), bytesOf({0x22})) << "the range ends at the patch's end";
    EXPECT_EQ(readValid(buffer, 200, 16), bytesOf({}));
}

TEST_F(OverlayOnFile, UndoRestoresTheSizeFromBeforeEachPatch) {
    const Byte byte = 0x55;
    ASSERT_TRUE(buffer.addPatch(150, 1, &byte));
    ASSERT_TRUE(buffer.addPatch(120, 1, &byte)); // inside the new size: no change
    ASSERT_TRUE(buffer.addPatch(300, 1, &byte));
    const Size expected[] = {151, 151, 301};
    EXPECT_EQ(buffer.size, expected[2]);
    for (int step = 1; step >= 0; --step) {
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(buffer.size, expected[step]);
    }
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.size, 100U);
    EXPECT_FALSE(buffer.undo()) << "nothing left to take back";
    EXPECT_EQ(buffer.size, 100U);
    EXPECT_FALSE(buffer.hasPatches());
}

TEST_F(OverlayOnFile, FailedOpenLeavesTheBufferAsItWas) {
    const Byte byte = 0x55;
    ASSERT_TRUE(buffer.addPatch(3, 1, &byte));
    for (const std::string& bad : {folder.pathOf("missing"), folder.path()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(buffer.open(openFileSource(bad), bad));
        EXPECT_FALSE(buffer.lastError().empty());
        EXPECT_EQ(buffer.name, path);
        EXPECT_EQ(buffer.size, 100U);
        EXPECT_EQ(buffer.patches().count(), 1U);
        EXPECT_EQ(readValid(buffer, 2, 3), bytesOf({2, 0x55, 4}));
    }
}

TEST_F(OverlayOnFile, CloseDropsSourceAndPatchesButNotThePlace) {
    BufferView view{buffer};
    const Byte byte = 0x55;
    ASSERT_TRUE(buffer.addPatch(3, 1, &byte));
    view.topAddress = 0x40;
    view.setSelection(5, 10);
    view.insertBookmark(7, 2);
    buffer.baseAddress = 0x1000;
    EXPECT_TRUE(buffer.close());
    EXPECT_FALSE(buffer.hasSource());
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_EQ(buffer.name, "");
    EXPECT_EQ(buffer.size, 0U);
    EXPECT_EQ(buffer.baseAddress, 0U);
    EXPECT_EQ(view.topAddress, 0x40U);
    EXPECT_EQ(view.selection.start(), 5U);
    EXPECT_EQ(view.selection.end(), 14U);
    EXPECT_EQ(view.bookmarkAt(7), 7U);
    EXPECT_EQ(readValid(buffer, 0, 16), bytesOf({}));
}

TEST(Overlay, SizeRuleWrapsAtTwoToTheSixtyFourButNeverBelowTheBase) {
    struct Case {
        const char* name;
        Size sizeBefore;
        Address base;
        Address address;
        Size length;
        Size expectedSize;
    };
    const Case cases[] = {
        {"below the end", 100, 0, 10, 4, 100},
        {"ending at the end", 100, 0, 96, 4, 100},
        {"one past the end", 100, 0, 97, 4, 101},
        {"past four gibibytes", 0, 0, 0x140000000ULL, 16, 0x140000010ULL},
        {"above a process base", PROCESS_SPAN, 0x555555554000ULL, 0x555555554000ULL + PROCESS_SPAN, 8,
         PROCESS_SPAN + 8},
        // Below the base a patch grows the range only by what reaches into it.
        {"wholly below a process base", PROCESS_SPAN, 0x1000, 0xFF0, 4, PROCESS_SPAN},
        {"reaching from below the base past the end", 8, 0x1000, 0xFF0, 32, 16},
        {"zero length at the end", 100, 0, 200, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer buffer;
        buffer.size = c.sizeBefore;
        buffer.baseAddress = c.base;
        const std::vector<Byte> bytes(c.length, 0x77);
        ASSERT_TRUE(buffer.addPatch(c.address, c.length, bytes.data()));
        EXPECT_EQ(buffer.size, c.expectedSize);
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(buffer.size, c.sizeBefore);
    }
}

TEST(Overlay, BufferWithoutSourceIsBuiltFromPatches) {
    EditBuffer buffer;
    EXPECT_EQ(readValid(buffer, 0, 16), bytesOf({}));
    ASSERT_TRUE(buffer.addPatch(2, 2, bytesOf({0x12, 0x34}).data()));
    EXPECT_EQ(buffer.size, 4U);
    EXPECT_EQ(readValid(buffer, 0, 16), bytesOf({0, 0, 0x12, 0x34}));
    EXPECT_FALSE(buffer.addPatch(0, 4, nullptr)) << "bytes missing";
    EXPECT_EQ(buffer.patches().count(), 1U);
    EXPECT_TRUE(buffer.addPatch(9, 0, nullptr)) << "nothing to copy";
}

TEST(Overlay, PatchesKeepTheirOrderOldestFirst) {
    EditBuffer buffer;
    for (Byte value = 0; value < 5; ++value) {
        ASSERT_TRUE(buffer.addPatch(100 - value, 1, &value));
    }
    Byte expected = 0;
    for (const Patch& patch : buffer.patches()) {
        EXPECT_EQ(patch.bytes.front(), expected);
        EXPECT_EQ(patch.address, 100U - expected);
        ++expected;
    }
    EXPECT_EQ(buffer.patches().newest().bytes.front(), 4);
}

// Byte by byte, the newest patch that holds an address (round the 2^64
// circle) decides; below the source's count the source's byte, else 0; the
// count reaches the far end of every patch that meets the range.
std::vector<Byte> modelRead(const std::vector<Patch>& patches, const std::vector<Byte>& source,
                            Address address, Size length) {
    // The range reaches the end of the source or of the patch that reaches
    // furthest (its end taken modulo 2^64, as addresses wrap); every byte in
    // it is data, 0 where neither the source nor a patch supplies one.
    Size size = source.size();
    for (const Patch& patch : patches) {
        size = std::max(size, patch.address + patch.length);
    }
    std::vector<Byte> result(length);
    Size count = address < size ? std::min(length, size - address) : 0;
    for (Size index = 0; index < length; ++index) {
        const Address at = address + index;
        bool patched = false;
        for (auto patch = patches.rbegin(); patch != patches.rend(); ++patch) {
            if (at - patch->address < patch->length) {
                result[index] = patch->bytes[at - patch->address];
                patched = true;
                break;
            }
        }
        const bool fromSource = at == address + index && address <= ~Address{0} - index && at < source.size();
        if (!patched) {
            result[index] = fromSource ? source[at] : 0;
        }
        if (patched || fromSource) {
            count = std::max(count, index + 1);
        }
    }
    result.resize(count);
    return result;
}

// Many overlapping patches and fills of many lengths, also where addresses
// wrap at 2^64, taken back now and then, read back through the maps and
// compared with the plain model.
TEST(Overlay, IndexedReadMatchesThePlainOverlay) {
    TemporaryFolder folder;
    const std::vector<Byte> source = countingBytes(3000, 0x30);
    EditBuffer buffer;
    const std::string path = folder.writeFile("source", source);
    ASSERT_TRUE(buffer.open(openFileSource(path), path));

    std::mt19937_64 random(20240611);
    std::vector<Patch> model;
    const Address places[] = {0, 2500, ~Address{0} - 3000};
    const Size lengths[] = {0, 1, 2, 3, 7, 16, 100, 1000, 5000};
    for (int step = 0; step < 600; ++step) {
        if (!model.empty() && random() % 5 == 0) {
            ASSERT_TRUE(buffer.undo());
            model.pop_back();
            continue;
        }
        Patch patch;
        patch.address = places[random() % 3] + random() % 6000;
        patch.length = lengths[random() % std::size(lengths)];
        if (random() % 4 == 0) {
            // A fill: the model holds its pattern written out in full.
            const std::vector<Byte> pattern{static_cast<Byte>(random()), static_cast<Byte>(random()),
                                            static_cast<Byte>(random())};
            const Size patternLength = 1 + random() % 3;
            for (Size index = 0; index < patch.length; ++index) {
                patch.bytes.push_back(pattern[index % patternLength]);
            }
            ASSERT_TRUE(buffer.addFill(patch.address, patch.length, pattern.data(), patternLength));
        } else {
            for (Size index = 0; index < patch.length; ++index) {
                patch.bytes.push_back(static_cast<Byte>(random()));
            }
            ASSERT_TRUE(buffer.addPatch(patch.address, patch.length, patch.bytes.data()));
        }
        model.push_back(patch);
        if (step % 10 != 0) {
            continue;
        }
        for (int probe = 0; probe < 20; ++probe) {
            const Address address = places[random() % 3] + random() % 9000 - 1000;
            const Size length = random() % 3 == 0 ? random() % 4 : random() % 3000;
            SCOPED_TRACE(testing::Message() << "step " << step << " read " << address << " + " << length);
            ASSERT_EQ(readValid(buffer, address, length), modelRead(model, source, address, length));
        }
    }
}

// Patches laid in one go (a journal restored at an open) read as the same
// patches laid one by one do: most scattered alone, some overlapping, some
// fills, some of no length or wrapping at 2^64; and Undo still takes them
// back one by one. Laid over patches already there, the same holds.
TEST(Overlay, PatchesLaidTogetherReadAsTheModelAndUndoOneByOne) {
    TemporaryFolder folder;
    const std::vector<Byte> source = countingBytes(50000, 0x11);
    const std::string path = folder.writeFile("source", source);
    std::mt19937_64 random(20261225);
    for (const bool onTopOfOthers : {false, true}) {
        SCOPED_TRACE(onTopOfOthers ? "over patches already there" : "into a fresh buffer");
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
        std::vector<Patch> model;
        if (onTopOfOthers) {
            for (const Address address : {Address{100}, Address{40000}}) {
                const std::vector<Byte> bytes(50, 0xEE);
                ASSERT_TRUE(buffer.addPatch(address, bytes.size(), bytes.data()));
                model.push_back(Patch{address, bytes.size(), 0, false, bytes});
            }
        }
        std::vector<Patch> batch;
        for (int step = 0; step < 3000; ++step) {
            Patch patch;
            const auto kind = random() % 20;
            patch.address = kind == 0 ? ~Address{0} - random() % 8 : random() % 60000;
            patch.length = kind == 1 ? 0 : kind < 5 ? 1 + random() % 300 : 1 + random() % 3;
            std::vector<Byte> written;
            for (Size index = 0; index < patch.length; ++index) {
                written.push_back(static_cast<Byte>(random()));
            }
            patch.bytes = written;
            if (kind == 2 && patch.length > 2) {
                // A fill of a two-byte pattern: the model holds it in full.
                patch.bytes.resize(2);
                for (Size index = 0; index < patch.length; ++index) {
                    written[index] = patch.bytes[index % 2];
                }
            }
            batch.push_back(patch);
            model.push_back(Patch{patch.address, patch.length, 0, false, written});
        }
        ASSERT_TRUE(buffer.addPatches(std::move(batch)));
        EXPECT_TRUE(batch.empty()); // NOLINT(bugprone-use-after-move): the patches were taken
        for (int undone = 0; undone < 40; ++undone) {
            // The model reads byte by byte through every patch: look now and then.
            for (int probe = 0; probe < (undone % 8 == 0 ? 10 : 0); ++probe) {
                const Address address = probe == 0 ? ~Address{0} - 20 : random() % 61000;
                const Size length = 1 + random() % 400;
                SCOPED_TRACE(testing::Message() << undone << " undone, read " << address << " + " << length);
                ASSERT_EQ(readValid(buffer, address, length), modelRead(model, source, address, length));
            }
            ASSERT_TRUE(buffer.undo());
            model.pop_back();
        }
    }
}

TEST(Overlay, PatchesLaidTogetherAreRefusedWholeWhenOneHasNoBytes) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("source", countingBytes(100));
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    std::vector<Patch> batch{Patch{10, 1, 0, false, {0xAA}}, Patch{20, 5, 0, false, {}}};
    EXPECT_FALSE(buffer.addPatches(std::move(batch)));
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_EQ(buffer.size, 100U);
}

} // namespace
} // namespace tav
