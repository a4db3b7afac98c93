// A temporary file becomes its target whole, or leaves nothing behind: the
// unnamed kind shows no name until it is kept, the named kind is removed
// when it is dropped or a signal ends the program.

#include "source/temporary_file.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tav {
namespace {

using test::bytesOf;
using test::TemporaryFolder;
using Naming = TemporaryFile::Naming;

// True where the folder can hold a file without a name.
bool unnamedFilesWork(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

class TemporaryFileKinds : public ::testing::TestWithParam<Naming> {
protected:
    void SetUp() override {
        if (GetParam() == Naming::UnnamedWherePossible && !unnamedFilesWork(folder.path())) {
            GTEST_SKIP() << "the file system of " << folder.path() << " has no unnamed (O_TMPFILE) files";
        }
    }

    // What the folder shows while the file is being written: nothing but the
    // target for an unnamed file, one hidden name more for a named one.
    [[nodiscard]] std::size_t extraNames(const std::vector<std::string>& before) const {
        return folder.list().size() - before.size();
    }

    TemporaryFolder folder;
};

TEST_P(TemporaryFileKinds, KeptItReplacesTheTargetInOneStep) {
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "over an existing target" : "a new target");
        const std::string target = folder.pathOf("target.bin");
        ::unlink(target.c_str());
        if (targetExists) {
            folder.writeFile("target.bin", "old");
        }
        const std::vector<std::string> before = folder.list();
        int errorNumber = 0;
        std::optional<TemporaryFile> temporary = TemporaryFile::create(target, 0600, errorNumber, GetParam());
        ASSERT_TRUE(temporary) << errorNumber;
        EXPECT_EQ(temporary->named(), GetParam() == Naming::Named);
        EXPECT_EQ(extraNames(before), GetParam() == Naming::Named ? 1U : 0U);
        ASSERT_EQ(::write(temporary->descriptor(), "new!", 4), 4);
        EXPECT_EQ(folder.exists("target.bin"), targetExists) << "untouched until kept";

        Descriptor reading = temporary->openForReading(errorNumber);
        ASSERT_TRUE(reading.valid()) << errorNumber;
        ASSERT_EQ(temporary->keep(), 0);
        EXPECT_EQ(folder.readFile("target.bin"), bytesOf({'n', 'e', 'w', '!'}));
        EXPECT_EQ(folder.list(), std::vector<std::string>{"target.bin"});

        // The reading descriptor is the very file now at the target.
        struct stat opened {};
        struct stat named {};
        ASSERT_EQ(::fstat(reading.get(), &opened), 0);
        ASSERT_EQ(::stat(target.c_str(), &named), 0);
        EXPECT_EQ(opened.st_ino, named.st_ino);
        EXPECT_EQ(named.st_mode & 0777, 0600U);
    }
}

TEST_P(TemporaryFileKinds, NotKeptItLeavesNothing) {
    const std::string target = folder.pathOf("new.bin");
    for (const bool discardedExplicitly : {true, false}) {
        SCOPED_TRACE(discardedExplicitly ? "discarded" : "dropped");
        int errorNumber = 0;
        std::optional<TemporaryFile> temporary = TemporaryFile::create(target, 0600, errorNumber, GetParam());
        ASSERT_TRUE(temporary) << errorNumber;
        ASSERT_EQ(::write(temporary->descriptor(), "data", 4), 4);
        if (discardedExplicitly) {
            temporary->discard();
        }
        temporary.reset();
        EXPECT_EQ(folder.list(), std::vector<std::string>{});
    }
}

TEST_P(TemporaryFileKinds, FolderThatCannotHoldOneGivesTheReason) {
    const std::string file = folder.writeFile("file", "x");
    int errorNumber = 0;
    EXPECT_FALSE(TemporaryFile::create(folder.pathOf("missing/target"), 0600, errorNumber, GetParam()));
    EXPECT_EQ(errorNumber, ENOENT);
    EXPECT_FALSE(TemporaryFile::create(file + "/target", 0600, errorNumber, GetParam()));
    EXPECT_EQ(errorNumber, ENOTDIR);
}

INSTANTIATE_TEST_SUITE_P(Both, TemporaryFileKinds,
                         ::testing::Values(Naming::UnnamedWherePossible, Naming::Named),
                         [](const ::testing::TestParamInfo<Naming>& naming) {
                             return naming.param == Naming::Named ? std::string("Named")
                                                                  : std::string("Unnamed");
                         });

// A named file is removed by the handler of each signal that ends a
// program politely, and the program still ends by that signal.
TEST(NamedTemporaryFile, ASignalThatEndsTheProgramRemovesIt) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        TemporaryFolder folder;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The test program may have inherited an ignored signal.
            ::signal(signalNumber, SIG_DFL);
            int errorNumber = 0;
            std::optional<TemporaryFile> temporary =
                TemporaryFile::create(folder.pathOf("target.bin"), 0600, errorNumber, Naming::Named);
            const char answer = temporary ? 'y' : 'n';
            (void)::write(ready[1], &answer, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(answer, 'y');
        EXPECT_EQ(folder.list().size(), 1U) << "the named file is there while the program runs";
        ASSERT_EQ(::kill(child, signalNumber), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(folder.list(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace tav
