// The scans over a real file opened in a buffer: which places a first scan
// keeps (aligned or not, across the blocks' edges), how the narrowing scans
// compare with a number and with the scan before, the forms the candidates
// are kept in, Undo, a cancel, and a snapshot kept in a nameless file.

#include "scan/scan_session.h"
#include "scan/value_scan.h"

#include "core/edit_buffer.h"
#include "inspect/byte_order.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tav {
namespace {

constexpr Size MIB = Size{1} << 20;

// The highest possible limit keeps every snapshot in memory; the one test of the file sets its
// own. Several threads by default mean that the tests also check that results come out in address
// order.
ScanSettings memorySettings(unsigned threads = 3) {
    ScanSettings settings;
    settings.threads = threads;
    settings.memoryLimit = ~Size{0};
    return settings;
}

// An alignment of 0 stands for the type's own width, so a u32 is looked for at multiples of 4; 1
// asks for every address.
ScanLayout layoutOf(std::string_view name, Size alignment = 0) {
    const InspectType type = scanTypeNamed(name).value();
    return {type, alignment == 0 ? type.width : alignment};
}

// Goes through the parser of the narrowing words, so first scans are written in the same form,
// such as "= 100". An unknown type name throws from value() and ends the test.
ScanCondition condition(std::string_view typeName, std::string_view words) {
    const ParsedCondition parsed = parseNarrowing(scanTypeNamed(typeName).value(), words);
    EXPECT_TRUE(parsed.accepted()) << parsed.refusal;
    return parsed.condition;
}

// A condition left at its defaults: a first scan with it keeps every place along with its value,
// the snapshot that later scans compare with.
ScanCondition unknown() {
    return {};
}

std::vector<Address> addressesOf(const CandidateSet& set) {
    std::vector<Address> addresses;
    set.forEach([&](const CandidateBlock&, Address address, const Byte*) {
        // Returning true goes on to the next candidate. The addresses keep the order of the visit,
        // so comparing with a sorted list checks the order as well.
        addresses.push_back(address);
        return true;
    });
    return addresses;
}

void put32(std::vector<Byte>& bytes, Size at, std::uint32_t value) {
    // Writes little-endian. The caller makes sure that at + 4 does not pass the end of bytes.
    storeBits(value, bytes.data() + at, 4, false);
}

class ValueScan : public ::testing::Test {
protected:
    void open(const std::vector<Byte>& bytes) {
        ASSERT_TRUE(buffer.open(openFileSource(folder.writeFile("data", bytes)), "data"))
            << buffer.lastError();
    }

    std::unique_ptr<CandidateSet> first(const ScanLayout& layout, const ScanCondition& wanted,
                                        const ScanSettings& settings = memorySettings()) {
        ScanResult result = firstScan(buffer, scanRegions(buffer, false), layout, wanted, settings);
        EXPECT_TRUE(result.candidates != nullptr) << result.error;
        return std::move(result.candidates);
    }

    // before is only read, so one set can be narrowed by many conditions, each starting from the
    // same candidates.
    std::unique_ptr<CandidateSet> next(const CandidateSet& before, const ScanCondition& wanted) {
        ScanResult result = narrowScan(buffer, before, wanted, memorySettings());
        EXPECT_TRUE(result.candidates != nullptr) << result.error;
        return std::move(result.candidates);
    }

