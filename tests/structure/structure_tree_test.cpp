// The tree as a panel walks it: branches read when they are opened, pages
// of a repeat of millions, paths, places and the types scalars are edited as.

#include "structure/structure_tree.h"
#include "tests/structure/structure_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tav::test {
namespace {

// A real file read with pread, as large as its holes make it.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY)) {
        // Seeking to the end yields the size. The file offset stays there, which does no harm
        // because pread takes its own offset.
        size_ = static_cast<Size>(::lseek(descriptor_, 0, SEEK_END));
    }
    ~FileBytes() override { ::close(descriptor_); }
    // A copy would close the same descriptor a second time.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    [[nodiscard]] Size size() const override { return size_; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        // Counts calls, not bytes, so a test can tell how often the tree went to the file; mutable
        // because read is const.
        ++reads;
        const ssize_t count = ::pread(descriptor_, destination, length, static_cast<off_t>(address));
        return count < 0 ? 0 : static_cast<Size>(count);
    }
    mutable int reads = 0;

private:
    int descriptor_;
    Size size_ = 0;
};

// A load error is reported as a test failure but does not stop the test, since EXPECT_EQ goes on
// and the definition is returned as it is.
std::shared_ptr<const FormatDefinition> definitionOf(const std::string& text) {
    const DefinitionLoad load = loadFormatDefinitionText(text, "t.ksy");
    EXPECT_EQ(load.error, "");
    return load.definition;
}

// Size{16} makes the shift happen in Size; a plain int would overflow at 16 << 30.
constexpr Size SIXTEEN_GIB = Size{16} << 30;

TEST(StructureTree, ARepeatToTheEndOfSixteenGibibytesPagesWithoutReadingTheItems) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("disk.img", "");
    // Growing the file with truncate leaves a hole that reads as zeros, so the test needs neither
    // the disk space nor the time to write 16 GiB.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(SIXTEEN_GIB)), 0);
    const FileBytes bytes(path);
    StructureTree tree(
        definitionOf("meta:\n  id: disk\n  endian: le\nseq:\n  - id: sectors\n    type: sector\n"
                     "    repeat: eos\ntypes:\n  sector:\n    seq:\n      - id: head\n        type: u4\n"
                     "      - id: rest\n        size: 508\n"),
        bytes);
    ASSERT_EQ(tree.root().childCount(), 1U);
    StructureNode& sectors = *tree.root().child(0);
    EXPECT_EQ(sectors.name(), "sectors");
    // Each sector is 4 + 508 = 512 bytes whatever it holds, so the count follows from a division:
    // 17179869184 / 512 = 33554432.
    EXPECT_EQ(sectors.itemCount(), SIXTEEN_GIB / 512);
    EXPECT_EQ(sectors.size(), SIXTEEN_GIB);
    // 33554432 items: pages of a million items, each of pages of a thousand.
    ASSERT_EQ(sectors.childCount(), 34U);
    // 33 full pages cover items 0 to 32999999, and page 33 takes the 554432 that are left.
    StructureNode& lastMillion = *sectors.child(33);
    EXPECT_EQ(lastMillion.name(), "[33000000 … 33554431]");
    EXPECT_EQ(lastMillion.address(), Size{33'000'000} * 512);
    // 554432 items make 554 full pages of a thousand and one of 432.
    ASSERT_EQ(lastMillion.childCount(), 555U);
    StructureNode& lastPage = *lastMillion.child(554);
    EXPECT_EQ(lastPage.name(), "[33554000 … 33554431]");
    ASSERT_EQ(lastPage.childCount(), 432U);
    // Item 431 of the page that starts at 33554000 is 33554431, the last one. Its path names the
    // repeat and the index only, without the pages it was reached through.
    StructureNode& last = *lastPage.child(431);
    EXPECT_EQ(last.path(), "sectors[33554431]");
    EXPECT_EQ(last.address(), SIXTEEN_GIB - 512);
    EXPECT_EQ(last.size(), 512U);
    // Only now is the item read, and only it: its two fields.
    const int readsBefore = bytes.reads;
    ASSERT_EQ(last.childCount(), 2U);
    EXPECT_EQ(last.child(0)->value(), "0 (0x0)");
    // Reading two fields may take two reads at most; reading any of the other items as well would
    // go over that.
    EXPECT_LE(bytes.reads - readsBefore, 2);
}

