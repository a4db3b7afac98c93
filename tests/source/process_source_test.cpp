/*
 * Checks that ProcessSource reads and writes the memory of another process, and what it does where
 * memory or process is missing. Most tests start a child with four adjacent pages (read-write,
 * read-only, no access, unmapped), open it by process id and compare the bytes with the known
 * pattern. The child must be running when the source is opened; one test stops it afterwards to
 * see how an open source behaves. The remaining tests cover ids that cannot be opened and the test
 * program's own memory.
 */
#include "source/process_source.h"

#include "tests/support/memory_layout.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tav {
namespace {

using test::countingBytes;
using test::LayoutChild;
using test::startLayoutChild;

// Uses EXPECT because gtest's ASSERT macros do not compile in a function that returns a value. A
// null result therefore reaches the caller, which has to assert on it before use.
std::unique_ptr<ProcessSource> openChild(const LayoutChild& child) {
    std::string error;
    auto process = ProcessSource::open(child.process->pid(), error);
    EXPECT_NE(process, nullptr) << error;
    return process;
}

// The bytes the layout child put at address (a whole number of its pages
// from base).
std::vector<Byte> expectedBytes(const LayoutChild& child, Address address, Size length) {
    std::vector<Byte> bytes;
    // First byte of each page, from which the values count up and wrap at 256. With 4096-byte
    // pages, offset 4104 is byte 8 of the second page and gives 0x48. Offsets must stay below
    // three pages, as the table has no entry for the unmapped one.
    const Byte firsts[3] = {0x00, 0x40, 0x80};
    for (Size index = 0; index < length; ++index) {
        const Size offset = address + index - child.base;
        bytes.push_back(static_cast<Byte>(firsts[offset / child.page] + offset % child.page));
    }
    return bytes;
}

TEST(ProcessSource, ReadStopsAtTheFirstByteThatCannotBeHad) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    auto process = openChild(child);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->kind(), SourceKind::Process);
    EXPECT_EQ(process->processId(), child.process->pid());

    // process_vm_readv stops at the page without access; the forced read of
    // /proc/PID/mem goes on through it and stops at the unmapped page.
    struct Case {
        const char* name;
        Address address;
        Size length;
        Size expectedCount;
    };
    const Size page = child.page;
    // The counts follow from the layout: four pages asked from the start give three, and 300 bytes
    // asked from 100 before the unmapped page give 100.
    const Case cases[] = {
        {"read-write page", child.readWrite() + 8, 64, 64},
        {"across read-write and read-only", child.readWrite() + page - 8, 16, 16},
        {"across read-only and no access", child.readOnly() + page - 8, 16, 16},
        {"no-access page alone", child.noAccess(), 32, 32},
        {"everything up to the unmapped page", child.readWrite(), 4 * page, 3 * page},
        {"from no access into the unmapped page", child.noAccess() + page - 100, 300, 100},
        {"unmapped page", child.unmapped(), 16, 0},
        {"address 0", 0, 16, 0},
        {"beyond user space", 0xFFFFFFFFFFFFF000ULL, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra byte gives even a full read a guard: destination[count] exists when count
        // equals the length and must still hold 0xEE.
        std::vector<Byte> destination(c.length + 1, 0xEE);
        const Size count = process->read(c.address, c.length, destination.data());
        ASSERT_EQ(count, c.expectedCount);
        if (count > 0) {
            EXPECT_EQ(std::vector<Byte>(destination.begin(), destination.begin() + static_cast<long>(count)),
                      expectedBytes(child, c.address, count));
        }
        EXPECT_EQ(destination[count], 0xEE) << "a byte past the count was written";
    }
}