    test::TemporaryFolder folder;
    EditBuffer buffer;
};

TEST_F(ValueScan, AFirstScanFindsTheAlignedPlacesOrEveryPlaceAcrossTheBlocks) {
    std::vector<Byte> bytes(4 * MIB, 0);
    put32(bytes, 8, 100);
    // Two of its four bytes lie in each block, so it is found only if a scan looks past the end of
    // a block.
    put32(bytes, MIB - 2, 100); // across the first block's end, at no multiple of 4
    put32(bytes, 3 * MIB + 4, 100);
    put32(bytes, 4 * MIB - 4, 100); // the last place there is
    open(bytes);
    const ScanCondition wanted = condition("i32le", "= 100");
    // MIB - 2 is missing here because it is no multiple of 4; with an alignment of 1 it appears
    // below.
    EXPECT_EQ(addressesOf(*first(layoutOf("i32le"), wanted)),
              (std::vector<Address>{8, 3 * MIB + 4, 4 * MIB - 4}));
    EXPECT_EQ(addressesOf(*first(layoutOf("i32le", 1), wanted)),
              (std::vector<Address>{8, MIB - 2, 3 * MIB + 4, 4 * MIB - 4}));
    // The same bytes read big-endian are another number.
    EXPECT_TRUE(addressesOf(*first(layoutOf("i32be"), condition("i32be", "= 100"))).empty());
    // The little-endian 100 is stored as 64 00 00 00, which reads as 0x64000000 the other way
    // round.
    EXPECT_EQ(addressesOf(*first(layoutOf("i32be"), condition("i32be", "= 0x64000000"))),
              (std::vector<Address>{8, 3 * MIB + 4, 4 * MIB - 4}));
}

TEST_F(ValueScan, TheNarrowingScansCompareWithANumberOrTheScanBefore) {
    // u8 places 0..9 hold 10, 20, ... 100.
    std::vector<Byte> bytes(10);
    for (Size i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<Byte>(10 * (i + 1));
    }
    open(bytes);
    // Holds the values from before the patches. The cases below all start from this one set, so
    // none depends on the order in which they run.
    const auto all = first(layoutOf("u8"), unknown());
    ASSERT_EQ(all->count, 10u);
    struct Case {
        std::string_view words;
        std::vector<Address> kept;
    };
    // These compare the bytes as they are now with the typed number. between takes its ends in
    // either order and includes both: 50, 60 and 70 lie at 4, 5 and 6. Nothing has been patched
    // yet, so changed keeps none.
    const Case byNumber[] = {
        {"= 30", {2}},
        {"!= 30", {0, 1, 3, 4, 5, 6, 7, 8, 9}},
        {"> 80", {8, 9}},
        {"< 20", {0}},
        {"between 70 50", {4, 5, 6}},
        {"unchanged", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"changed", {}},
    };
    for (const Case& c : byNumber) {
        EXPECT_EQ(addressesOf(*next(*all, condition("u8", c.words))), c.kept) << c.words;
    }
    // The program changes some: 0 up by 5, 1 up by 1, 2 down by 5, 3 wraps to 0 (down by 40).
    const Byte changes[][2] = {{0, 15}, {1, 21}, {2, 25}, {3, 0}};
    for (const auto& change : changes) {
        // A patch changes what the buffer reads but not the values kept in all, which is what
        // gives the next cases a before and an after.
        ASSERT_TRUE(buffer.addPatch(change[0], 1, &change[1]));
    }
    // A step given with by must match exactly: place 1 rose by 1 and is not kept for 5. Place 3
    // went from 40 to 0, which counts as a fall by 40 and not as a rise.
    const Case byBefore[] = {
        {"changed", {0, 1, 2, 3}}, {"unchanged", {4, 5, 6, 7, 8, 9}}, {"increased", {0, 1}},
        {"decreased", {2, 3}},     {"increased by 5", {0}},           {"decreased by 5", {2}},
        {"decreased by 40", {3}},  {"increased by 40", {}},
    };
    for (const Case& c : byBefore) {
        EXPECT_EQ(addressesOf(*next(*all, condition("u8", c.words))), c.kept) << c.words;
    }
}

TEST_F(ValueScan, SignedAndFloatValuesCompareAsNumbers) {
    std::vector<Byte> bytes(32, 0);
    const float floats[] = {1.44f, 1.46f, 1.54f, 1.56f, -3.0f, 1e30f, 0.0f, 2.0f};
    // Copies the floats in the machine's own byte order, so the f32le scans here rely on a
    // little-endian machine. Float number n lies at address 4 * n.
    std::memcpy(bytes.data(), floats, sizeof floats);
    open(bytes);
    // 1.5 carries a tolerance of 0.05, so 1.46 and 1.54 are kept while 1.44 and 1.56, each 0.06
    // away, are not.
    EXPECT_EQ(addressesOf(*first(layoutOf("f32le"), condition("f32le", "= 1.5"))),
              (std::vector<Address>{4, 8}));
    EXPECT_EQ(addressesOf(*first(layoutOf("f32le"), condition("f32le", "= 1.5~0.1"))),
              (std::vector<Address>{0, 4, 8, 12}));
    const auto all = first(layoutOf("f32le"), unknown());
    EXPECT_EQ(addressesOf(*next(*all, condition("f32le", "< 0"))), (std::vector<Address>{16}));
    // The tolerance plays no part in an order test: 1.54 counts as greater than 1.5 although "=
    // 1.5" would match it.
    EXPECT_EQ(addressesOf(*next(*all, condition("f32le", "> 1.5"))), (std::vector<Address>{8, 12, 20, 28}));
    // As i32, the float bits of -3.0 are negative and the rest positive.
    const auto asInt = first(layoutOf("i32le"), unknown());
    // A float and an i32 both have their sign in the top bit, so only the place of -3.0 is below
    // zero.
    EXPECT_EQ(addressesOf(*next(*asInt, condition("i32le", "< 0"))), (std::vector<Address>{16}));
    // A float that went from 1.46 to 1.96 increased by 0.5 within 0.05.
    const float raised = 1.96f;
    ASSERT_TRUE(buffer.addPatch(4, 4, reinterpret_cast<const Byte*>(&raised)));
    // all still holds 1.46 for address 4. The other places did not change, so their difference of
    // 0 is far from 0.5.
    EXPECT_EQ(addressesOf(*next(*all, condition("f32le", "increased by 0.5"))), (std::vector<Address>{4}));
}

TEST_F(ValueScan, DenseRunsAreBitmapsSparseOnesListsAndASnapshotCostsItsBytes) {
    // Block 0: three u32 of four are 7; block 1: one 7; block 2: all 7.
    std::vector<Byte> bytes(3 * MIB, 0);
    for (Size at = 0; at < MIB; at += 4) {
        // Leaves out offsets 12, 28, 44 and so on, which is one in four, so block 0 holds 3 * MIB
        // / 16 sevens.
        if (at % 16 != 12) {
            put32(bytes, at, 7);
        }
    }
    put32(bytes, MIB + 4096, 7);
    for (Size at = 2 * MIB; at < 3 * MIB; at += 4) {
        put32(bytes, at, 7);
    }
    open(bytes);
    const auto snapshot = first(layoutOf("u32le"), unknown());
    ASSERT_EQ(snapshot->blocks.size(), 3u);
    // When every place of a block is kept no record of positions is needed, which is why a
    // snapshot costs little beyond the values.
    for (const CandidateBlock& block : snapshot->blocks) {
        EXPECT_EQ(block.form, BlockForm::Every);
    }
    EXPECT_EQ(snapshot->count, 3 * MIB / 4);
    EXPECT_GE(snapshot->heldBytes(), 3 * MIB);
    EXPECT_LT(snapshot->heldBytes(), 3 * MIB + 64 * 1024) << "the snapshot costs its bytes and little more";

    // The form is chosen per block by how many places remain: three in four make a bitmap, a
    // single one a list, and a full block stays Every.
    const auto sevens = next(*snapshot, condition("u32le", "= 7"));
    ASSERT_EQ(sevens->blocks.size(), 3u);
    EXPECT_EQ(sevens->blocks[0].form, BlockForm::Bitmap);
    EXPECT_EQ(sevens->blocks[1].form, BlockForm::List);
    EXPECT_EQ(sevens->blocks[2].form, BlockForm::Every);
    // Blocks 0, 1 and 2 in turn: 196608 + 1 + 262144 = 458753.
    EXPECT_EQ(sevens->count, 3 * MIB / 16 + 1 + MIB / 4);
    const std::vector<Address> kept = addressesOf(*sevens);
    EXPECT_EQ((std::vector<Address>(kept.begin(), kept.begin() + 4)), (std::vector<Address>{0, 4, 8, 16}));
    // Block 0 fills the indexes below 3 * MIB / 16, so this index is the one seven of block 1 and
    // the next is the first of block 2.
    EXPECT_EQ(kept[3 * MIB / 16], MIB + 4096);
    EXPECT_EQ(kept[3 * MIB / 16 + 1], 2 * MIB);

    // Each form keeps the value a narrowing compares with.
    const Byte eight[4] = {8, 0, 0, 0};
    // One address in each block, and so one in each form: bitmap, list and every place.
    for (const Address at : {Address{8}, MIB + 4096, 2 * MIB + 12}) {
        ASSERT_TRUE(buffer.addPatch(at, 4, eight));
    }
    EXPECT_EQ(addressesOf(*next(*sevens, condition("u32le", "increased by 1"))),
              (std::vector<Address>{8, MIB + 4096, 2 * MIB + 12}));
    // A list narrows to a list.
    const auto one = next(*sevens, condition("u32le", "changed"));
    // unchanged compares with the 8s that one took up when it was made. Had it kept the sevens of
    // the set before, nothing would remain.
    const auto still = next(*one, condition("u32le", "unchanged"));
    EXPECT_EQ(still->blocks[1].form, BlockForm::List);
    EXPECT_EQ(addressesOf(*still), (std::vector<Address>{8, MIB + 4096, 2 * MIB + 12}));
}

TEST_F(ValueScan, UndoGoesBackAStepAndACancelKeepsTheCandidates) {
    std::vector<Byte> bytes(MIB, 1);
    open(bytes);
    ScanSession session;
    EXPECT_FALSE(session.undo());
    session.begin(first(layoutOf("u8"), unknown()));
    // The second argument limits what the earlier steps may hold; at its highest value none is
    // given up. No byte is 2, so the set is empty and Undo has a visible effect.
    session.narrow(next(*session.candidates(), condition("u8", "= 2")), ~Size{0});
    EXPECT_EQ(session.count(), 0u);
    EXPECT_TRUE(session.undo());
    EXPECT_EQ(session.count(), MIB);
    EXPECT_FALSE(session.undo()) << "the first scan has nothing before it";

    WorkProgress progress;
    // Cancelled before the scan starts, so the outcome does not depend on how fast the scan runs.
    progress.cancel();
    const ScanResult cancelled = narrowScan(buffer, *session.candidates(), condition("u8", "= 1"),
                                            memorySettings(), nullptr, &progress);
    EXPECT_TRUE(cancelled.cancelled);
    // A cancelled scan hands back no partial set. The session changes only through begin, narrow
    // and undo, so its candidates stay as they were.
    EXPECT_EQ(cancelled.candidates, nullptr);
    EXPECT_EQ(session.count(), MIB);

    // Steps Undo could go back to give way once they hold more than the limit.
    session.narrow(next(*session.candidates(), condition("u8", "= 1")), MIB / 2);
    EXPECT_EQ(session.count(), MIB);
    EXPECT_FALSE(session.canUndo());
}

// The mappings of this test program that map a file under folder.
std::vector<std::string> mappingsUnder(const std::string& folder) {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);) {
        // The slash after the folder keeps a neighbour whose name merely begins the same from
        // matching. A mapped file without a name still appears in this list with its folder.
        if (line.find(folder + "/") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

TEST_F(ValueScan, ASnapshotPastTheMemoryLimitLiesInANamelessFile) {
    std::vector<Byte> bytes(2 * MIB);
    for (Size i = 0; i < bytes.size(); ++i) {
        // Neighbouring bytes differ, so a value read back from one place too far would count as
        // changed below.
        bytes[i] = static_cast<Byte>(i * 7);
    }
    open(bytes);
    ScanSettings settings = memorySettings(2);
    // The snapshot needs 2 MiB for its values, twice this limit, which forces it into a file.
    settings.memoryLimit = MIB;
    settings.spillFolder = folder.pathOf("cache/tav");
    {
        // The block ends the life of both candidate sets, so the check after it can see whether
        // their mappings went with them.
        const auto snapshot = first(layoutOf("u8"), unknown(), settings);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_TRUE(snapshot->inFile());
        EXPECT_FALSE(mappingsUnder(settings.spillFolder).empty())
            << "the values are mapped from a file there";
        EXPECT_TRUE(folder.list("cache/tav").empty())
            << "the file has no name, so nothing can be left behind";
        // The values read back from the file.
        const ScanResult kept = narrowScan(buffer, *snapshot, condition("u8", "unchanged"), settings);
        ASSERT_NE(kept.candidates, nullptr);
        // All places still match only if the values read back from the file equal the bytes of the
        // buffer.
        EXPECT_EQ(kept.candidates->count, 2 * MIB);
    }
    EXPECT_TRUE(mappingsUnder(settings.spillFolder).empty()) << "gone with the candidates";
    EXPECT_FALSE(first(layoutOf("u8"), unknown())->inFile()) << "within the limit it stays in memory";
}

TEST_F(ValueScan, TheRowsShowTheMappingAndTheValuesThenAndNow) {
    std::vector<Byte> bytes(16, 0);
    // Stored as FB FF FF FF. The top byte of the patch below is 7F, which turns the number into
    // the largest i32, 2147483647.
    put32(bytes, 4, static_cast<std::uint32_t>(-5));
    open(bytes);
    const auto negative = first(layoutOf("i32le"), condition("i32le", "= -5"));
    const Byte raised[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_TRUE(buffer.addPatch(4, 4, raised));
    const std::vector<ScanRow> rows = scanRows(buffer, *negative, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, 4u);
    EXPECT_EQ(rows[0].mapping, "data");
    // The value before comes from the candidates and the current one from the buffer, so the patch
    // shows in only one of them.
    EXPECT_EQ(rows[0].previous, "-5");
    EXPECT_EQ(rows[0].current, "2147483647");
    EXPECT_EQ(candidateCount(1), "1 candidate");
    EXPECT_EQ(candidateCount(0), "0 candidates");
    EXPECT_EQ(candidateCount(12), "12 candidates");
}

} // namespace
} // namespace tav

namespace tav {
namespace {

// A child that maps a page of u32 values 5 at its first step and unmaps it
// at its second: the page's candidates go, with a message naming it.
TEST(ValueScanOfAProcess, ACandidateWhoseMappingWentAwayIsDroppedWithItsName) {
    // Static, so that it lasts from one step to the next and the lambda, which captures nothing,
    // can still use it.
    static void* page = nullptr;
    test::ChildProcess child([] { return std::vector<std::uint64_t>{}; },
                             [] {
                                 if (page == nullptr) {
                                     page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                                     // 1024 values of 4 bytes fill the page of 4096, so each
                                     // aligned place in it is a candidate.
                                     std::fill_n(static_cast<std::uint32_t*>(page), 1024, 5u);
                                 } else {
                                     ::munmap(page, 4096);
                                 }
                                 // The test learns the address from the first step's answer. After
                                 // the second step the page is gone and the test looks only at
                                 // whether an answer came.
                                 return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(page)};
                             });
    ASSERT_TRUE(child.started());
    const auto mapped = child.runStep();
    ASSERT_TRUE(mapped.has_value());
    const Address start = mapped->at(0);
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openProcessSource(child.pid()), "child")) << buffer.lastError();
    // Only the one page: the test program's own writable memory (a
    // sanitizer's shadow among it) is no part of this.
    const std::vector<ScanRegion> regions{{start, start + 4096, "anonymous", "rw-p"}};
    ScanResult first =
        firstScan(buffer, regions, layoutOf("u32le"), condition("u32le", "= 5"), memorySettings());
    ASSERT_NE(first.candidates, nullptr);
    ASSERT_EQ(first.candidates->count, 1024u);

    ASSERT_TRUE(child.runStep().has_value());
    // The regions are taken from the buffer's memory map, so it must be read again after the
    // child's second step and before scanRegions; otherwise the page would still be listed.
    ASSERT_TRUE(buffer.refreshMemoryMap());
    const std::vector<ScanRegion> readable = scanRegions(buffer, true);
    // Candidates outside the readable regions are dropped instead of compared. That is a result
    // and not an error: the set is there, empty, and dropped tells what was lost.
    const ScanResult next =
        narrowScan(buffer, *first.candidates, condition("u32le", "unchanged"), memorySettings(), &readable);
    ASSERT_NE(next.candidates, nullptr);
    EXPECT_EQ(next.candidates->count, 0u);
    char address[24];
    // Upper-case digits without 0x, the form the message uses. An address has at most 16 of them,
    // which fits the buffer with its closing zero.
    std::snprintf(address, sizeof address, "%llX", static_cast<unsigned long long>(start));
    // The name and rights are those of the region handed to the first scan, since the new memory
    // map no longer has the page.
    EXPECT_EQ(droppedMessage(*first.candidates, next.dropped),
              "anonymous rw-p at " + std::string(address) + " went away: 1024 candidates dropped.");
}

} // namespace
} // namespace tav