TEST(StructureTree, ASizedBranchAndAnInstanceAreReadWhenShown) {
    // The body's first field fails: the root lists its fields without
    // finding out; opening the body does.
    const std::string definition =
        "seq:\n  - id: length\n    type: u1\n  - id: body\n    size: length\n    type: b\n"
        "instances:\n  late:\n    pos: 0\n    type: u1\ntypes:\n  b:\n    seq:\n"
        "      - id: magic\n        contents: [0xAA]\n";
    // The length byte 1 makes the body one byte long, at address 1. That byte is 0x55 where the
    // definition wants 0xAA.
    const MemoryBytes bytes({1, 0x55});
    StructureTree tree(definitionOf(definition), bytes);
    StructureNode& root = tree.root();
    // The two fields of the sequence and then the instance, which comes last.
    ASSERT_EQ(root.childCount(), 3U);
    StructureNode& body = *root.child(1);
    // Must be checked before body.childCount(), which opens the body and reads the field that
    // fails. The address and size are known without that, from the length field.
    EXPECT_EQ(body.error(), "");
    EXPECT_EQ(body.address(), 1U);
    EXPECT_EQ(body.size(), 1U);
    ASSERT_EQ(body.childCount(), 1U);
    EXPECT_EQ(body.child(0)->error(), "contents mismatch: expected AA, read 55");
    EXPECT_EQ(root.child(2)->name(), "late");
    // The instance sits at position 0 and so reads the length byte again, although the sequence
    // has already gone past it.
    EXPECT_EQ(root.child(2)->value(), "1 (0x1)");
}

TEST(StructureTree, ScalarsKnowTheInspectorTypeTheirBytesAreTypedAs) {
    const std::string definition =
        "meta:\n  endian: be\nseq:\n  - id: a\n    type: u1\n  - id: b\n    type: s2\n"
        "  - id: c\n    type: u4le\n  - id: d\n    type: f8\n  - id: e\n    type: b4\n"
        "  - id: f\n    size: 2\n";
    // The fields need 18 bytes: 1 + 2 + 4 + 8, one for the four bits, and 2. With 20 none of them
    // runs past the end.
    const MemoryBytes bytes(std::vector<Byte>(20, 0));
    StructureTree tree(definitionOf(definition), bytes);
    StructureNode& root = tree.root();
    ASSERT_EQ(root.childCount(), 6U);
    EXPECT_EQ(root.child(0)->editType(), "u8");
    EXPECT_EQ(root.child(1)->editType(), "i16be");
    // The suffix in u4le overrides the big-endian default from meta, which b and d follow.
    EXPECT_EQ(root.child(2)->editType(), "u32le");
    EXPECT_EQ(root.child(3)->editType(), "f64be");
    // A bit field does not fill whole bytes and f is a plain run of bytes, so neither has a scalar
    // type to be edited as.
    EXPECT_EQ(root.child(4)->editType(), std::nullopt);
    EXPECT_EQ(root.child(5)->editType(), std::nullopt);
    EXPECT_EQ(root.child(2)->depth(), 0);
}

TEST(StructureTree, BitFieldsProcessStepsAndTextEncodings) {
    const std::string definition = R"(meta:
  id: t
  bit-endian: be
seq:
  - id: high
    type: b3
  - id: low
    type: b5
  - id: little
    type: b4le
  - id: rest
    type: b4le
  - id: hidden
    size: 3
    process: xor(0x20)
    type: str
    encoding: ASCII
  - id: turned
    size: 1
    process: rol(4)
  - id: wide
    type: str
    size: 4
    encoding: UTF-16LE
  - id: packed
    size: 13
    process: zlib
    type: str
    encoding: UTF-8
)";
    // packed: zlib's stream of "hi" as one stored block, then Adler-32 of "hi".
    const std::vector<Byte> data{0b101'00011, 0x3C, 'A',  'B',  'C',  0x12, 'h', 0,    'i',  0,    0x78, 0x01,
                                 0x01,        0x02, 0x00, 0xFD, 0xFF, 'h',  'i', 0x01, 0x3B, 0x00, 0xD2};
    const Listing listing = listOver(definition, data);
    // Big-endian bit order takes the high bits first: 10100011 splits into 101 = 5 and 00011 = 3.
    EXPECT_EQ(valueAt(listing.lines, "high"), "5 (0x5)");
    EXPECT_EQ(valueAt(listing.lines, "low"), "3 (0x3)");
    // Little-endian bit order takes the low bits first: 0x3C gives 0xC = 12 and then 3.
    EXPECT_EQ(valueAt(listing.lines, "little"), "12 (0xC)");
    EXPECT_EQ(valueAt(listing.lines, "rest"), "3 (0x3)");
    // The process step runs before the text is decoded: 0x41 xor 0x20 is 0x61, so "ABC" turns into
    // "abc".
    EXPECT_EQ(valueAt(listing.lines, "hidden"), "\"abc\"");
    // Rotating 0x12 left by four bits swaps its halves to 0x21. Raw bytes are listed in hex
    // without a prefix.
    EXPECT_EQ(valueAt(listing.lines, "turned"), "21");
    EXPECT_EQ(valueAt(listing.lines, "wide"), "\"hi\"");
    // The Adler-32 must be right for the stream to unpack. Its low half is 1 + 104 + 105 = 210 =
    // 0xD2, its high half 105 + 210 = 315 = 0x13B, stored as 01 3B 00 D2.
    EXPECT_EQ(valueAt(listing.lines, "packed"), "\"hi\"");
}

} // namespace
} // namespace tav::test
