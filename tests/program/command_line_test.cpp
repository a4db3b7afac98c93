// The command line: options, the batch entry and what reaches the editor,
// in-process and through the real tav program.

#include "batch/batch.h"
#include "program/command_line.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> guiFiles;
int guiCalls = 0;

int fakeGui(int, char**, const std::vector<std::string>& files) {
    ++guiCalls;
    guiFiles = files;
    return 7;
}

struct Result {
    int status = -1;
    std::string err;
};

Result runInProcess(std::vector<std::string> arguments, GuiEntry gui) {
    arguments.insert(arguments.begin(), "tav");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::ostringstream err;
    std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
    Result result;
    result.status = runCommandLine(static_cast<int>(arguments.size()), argv.data(), gui);
    std::cerr.rdbuf(previous);
    result.err = err.str();
    return result;
}

TEST(CommandLineTest, FilesReachTheEditor) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {"a.bin"}, {"a.bin"}},
        {"two", {"a.bin", "b.bin"}, {"a.bin", "b.bin"}},
        {"taken whole", {"a file with spaces"}, {"a file with spaces"}},
        {"single dash is a path", {"-x"}, {"-x"}},
        {"after the end of the options", {"--", "--help", "b"}, {"--help", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiCalls = 0;
        const Result result = runInProcess(c.arguments, fakeGui);
        EXPECT_EQ(result.status, 7);
        EXPECT_EQ(guiCalls, 1);
        EXPECT_EQ(guiFiles, c.files);
    }
}

TEST(CommandLineTest, UsageErrorsExitWithTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"unknown option", {"--frobnicate"}, "unknown option '--frobnicate'"},
        {"three files", {"a", "b", "c"}, "at most two files"},
        {"batch without script", {"--batch"}, "--batch needs a SCRIPT"},
        // The editor always journals: the option alone would do nothing.
        {"journal without batch", {"--journal", "a"}, "--journal works with --batch only"},
        {"diff with one file", {"--diff", "a"}, "--diff needs two files"},
        {"diff with three files",
         {"--diff", "a", "b", "c"},
         "--diff takes two files, A and B, and nothing after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiCalls = 0;
        const Result result = runInProcess(c.arguments, fakeGui);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_EQ(guiCalls, 0);
    }
}

TEST(CommandLineTest, WithoutAUserInterfaceItPointsAtTheBatchMode) {
    const Result result = runInProcess({"a.bin"}, nullptr);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("--batch"));
}

std::string helpText() {
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    std::string argument = "--help";
    char* argv[] = {argument.data(), argument.data(), nullptr};
    runCommandLine(2, argv, fakeGui);
    std::cout.rdbuf(previous);
    return out.str();
}

// The words that name a command in its form: up to its first argument
// ("save --force [PATH]" -> "save --force", "select all | ADDRESS" ->
// "select all").
std::string commandName(const std::string& form) {
    std::string name;
    std::istringstream words(form);
    std::string word;
    while (words >> word && word != "|" && word.front() != '[' &&
           !std::isupper(static_cast<unsigned char>(word.front()))) {
        name += (name.empty() ? "" : " ") + word;
    }
    return name;
}

// A file of the source tree, whole; empty when it cannot be read.
std::string sourceFileText(const std::string& relativePath) {
    std::ifstream file(sourceDirectory() + "/" + relativePath);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The part of text from the line that begins with heading up to the next
// line that begins with nextHeading; empty without the heading.
std::string sectionOf(const std::string& text, const std::string& heading, const std::string& nextHeading) {
    const std::size_t start = text.find("\n" + heading);
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find("\n" + nextHeading, start + 1) - start);
}

// A script writer reads the commands in tav --help and in the README; both
// must name every one the batch mode takes, those added lately among them.
TEST(CommandLineTest, HelpAndReadmeNameEveryBatchCommand) {
    const std::string help = helpText();
    for (const char* form :
         {"save --force [PATH]", "redo", "previous", "inspect [TYPE VALUE]", "import PATH"}) {
        EXPECT_THAT(help, HasSubstr(form));
    }
    const std::string readme = sourceFileText("README.md");
    ASSERT_FALSE(readme.empty()) << "no README.md under " << sourceDirectory();
    const std::string batch = sectionOf(readme, "## Batch mode", "## ");
    ASSERT_FALSE(batch.empty());
    for (const std::string& form : batchCommandForms()) {
        EXPECT_THAT(help, HasSubstr(form));
        EXPECT_THAT(batch, HasSubstr("`" + commandName(form))) << form;
    }
    std::istringstream lines(help);
    for (std::string row; std::getline(lines, row);) {
        EXPECT_LE(row.size(), 79U) << row;
    }
}

