// Inserting and deleting bytes in a file's buffer: what it reads and saves,
// how undo and redo take the moves back and forth, where the selection and
// bookmarks go, and what refuses to grow or shrink.

#include "core/buffer_pane.h"
#include "core/piece_tree.h"
#include "source/process_source.h"

#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::TemporaryFolder;

// Reads the whole buffer from its base address. The result is cut to the count that read returns,
// so a short read shows as a missing tail in a comparison and not as zeros left over from the
// vector's construction.
std::vector<Byte> allOf(const EditBuffer& buffer) {
    std::vector<Byte> bytes(buffer.size);
    bytes.resize(buffer.read(buffer.baseAddress, buffer.size, bytes.data()));
    return bytes;
}

class InsertDelete : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.writeFile("ten", countingBytes(10));
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    }

    TemporaryFolder folder;
    std::string path;
    EditBuffer buffer;
};

TEST_F(InsertDelete, InsertsAndDeletesReadAndSaveAsShown) {
    // Each address counts in the layout left by the edits before it. After the first insert the
    // data is 12 bytes long, so 12 is the place after the last byte; in the 13 bytes that follow,
    // addresses 5 to 7 show the source bytes 3 to 5.
    ASSERT_TRUE(buffer.insertBytes(0, 2, bytesOf({0xA0, 0xA1}).data()));
    ASSERT_TRUE(buffer.insertBytes(12, 1, bytesOf({0xE0}).data())) << "after the last byte";
    ASSERT_TRUE(buffer.deleteBytes(5, 3)); // source bytes 3, 4 and 5
    const std::vector<Byte> shown = bytesOf({0xA0, 0xA1, 0, 1, 2, 6, 7, 8, 9, 0xE0});
    EXPECT_EQ(buffer.size, 10u);
    EXPECT_EQ(allOf(buffer), shown);
    EXPECT_TRUE(buffer.layoutMoved());
    EXPECT_TRUE(buffer.hasPatches());

    // A read that starts inside a piece and ends inside another.
    Byte middle[4] = {};
    ASSERT_EQ(buffer.read(4, 4, middle), 4u);
    EXPECT_EQ(std::vector<Byte>(middle, middle + 4), bytesOf({2, 6, 7, 8}));
    // Past the end there is nothing.
    EXPECT_EQ(buffer.read(10, 4, middle), 0u);

    const std::string saved = folder.pathOf("saved");
    ASSERT_TRUE(buffer.saveToFile(saved)) << buffer.lastError();
    EXPECT_EQ(folder.readFile("saved"), shown);
    EXPECT_FALSE(buffer.layoutMoved()) << "the saved file is the new source";
    EXPECT_EQ(allOf(buffer), shown);
    EXPECT_EQ(folder.readFile("ten"), countingBytes(10)) << "the source stays as it was";
}

