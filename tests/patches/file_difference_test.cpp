// tav --diff's script: where its stretches begin and end, also where they
// cross the windows the two files are read in.

#include "patches/file_difference.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tav {
namespace {

using test::TemporaryFolder;

// The script's select lines, which say where each stretch begins and how
// long it is.
std::string selectLines(const std::string& script) {
    std::istringstream lines(script);
    std::string selects;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("select ", 0) == 0) {
            selects += line + '\n';
        }
    }
    return selects;
}

TEST(FileDifference, StretchesEndAtSixteenEqualBytesAndCrossReadWindows) {
    constexpr std::size_t MEBIBYTE = std::size_t{1} << 20;
    const std::vector<std::uint8_t> a(3 * MEBIBYTE + 5, 0x00);
    std::vector<std::uint8_t> b = a;
    b[MEBIBYTE - 1] = 0x11; // one stretch of two bytes over the first window's end
    b[MEBIBYTE] = 0x22;
    b[0x180000] = 0xAB;
    b[0x200000] = 0x01; // 15 equal bytes between: one stretch of 17
    b[0x200010] = 0x02;
    b[0x280000] = 0x03; // 16 equal bytes between: two stretches
    b[0x280011] = 0x04;
    for (std::size_t at = 0x2C0000; at < 0x2C0000 + 4 * 64; at += 64) {
        b[at] = 0xEE; // dense differences, each its own stretch
    }
    b.insert(b.end(), {0x00, 0x00, 0x09}); // B goes on past A's end
    TemporaryFolder folder;
    const std::string pathA = folder.writeFile("a.bin", a);
    const std::string pathB = folder.writeFile("b.bin", b);
    std::ostringstream out;
    std::string error;
    EXPECT_EQ(writeDifferenceScript(pathA, pathB, out, error), DifferenceOutcome::Complete) << error;
    EXPECT_EQ(selectLines(out.str()), "select 0xFFFFF 2\n"
                                      "select 0x180000 1\n"
                                      "select 0x200000 17\n"
                                      "select 0x280000 1\n"
                                      "select 0x280011 1\n"
                                      "select 0x2C0000 1\n"
                                      "select 0x2C0040 1\n"
                                      "select 0x2C0080 1\n"
                                      "select 0x2C00C0 1\n"
                                      "select 0x300005 3\n");
}

TEST(FileDifference, EqualFilesGiveOnlyTheHeaderAndAShorterBDeletesATail) {
    TemporaryFolder folder;
    const std::vector<std::uint8_t> a(2 * (std::size_t{1} << 20) + 3, 0x5A);
    const std::string pathA = folder.writeFile("a.bin", a);
    const std::string pathSame = folder.writeFile("same.bin", a);
    std::vector<std::uint8_t> shorter(a.begin(), a.end() - 2);
    shorter[7] = 0x00;
    const std::string pathShorter = folder.writeFile("shorter.bin", shorter);
    std::string error;
    std::ostringstream same;
    EXPECT_EQ(writeDifferenceScript(pathA, pathSame, same, error), DifferenceOutcome::Complete);
    EXPECT_EQ(selectLines(same.str()), "");
    std::ostringstream cut;
    EXPECT_EQ(writeDifferenceScript(pathA, pathShorter, cut, error), DifferenceOutcome::Complete);
    EXPECT_EQ(selectLines(cut.str()), "select 0x7 1\nselect 0x200001 2\n");
    EXPECT_NE(cut.str().find("select 0x200001 2\ndelete\n"), std::string::npos) << cut.str();
}

} // namespace
} // namespace tav