// roff source as its reader sees it: font changes (\fB, \fI, \fR) dropped
// and \- read as the '-' it prints.
std::string roffText(const std::string& roff) {
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 2, "\\f") == 0) {
            i += 2;
        } else if (roff.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// The manual page gives every batch command a tag line of its own that
// spells its form as tav --help does.
TEST(CommandLineTest, ManualPageTagsEveryBatchCommandWithItsForm) {
    const std::string manual = sourceFileText("resources/tav.1");
    ASSERT_FALSE(manual.empty()) << "no resources/tav.1 under " << sourceDirectory();
    const std::string batch = roffText(sectionOf(manual, ".SH BATCH COMMANDS", ".SH ")) + "\n";
    ASSERT_NE(batch, "\n");
    for (const std::string& form : batchCommandForms()) {
        EXPECT_NE(batch.find("\n" + form + "\n"), std::string::npos)
            << "resources/tav.1 has no tag line \"" << form << "\" under BATCH COMMANDS";
    }
}

// The real program, for what only a separate process shows: its output
// streams, the standard input as script, the exit status.
class TavProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = tavBinary();
        if (binary_.empty()) {
            GTEST_SKIP() << "no tav program: TAV_BINARY is not set and the build made none";
        }
    }

    static std::string tavBinary() {
        const std::string binary = test::tavBinary();
        std::error_code error;
        return !binary.empty() && std::filesystem::exists(binary, error) ? binary : std::string();
    }

    static std::string quoted(const std::string& text) {
        std::string result = "'";
        for (const char c : text) {
            result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return result + "'";
    }

    // Runs tav with arguments (each quoted), the standard input from input,
    // and variables ("NAME=value ", quoted) set in its environment.
    Result run(const std::vector<std::string>& arguments, const std::string& input = "",
               const std::string& variables = "") {
        return runWith(arguments, folder.writeFile("stdin.txt", input), folder.pathOf("stdout.txt"),
                       variables);
    }

    // The same with the standard input and output at the paths given.
    Result runWith(const std::vector<std::string>& arguments, const std::string& in,
                   const std::string& output, const std::string& variables = "") {
        std::string command = quoted(binary_);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        folder.writeFile("stdout.txt", "");
        command += " <" + quoted(in) + " >" + quoted(output) + " 2>" + quoted(folder.pathOf("stderr.txt"));
        // The program must not reach a display: the batch runs never need one.
        const std::string environment =
            "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " + variables;
        const int status = std::system((environment + command).c_str());
        Result result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = text("stderr.txt");
        out = text("stdout.txt");
        return result;
    }

    std::string text(const std::string& name) const {
        const std::vector<std::uint8_t> bytes = folder.readFile(name);
        return {bytes.begin(), bytes.end()};
    }

    TemporaryFolder folder;
    std::string binary_;
    std::string out;
};

TEST_F(TavProgramTest, VersionAndHelp) {
    EXPECT_EQ(run({"--version"}).status, 0);
    EXPECT_EQ(out, "tav 1.4\n");
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_THAT(out, HasSubstr("--batch SCRIPT"));
}

TEST_F(TavProgramTest, AnUnknownOptionExitsWithTwo) {
    const Result result = run({"--bogus"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("--bogus"));
}

TEST_F(TavProgramTest, BatchScriptFromAFile) {
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5});
    const std::string script = folder.writeFile("script.txt", "select 1 4\nfill 0xEE\nstatus\nsave\n");
    const Result result = run({"--batch", script, data});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(out, "0001\t4 B\tEEEEEEEEh\n");
    EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(0, 0xEE, 0xEE, 0xEE, 0xEE, 5));
}