TEST_F(InsertDelete, OverwritesLandOnTheBytesShownWhereverTheyCameFrom) {
    BufferView view{buffer};
    // The insert at 2 pushes this patch up by 3, from 8 to 11, and the last classify looks for it
    // there.
    ASSERT_TRUE(buffer.addPatch(8, 1, bytesOf({0x88}).data())); // before any move
    ASSERT_TRUE(buffer.insertBytes(2, 3, bytesOf({0xB0, 0xB1, 0xB2}).data()));
    // Across source, inserted and source bytes again, then past the end
    // with a gap of zeros.
    ASSERT_TRUE(buffer.addPatch(1, 5, bytesOf({0xC1, 0xC2, 0xC3, 0xC4, 0xC5}).data()));
    const Byte pattern[2] = {0xF0, 0xF1};
    // The fill repeats its two-byte pattern from its own start: F0 F1 F0 at 12 to 14. It covers
    // source byte 9 at 12 and grows the data from 13 to 15 bytes, so the patch at 16 leaves
    // address 15 as a zero.
    ASSERT_TRUE(buffer.addFill(12, 3, pattern, 2));
    ASSERT_TRUE(buffer.addPatch(16, 2, bytesOf({0xD0, 0xD1}).data()));
    const std::vector<Byte> shown =
        bytesOf({0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 3, 4, 5, 6, 7, 0x88, 0xF0, 0xF1, 0xF0, 0, 0xD0, 0xD1});
    EXPECT_EQ(allOf(buffer), shown);
    Size run = 0;
    EXPECT_EQ(view.classify(3, run), RegionClass::Patched) << "written over inserted bytes";
    EXPECT_EQ(view.classify(6, run), RegionClass::Plain) << "a source byte that moved";
    EXPECT_EQ(view.classify(15, run), RegionClass::Patched) << "grown bytes count as changed";
    EXPECT_EQ(view.classify(11, run), RegionClass::Patched) << "the patch from before the move";

    ASSERT_TRUE(buffer.saveToFile(folder.pathOf("saved"))) << buffer.lastError();
    EXPECT_EQ(folder.readFile("saved"), shown);
}

TEST_F(InsertDelete, UndoAndRedoTakeMovesBackAndForth) {
    // Writes and moves are mixed, and each address refers to the layout of its moment: the delete
    // takes source bytes 2 to 5, the insert puts 0x51 before source byte 1, and the last write
    // lands on source byte 6, by then at address 3.
    ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0x50}).data()));
    ASSERT_TRUE(buffer.deleteBytes(2, 4));
    ASSERT_TRUE(buffer.insertBytes(1, 1, bytesOf({0x51}).data()));
    ASSERT_TRUE(buffer.addPatch(3, 1, bytesOf({0x52}).data()));
    const std::vector<Byte> edited = bytesOf({0x50, 0x51, 1, 0x52, 7, 8, 9});
    ASSERT_EQ(allOf(buffer), edited);

    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), bytesOf({0x50, 0x51, 1, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), bytesOf({0x50, 1, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), bytesOf({0x50, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The write at 0 is still in force here. A write within the data moves nothing, so layoutMoved
    // is already false although one edit remains.
    EXPECT_FALSE(buffer.layoutMoved()) << "the last move taken back";
    EXPECT_EQ(buffer.size, 10u);
    ASSERT_TRUE(buffer.redo());
    ASSERT_TRUE(buffer.redo());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(allOf(buffer), edited);
    EXPECT_FALSE(buffer.redo());

    // One redo takes back the whole undoAll and restores all four edits at once, while the steps
    // keep their own borders inside it.
    ASSERT_TRUE(buffer.undoAll());
    EXPECT_EQ(allOf(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.hasPatches());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(allOf(buffer), edited);
    // After the whole came back, undo goes edit by edit again.
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), bytesOf({0x50, 0x51, 1, 6, 7, 8, 9}));

    // A new edit drops what could be redone.
    ASSERT_TRUE(buffer.undo());
    ASSERT_TRUE(buffer.deleteBytes(0, 1));
    EXPECT_FALSE(buffer.redo());
    EXPECT_EQ(allOf(buffer), bytesOf({1, 6, 7, 8, 9}));
}

TEST_F(InsertDelete, JoinedEditsUndoAsOneStep) {
    ASSERT_TRUE(buffer.insertBytes(0, 1, bytesOf({0xAA}).data()));
    // The trailing true joins an edit to the step before it. Address 5 holds source byte 4 because
    // of the byte inserted in front, and the write that follows replaces source byte 0 at address
    // 1.
    ASSERT_TRUE(buffer.deleteBytes(5, 1, true));
    ASSERT_TRUE(buffer.addPatch(1, 1, bytesOf({0xBB}).data(), true));
    ASSERT_EQ(allOf(buffer), bytesOf({0xAA, 0xBB, 1, 2, 3, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.undo());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(allOf(buffer), bytesOf({0xAA, 0xBB, 1, 2, 3, 5, 6, 7, 8, 9}));
}

// A delete leaves no patch, yet a write joined to it is the same step.
TEST_F(InsertDelete, AWriteJoinsTheDeleteBeforeIt) {
    ASSERT_TRUE(buffer.deleteBytes(0, 2));
    ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0xAB}).data(), true));
    const std::vector<Byte> pattern = bytesOf({0xF0});
    ASSERT_TRUE(buffer.addFill(1, 2, pattern.data(), pattern.size(), true));
    ASSERT_EQ(allOf(buffer), bytesOf({0xAB, 0xF0, 0xF0, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.undo());
}

// Take Upper and an import overwrite first and then insert or delete, as
// one step: the first move joins the patches made before it, and Undo and
// Redo take the patches and the move together, leaving an older patch.
TEST_F(InsertDelete, TheFirstMoveJoinsThePatchesBeforeIt) {
    ASSERT_TRUE(buffer.addPatch(9, 1, bytesOf({0x99}).data())); // a step of its own
    for (const bool inserts : {true, false}) {
        SCOPED_TRACE(inserts);
        // Not joined, so it opens a new step; otherwise the undo below would take the write of
        // 0x99 with it.
        ASSERT_TRUE(buffer.addPatch(2, 2, bytesOf({0xC2, 0xC3}).data()));
        ASSERT_TRUE(inserts ? buffer.insertBytes(4, 1, bytesOf({0xEE}).data(), true)
                            : buffer.deleteBytes(4, 2, true));
        const std::vector<Byte> edited = inserts ? bytesOf({0, 1, 0xC2, 0xC3, 0xEE, 4, 5, 6, 7, 8, 0x99})
                                                 : bytesOf({0, 1, 0xC2, 0xC3, 6, 7, 8, 0x99});
        ASSERT_EQ(allOf(buffer), edited);
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(allOf(buffer), bytesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 0x99}));
        EXPECT_FALSE(buffer.layoutMoved());
        ASSERT_TRUE(buffer.redo());
        EXPECT_EQ(allOf(buffer), edited);
        EXPECT_FALSE(buffer.canRedo());
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(allOf(buffer), bytesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 0x99}));
    }
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.undo());
}

