/*
 * Checks the parsers for the text of /proc/PID/maps, stat and status on literal strings, so no
 * live process is needed. The maps tests work in two stages: parseMaps() turns text into MapsLine
 * records, then modulesFromMaps(), heapsFromMaps() and memoryBaseFromMaps() derive their results
 * from those records. The stat and status tests call their parsers directly and look at the fields
 * read and at how bad text is refused. The tests share only the constant BASH_MAPS, whose line
 * order the indices and counts below depend on, so they can run in any order.
 */
#include "source/proc_text.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// A bash-like process: the executable in four mappings, a library mapped
// twice with a gap between, [heap], an anonymous read-write region, a named
// anonymous region, a read-only anonymous guard, [stack], [vdso], a path with
// a space and a deleted file.
constexpr std::string_view BASH_MAPS =
    "55d0c3a4b000-55d0c3a7a000 r--p 00000000 08:01 1835019                    /usr/bin/bash\n"
    "55d0c3a7a000-55d0c3b6b000 r-xp 0002f000 08:01 1835019                    /usr/bin/bash\n"
    "55d0c3b6b000-55d0c3ba2000 r--p 00120000 08:01 1835019                    /usr/bin/bash\n"
    "55d0c3ba3000-55d0c3bac000 rw-p 00157000 08:01 1835019                    /usr/bin/bash\n"
    "55d0c3bac000-55d0c3bb7000 rw-p 00000000 00:00 0 \n"
    "55d0c4b9e000-55d0c4d2f000 rw-p 00000000 00:00 0                          [heap]\n"
    "7f1e2a000000-7f1e2a021000 rw-p 00000000 00:00 0                          [anon:glibc.malloc]\n"
    "7f1e2a021000-7f1e2e000000 ---p 00000000 00:00 0 \n"
    "7f1e2e5d2000-7f1e2e5f8000 r--p 00000000 08:01 1836188                    "
    "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1e2e5f8000-7f1e2e74d000 r-xp 00026000 08:01 1836188                    "
    "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1e2e74d000-7f1e2e7a0000 r--p 0017b000 08:01 1836188                    "
    "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1e2e7a0000-7f1e2e7a4000 r--p 001cd000 08:01 1836188                    "
    "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1e2e7a4000-7f1e2e7a6000 rw-p 001d1000 08:01 1836188                    "
    "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7f1e2e7b0000-7f1e2e7b1000 r--s 00000000 08:01 42                         /tmp/my data.bin\n"
    "7f1e2e7c0000-7f1e2e7c1000 rw-s 00000000 00:01 77                         /memfd:shared (deleted)\n"
    "7ffd1b6f0000-7ffd1b711000 rw-p 00000000 00:00 0                          [stack]\n"
    "7ffd1b7d8000-7ffd1b7da000 r-xp 00000000 00:00 0                          [vdso]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";

// The indices are zero-based lines of BASH_MAPS: 1 is the executable's r-xp mapping, 4 the first
// one without a path, 13 the path with a space and 17 [vsyscall]. A line inserted into the sample
// shifts them.
TEST(ProcMaps, ReadsEveryFieldOfALine) {
    std::vector<MapsLine> lines = parseMaps(BASH_MAPS);
    ASSERT_EQ(lines.size(), 18u);
    const MapsLine& code = lines[1];
    EXPECT_EQ(code.start, 0x55d0c3a7a000u);
    EXPECT_EQ(code.end, 0x55d0c3b6b000u);
    EXPECT_TRUE(code.readable);
    EXPECT_FALSE(code.writable);
    EXPECT_TRUE(code.executable);
    EXPECT_FALSE(code.shared);
    EXPECT_EQ(code.offset, 0x2f000u);
    EXPECT_EQ(code.inode, 1835019u);
    EXPECT_EQ(code.path, "/usr/bin/bash");
    EXPECT_EQ(code.protectionFlags(), HEAP_READ | HEAP_EXECUTE);

    // This sample line ends in a blank after the inode, and the blank must not end up in the path.
    EXPECT_EQ(lines[4].path, "");
    EXPECT_TRUE(lines[4].isAnonymous());
    EXPECT_EQ(lines[13].path, "/tmp/my data.bin");
    EXPECT_TRUE(lines[13].shared);
    EXPECT_EQ(lines[17].start, 0xffffffffff600000u); // addresses above 2^63 read whole
}

TEST(ProcMaps, SkipsLinesThatDoNotRead) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The address case has 17 hexadecimal digits, which is 2^64 and up. A parser that let the
    // value wrap would read the range as 0 to 0x1000 and accept the line.
    const Case cases[] = {
        {"no dash in the range", "55d0c3a4b000 r--p 00000000 08:01 1 /a\n"},
        {"end below start", "2000-1000 r--p 00000000 08:01 1 /a\n"},
        {"not hexadecimal", "zz00-1000 r--p 00000000 08:01 1 /a\n"},
        {"address past 64 bits", "10000000000000000-10000000000001000 r--p 00000000 08:01 1 /a\n"},
        {"short permissions", "1000-2000 r- 00000000 08:01 1 /a\n"},
        {"no device", "1000-2000 r--p 00000000\n"},
        {"inode not a number", "1000-2000 r--p 00000000 08:01 x /a\n"},
        {"empty line", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The valid line follows each bad one, so a single [heap] result shows both that the bad
        // line was dropped and that parsing went on after it.
        std::string text = std::string(c.text) + "3000-4000 rw-p 00000000 00:00 0 [heap]"; // no final newline
        std::vector<MapsLine> lines = parseMaps(text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].path, "[heap]");
    }
}

