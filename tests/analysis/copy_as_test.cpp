// Copy As texts read back with Python's own readers (ast.literal_eval,
// base64, bytes.fromhex) give the very bytes they were made of.

#include "analysis/copy_as.h"
#include "analysis/digest.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Reads the text in the file given as argv[1] back to bytes as the format
// named by argv[2] is read in its own language, and prints them in hex.
constexpr const char* READ_BACK = R"(
import ast, base64, re, sys
text = open(sys.argv[1]).read()
form = sys.argv[2]
if form == "python":
    data = ast.literal_eval(text)
elif form == "base64":
    data = base64.b64decode(text, validate=True)
elif form == "hex":
    data = bytes.fromhex(text)
else:
    match = re.fullmatch(r"[^=]*= *(?:\[\]byte)?[{\[]\n(.*)[}\]];?\n", text, re.S)
    data = bytes(ast.literal_eval("[" + match.group(1) + "]"))
assert isinstance(data, bytes)
print(data.hex())
)";

TEST(CopyAs, EveryFormatReadsBackToTheSameBytesInPython) {
    if (!programAvailable("python3")) {
        GTEST_SKIP() << "python3 is missing";
    }
    TemporaryFolder folder;
    const std::string reader = folder.writeFile("read_back.py", std::string_view(READ_BACK));
    // Every byte value (quote, backslash, controls, high bytes), one byte,
    // and lengths that end a line exactly or leave one byte on the last one.
    std::vector<std::vector<Byte>> runs{countingBytes(256),
                                        {0x22},
                                        countingBytes(12, 0x5A),
                                        countingBytes(13, 0xF0),
                                        bytesOf({'"', '\\', '\n', 0})};
    for (const auto& bytes : runs) {
        for (const CopyFormatInfo& info : COPY_FORMATS) {
            const auto text = copyAsText(info.format, bytes.data(), bytes.size());
            ASSERT_TRUE(text);
            const std::string path = folder.writeFile("text", *text);
            const auto output = commandOutput({"python3", reader, path, std::string(info.word)});
            ASSERT_TRUE(output) << info.word << " did not read back:\n" << *text;
            EXPECT_EQ(*output, lowercaseHex(bytes.data(), bytes.size()) + "\n") << info.word << ":\n"
                                                                                << *text;
        }
    }
}

TEST(CopyAs, TextsAsTheyAreWritten) {
    const std::vector<Byte> bytes{0x7F, 'E', 'L', 'F', '"', 0x00};
    const std::pair<CopyFormat, std::string> cases[] = {
        {CopyFormat::C, "unsigned char data[6] = {\n    0x7F, 0x45, 0x4C, 0x46, 0x22, 0x00\n};\n"},
        {CopyFormat::Python, "b\"\\x7fELF\\x22\\x00\""},
        {CopyFormat::Base64, "f0VMRiIA"},
        {CopyFormat::Hex, "7F454C462200"},
        {CopyFormat::Go, "var data = []byte{\n    0x7F, 0x45, 0x4C, 0x46, 0x22, 0x00,\n}\n"},
        {CopyFormat::Rust, "let data: [u8; 6] = [\n    0x7F, 0x45, 0x4C, 0x46, 0x22, 0x00\n];\n"},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(copyAsText(format, bytes.data(), bytes.size()), expected);
    }
    for (const CopyFormatInfo& info : COPY_FORMATS) {
        EXPECT_EQ(copyFormatNamed(info.word), info.format);
    }
    EXPECT_EQ(copyFormatNamed("java"), std::nullopt);
}

} // namespace
} // namespace tav::test
