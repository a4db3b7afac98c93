// An ELF file opened at an address lies as the loader lays it out: each
// loadable segment at the address + its p_vaddr, zeros past its file part,
// nothing between the segments. Searches, print, status, save, export and
// import see it so; a module of a live process compared with a copy of its
// file differs only where the loader relocated it.

#include "tests/batch/batch_run.h"
#include "tests/support/child_process.h"
#include "tests/support/command_output.h"
#include "tests/support/elf_bytes.h"
#include "tests/support/proc_maps.h"
#include "tests/support/temporary_folder.h"

#include <elf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using Bytes = std::vector<std::uint8_t>;

template <typename Value> void put(Bytes& bytes, std::size_t offset, const Value& value) {
    putBytes(bytes, offset, value);
}

Elf64_Phdr programHeader(Elf64_Word type, Elf64_Word flags, Elf64_Off offset, Elf64_Addr address,
                         Elf64_Xword fileSize, Elf64_Xword memorySize) {
    Elf64_Phdr entry{};
    entry.p_type = type;
    entry.p_flags = flags;
    entry.p_offset = offset;
    entry.p_vaddr = address;
    entry.p_paddr = address;
    entry.p_filesz = fileSize;
    entry.p_memsz = memorySize;
    entry.p_align = 0x1000;
    return entry;
}

// A 64-bit ELF file of 0x300 bytes: its bytes count up from 0x40 past the
// headers, "HELLO" at 0x210 and "WORLD" at 0x280. Segment one loads 0x000 -
// 0x1FF at 0x0000 (r-x); segment two loads 0x200 - 0x23F at 0x1200 (rw-),
// 0x40 zeros after them. The note at 0x280 is loaded by neither.
Bytes twoSegmentElf(Elf64_Half type = ET_DYN, Elf64_Addr linkedAt = 0) {
    Bytes file = countingBytes(0x300);
    Elf64_Ehdr header = elf64Header(type);
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 3;
    put(file, 0, header);
    put(file, 0x40, programHeader(PT_LOAD, PF_R | PF_X, 0, linkedAt, 0x200, 0x200));
    put(file, 0x40 + sizeof(Elf64_Phdr),
        programHeader(PT_LOAD, PF_R | PF_W, 0x200, linkedAt + 0x1200, 0x40, 0x80));
    put(file, 0x40 + 2 * sizeof(Elf64_Phdr),
        programHeader(PT_NOTE, PF_R, 0x280, linkedAt + 0x280, 0x10, 0x10));
    std::memcpy(file.data() + 0x210, "HELLO", 5);
    std::memcpy(file.data() + 0x280, "WORLD", 5);
    return file;
}

class BatchSegmentsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    const std::string elf = folder.writeFile("two.so", twoSegmentElf());
    const std::string opened = "open " + elf + " AT 0x10000\n";
};