TEST_F(TavProgramTest, BatchScriptFromTheStandardInputWithTwoFiles) {
    const std::string first = folder.writeFile("first.bin", std::vector<std::uint8_t>{1, 2, 3});
    const std::string second = folder.writeFile("second.bin", std::vector<std::uint8_t>{1, 9, 3});
    const Result result = run({"--batch", "-", first, second}, "find DIFFERENCE\nstatus\nlower\nstatus\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(out, "0001\t3 B\t2h\n0000\t3 B\t1h\n");
}

TEST_F(TavProgramTest, BatchFailuresGiveTheirStatus) {
    EXPECT_EQ(run({"--batch", folder.pathOf("no-script.txt")}).status, 1);
    const Result unknown = run({"--batch", "-"}, "status\nwibble\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("line 2"));
}

// A run asked to keep a journal where none can be kept fails before it
// edits anything, saying why; without --journal the same run is fine.
TEST_F(TavProgramTest, AJournaledBatchRunFailsWhenNoJournalCanBeKept) {
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{0, 1, 2, 3});
    const std::string script = folder.writeFile("script.txt", "select 1\nwrite 0x41\nsave\n");
    // The state folder lies under a plain file: no folder can be made there.
    const std::string blocker = folder.writeFile("state", "not a folder");
    const Result journaled =
        run({"--journal", "--batch", script, data}, "", "XDG_STATE_HOME=" + quoted(blocker) + " ");
    EXPECT_EQ(journaled.status, 1);
    EXPECT_THAT(journaled.err, HasSubstr("Edits are not being kept in a crash journal"));
    EXPECT_THAT(journaled.err, HasSubstr(blocker + "/tav/journal"));
    EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(run({"--batch", script, data}).status, 0);
    EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(0, 0x41, 2, 3));
}

// What --diff prints, replayed by the batch mode on a copy of A, gives B.
TEST_F(TavProgramTest, DiffReplayedOnACopyOfAGivesB) {
    const std::vector<std::uint8_t> a = countingBytes(200000);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> b;
    };
    std::vector<std::uint8_t> scattered = a;
    for (std::size_t at : {0UL, 5UL, 30UL, 70000UL, 199999UL}) {
        scattered[at] ^= 0xFF;
    }
    std::vector<std::uint8_t> longer = a;
    longer.insert(longer.end(), 70000, 0x00); // a tail of zeros: the replay must still write it
    std::vector<std::uint8_t> block = a;
    std::fill(block.begin() + 1000, block.begin() + 150000, 0x5A); // longer than one read of either side
    std::vector<std::uint8_t> shorter(a.begin(), a.begin() + 120000);
    shorter[119999] ^= 0xFF; // its last byte differs too: written, then A's tail deleted
    const Case cases[] = {{"same", a},
                          {"scattered bytes", scattered},
                          {"B longer", longer},
                          {"one long block", block},
                          {"B shorter", shorter}};
    const std::string pathA = folder.writeFile("a.bin", a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pathB = folder.writeFile("b.bin", c.b);
        const Result difference = run({"--diff", pathA, pathB});
        ASSERT_EQ(difference.status, 0) << difference.err;
        const std::string script = folder.writeFile("diff.tav", out + "save\n");
        const std::string copy = folder.writeFile("copy.bin", a);
        const Result replay = run({"--batch", script, copy});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_TRUE(folder.readFile("copy.bin") == c.b);
    }
}

