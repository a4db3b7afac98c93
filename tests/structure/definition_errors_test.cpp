// Definitions that do not load are refused with the file, line and column
// of the fault; a part of the language this reader lacks is named.

#include "tests/structure/structure_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using ::testing::StartsWith;

struct RefusedCase {
    const char* definition;
    // File, line and column, then the reason. Line and column count from 1, so a fault of the
    // whole document stands at 1:1.
    const char* message;
};

class RefusedDefinition : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedDefinition, NamesThePlaceAndTheReason) {
    // The data can be empty because the refusal comes from loading, before a byte is needed.
    const Listing listing = listOver(GetParam().definition, {});
    EXPECT_EQ(listing.loadError, GetParam().message);
}

// The column points at the narrowest place known. A fault inside an expression is placed within
// its text: in "size: 3 +" the value starts at column 11 and the expression ends too soon at 14,
// just past the plus. A value that is refused is mostly marked where it starts, as middle at 3:11.
// A missing key has no place of its own, so the field's first key at 2:5 stands for it.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedDefinition,
    ::testing::Values(
        RefusedCase{"seq:\n  - id: a\n    type: u1\n   size: 2\n", "t.ksy:4:4: end of sequence not found"},
        RefusedCase{"seq:\n  - id: a\n    type: u1\n    sizee: 3\n",
                    "t.ksy:4:5: the key 'sizee' is not supported in a field"},
        RefusedCase{"seq:\n  - id: a\n    size: 3 +\n", "t.ksy:3:14: size: the expression ends too soon"},
        RefusedCase{"seq:\n  - id: a\n    size: 2 $ 3\n", "t.ksy:3:13: size: unexpected character '$'"},
        RefusedCase{"seq:\n  - id: a\n    size: 2\n    process: rc4(3)\n",
                    "t.ksy:4:14: the process 'rc4(3)' is not supported (zlib, xor, rol and ror are)"},
        RefusedCase{"seq:\n  - id: a\n    type: str\n    size: 2\n    encoding: SJIS\n",
                    "t.ksy:2:5: the encoding 'SJIS' is not supported"},
        RefusedCase{"seq:\n  - type: u1\n", "t.ksy:2:5: a field of seq needs an id"},
        RefusedCase{"seq:\n  - id: a\n",
                    "t.ksy:2:5: the field a needs a type, a size, size-eos or a terminator"},
        RefusedCase{"seq:\n  - id: a\n    type: u1\n    repeat: expr\n",
                    "t.ksy:2:5: repeat: expr needs repeat-expr"},
        RefusedCase{"meta:\n  id: t\n  endian: middle\n",
                    "t.ksy:3:11: the endian 'middle' is neither le nor be"},
        RefusedCase{"- just\n- a list\n", "t.ksy:1:1: a definition is a map with meta and seq"}));

TEST(DefinitionFile, AMissingFileIsRefusedByName) {
    const DefinitionLoad load = loadFormatDefinition("/nonexistent/x.ksy");
    // Nothing was parsed, so the message has no line or column.
    EXPECT_EQ(load.error, "/nonexistent/x.ksy: cannot read the file");
}

// The gallery's layout: /common/riff is found in a folder above the
// importing file, and a relative name beside it.
TEST(DefinitionFile, ImportsAreFoundBesideTheFileAndInTheFoldersAboveIt) {
    TemporaryFolder folder;
    folder.makeFolder("gallery/common");
    folder.makeFolder("gallery/media");
    // The two imported types name their fields differently, tag here and flag in the helper, so
    // the listing shows which file each type came from.
    folder.writeFile("gallery/common/chunk.ksy", "meta:\n  id: chunk\nseq:\n  - id: tag\n    type: u1\n");
    folder.writeFile("gallery/media/helper.ksy", "meta:\n  id: helper\nseq:\n  - id: flag\n    type: u1\n");
    const std::string path = folder.writeFile("gallery/media/outer.ksy", R"(meta:
  id: outer
  imports:
    - /common/chunk
    - helper
seq:
  - id: first
    type: chunk
  - id: second
    type: helper
)");
    const DefinitionLoad load = loadFormatDefinition(path);
    ASSERT_EQ(load.error, "");
    // One byte for each imported type: 0x41 goes to first.tag and 0x42, at offset 1, to
    // second.flag.
    const MemoryBytes source({0x41, 0x42});
    StructureTree tree(load.definition, source);
    std::ostringstream out;
    // The lines go to the stream, while the returned text is the failure and is empty when there
    // was none.
    EXPECT_EQ(listStructure(tree, 0, out), "");
    EXPECT_EQ(out.str(),
              "0\t1\tfirst\t\n0\t1\tfirst.tag\t65 (0x41)\n1\t1\tsecond\t\n1\t1\tsecond.flag\t66 (0x42)\n");
}

TEST(DefinitionFile, AnAbsoluteImportIsLookedForInTheFormatFoldersFirst) {
    TemporaryFolder folder;
    folder.makeFolder("formats/common");
    folder.writeFile("formats/common/chunk.ksy", "meta:\n  id: chunk\nseq:\n  - id: tag\n    type: u2le\n");
    // Neither this folder nor the one above it holds common/chunk.ksy, so the load depends on the
    // format folders passed as the second argument.
    folder.makeFolder("elsewhere");
    const std::string path = folder.writeFile(
        "elsewhere/outer.ksy",
        "meta:\n  id: outer\n  imports: [/common/chunk]\nseq:\n  - id: first\n    type: chunk\n");
    const DefinitionLoad load = loadFormatDefinition(path, {folder.pathOf("formats")});
    EXPECT_EQ(load.error, "");
}

TEST(DefinitionFile, AnImportFoundNowhereAndAnImportCycleAreRefused) {
    TemporaryFolder folder;
    const std::string lonely =
        folder.writeFile("lonely.ksy", "meta:\n  id: lonely\n  imports:\n    - nothing_here\nseq: []\n");
    // Column 7 is where the name starts in its list entry, so with several imports the message
    // tells which one is meant.
    EXPECT_EQ(loadFormatDefinition(lonely).error, lonely + ":4:7: the import nothing_here is found nowhere");
    folder.writeFile("a.ksy", "meta:\n  id: a\n  imports: [b]\nseq: []\n");
    folder.writeFile("b.ksy", "meta:\n  id: b\n  imports: [a]\nseq: []\n");
    // Loading starts at a, which needs b, which needs a again. The start of the message and the
    // word cycle are checked, which leaves the wording between them free to change.
    EXPECT_THAT(loadFormatDefinition(folder.pathOf("a.ksy")).error, StartsWith(folder.pathOf("a.ksy")));
    EXPECT_THAT(loadFormatDefinition(folder.pathOf("a.ksy")).error, ::testing::HasSubstr("cycle"));
}

} // namespace
} // namespace tav::test
