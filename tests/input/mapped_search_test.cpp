// The searches over a whole process: a pattern and a difference past the
// gaps and the no-access page of a live child, and a loaded library compared
// with its own file placed at its load address.

#include "input/mapped_search.h"

#include "core/edit_buffer.h"
#include "input/search.h"
#include "tests/support/gapped_child.h"
#include "tests/support/proc_maps.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tav {
namespace {

class MappedSearch : public ::testing::Test {
protected:
    void SetUp() override {
        child = test::startGappedChild();
        ASSERT_TRUE(child.process->started());
        ASSERT_TRUE(upper.open(openProcessSource(child.process->pid()), "gapped")) << upper.lastError();
        ASSERT_TRUE(lower.open(openProcessSource(child.process->pid()), "gapped")) << lower.lastError();
        // The program's own code, far below the child's mappings.
        start = test::loadAddressOf(child.process->pid()) + PROCESS_CODE_OFFSET;
        ASSERT_GT(start, PROCESS_CODE_OFFSET);
        ASSERT_LT(start, child.base);
    }

    test::GappedChild child;
    EditBuffer upper;
    EditBuffer lower;
    Address start = 0;
};

TEST_F(MappedSearch, APatternInALateMappingIsFoundFromTheLoadAddress) {
    const std::vector<Byte> marker = child.marker();
    EXPECT_EQ(findPattern(upper, start, marker.data(), marker.size()), NOT_FOUND)
        << "the plain search ends at the first gap";
    EXPECT_EQ(findPatternInMappings(upper, start, marker.data(), marker.size()), child.lateMarker());
    EXPECT_EQ(findPatternInMappings(upper, child.pageAt(3), marker.data(), marker.size()), child.lateMarker())
        << "from inside the no-access page";
    EXPECT_EQ(findPatternInMappings(upper, child.lateMarker() + 1, marker.data(), marker.size()), NOT_FOUND)
        << "found once: no other copy lies in the child";

    // The search reads the edited view: a patch over its first byte hides the marker.
    ASSERT_TRUE(upper.addPatch(child.lateMarker(), 1, &marker[1]));
    EXPECT_EQ(findPatternInMappings(upper, start, marker.data(), marker.size()), NOT_FOUND);
}

TEST_F(MappedSearch, FindPreviousComesDownOverTheGapsToThePattern) {
    const std::vector<Byte> marker = child.marker();
    const Address top = upper.baseAddress + upper.size;
    EXPECT_EQ(findPatternBeforeInMappings(upper, top, marker.data(), marker.size()), child.lateMarker());
    EXPECT_EQ(findPatternBeforeInMappings(upper, child.lateMarker() + 1, marker.data(), marker.size()),
              child.lateMarker());
}

TEST_F(MappedSearch, ADifferencePastTheGapsIsFound) {
    const Address patched = child.lateMapping() + 0x40;
    const Byte byte = 0xA5;
    ASSERT_TRUE(lower.addPatch(patched, 1, &byte));
    EXPECT_EQ(findDifferenceInMappings(upper, lower, start), patched);
    EXPECT_EQ(findDifferenceInMappings(upper, lower, patched + 1), NOT_FOUND);
    EXPECT_EQ(findDifferenceBeforeInMappings(upper, lower, upper.baseAddress + upper.size), patched)
        << "and coming down from the top";
    ASSERT_TRUE(lower.undo());
    EXPECT_EQ(findDifferenceInMappings(upper, lower, start), NOT_FOUND) << "one process in both panes";
}

TEST_F(MappedSearch, AFileDiffersFromTheProcessWhereItHasDataTheProcessLacks) {
    // Two pages of zeros placed at the first mapping: the same bytes there,
    // then the file runs on into the gap where the process has none.
    const std::string path = ::testing::TempDir() + "/zeros-at-first-mapping";
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> zeros(3 * child.page, 0);
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    EditBuffer placed;
    ASSERT_TRUE(placed.open(openFileSource(path), path, child.base));
    EXPECT_EQ(findDifferenceInMappings(upper, placed, child.base), child.pageAt(2));
    std::remove(path.c_str());
}

TEST_F(MappedSearch, ALoadedLibraryDiffersFromItsFileWhereTheLoaderChangedIt) {
    const pid_t processId = child.process->pid();
    const auto base = test::lowestMappingOf(processId, "libc.so.6");
    if (!base) {
        GTEST_SKIP() << "this test program is not linked with libc.so.6";
    }
    const std::string path = test::pathOfMapping(processId, "libc.so.6");
    // Found apart from the program: the file, and /proc/PID/mem from the load address on.
    const Address expected = test::firstDifferenceFromFile(processId, path, *base);
    ASSERT_NE(expected, NOT_FOUND);
    ASSERT_GT(expected, *base + 0x1000) << "the headers are loaded as the file has them";

    EditBuffer file;
    ASSERT_TRUE(file.open(openFileSource(path), path, *base)) << file.lastError();
    EXPECT_EQ(findDifferenceInMappings(upper, file, *base), expected);
    EXPECT_EQ(findDifferenceInMappings(file, upper, *base), expected) << "either pane may hold the file";
}

} // namespace
} // namespace tav