TEST_F(BatchSegmentsTest, EachSegmentLiesAtItsAddressAndNothingBetween) {
    struct Case {
        const char* name;
        std::string script;
        std::string out;
    };
    const Case cases[] = {
        {"a find reaches the second segment", "select 0x10000\nfind \"HELLO\"\nstatus\n",
         "11210\t5 B\t4C4C4548h\ttwo.so rw-p\n"},
        {"bytes no segment loads are never found", "select 0x10000\nfind \"WORLD\"\n",
         "End of file/block has been reached.\n"},
        {"the first segment's bytes", "select 0x10104\nprint 4\n",
         "010104 04 05 06 07                                     ....\n"},
        {"zeros past the file part, then the end", "select 0x1123E\nprint 0x50\n",
         "01123E 3E 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 >?..............\n"
         "01124E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n"
         "01125E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n"
         "01126E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................\n"
         "01127E 00 00                                           ..\n"},
        {"a print over the gap goes on at the next segment", "select 0x101FE\nprint 0x1004\n",
         "0101FE FE FF                                           ..\n"
         "011200 00 01                                           ..\n"},
        {"between the segments lies nothing", "select 0x10800\nstatus\nprint 4\n",
         "10800\t4736 B\t\tunmapped\n"},
        {"a search backward from the second segment finds in the first",
         "select 0x11210\nfind 0xFE 0xFF\nprevious\nstatus\n",
         "End of file/block has been reached.\n101FE\t2 B\tFFFEh\ttwo.so r-xp\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchRun run = runScript(opened + c.script, {});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// The same file opened plainly, or any other file placed, lies flat.
TEST_F(BatchSegmentsTest, APlainOpenAndOtherFilesLieFlat) {
    const BatchRun plain = runScript("select 0\nfind \"WORLD\"\nstatus\n", {elf});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_THAT(plain.out, StartsWith("0280\t")) << plain.out;

    Bytes damaged = twoSegmentElf();
    put(damaged, 0x40 + sizeof(Elf64_Phdr) + offsetof(Elf64_Phdr, p_filesz), Elf64_Xword{0x1000});
    const std::string cut = folder.writeFile("cut.so", damaged);
    const BatchRun flat =
        runScript("open " + cut + " AT 0x10000\nselect 0x10000\nfind \"WORLD\"\nstatus\n", {});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_THAT(flat.out, StartsWith("10280\t")) << "a segment past the file's end: " << flat.out;
}

// An executable linked at 0x400000 placed at its load address lies where
// the loader puts it, not at twice that.
TEST_F(BatchSegmentsTest, AnExecutableLinkedHighLiesAtItsLoadAddress) {
    const std::string executable = folder.writeFile("program", twoSegmentElf(ET_EXEC, 0x400000));
    const BatchRun run =
        runScript("open " + executable + " AT 0x400000\nselect 0x400000\nfind \"HELLO\"\nstatus\n", {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("401210\t")) << run.out;
}

TEST_F(BatchSegmentsTest, SaveExportAndImportKeepFileOffsets) {
    Bytes expected = twoSegmentElf();
    expected[0x210] = 0x41;
    expected[0x105] = 0x42;
    const std::string saved = folder.pathOf("saved.so");
    const std::string script = folder.pathOf("patches.tav");
    const BatchRun made =
        runScript(opened + "select 0x11210\nwrite 0x41\nselect 0x10105\nwrite 0x42\nexport " + script +
                      "\nsave " + saved + "\n",
                  {});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(folder.readFile("saved.so"), expected);
    std::ifstream exported(script);
    std::stringstream text;
    text << exported.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("select 0x210 1\n")) << text.str();
    EXPECT_THAT(text.str(), HasSubstr("select 0x105 1\n")) << text.str();

    const std::string again = folder.pathOf("again.so");
    const BatchRun imported =
        runScript(opened + "import " + script + "\nselect 0x11210\nstatus\nsave " + again + "\n", {});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_THAT(imported.out, StartsWith("11210\t4736 B\t41h\ttwo.so rw-p\n")) << imported.out;
    EXPECT_EQ(folder.readFile("again.so"), expected);
}

TEST_F(BatchSegmentsTest, PatchesWhereTheFileHoldsNoBytesAreRefusedNotDropped) {
    for (const char* where : {"0x11250", "0x10800"}) {
        SCOPED_TRACE(where);
        const std::string saved = folder.pathOf("saved.so");
        const BatchRun save =
            runScript(opened + "select " + where + "\nwrite 0x41\nsave " + saved + "\n", {});
        EXPECT_EQ(save.status, 1);
        EXPECT_THAT(save.err, HasSubstr("holds no bytes")) << save.err;
        EXPECT_FALSE(folder.exists("saved.so"));
        const BatchRun exported = runScript(
            opened + "select " + where + "\nwrite 0x41\nexport " + folder.pathOf("p.tav") + "\n", {});
        EXPECT_EQ(exported.status, 1);
        EXPECT_THAT(exported.err, HasSubstr("holds no bytes")) << exported.err;
    }
    // A patch file's offset that no segment loads has no address here.
    const std::string script = folder.writeFile("note.tav", "select 0x280 1\nwrite 0x41\n");
    const BatchRun imported = runScript(opened + "import " + script + "\n", {});
    EXPECT_EQ(imported.status, 1);
    EXPECT_THAT(imported.err, HasSubstr("no segment")) << imported.err;
}

// Compared with the loaded image (laid out by hand, the gap filled with EE),
// the placed file differs only where the image was changed in a segment:
// the gap's bytes are passed over, both ways.
TEST_F(BatchSegmentsTest, TheDifferenceSearchPassesOverTheGaps) {
    const Bytes file = twoSegmentElf();
    Bytes image(0x1280, 0xEE);
    std::copy(file.begin(), file.begin() + 0x200, image.begin());
    std::copy(file.begin() + 0x200, file.begin() + 0x240, image.begin() + 0x1200);
    std::fill(image.begin() + 0x1240, image.end(), 0);
    image[0x1230] ^= 0xFF;
    // Past the ELF header, so that it lies flat.
    const std::string loaded = folder.writeFile("image.bin", Bytes(image.begin() + 0x100, image.end()));
    const BatchRun run =
        runScript("open " + loaded + " AT 0x10100\nlower\n" + opened +
                      "select 0x10100\nfind DIFFERENCE\nstatus\nnext\nselect 0x11280\nprevious\n"
                      "status\n",
                  {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("11230\t")) << run.out;
    EXPECT_THAT(run.out, HasSubstr("End of file/block has been reached.\n11230\t")) << run.out;
}

// The relocations readelf lists in a file: the offsets of the 8 bytes each
// one writes (all of x86-64's that a library carries write 8).
std::vector<std::uint64_t> relocatedOffsets(const std::string& text) {
    std::vector<std::uint64_t> offsets;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string offset;
        std::string info;
        std::string type;
        if (words >> offset >> info >> type && type.starts_with("R_X86_64_")) {
            offsets.push_back(std::stoull(offset, nullptr, 16));
        }
    }
    return offsets;
}

struct SectionRange {
    std::uint64_t address = 0;
    std::uint64_t size = 0;
};

// The address and size of the section named name in readelf -SW's table.
SectionRange sectionNamed(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t close = line.find("] ");
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream words(line.substr(close + 2));
        std::string found;
        std::string type;
        std::string address;
        std::string offset;
        std::string size;
        if (words >> found >> type >> address >> offset >> size && found == name) {
            return {std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)};
        }
    }
    return {};
}

struct LoadSegment {
    std::uint64_t address = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t memorySize = 0;
    bool writable = false;
};

// The LOAD lines of readelf -lW.
std::vector<LoadSegment> loadSegments(const std::string& text) {
    std::vector<LoadSegment> segments;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string type;
        std::string offset;
        std::string address;
        std::string physical;
        std::string fileSize;
        std::string memorySize;
        if (words >> type >> offset >> address >> physical >> fileSize >> memorySize && type == "LOAD") {
            segments.push_back({std::stoull(address, nullptr, 16), std::stoull(fileSize, nullptr, 16),
                                std::stoull(memorySize, nullptr, 16), line.find(" RW") != std::string::npos});
        }
    }
    return segments;
}

