// What a script line's INPUT gives, however long it is, and quoted texts the
// input language could take for the start of another kind of token.

#include "tests/batch/batch_run.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Bytes = std::vector<std::uint8_t>;

// count tokens 0x01, 0x02, ... (wrapping past 0xFF to 0x01) and their bytes.
std::string numberTokens(std::size_t count, Bytes& bytes) {
    // The tokens come back joined by single spaces with none at either end, so a caller can put a
    // command word in front and a newline behind. The bytes are appended to whatever the vector
    // already holds.
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        // Values run from 1 to 255: index 254 gives 0xFF and index 255 gives 0x01 again. No token
        // is zero, so a written byte can't be confused with a zero-filled file around it.
        const auto value = static_cast<std::uint8_t>(1 + index % 255);
        char token[8];
        std::snprintf(token, sizeof token, index == 0 ? "0x%02X" : " 0x%02X", value);
        text += token;
        bytes.push_back(value);
    }
    return text;
}

class BatchInputTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(BatchInputTest, AWriteOfThreeHundredTokensWritesThreeHundredBytes) {
    Bytes written;
    const std::string tokens = numberTokens(300, written);
    const std::string source = folder.writeFile("in.bin", Bytes(400, 0));
    const BatchRun run = runScript("write " + tokens + "\nsave " + folder.pathOf("out.bin") + "\n", {source});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes expected = written;
    // The 300 written bytes replace the start of the 400-byte file, and its last 100 zeros must
    // survive.
    expected.resize(400, 0);
    EXPECT_EQ(folder.readFile("out.bin"), expected);
}

TEST_F(BatchInputTest, AFindOfALongPatternComparesEveryByte) {
    // The first 51 bytes of the 60-byte pattern stand at 10, the whole of it at 200.
    Bytes pattern;
    const std::string tokens = numberTokens(60, pattern);
    Bytes data(400, 0);
    // The partial copy ends at offset 61, where the data holds 0 and the pattern 0x34. A search
    // that compared just the first 51 bytes would stop at 000A instead of 00C8.
    std::copy(pattern.begin(), pattern.begin() + 51, data.begin() + 10);
    std::copy(pattern.begin(), pattern.end(), data.begin() + 200);
    const std::string source = folder.writeFile("in.bin", data);
    const BatchRun run = runScript("find " + tokens + "\nstatus\nnext\nstatus\n", {source});
    ASSERT_EQ(run.status, 0) << run.err;
    // The match is selected whole: 60 bytes, the first four read as the value.
    EXPECT_EQ(run.out, "00C8\t60 B\t4030201h\n"
                       "End of file/block has been reached.\n"
                       "00C8\t60 B\t4030201h\n");
}

TEST_F(BatchInputTest, AnImportedLineOfTwoThousandTokensImportsEveryByte) {
    Bytes written;
    const std::string tokens = numberTokens(2000, written);
    // Offset 0x10 is the end of the 16-byte source, so the imported line appends its 2000 bytes
    // and the saved file has 2016.
    const std::string script = folder.writeFile("long.tav", "select 0x10 2000\nwrite " + tokens + "\n");
    const std::string source = folder.writeFile("in.bin", Bytes(16, 0xEE));
    const BatchRun run =
        runScript("import " + script + "\nsave " + folder.pathOf("out.bin") + "\n", {source});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes expected(16, 0xEE);
    expected.insert(expected.end(), written.begin(), written.end());
    EXPECT_EQ(folder.readFile("out.bin"), expected);
}

TEST_F(BatchInputTest, AQuotedTextThatIsOnlyTheLetterLIsThatLetter) {
    struct Case {
        const char* line;
        Bytes expected;
    };
    // A quoted L gives the single byte 4C, while an L prefix makes the text two bytes per
    // character, so A becomes 41 00. The bytes left at EE show how many were written.
    const Case cases[] = {
        {"write \"L\" 0x41", {0x4C, 0x41, 0xEE, 0xEE}},
        {"write \"L\"", {0x4C, 0xEE, 0xEE, 0xEE}},
        {"write L\"A\"", {0x41, 0x00, 0xEE, 0xEE}},
        {"write \"L\"A\"", {0x41, 0x00, 0xEE, 0xEE}},
    };
    const std::string source = folder.writeFile("in.bin", Bytes(4, 0xEE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BatchRun run =
            runScript(std::string(c.line) + "\nsave " + folder.pathOf("out.bin") + "\n", {source});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, IsEmpty());
        EXPECT_EQ(folder.readFile("out.bin"), c.expected);
    }
}

} // namespace
} // namespace tav::test
