// What a save keeps of the file it replaces and of the source it copies:
// exactly the bytes shown, the other names of a hard-linked target, its
// attributes and ACLs, and its owner; and what it refuses when another
// program cut the source short or changed it while it was saved.

#include "core/edit_buffer.h"
#include "source/file_source.h"
#include "source/safe_save.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/child_process.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::TemporaryFolder;
using ::testing::HasSubstr;

class SaveKeeps : public ::testing::Test {
protected:
    void openSource(std::size_t length) {
        sourcePath = folder.writeFile("source.bin", countingBytes(length));
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)) << buffer.lastError();
        ASSERT_TRUE(buffer.addPatch(0, 2, bytesOf({0xA0, 0xA1}).data()));
    }

    [[nodiscard]] std::string saveWith(const std::string& target, TargetWay way, SaveProblem& problem) const {
        std::string error;
        const auto saved = buffer.writeSavedFile(target, error, nullptr, way, &problem);
        return saved != nullptr ? std::string("saved") : error;
    }

    TemporaryFolder folder;
    std::string sourcePath;
    EditBuffer buffer;
};

// Another program truncated the file: the buffer still shows 1 MiB, which
// the file no longer holds, so a save fails naming the bytes that are gone
// rather than writing zeros or a shorter file.
TEST_F(SaveKeeps, ASourceCutShortFailsNamingTheBytesItLost) {
    openSource(1 << 20);
    ASSERT_EQ(::truncate(sourcePath.c_str(), 524289), 0);
    const std::string target = folder.writeFile("target.bin", "old");
    SaveProblem problem = SaveProblem::None;
    EXPECT_EQ(saveWith(target, TargetWay::Ask, problem),
              sourcePath +
                  " no longer holds bytes 0x80001-0xFFFFF: another program cut it short since it was opened");
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({'o', 'l', 'd'}));
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"source.bin", "target.bin"}));
}

// A real program appends to the file between the start of the save (the
// identity it took) and the rename: the copy is dropped, the appended
// record stays, and the reason says what changed.
TEST_F(SaveKeeps, ASourceChangedDuringTheSaveIsNotReplaced) {
    openSource(100);
    std::vector<ByteRun> runs{{0, 1, bytesOf({0xEE}).data(), 0}};
    const std::vector<Byte> patch = bytesOf({0xEE});
    runs[0].bytes = patch.data();
    SaveRequest request;
    request.originalName = sourcePath;
    request.originalIdentity = fileIdentityAt(sourcePath);
    ASSERT_EQ(std::system(("printf X >> '" + sourcePath + "'").c_str()), 0);
    std::string error;
    const auto source = FileSource::open(sourcePath, error);
    ASSERT_NE(source, nullptr) << error;
    const SaveResult result = saveFile(sourcePath, source.get(), runs, request);
    EXPECT_EQ(result.saved, nullptr);
    EXPECT_EQ(result.problem, SaveProblem::SourceChanged);
    EXPECT_EQ(result.error, sourcePath +
                                " changed on disk while it was being saved (its size went from 100 to 101 "
                                "bytes); the saved copy was not put in place");
    std::vector<Byte> expected = countingBytes(100);
    expected.push_back('X');
    EXPECT_EQ(folder.readFile("source.bin"), expected);
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"source.bin"}));
}

// A real program (a child process) appends 100 records to the file while a
// large save of it runs: gated on the save's first step, so that the save
// is under way when they land and goes on after them. The save drops its
// copy and says what changed; every record stays in the file.
TEST_F(SaveKeeps, ARacingWriterDuringALargeSaveLosesNothing) {
    constexpr std::size_t LENGTH = std::size_t{40} << 20;
    constexpr int RECORDS = 100;
    constexpr std::size_t RECORD = 16;
    openSource(LENGTH);
    test::ChildProcess writer([] { return std::vector<std::uint64_t>{}; },
                              [this] {
                                  const int file =
                                      ::open(sourcePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                                  std::uint64_t written = 0;
                                  for (int record = 0; record < RECORDS && file >= 0; ++record) {
                                      char line[RECORD + 1];
                                      std::snprintf(line, sizeof line, "record %03d done\n", record);
                                      written += ::write(file, line, RECORD) == RECORD ? 1 : 0;
                                  }
                                  ::close(file);
                                  return std::vector<std::uint64_t>{written};
                              });
    ASSERT_TRUE(writer.started());

    const std::vector<Byte> patch = bytesOf({0xEE});
    const std::vector<ByteRun> runs{{0, 1, patch.data(), 1}};
    SaveRequest request;
    request.originalName = sourcePath;
    request.originalIdentity = fileIdentityAt(sourcePath);
    std::optional<std::vector<std::uint64_t>> appended;
    Size stepsAfter = 0;
    request.stepDone = [&](Size) {
        if (!appended) {
            appended = writer.runStep();
        } else {
            ++stepsAfter;
        }
    };
    std::string error;
    const auto source = FileSource::open(sourcePath, error);
    ASSERT_NE(source, nullptr) << error;
    const SaveResult result = saveFile(sourcePath, source.get(), runs, request);
    ASSERT_TRUE(appended.has_value()) << "the save never reached its first step";
    EXPECT_EQ(*appended, std::vector<std::uint64_t>{RECORDS});
    EXPECT_GT(stepsAfter, 0U) << "the records landed after the save had written everything";

    EXPECT_EQ(result.saved, nullptr);
    EXPECT_EQ(result.problem, SaveProblem::SourceChanged);
    EXPECT_EQ(result.error, sourcePath + " changed on disk while it was being saved (its size went from " +
                                std::to_string(LENGTH) + " to " + std::to_string(LENGTH + RECORDS * RECORD) +
                                " bytes); the saved copy was not put in place");
    std::vector<Byte> expected = countingBytes(LENGTH);
    for (int record = 0; record < RECORDS; ++record) {
        char line[RECORD + 1];
        std::snprintf(line, sizeof line, "record %03d done\n", record);
        expected.insert(expected.end(), line, line + RECORD);
    }
    EXPECT_TRUE(folder.readFile("source.bin") == expected) << "the file lost bytes";
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"source.bin"}));
}