// Counts what the buffer tells a journal.
class CountingObserver : public PatchObserver {
public:
    // The calls that report a change share one counter, so a told of zero rules out all five at
    // once. aboutToCommit is left uncounted.
    void patchAdded(const EditBuffer&, const Patch&) override { ++told; }
    void newestPatchRewritten(const EditBuffer&, const Patch&) override { ++told; }
    void patchUndone(const EditBuffer&) override { ++told; }
    void patchesReplaced(const EditBuffer&) override { ++told; }
    void editAdded(const EditBuffer&, const BufferEdit&) override { ++told; }
    void aboutToCommit(const EditBuffer&) override {}
    int told = 0;
};

// Patches laid together over moved bytes (a journal's restore) land all or
// none: one that cannot land takes back those laid before it, and nobody
// heard of them; a step that Redo could put back stays.
TEST_F(InsertDelete, PatchesLaidTogetherOverMovedBytesLandAllOrNone) {
    // The insert makes this a moved layout, in which address 5 shows source byte 4 until 0xBB
    // covers it. Undoing the 0xCC write then leaves one step for redo, which a refused batch must
    // not lose.
    ASSERT_TRUE(buffer.insertBytes(0, 1, bytesOf({0xAA}).data()));
    ASSERT_TRUE(buffer.addPatch(5, 1, bytesOf({0xBB}).data()));
    ASSERT_TRUE(buffer.addPatch(6, 1, bytesOf({0xCC}).data()));
    ASSERT_TRUE(buffer.undo());
    const std::vector<Byte> before = bytesOf({0xAA, 0, 1, 2, 3, 0xBB, 5, 6, 7, 8, 9});
    ASSERT_EQ(allOf(buffer), before);
    CountingObserver observer;
    buffer.setPatchObserver(&observer);

    // The second would grow the data past the largest file.
    std::vector<Patch> batch{Patch{2, 2, 0, false, {0x11, 0x12}}, Patch{11, 3, 0, true, {0x13}},
                             Patch{~Address{0} - 0xFF, 1, 0, true, {0x14}}};
    // The first two patches would fit by themselves: 0x11 0x12 at 2, and 0x13 repeated over 11 to
    // 13, which grows the data to 14 bytes. The last one starts at 2^64 - 256 and cannot land, so
    // both bytes and size must return to what they were.
    EXPECT_FALSE(buffer.addPatches(std::move(batch)));
    EXPECT_EQ(allOf(buffer), before);
    EXPECT_EQ(buffer.size, 11U);
    EXPECT_EQ(observer.told, 0);
    EXPECT_TRUE(buffer.canRedo());

    // All of them landing are told as they land, and the redo is gone.
    std::vector<Patch> fits{Patch{2, 2, 0, false, {0x11, 0x12}}, Patch{11, 3, 0, true, {0x13}}};
    EXPECT_TRUE(buffer.addPatches(std::move(fits)));
    EXPECT_EQ(allOf(buffer), bytesOf({0xAA, 0, 0x11, 0x12, 3, 0xBB, 5, 6, 7, 8, 9, 0x13, 0x13, 0x13}));
    EXPECT_EQ(observer.told, 2);
    EXPECT_FALSE(buffer.canRedo());
    // The observer is a local object, while the buffer belongs to the fixture and outlives it, so
    // the pointer is cleared before the test body ends.
    buffer.setPatchObserver(nullptr);
    // A single undo takes both patches: over moved bytes a batch is one step.
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(allOf(buffer), before);
}