TEST_F(TavProgramTest, DiffDeletesWhatAShorterBLacksAndSaysWhenBIsMissing) {
    const std::string pathA = folder.writeFile("a.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    const std::string pathB = folder.writeFile("b.bin", std::vector<std::uint8_t>{1, 7});
    const Result shorter = run({"--diff", pathA, pathB});
    EXPECT_EQ(shorter.status, 0) << shorter.err;
    EXPECT_THAT(out, HasSubstr("select 0x1 1\nwrite 0x7\nselect 0x2 2\ndelete\n"));
    const Result missing = run({"--diff", pathA, folder.pathOf("none.bin")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("none.bin"));
    EXPECT_EQ(run({"--diff", pathA}).status, 2);
}

// Random bytes, the same for the same seed.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// --diff --aligned: an insert, a delete and a change as the lines that make
// them, from the end of the file back, at A's own addresses.
TEST_F(TavProgramTest, AlignedDiffInsertsAndDeletesWhereBytesMoved) {
    std::vector<std::uint8_t> a = randomBytes(5000, 1);
    // Bytes around the edits that none of the new bytes equals, so each
    // edit has one place.
    a[999] = 0x01;
    a[1000] = 0x02;
    a[4000] = 0x01;
    a[4001] = 0x02;
    std::vector<std::uint8_t> b = a;
    b[4000] = 0x11;
    b[4001] = 0x22;
    b.erase(b.begin() + 3000, b.begin() + 3100);
    b.insert(b.begin() + 1000, {0xAA, 0xBB, 0xCC});
    const std::string pathA = folder.writeFile("a.bin", a);
    const std::string pathB = folder.writeFile("b.bin", b);
    const Result difference = run({"--diff", "--aligned", pathA, pathB});
    ASSERT_EQ(difference.status, 0) << difference.err;
    EXPECT_EQ(out.substr(out.find('\n') + 1), "select 0xFA0 2\n"
                                              "write 0x2211\n"
                                              "select 0xBB8 100\n"
                                              "delete\n"
                                              "select 0x3E8 0\n"
                                              "insert 0xCCBBAA\n");
    EXPECT_EQ(run({"--diff", "--aligned", pathA}).status, 2);
    EXPECT_EQ(run({"--diff", "--aligned", pathA, folder.pathOf("none.bin")}).status, 1);
}

// What --diff --aligned prints, replayed by the batch mode on a copy of A,
// gives B: random inserts, deletes and changes, some near each other, one
// at each end.
TEST_F(TavProgramTest, AlignedDiffReplayedOnACopyOfAGivesB) {
    const std::string pathA = folder.writeFile("a.bin", randomBytes(300000, 2));
    const std::vector<std::uint8_t> a = folder.readFile("a.bin");
    for (unsigned seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        std::vector<std::uint8_t> b = a;
        // From the end back, so each place is A's.
        std::size_t at = b.size();
        for (int edit = 0; edit < 12 && at > 0; ++edit) {
            const std::size_t length = 1 + generator() % (edit % 3 == 0 ? 5000 : 40);
            const std::vector<std::uint8_t> fresh =
                randomBytes(length, 100 * seed + static_cast<unsigned>(edit));
            at -= std::min<std::size_t>(at, generator() % (edit % 2 == 0 ? 60 : 40000));
            const std::size_t end = std::min(b.size(), at + length);
            switch (generator() % 3) {
            case 0:
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
                break;
            case 1:
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(end));
                break;
            default:
                std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(end - at),
                          b.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        if (seed % 2 == 0) {
            b.insert(b.end(), {1, 2, 3});
        }
        const std::string pathB = folder.writeFile("b.bin", b);
        const Result difference = run({"--diff", "--aligned", pathA, pathB});
        ASSERT_EQ(difference.status, 0) << difference.err;
        const std::string script = folder.writeFile("diff.tav", out + "save\n");
        const std::string copy = folder.writeFile("copy.bin", a);
        const Result replay = run({"--batch", script, copy});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_TRUE(folder.readFile("copy.bin") == b);
    }
}

// A script that cannot be read runs nothing: the run says why and fails.
TEST_F(TavProgramTest, AnUnreadableScriptSaysWhyAndExitsOne) {
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{1, 2});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string in;
        std::string message;
    };
    const Case cases[] = {
        {"a folder",
         {"--batch", folder.path(), data},
         "/dev/null",
         "tav: cannot read the script " + folder.path() + ": " + std::strerror(EISDIR)},
        {"a folder as the standard input",
         {"--batch", "-", data},
         folder.path(),
         std::string("tav: cannot read the script from the standard input: ") + std::strerror(EISDIR)},
        {"the memory of the process",
         {"--batch", "/proc/self/mem", data},
         "/dev/null",
         std::string("tav: cannot read the script /proc/self/mem: ") + std::strerror(EIO)},
        {"a missing file with an escape in its name",
         {"--batch", folder.pathOf("no\x1B[2Jne"), data},
         "/dev/null",
         "tav: cannot read the script " + folder.path() + "/no\\x1B[2Jne: " + std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = runWith(c.arguments, c.in, folder.pathOf("stdout.txt"));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message + "\n");
    }
}

TEST_F(TavProgramTest, DiffSaysWhenItCannotWriteTheScript) {
    const std::string pathA = folder.writeFile("a.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    const std::string pathB = folder.writeFile("b.bin", std::vector<std::uint8_t>{1, 7, 3, 4});
    const Result full = runWith({"--diff", pathA, pathB}, "/dev/null", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, std::string("tav: cannot write the script to the standard output: ") +
                            std::strerror(ENOSPC) + "\n");
}

// A name holding a newline or an escape stays one comment line of the
// script, and reaches the terminal escaped.
TEST_F(TavProgramTest, DiffEscapesTheControlBytesOfNames) {
    const std::string pathA = folder.writeFile("a\nsave pwned.bin", std::vector<std::uint8_t>{1, 2, 3});
    const std::string pathB = folder.writeFile("b\x1B]0;x\a.bin", std::vector<std::uint8_t>{1, 9, 3});
    ASSERT_EQ(run({"--diff", pathA, pathB}).status, 0);
    EXPECT_EQ(out, "# Tav patches that turn " + folder.path() + "/a\\x0Asave pwned.bin into " +
                       folder.path() + "/b\\x1B]0;x\\x07.bin\nselect 0x1 1\nwrite 0x9\n");
    const Result missing = run({"--diff", pathA, folder.pathOf("gone\x1B[2J")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("gone\\x1B[2J"));
    EXPECT_EQ(missing.err.find('\x1B'), std::string::npos);
}

} // namespace
} // namespace tav::test
