// Data that does not fit its definition: every field before the failure is
// listed and the failing one is named with its reason; definitions that
// would loop or recurse for ever stop at their limits instead.

#include "tests/structure/structure_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

struct FailureCase {
    // Also becomes the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    const char* definition;
    std::vector<Byte> data;
    // One line per field: offset, size, path and value, parted by tabs. A structure or a repeat
    // has an empty value and comes before its parts. When one of its parts fails, its size covers
    // the bytes read so far: header in the nested case shows 1, though its two fields would take
    // 3.
    const char* listed;
    // The whole text is compared: the path of the failing field, a colon, then the reason.
    const char* failure;
};

class DataFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DataFailure, ListsTheFieldsBeforeItAndNamesIt) {
    const Listing listing = listOver(GetParam().definition, GetParam().data);
    // Checked first and fatal, because the listing and the failure say nothing about the data when
    // the definition did not load.
    ASSERT_EQ(listing.loadError, "");
    EXPECT_EQ(listing.lines, GetParam().listed);
    EXPECT_EQ(listing.failure, GetParam().failure);
}

// The failing field itself has no line in the listing. The byte counts in the reasons are taken
// where that field starts: in end_of_data, b starts at 1 of 2 bytes, so 4 are wanted and 1 is
// left. Items count from 0, so item 1 of words is the second. In until_without_progress the first
// empty item is accepted and listed, and the second one stops the repeat, since neither the
// position nor the condition can change. With two instances that need each other, the path names
// x, where the reading began, and the reason carries the failure of y inside it.
INSTANTIATE_TEST_SUITE_P(
    Reasons, DataFailure,
    ::testing::Values(
        FailureCase{"contents",
                    "seq:\n  - id: a\n    type: u1\n  - id: magic\n    contents: [0xca, 0xfe]\n",
                    {1, 0xca, 0xff},
                    "0\t1\ta\t1 (0x1)\n",
                    "magic: contents mismatch: expected CA FE, read CA FF"},
        FailureCase{"valid",
                    "seq:\n  - id: version\n    type: u1\n    valid:\n      max: 3\n",
                    {9},
                    "",
                    "version: not valid: 9 (0x9) is more than 3 (0x3)"},
        FailureCase{"valid_any_of",
                    "seq:\n  - id: kind\n    type: u1\n    valid:\n      any-of: [1, 2]\n",
                    {3},
                    "",
                    "kind: not valid: 3 (0x3) is none of the values allowed"},
        FailureCase{"end_of_data",
                    "meta:\n  endian: be\nseq:\n  - id: a\n    type: u1\n  - id: b\n    type: u4\n",
                    {1, 2},
                    "0\t1\ta\t1 (0x1)\n",
                    "b: the end of the data: 4 bytes wanted, 1 are left"},
        FailureCase{
            "nested",
            "seq:\n  - id: header\n    type: h\ntypes:\n  h:\n    seq:\n      - id: a\n        type: u1\n"
            "      - id: b\n        type: u2le\n",
            {1},
            "0\t1\theader\t\n0\t1\theader.a\t1 (0x1)\n",
            "header.b: the end of the data: 2 bytes wanted, 0 are left"},
        FailureCase{"size_past_end",
                    "seq:\n  - id: blob\n    size: 10\n",
                    {1, 2},
                    "",
                    "blob: the end of the data: 10 bytes wanted, 2 are left"},
        FailureCase{"no_endian",
                    "seq:\n  - id: a\n    type: u2\n",
                    {1, 2},
                    "",
                    "a: the definition gives no endian for a 2-byte number"},
        FailureCase{"terminator",
                    "seq:\n  - id: name\n    type: strz\n",
                    {'a', 'b'},
                    "",
                    "name: the end of the data came before the terminator 0x0"},
        FailureCase{"until_end",
                    "seq:\n  - id: items\n    type: u1\n    repeat: until\n    repeat-until: _ == 0xff\n",
                    {1, 2},
                    "0\t2\titems\t\n0\t1\titems[0]\t1 (0x1)\n1\t1\titems[1]\t2 (0x2)\n",
                    "items[2]: the end of the data: 1 bytes wanted, 0 are left"},
        FailureCase{"fixed_items_past_end",
                    "seq:\n  - id: words\n    type: u2le\n    repeat: expr\n    repeat-expr: 2\n",
                    {1, 0, 2},
                    "0\t2\twords\t\n0\t2\twords[0]\t1 (0x1)\n",
                    "words[1]: the end of the data: item 1 needs 2 bytes, 1 are left"},
        FailureCase{
            "switch_without_case",
            "seq:\n  - id: kind\n    type: u1\n  - id: body\n    type:\n      switch-on: kind\n      cases:\n"
            "        1: one\ntypes:\n  one:\n    seq:\n      - id: x\n        type: u1\n",
            {2, 0},
            "0\t1\tkind\t2 (0x2)\n",
            "body: no case of the switch matches and the field has no size"},
        // The limits: none of these may hang or exhaust the stack.
        FailureCase{"until_without_progress",
                    "seq:\n  - id: items\n    type: nothing\n    repeat: until\n    repeat-until: false\n"
                    "types:\n  nothing:\n    seq: []\n",
                    {},
                    "0\t0\titems\t\n0\t0\titems[0]\t\n",
                    "items[1]: the repeat reads items of no size and would never end"},
        FailureCase{"instance_on_itself",
                    "seq: []\ninstances:\n  x:\n    value: x + 1\n",
                    {},
                    "",
                    "x: the instance x depends on itself"},
        FailureCase{"instances_on_each_other",
                    "seq: []\ninstances:\n  x:\n    value: y\n  y:\n    value: x\n",
                    {},
                    "",
                    "x: the instance y failed: the instance x depends on itself"}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return std::string(failure.param.name); });

TEST(DataFailureReading, ATypeThatHoldsItselfStopsAtTheNestingLimit) {
    // A node holds nothing but another node, so no byte is ever asked for and the empty data
    // cannot end the reading. What stops it is the depth limit of 128.
    const Listing listing = listOver("seq:\n  - id: node\n    type: node\ntypes:\n  node:\n    seq:\n      - "
                                     "id: next\n        type: node\n",
                                     {});
    // The path repeats next once for each level, so just its start and the reason at its end are
    // compared.
    EXPECT_THAT(listing.failure, ::testing::StartsWith("node.next.next."));
    EXPECT_THAT(
        listing.failure,
        ::testing::EndsWith(": structures or instances nest deeper than 128 (a cycle in the definition?)"));
}

TEST(DataFailureReading, AnInstanceThatFailsLeavesTheFieldsBeforeIt) {
    const Listing listing =
        listOver("seq:\n  - id: a\n    type: u1\ninstances:\n  far:\n    pos: 100\n    type: u1\n", {7});
    EXPECT_EQ(listing.lines, "0\t1\ta\t7 (0x7)\n");
    EXPECT_EQ(listing.failure, "far: the position 0x64 lies past the end of the data (0x1)");
}

} // namespace
} // namespace tav::test