TEST_F(InsertDelete, RangesOutsideTheDataAreRefused) {
    const Byte byte = 1;
    struct Case {
        const char* what;
        bool inserts;
        Address address;
        Size length;
    };
    // Each case lies just outside a limit. An insert may go right after the last byte, at 10, but
    // not at 11; a delete of 3 from 8 would need a byte at 10, and at 10 itself there is nothing
    // to delete.
    for (const Case& refused :
         {Case{"insert past the end", true, 11, 1}, Case{"delete past the end", false, 8, 3},
          Case{"delete at the end", false, 10, 1}}) {
        const bool done = refused.inserts ? buffer.insertBytes(refused.address, refused.length, &byte)
                                          : buffer.deleteBytes(refused.address, refused.length);
        EXPECT_FALSE(done) << refused.what;
        EXPECT_FALSE(buffer.lastError().empty()) << refused.what;
    }
    EXPECT_EQ(allOf(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.hasPatches());
}

TEST_F(InsertDelete, SelectionAndBookmarksFollowTheirBytes) {
    BufferView view{buffer};
    view.setSelection(4, 3); // bytes 4, 5, 6
    // The bookmarks keep the order they were added in, not address order: index 0 below is the one
    // placed at 8.
    view.insertBookmark(8, 2);
    view.insertBookmark(1, 1);
    ASSERT_TRUE(buffer.insertBytes(2, 2, bytesOf({0xA0, 0xA1}).data()));
    EXPECT_EQ(view.selection, Selection::of(6, 3));
    EXPECT_EQ(view.bookmarks[0].address, 10u);
    EXPECT_EQ(view.bookmarks[1].address, 1u) << "before the insert it stays";

    // The delete takes addresses 5 and 6, and the selection holds 6 to 8. Its two remaining bytes
    // slide down to 5.
    ASSERT_TRUE(buffer.deleteBytes(5, 2)); // the first selected byte and the one before
    EXPECT_EQ(view.selection, Selection::of(5, 2));
    // Undo puts two bytes back at 5, exactly where the selection now starts, so it is pushed to 7
    // and does not regain its third byte.
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(view.selection, Selection::of(7, 2)) << "a deleted byte comes back beside it, not in it";
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(view.bookmarks[0].address, 8u);
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(view.bookmarks[0].address, 10u);
}

TEST(LayoutMoveRules, AddressesAndRangesMoveAsStated) {
    // The three numbers are the place, the bytes removed and the bytes put in: the first move
    // inserts 4 at 10, the second removes 10 to 13.
    const LayoutMove insert{10, 0, 4};
    const LayoutMove erase{10, 4, 0};
    struct Case {
        LayoutMove move;
        Address place;
        Address moved;
    };
    // An insert pushes the address it happens at, so 10 becomes 14. A delete collapses 10 to 13
    // onto 10, where the byte from 14 lands as well, and 20 becomes 16.
    for (const Case& c :
         {Case{insert, 9, 9}, Case{insert, 10, 14}, Case{insert, 20, 24}, Case{erase, 9, 9},
          Case{erase, 10, 10}, Case{erase, 13, 10}, Case{erase, 14, 10}, Case{erase, 20, 16}}) {
        EXPECT_EQ(c.move.moved(c.place), c.moved) << c.place;
    }
    struct RangeCase {
        LayoutMove move;
        Address first;
        Size length;
        Address movedFirst;
        Size movedLength;
    };
    // A range grows when the insert falls inside it: 8 to 11 becomes eight bytes long, while 6 to
    // 9, ending right before 10, stays. A delete takes away the overlap: 12 to 17 loses 12 and 13
    // and keeps four bytes at 10, and 11 to 12, lying wholly inside, is left with length 0.
    for (const RangeCase& c :
         {RangeCase{insert, 8, 4, 8, 8}, RangeCase{insert, 10, 2, 14, 2}, RangeCase{insert, 6, 4, 6, 4},
          RangeCase{erase, 8, 4, 8, 2}, RangeCase{erase, 11, 2, 10, 0}, RangeCase{erase, 12, 6, 10, 4},
          RangeCase{erase, 8, 10, 8, 6}}) {
        const AddressRange moved = c.move.movedRange(c.first, c.length);
        EXPECT_EQ(moved.address, c.movedFirst) << c.first << "+" << c.length;
        EXPECT_EQ(moved.length, c.movedLength) << c.first << "+" << c.length;
    }
}

TEST(InsertDeleteRefusals, AProcessCannotGrowOrShrink) {
    test::ChildProcess child([] { return std::vector<std::uint64_t>{0}; });
    ASSERT_TRUE(child.started());
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openProcessSource(child.pid()), "child")) << buffer.lastError();
    const Byte byte = 1;
    // The base address and a length of 1 are within the range, so the refusal must come from the
    // kind of source; checking the message tells it apart from a range error.
    EXPECT_FALSE(buffer.insertBytes(buffer.baseAddress, 1, &byte));
    EXPECT_NE(buffer.lastError().find("cannot grow or shrink"), std::string::npos) << buffer.lastError();
    EXPECT_FALSE(buffer.deleteBytes(buffer.baseAddress, 1));
    EXPECT_NE(buffer.lastError().find("cannot grow or shrink"), std::string::npos) << buffer.lastError();
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_FALSE(buffer.whyLayoutIsFixed().empty());
}