TEST(ProcessSource, WritesReachReadOnlyAndNoAccessPages) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    auto process = openChild(child);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(process->writable());

    const Byte patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The odd offsets keep the patches away from the page starts and off 4-byte alignment.
    for (Address address : {child.readWrite() + 1, child.readOnly() + 2, child.noAccess() + 3}) {
        SCOPED_TRACE(address - child.base);
        std::string error;
        ASSERT_TRUE(process->write(address, sizeof patch, patch, error)) << error;
        Byte back[4] = {};
        ASSERT_EQ(process->read(address, sizeof back, back), sizeof back);
        EXPECT_EQ(std::memcmp(back, patch, sizeof patch), 0);
    }
    // The child itself sees the change in its read-only page.
    const auto seen = child.process->memoryInChild(child.readOnly() + 2, 4);
    // Reading back through the same source could hide a write that never reached the child, so the
    // bytes are also fetched by way of the child itself.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, std::vector<Byte>(patch, patch + 4));

    std::string error;
    EXPECT_FALSE(process->write(child.unmapped(), sizeof patch, patch, error));
    EXPECT_FALSE(error.empty());
    // The four bytes start two before the unmapped page, so the first two can land and the last
    // two cannot.
    EXPECT_FALSE(process->write(child.noAccess() + child.page - 2, sizeof patch, patch, error))
        << "a write running into the unmapped page is a failure, also when it wrote a part";
    // The reason says which bytes did not land: the two in the unmapped page.
    char range[64];
    // The range in the message is inclusive: it runs from unmapped() to unmapped() + 1. The
    // message of this second failure must have replaced the first one in error.
    std::snprintf(range, sizeof range, "Bytes 0x%llX to 0x%llX were not written: ",
                  static_cast<unsigned long long>(child.unmapped()),
                  static_cast<unsigned long long>(child.unmapped() + 1));
    EXPECT_EQ(error, std::string(range) + std::strerror(EIO));
}

TEST(ProcessSource, AnExitedProcessReadsAsNothingAndCannotBeWritten) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    auto process = openChild(child);
    ASSERT_NE(process, nullptr);
    // The child ends only after the source is open, as an id without a process would already be
    // refused by open().
    ASSERT_EQ(child.process->stop(), 0);

    Byte destination[16];
    // A read has no error text, so a process that is gone looks like unreadable memory; only the
    // write gives the reason.
    EXPECT_EQ(process->read(child.readWrite(), sizeof destination, destination), 0U);
    std::string error;
    EXPECT_FALSE(process->write(child.readWrite(), sizeof destination, destination, error));
    EXPECT_EQ(error, std::strerror(ESRCH));
}

TEST(ProcessSource, RefusesProcessesThatCannotBeOpened) {
    struct Case {
        const char* name;
        std::int64_t processId;
        // Held as a string because strerror() may reuse its buffer on the next call.
        std::string expectedError;
    };
    // The id 2^40 has only zeros in its low 32 bits, so cutting it to a 32-bit process id would
    // turn it into 0. The range has to be checked before the conversion. The last id fits but lies
    // above the largest that Linux hands out.
    const Case cases[] = {
        {"zero", 0, std::strerror(ESRCH)},
        {"negative", -5, std::strerror(ESRCH)},
        {"beyond the largest process id", std::int64_t{1} << 40, std::strerror(ESRCH)},
        // No /proc entry: the reason says the process is gone, not which file is missing.
        {"process id nobody has", 0x3FFFFFFF, "Process 1073741823 has exited (no process runs with that id)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(ProcessSource::open(c.processId, error), nullptr);
        EXPECT_EQ(error, c.expectedError);
    }
}

TEST(ProcessSource, ReadsItsOwnProcess) {
    const auto bytes = countingBytes(16384, 7);
    std::string error;
    auto process = ProcessSource::open(::getpid(), error);
    ASSERT_NE(process, nullptr) << error;
    std::vector<Byte> destination(bytes.size());
    // In the test's own process a pointer is already the address to read, so the vector can serve
    // as source and as expected result.
    ASSERT_EQ(process->read(reinterpret_cast<Address>(bytes.data()), bytes.size(), destination.data()),
              bytes.size());
    EXPECT_EQ(destination, bytes);
}

} // namespace
} // namespace tav