// Eleven of the 18 lines carry a file path and fold into four modules. The other seven, nameless
// or with a bracketed name, yield none.
TEST(ProcMaps, GroupsModulesByPathInOrderOfFirstMapping) {
    std::vector<ModuleEntry> modules = modulesFromMaps(parseMaps(BASH_MAPS));
    ASSERT_EQ(modules.size(), 4u);
    EXPECT_EQ(modules[0].name, "bash");
    EXPECT_EQ(modules[0].path, "/usr/bin/bash");
    EXPECT_EQ(modules[0].baseAddress, 0x55d0c3a4b000u);
    // The size is 0x161000, from the first start to the last end, although nothing is mapped from
    // 55d0c3ba2000 to 55d0c3ba3000.
    EXPECT_EQ(modules[0].size, 0x55d0c3bac000u - 0x55d0c3a4b000u); // the gap counts
    EXPECT_EQ(modules[1].name, "libc.so.6");
    EXPECT_EQ(modules[1].baseAddress, 0x7f1e2e5d2000u);
    EXPECT_EQ(modules[1].size, 0x7f1e2e7a6000u - 0x7f1e2e5d2000u);
    EXPECT_EQ(modules[2].name, "my data.bin");
    EXPECT_EQ(modules[2].size, 0x1000u);
    // The name loses the folder part and also the " (deleted)" suffix that the maps line carries.
    EXPECT_EQ(modules[3].name, "memfd:shared");
}

// Taking the start of the first line and the end of the last would give 0x5000 to 0x4000. Lowest
// and highest give 0x1000 to 0x6000, hence the size 0x5000.
TEST(ProcMaps, ModuleTakesLowestStartAndHighestEndWhateverTheLineOrder) {
    std::vector<ModuleEntry> modules =
        modulesFromMaps(parseMaps("5000-6000 r--p 00000000 08:01 9 /lib/a.so\n"
                                  "1000-2000 r--p 00000000 08:01 9 /lib/a.so\n"
                                  "3000-4000 r--p 00000000 08:01 9 /lib/a.so\n"));
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].baseAddress, 0x1000u);
    EXPECT_EQ(modules[0].size, 0x5000u);
}

TEST(ProcMaps, HeapsAreTheHeapAndAnonymousReadWriteMappings) {
    std::vector<HeapEntry> heaps = heapsFromMaps(parseMaps(BASH_MAPS), 4242);
    // Not the file mappings (even writable ones), not ---p, not [stack] or [vdso].
    ASSERT_EQ(heaps.size(), 3u);
    // A heap's id is the start address of its mapping. The three are the nameless mapping after
    // the executable, [heap] and [anon:glibc.malloc], in the order of the lines.
    EXPECT_EQ(heaps[0].heapId, 0x55d0c3bac000u);
    EXPECT_EQ(heaps[0].size, 0xb000u);
    EXPECT_EQ(heaps[1].heapId, 0x55d0c4b9e000u);
    EXPECT_EQ(heaps[2].heapId, 0x7f1e2a000000u);
    for (const HeapEntry& heap : heaps) {
        EXPECT_EQ(heap.processId, 4242);
        EXPECT_EQ(heap.flags, HEAP_READ | HEAP_WRITE);
    }
}

// The literal 7 pins the numeric values as well: read, write and execute together must fill
// exactly the low three bits, so renumbering a constant fails here.
TEST(ProcMaps, ExecutableHeapKeepsItsExecuteBit) {
    std::vector<HeapEntry> heaps = heapsFromMaps(parseMaps("1000-2000 rwxp 00000000 00:00 0 \n"), 1);
    ASSERT_EQ(heaps.size(), 1u);
    EXPECT_EQ(heaps[0].flags, 7u);
}

// The path is compared whole, suffix included, and a path that no mapping carries gives 0.
TEST(ProcMaps, MemoryBaseIsTheExecutablesLowestMapping) {
    std::vector<MapsLine> maps = parseMaps(BASH_MAPS);
    EXPECT_EQ(memoryBaseFromMaps(maps, "/usr/bin/bash"), 0x55d0c3a4b000u);
    EXPECT_EQ(memoryBaseFromMaps(maps, "/usr/bin/other"), 0u);
    // A deleted executable: the link and the maps both carry the suffix.
    std::vector<MapsLine> deleted = parseMaps("4000-5000 r--p 00000000 08:01 3 /opt/tool (deleted)\n");
    EXPECT_EQ(memoryBaseFromMaps(deleted, "/opt/tool (deleted)"), 0x4000u);
}