// A target with a second name: asked about, then written in place (both
// names see the new bytes, no backup stays) or replaced (the other name
// keeps the old bytes).
TEST_F(SaveKeeps, AHardLinkedTargetIsAskedAboutThenWrittenInPlaceOrReplaced) {
    openSource(8);
    std::vector<Byte> saved = countingBytes(8);
    saved[0] = 0xA0;
    saved[1] = 0xA1;
    struct Case {
        TargetWay way;
        std::string expected;
        std::vector<Byte> otherName;
    };
    const std::vector<Byte> old = bytesOf({'o', 'l', 'd'});
    const Case cases[] = {
        {TargetWay::Ask, "names (hard links)", old},
        {TargetWay::InPlace, "saved", saved},
        {TargetWay::Replace, "saved", old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        const std::string target = folder.writeFile("target.bin", "old");
        const std::string other = folder.pathOf("other-name.bin");
        ::unlink(other.c_str());
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
        SaveProblem problem = SaveProblem::None;
        EXPECT_THAT(saveWith(target, c.way, problem), HasSubstr(c.expected));
        EXPECT_EQ(problem, c.way == TargetWay::Ask ? SaveProblem::NeedsChoice : SaveProblem::None);
        EXPECT_EQ(folder.readFile("target.bin"), c.way == TargetWay::Ask ? old : saved);
        EXPECT_EQ(folder.readFile("other-name.bin"), c.otherName);
        EXPECT_EQ(folder.list(), (std::vector<std::string>{"other-name.bin", "source.bin", "target.bin"}));
    }
}

// The replaced file's user attributes and ACL come along, as cp
// --preserve=all keeps them.
TEST_F(SaveKeeps, AttributesAndAnAclStayWithAReplacedTarget) {
    openSource(8);
    const std::string target = folder.writeFile("target.bin", "old");
    const std::string comment = "checked by hand";
    if (::setxattr(target.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0) {
        GTEST_SKIP() << "the file system of " << target << " keeps no user attributes";
    }
    if (std::system(("setfacl -m u:nobody:r '" + target + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "setfacl is missing or the file system keeps no ACLs";
    }
    SaveProblem problem = SaveProblem::None;
    ASSERT_EQ(saveWith(target, TargetWay::Ask, problem), "saved");
    char value[64] = {};
    const ssize_t length = ::getxattr(target.c_str(), "user.comment", value, sizeof value);
    EXPECT_EQ(std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0), comment);
    EXPECT_GT(::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the ACL is gone";
}

// An ordinary user saving another user's world-writable file: asked about,
// since a new file would be theirs; written in place, the owner stays.
TEST(SaveKeepsOwner, AnotherUsersFileIsAskedAboutAndWrittenInPlaceKeepsItsOwner) {
    std::string why;
    const auto saver = test::ordinaryUser(why);
    const auto owner = test::otherUser("tav-test-owner", why);
    if (!saver || !owner) {
        GTEST_SKIP() << why;
    }
    TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::string source = folder.writeFile("source.bin", countingBytes(4));
    const std::string target = folder.writeFile("target.bin", "old!");
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    ASSERT_EQ(::chown(target.c_str(), owner->user, owner->group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const auto answer = test::runAsOrdinaryUser(*saver, [&] {
        EditBuffer buffer;
        if (!buffer.open(openFileSource(source), source)) {
            return "open: " + buffer.lastError();
        }
        (void)buffer.addPatch(0, 1, bytesOf({0xA0}).data());
        std::string error;
        SaveProblem problem = SaveProblem::None;
        if (buffer.writeSavedFile(target, error, nullptr, TargetWay::Ask, &problem) != nullptr ||
            problem != SaveProblem::NeedsChoice) {
            return "not asked: " + error;
        }
        return buffer.writeSavedFile(target, error, nullptr, TargetWay::InPlace) != nullptr
                   ? "saved: " + error
                   : error;
    });
    ASSERT_TRUE(answer);
    EXPECT_THAT(*answer, HasSubstr("saved")) << *answer;
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({0xA0, 1, 2, 3}));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner->user);
}

} // namespace
} // namespace tav