TEST(InsertDeleteSparse, HolesStayHolesWhenBytesMove) {
    TemporaryFolder folder;
    const std::string path = folder.pathOf("sparse");
    constexpr Size LENGTH = Size{64} << 20;
    {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        // ftruncate lengthens the empty file without writing data, so the 64 MiB are a hole except
        // for the four bytes written at the end.
        ASSERT_EQ(::ftruncate(file, static_cast<off_t>(LENGTH)), 0);
        const Byte tail[4] = {1, 2, 3, 4};
        ASSERT_EQ(::pwrite(file, tail, 4, static_cast<off_t>(LENGTH - 4)), 4);
        ::close(file);
    }
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    ASSERT_TRUE(buffer.insertBytes(0, 3, bytesOf({0xA, 0xB, 0xC}).data()));
    // This cuts the hole in its middle. With the insert in front, its two halves now lie 3 and 2
    // bytes past their source offsets.
    ASSERT_TRUE(buffer.deleteBytes(Size{32} << 20, 1));
    Byte last[5] = {};
    ASSERT_EQ(buffer.read(buffer.size - 5, 5, last), 5u);
    EXPECT_EQ(std::vector<Byte>(last, last + 5), bytesOf({0, 1, 2, 3, 4}));

    const std::string saved = folder.pathOf("saved");
    ASSERT_TRUE(buffer.saveToFile(saved)) << buffer.lastError();
    struct stat status {};
    ASSERT_EQ(::stat(saved.c_str(), &status), 0);
    EXPECT_EQ(static_cast<Size>(status.st_size), LENGTH + 2);
    // st_blocks counts units of 512 bytes. Less than 1 MiB in use for a file of 64 MiB shows that
    // the save skipped the zeros; this needs a file system that supports holes.
    EXPECT_LT(static_cast<Size>(status.st_blocks) * 512, Size{1} << 20) << "the holes were written out";
    Byte head[4] = {};
    ASSERT_EQ(buffer.read(0, 4, head), 4u);
    EXPECT_EQ(std::vector<Byte>(head, head + 4), bytesOf({0xA, 0xB, 0xC, 0}));
    ASSERT_EQ(buffer.read(buffer.size - 4, 4, last), 4u);
    EXPECT_EQ(std::vector<Byte>(last, last + 4), bytesOf({1, 2, 3, 4}));
}