// The command name runs from the first opening to the last closing parenthesis, as the kernel does
// not escape it. Counting the numbers after the state letter, flags is the 6th, priority the 15th,
// nice the 16th, the start time the 19th and the virtual size the 20th.
TEST(ProcStat, ReadsTheFieldsAfterTheLastParenthesis) {
    // A command name with spaces and parentheses of its own.
    std::string text = "1234 (my (odd) prog) S 1 1234 1234 34816 1234 4194560 1056 0 0 0 2 1 0 0 20 0 3 0 "
                       "884422 10784768 1200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0\n";
    std::optional<StatFields> stat = parseStat(text);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "my (odd) prog");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->flags, 4194560u);
    EXPECT_EQ(stat->priority, 20);
    EXPECT_EQ(stat->nice, 0);
    EXPECT_EQ(stat->startTime, 884422u);
    EXPECT_EQ(stat->virtualSize, 10784768u);
    EXPECT_TRUE(stat->hasAddressSpace());
}

TEST(ProcStat, TellsProcessesWithoutAddressSpace) {
    struct Case {
        const char* name;
        const char* text;
        bool hasAddressSpace;
    };
    // The virtual size, the 20th number after the state, is 4096 in the first text and 0 in the
    // other two, in line with the expected answers.
    const Case cases[] = {
        {"user process, real-time priority",
         "10 (worker) R 1 10 10 0 -1 4194304 0 0 0 0 0 0 0 0 -51 0 1 0 5 4096 1 0", true},
        {"kernel thread", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0 0", false},
        {"zombie", "77 (gone) Z 1 77 77 0 -1 4227084 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<StatFields> stat = parseStat(c.text);
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->hasAddressSpace(), c.hasAddressSpace);
    }
    // Priority is signed: real-time scheduling shows up as a negative number, which an unsigned
    // read would refuse or turn into a huge value.
    EXPECT_EQ(parseStat(cases[0].text)->priority, -51);
}

TEST(ProcStat, RefusesTruncatedOrMalformedText) {
    // One flaw refuses the whole text, so the caller gets no partly filled record. Besides missing
    // fields, the list has a word in place of the flags number, parentheses in reverse order and a
    // state of two letters.
    const char* texts[] = {
        "",
        "1234 prog S 1",
        "1234 (prog) S 1 1234 1234 34816 1234 4194560 1056 0 0 0 2 1 0 0 20 0 3", // stops before vsize
        "1234 (prog) S 1 1234 1234 34816 1234 flags 1056 0 0 0 2 1 0 0 20 0 3 0 884422 10784768",
        "1234 (prog",
        "1234 ) prog (",
        "1234 (prog)",
        "()",
        "1234 (prog) SS 1 1234 1234 34816 1234 4194560 1056 0 0 0 2 1 0 0 20 0 3 0 884422 10784768",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseStat(text));
    }
}

TEST(ProcStatus, ReadsTheThreadGroupAndTheLowCpuMask) {
    struct Case {
        const char* name;
        const char* cpusAllowed;
        std::optional<std::uint32_t> low;
    };
    // The kernel writes the mask in 32-bit groups, highest CPUs first. In "00000001,8000000f" the
    // first group stands for CPU 32 and the last for CPUs 0 to 3 and 31, so 0x8000000f is kept.
    // Nine digits such as 1ffffffff need 33 bits and are refused, not cut.
    const Case cases[] = {
        {"one group", "ff", 0xffu},
        {"short mask", "3", 3u},
        {"two groups: the last is the low one", "00000001,8000000f", 0x8000000fu},
        {"many groups", "ffffffff,ffffffff,00000000,0000ff00", 0xff00u},
        {"not hexadecimal", "zz", std::nullopt},
        {"group wider than 32 bits", "1ffffffff", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tgid and Pid differ so that mixing them up shows, and Cpus_allowed_list begins like the
        // wanted key, so keys must match up to the colon.
        std::string text =
            std::string("Name:\tbash\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t4321\nPid:\t4325\n"
                        "Cpus_allowed:\t") +
            c.cpusAllowed + "\nCpus_allowed_list:\t0-7\n";
        StatusFields status = parseStatus(text);
        EXPECT_EQ(status.threadGroupId, 4321);
        EXPECT_EQ(status.cpusAllowedLow, c.low);
    }
    // A missing mask is an empty optional, distinct from a mask of 0.
    EXPECT_FALSE(parseStatus("Name:\tx\n").cpusAllowedLow);
}

TEST(ProcNames, BaseNameAndFirstArgument) {
    EXPECT_EQ(baseName("/usr/bin/bash"), "bash");
    EXPECT_EQ(baseName("/opt/tool (deleted)"), "tool");
    EXPECT_EQ(baseName("bash"), "bash");
    EXPECT_EQ(baseName("/usr/bin/"), "");
    // The explicit length keeps the embedded zero bytes: built from the pointer alone, the view
    // would already end after python3 and the test would prove nothing.
    EXPECT_EQ(firstArgument(std::string_view("/usr/bin/python3\0-m\0http.server\0", 32)), "/usr/bin/python3");
    EXPECT_EQ(firstArgument(""), "");
}

} // namespace
} // namespace tav
