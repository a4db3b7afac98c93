// Every kind of source keeps the promises a buffer relies on: a read gives
// the source's bytes and stops at the first byte it cannot read, nothing
// past the count it returns is written, and the length is the source's.

#include "source/file_source.h"
#include "source/process_source.h"

#include "tests/support/memory_layout.h"
#include "tests/support/memory_source.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tav {
namespace {

using test::countingBytes;

// Each kind below opens one source and says where its readable bytes are:
// size of them from start, the first unreadable byte right after, and what
// each one holds.

class FileKind {
public:
    FileKind() {
        const std::string path = folder_.writeFile("data", countingBytes(300, 0x20));
        std::string error;
        source_ = FileSource::open(path, error);
        EXPECT_NE(source_, nullptr) << error;
    }
    [[nodiscard]] const DataSource* source() const { return source_.get(); }
    [[nodiscard]] Address start() const { return 0; }
    [[nodiscard]] Size readable() const { return 300; }
    [[nodiscard]] Byte expectedAt(Size offset) const { return static_cast<Byte>(0x20 + offset); }
    [[nodiscard]] Size expectedLength() const { return 300; }

private:
    test::TemporaryFolder folder_;
    std::unique_ptr<FileSource> source_;
};

class ProcessKind {
public:
    ProcessKind() : child_(test::startLayoutChild()) {
        EXPECT_TRUE(child_.process->started());
        std::string error;
        source_ = ProcessSource::open(child_.process->pid(), error);
        EXPECT_NE(source_, nullptr) << error;
    }
    [[nodiscard]] const DataSource* source() const { return source_.get(); }
    // The read-write, read-only and no-access pages; the fourth is unmapped.
    [[nodiscard]] Address start() const { return child_.readWrite(); }
    [[nodiscard]] Size readable() const { return 3 * child_.page; }
    [[nodiscard]] Byte expectedAt(Size offset) const {
        const Byte firsts[3] = {0x00, 0x40, 0x80};
        return static_cast<Byte>(firsts[offset / child_.page] + offset % child_.page);
    }
    // A process has no fixed length.
    [[nodiscard]] Size expectedLength() const { return 0; }

private:
    test::LayoutChild child_;
    std::unique_ptr<ProcessSource> source_;
};

class MemoryKind {
public:
    [[nodiscard]] const DataSource* source() const { return &source_; }
    [[nodiscard]] Address start() const { return 0; }
    [[nodiscard]] Size readable() const { return 70; }
    [[nodiscard]] Byte expectedAt(Size offset) const { return static_cast<Byte>(0xB0 + offset); }
    [[nodiscard]] Size expectedLength() const { return 70; }

private:
    test::MemorySource source_{countingBytes(70, 0xB0)};
};

template <typename Kind> class SourcePromises : public ::testing::Test {
protected:
    Kind kind;
};

using Kinds = ::testing::Types<FileKind, ProcessKind, MemoryKind>;
TYPED_TEST_SUITE(SourcePromises, Kinds);

constexpr Byte UNTOUCHED = 0xEE;
constexpr Size ROOM = 64;

TYPED_TEST(SourcePromises, ReadStopsAtTheFirstUnreadableByteAndWritesNothingPastIt) {
    const DataSource* source = this->kind.source();
    ASSERT_NE(source, nullptr);
    const Address start = this->kind.start();
    const Size readable = this->kind.readable();
    struct Case {
        const char* name;
        Size offset; // from start
        Size length;
        Size expectedCount;
    };
    const Case cases[] = {
        {"inside", 5, 20, 20},
        {"the whole readable range", 0, readable, readable},
        {"across the first unreadable byte", readable - 8, 24, 8},
        {"at the first unreadable byte", readable, 24, 0},
        {"nothing asked", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Byte> destination(c.length + ROOM, UNTOUCHED);
        const Size count = source->read(start + c.offset, c.length, destination.data());
        ASSERT_EQ(count, c.expectedCount);
        for (Size index = 0; index < count; ++index) {
            ASSERT_EQ(destination[index], this->kind.expectedAt(c.offset + index)) << "byte " << index;
        }
        for (Size index = count; index < destination.size(); ++index) {
            ASSERT_EQ(destination[index], UNTOUCHED) << "byte " << index << " past the count";
        }
    }
}

TYPED_TEST(SourcePromises, AddressesNoSourceHoldsReadAsNothing) {
    const DataSource* source = this->kind.source();
    ASSERT_NE(source, nullptr);
    for (const Address address : {Address{0x8000000000000000ULL}, ~Address{0} - 4}) {
        SCOPED_TRACE(address);
        std::vector<Byte> destination(ROOM, UNTOUCHED);
        EXPECT_EQ(source->read(address, 16, destination.data()), 0U);
        EXPECT_EQ(destination, std::vector<Byte>(ROOM, UNTOUCHED));
    }
}

TYPED_TEST(SourcePromises, LengthIsTheSourcesOwn) {
    const DataSource* source = this->kind.source();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->length(), this->kind.expectedLength());
}

} // namespace
} // namespace tav