TEST(PieceTreeCuts, ReplacingAndExchangingKeepsTheOrder) {
    PieceTree tree;
    tree.append(tree.makePiece(1000, 100));
    const PieceTree::Run laid = tree.makePiece(5000, 10);
    const PieceTree::Run taken = tree.replace(40, 20, laid); // 1000..1039, 5000..5009, 1060..1099
    EXPECT_EQ(tree.length(), 90u);
    EXPECT_EQ(tree.lengthOf(taken), 20u);
    std::vector<std::pair<Address, Size>> pieces;
    tree.forEach(0, tree.length(), [&](Size, Address start, Size count) {
        pieces.emplace_back(start, count);
        return true;
    });
    EXPECT_EQ(pieces, (std::vector<std::pair<Address, Size>>{{1000, 40}, {5000, 10}, {1060, 40}}));
    Size left = 0;
    // Position 45 is 5 bytes into the laid piece, which starts at 40: address 5000 + 5, with 10 -
    // 5 bytes left in it.
    EXPECT_EQ(tree.pieceAt(45, left), 5005u);
    EXPECT_EQ(left, 5u);
    // This puts the 20 bytes taken earlier in place of the 10 laid ones and returns the laid run.
    // The order is whole again but the cuts remain: 1040 to 1059 is still a piece of its own,
    // though its neighbours continue its addresses.
    const PieceTree::Run back = tree.exchange(40, 10, taken);
    EXPECT_EQ(back, laid);
    pieces.clear();
    // The walk starts at 30 and covers 40 positions, so the first and last pieces are clipped to
    // 10 bytes each. Position and count are packed into one number, 40 * 1000 + 20 = 40020, which
    // stays unambiguous while counts are below 1000.
    tree.forEach(30, 40, [&](Size position, Address start, Size count) {
        pieces.emplace_back(start, position * 1000 + count);
        return true;
    });
    EXPECT_EQ(pieces, (std::vector<std::pair<Address, Size>>{{1030, 30010}, {1040, 40020}, {1060, 60010}}));
}

} // namespace
} // namespace tav