// A module of a live process (zlib, which this test program links, so a
// child forked from it has it loaded) compared with a copy of its file: its
// writable segment lies at p_vaddr, not at its file offset, so the only
// differences are the loader's: the 8 bytes of each relocation, the
// pointers of .dynamic it adjusts, the two words of .got.plt it fills in
// (its link map and resolver) and what the library may have written into
// its .bss. The search then runs to the end.
TEST(ModuleComparisonTest, ALoadedLibraryDiffersFromItsFileOnlyWhereRelocated) {
    if (!programAvailable("readelf")) {
        GTEST_SKIP() << "readelf is not installed";
    }
    ChildProcess child([] { return std::vector<std::uint64_t>{}; });
    ASSERT_TRUE(child.started());
    std::string library;
    for (const MapsEntry& entry : mapsOf(child.pid())) {
        if (std::filesystem::path(entry.path).filename().string().starts_with("libz.so")) {
            library = entry.path;
            break;
        }
    }
    ASSERT_FALSE(library.empty()) << "zlib is not loaded";
    const std::string name = std::filesystem::path(library).filename().string();
    const std::optional<std::uint64_t> base = lowestMappingOf(child.pid(), name);
    ASSERT_TRUE(base.has_value());
    TemporaryFolder folder;
    const std::string copy = folder.pathOf(name);
    std::filesystem::copy_file(library, copy);

    const std::optional<std::string> relocations = commandOutput({"readelf", "-rW", copy});
    const std::optional<std::string> headers = commandOutput({"readelf", "-lW", copy});
    const std::optional<std::string> sections = commandOutput({"readelf", "-SW", copy});
    ASSERT_TRUE(relocations && headers && sections);
    const SectionRange dynamic = sectionNamed(*sections, ".dynamic");
    const SectionRange table = sectionNamed(*sections, ".got.plt");
    const std::vector<std::uint64_t> relocated = relocatedOffsets(*relocations);
    const std::vector<LoadSegment> segments = loadSegments(*headers);
    ASSERT_FALSE(relocated.empty());
    const auto writable =
        std::find_if(segments.begin(), segments.end(), [](const LoadSegment& each) { return each.writable; });
    ASSERT_NE(writable, segments.end());

    char at[32];
    std::snprintf(at, sizeof at, "0x%llx", static_cast<unsigned long long>(*base));
    std::string script = "process " + std::to_string(child.pid()) + "\nlower\nopen " + copy + " AT " + at +
                         "\nselect " + at + "\nfind DIFFERENCE\nstatus\n";
    for (std::size_t step = 0; step < relocated.size() * 8 + 64; ++step) {
        script += "next\nstatus\n";
    }
    const BatchRun run = runScript(script, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("End of file/block has been reached.")) << "the search did not run out";

    std::set<std::uint64_t> differences;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find('\t') != std::string::npos) {
            differences.insert(std::stoull(line.substr(0, line.find('\t')), nullptr, 16));
        }
    }
    std::size_t inWritable = 0;
    for (const std::uint64_t address : differences) {
        const std::uint64_t offset = address - *base;
        const bool byRelocation = std::any_of(relocated.begin(), relocated.end(), [&](std::uint64_t each) {
            return offset >= each && offset < each + 8;
        });
        const bool inBss = offset >= writable->address + writable->fileSize &&
                           offset < writable->address + writable->memorySize;
        const bool inDynamic = offset - dynamic.address < dynamic.size;
        const bool inLoaderWords = offset - table.address >= 8 && offset - table.address < 24;
        EXPECT_TRUE(byRelocation || inBss || inDynamic || inLoaderWords)
            << std::hex << "a difference at +0x" << offset << " that no relocation explains";
        inWritable +=
            offset >= writable->address && offset < writable->address + writable->memorySize ? 1 : 0;
    }
    EXPECT_GT(inWritable, 0U) << "no relocation was compared";
}

} // namespace
} // namespace tav::test
