// The batch command structure over real files, and Tav's own definitions
// checked against independent readers of the same files: readelf for ELF,
// Python's zipfile, gzip, wave and zlib, and ImageMagick's identify for the
// images.

#include "batch/batch.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

namespace tav::test {
namespace {

using ::testing::StartsWith;

// The two outputs are kept apart, so a test can show that a failed command still printed its
// earlier rows. The status is -1 until a run sets it.
struct BatchRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls the batch mode in this process, with no program started. The files are opened before the
// script's first line, so a script may begin with structure at once.
BatchRun runScript(const std::string& script, const std::vector<std::string>& files) {
    std::istringstream input(script);
    std::ostringstream out;
    std::ostringstream err;
    BatchRun run;
    run.status = runBatch(input, files, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The definitions are read from the source tree, so these tests check the very files in
// resources/formats.
std::string shipped(const std::string& name) {
    return sourceDirectory() + "/resources/formats/" + name + ".ksy";
}

// What a command prints, run by the shell.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // ADD_FAILURE is used because the ASSERT macros return without a value, which a function
        // returning a string cannot do.
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char chunk[4096];
    std::size_t count = 0;
    // The chunk has no terminator and may hold zero bytes, so it is appended by its count.
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, count);
    }
    // pclose gives the shell's wait status. A tool that is not installed makes the shell exit with
    // 127, so it fails the test here instead of passing as empty output.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// The listing's values by path.
std::map<std::string, std::string> valuesOf(const std::string& listing) {
    // A row has four columns parted by tabs: address, size, path and value. The row "1000, 2,
    // count, 2 (0x2)" is stored as "count" with "2 (0x2)"; address and size are dropped.
    std::map<std::string, std::string> values;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        const auto third = line.find('\t', second + 1);
        // The value is all that follows the third tab, so it may be empty, as it is for a field
        // that only holds others.
        values[line.substr(second + 1, third - second - 1)] = line.substr(third + 1);
    }
    return values;
}

// The number in "1234 (0x4D2)" or "name (3)".
std::string numberIn(const std::string& value) {
    // A leading digit means the number comes first: "1234 (0x4D2)" gives "1234". Otherwise it is
    // inside the brackets: in "name (3)" open is 4 and the size 8, so one character is taken from
    // index 6, the "3". Text without brackets comes back whole.
    const auto open = value.find(" (");
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) {
        return open == std::string::npos ? value : value.substr(open + 2, value.size() - open - 3);
    }
    return value.substr(0, open);
}

// Takes off the outer quotes only; escapes inside stay as they are, and a value without quotes is
// returned unchanged.
std::string unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
}

// A failed run is reported but its output is still returned. The callers look paths up with at(),
// which throws for a path the listing lacks, so a missing field fails the test too.
std::string listed(const std::string& definition, const std::string& file) {
    const BatchRun run = runScript("structure " + shipped(definition) + "\n", {file});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    return run.out;
}

TEST(StructureBatch, PrintsAddressSizePathAndValueOfEveryField) {
    TemporaryFolder folder;
    // The big-endian count 00 02 gives two items of one byte each, and the instance is computed
    // from the count without reading any bytes.
    const std::string definition = folder.writeFile("t.ksy", R"(meta:
  id: t
  endian: be
seq:
  - id: count
    type: u2
  - id: items
    type: item
    repeat: expr
    repeat-expr: count
types:
  item:
    seq:
      - id: tag
        type: str
        size: 1
        encoding: ASCII
instances:
  doubled:
    value: count * 2
)");
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{0, 2, 'x', 'y'});
    // The file placed at 0x1000: addresses are the buffer's.
    const BatchRun run = runScript("open " + data + " AT 0x1000\nstructure " + definition + "\n", {});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // A repeated field has a row for the whole and then one for each item, followed by that item's
    // fields. The computed instance comes last, with size 0 at the start of the buffer.
    EXPECT_EQ(run.out, "1000\t2\tcount\t2 (0x2)\n"
                       "1002\t2\titems\t\n"
                       "1002\t1\titems[0]\t\n"
                       "1002\t1\titems[0].tag\t\"x\"\n"
                       "1003\t1\titems[1]\t\n"
                       "1003\t1\titems[1].tag\t\"y\"\n"
                       "1000\t0\tdoubled\t4 (0x4)\n");
}

TEST(StructureBatch, DataThatDoesNotFitPrintsTheFieldsBeforeItThenFails) {
    TemporaryFolder folder;
    const std::string definition =
        folder.writeFile("t.ksy", "seq:\n  - id: a\n    type: u1\n  - id: magic\n    contents: [1, 2]\n");
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{9, 1, 3});
    // The status command after the failing line prints nothing, which shows that the script stops
    // at its first error.
    const BatchRun run = runScript("structure " + definition + "\nstatus\n", {data});
    // The byte 9 fits field a, so its row is printed; magic then reads 01 03 where it wants 01 02
    // and gets no row.
    EXPECT_EQ(run.out, "0\t1\ta\t9 (0x9)\n");
    EXPECT_EQ(run.err, "tav: line 1: magic: contents mismatch: expected 01 02, read 01 03\n");
    EXPECT_EQ(run.status, 1);
}

TEST(StructureBatch, ADefinitionThatDoesNotParseFailsWithItsPlace) {
    TemporaryFolder folder;
    const std::string definition =
        folder.writeFile("bad.ksy", "seq:\n  - id: a\n    type: u1\n    colour: red\n");
    const std::string data = folder.writeFile("data.bin", std::vector<std::uint8_t>{1});
    const BatchRun run = runScript("structure " + definition + "\n", {data});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tav: line 1: " + definition + ":4:5: the key 'colour' is not supported in a field\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(runScript("structure\n", {data}).err, "tav: line 1: structure needs a PATH.ksy\n");
}

// The listing prints numbers in decimal and readelf mostly in hexadecimal, so both sides are
// parsed and compared as numbers.
TEST(ShippedDefinitions, ElfAgreesWithReadelf) {
    const std::string file = "/usr/bin/ls";
    const auto values = valuesOf(listed("elf", file));
    // Sections: readelf -SW lines "[ N] name type address offset size ...".
    const std::string sections = commandOutput("LC_ALL=C readelf -SW " + file);
    // The groups are index, name, type, address, offset and size. Indexes below 10 are padded, as
    // in "[ 1]", hence the spaces allowed after the bracket.
    const std::regex sectionLine(R"(\[ *(\d+)\] +(\S*) +(\S+) +([0-9a-f]+) +([0-9a-f]+) +([0-9a-f]+))");
    int sectionCount = 0;
    for (std::sregex_iterator it(sections.begin(), sections.end(), sectionLine), end; it != end; ++it) {
        const std::string index = (*it)[1];
        // Section 0 is the unnamed null entry. It is left out here and added back where the count
        // is compared with the header's.
        if (index == "0") {
            continue;
        }
        const std::string at = "header.section_headers[" + index + "].";
        EXPECT_EQ(unquoted(values.at(at + "name")), (*it)[2].str()) << index;
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "offset"))), std::stoull((*it)[5], nullptr, 16))
            << index;
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "section_size"))), std::stoull((*it)[6], nullptr, 16))
            << index;
        ++sectionCount;
    }
    // Guards against a pattern that matches nothing: the loop would then check no section and
    // still pass.
    EXPECT_GT(sectionCount, 20);
    EXPECT_EQ(std::to_string(sectionCount + 1), numberIn(values.at("header.section_header_count")));
    // Program headers: "TYPE offset virtual physical filesize memsize flags align".
    const std::string segments = commandOutput("LC_ALL=C readelf -lW " + file);
    // The groups are type, offset, virtual address and file size; the physical address is matched
    // but not kept. Requiring 0x after the type leaves out the heading line.
    const std::regex segmentLine(
        R"(\n +([A-Z_]+) +0x([0-9a-f]+) +0x([0-9a-f]+) +0x[0-9a-f]+ +0x([0-9a-f]+))");
    int segmentCount = 0;
    for (std::sregex_iterator it(segments.begin(), segments.end(), segmentLine), end; it != end; ++it) {
        // readelf prints no index for segments, so their order gives it. A line the pattern missed
        // would shift every later one, which the count below would also show.
        const std::string at = "header.program_headers[" + std::to_string(segmentCount) + "].";
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "offset"))), std::stoull((*it)[2], nullptr, 16));
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "virtual_address"))),
                  std::stoull((*it)[3], nullptr, 16));
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "file_size"))), std::stoull((*it)[4], nullptr, 16));
        ++segmentCount;
    }
    EXPECT_EQ(std::to_string(segmentCount), numberIn(values.at("header.program_header_count")));
    // Dynamic symbols: "Num: Value Size Type Bind Vis Ndx Name", in .dynsym
    // order; the first, unnamed one does not match.
    std::string dynsym;
    for (const auto& [path, value] : values) {
        // The section is found by its name, since its index differs between builds of the file.
        // Cutting "name" off the path leaves "header.section_headers[N].", ready for the fields
        // beside it.
        if (value == "\".dynsym\"") {
            dynsym = path.substr(0, path.size() - std::string("name").size());
        }
    }
    // Stops here when there is no such section, as every path built from an empty prefix would be
    // missing.
    ASSERT_NE(dynsym, "");
    const std::string symbols = commandOutput("LC_ALL=C readelf --dyn-syms -W " + file);
    const std::regex symbolLine(R"(\n *(\d+): ([0-9a-f]+) +(\d+) +\S+ +\S+ +\S+ +\S+ +([^@\s]+))");
    int symbolCount = 0;
    for (std::sregex_iterator it(symbols.begin(), symbols.end(), symbolLine), end; it != end; ++it) {
        const std::string at = dynsym + "body.symbols[" + (*it)[1].str() + "].";
        EXPECT_EQ(unquoted(values.at(at + "name")), (*it)[4].str());
        EXPECT_EQ(std::stoull(numberIn(values.at(at + "value_64"))), std::stoull((*it)[2], nullptr, 16));
        // readelf prints the size in decimal, unlike the value, so the two texts can be compared
        // directly.
        EXPECT_EQ(numberIn(values.at(at + "size_64")), (*it)[3].str());
        ++symbolCount;
    }
    EXPECT_GT(symbolCount, 50);
}

// Python writes the three files, then reads them back and prints four lines: two for the zip
// entries, one for the gzip and one for the wav. The checks below take those lines in that order.
TEST(ShippedDefinitions, ZipGzipAndWavAgreeWithPython) {
    TemporaryFolder folder;
    const std::string zip = folder.pathOf("a.zip");
    const std::string gz = folder.pathOf("a.gz");
    const std::string wav = folder.pathOf("a.wav");
    // Each reader prints what it knows, one item a line.
    const std::string python = commandOutput(
        "python3 -c '\n"
        "import zipfile, gzip, wave, zlib, sys\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
        "    z.writestr(\"first.txt\", \"hello \" * 50, compress_type=zipfile.ZIP_DEFLATED)\n"
        "    z.writestr(\"dir/second.bin\", bytes(range(40)), compress_type=zipfile.ZIP_STORED)\n"
        "with gzip.GzipFile(sys.argv[2], \"wb\", mtime=1234567890) as g:\n"
        "    g.write(b\"gzip body \" * 30)\n"
        "w = wave.open(sys.argv[3], \"wb\"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(8000)\n"
        "w.writeframes(bytes(4 * 333)); w.close()\n"
        "for info in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(info.filename, info.compress_type, info.CRC, info.compress_size, info.file_size, "
        "info.header_offset)\n"
        "g = gzip.GzipFile(sys.argv[2]); body = g.read(); print(g.mtime, len(body), zlib.crc32(body))\n"
        "r = wave.open(sys.argv[3]); print(r.getnchannels(), r.getsampwidth(), r.getframerate(), "
        "r.getnframes())\n"
        "' " +
        zip + " " + gz + " " + wav);
    std::istringstream lines(python);
    std::string line;

    const auto zipValues = valuesOf(listed("zip", zip));
    for (const int entry : {0, 1}) {
        std::getline(lines, line);
        const std::string at = "records[" + std::to_string(entry) + "].body.";
        // The offset is kept in the central directory only. With two entries, records 0 and 1 are
        // the local files and 2 and 3 their directory records, so entry 0 has its offset in record
        // 2.
        const std::string offset =
            numberIn(zipValues.at("records[" + std::to_string(entry + 2) + "].body.local_header_offset"));
        // Built in the order Python prints: name, method, CRC, packed size, full size, offset. The
        // second entry is stored, so both its sizes are 40.
        EXPECT_EQ(unquoted(zipValues.at(at + "name")) + " " + numberIn(zipValues.at(at + "compression")) +
                      " " + numberIn(zipValues.at(at + "crc32")) + " " +
                      numberIn(zipValues.at(at + "compressed_size")) + " " +
                      numberIn(zipValues.at(at + "uncompressed_size")) + " " + offset,
                  line);
    }

    const auto gzipValues = valuesOf(listed("gzip", gz));
    std::getline(lines, line);
    // The line holds the time given to GzipFile, 1234567890, the body's 300 bytes (30 times 10)
    // and its CRC, the last two from the trailer.
    EXPECT_EQ(numberIn(gzipValues.at("modified_time")) + " " + numberIn(gzipValues.at("uncompressed_size")) +
                  " " + numberIn(gzipValues.at("crc32")),
              line);

    const auto wavValues = valuesOf(listed("wav", wav));
    std::getline(lines, line);
    const std::string format = "chunks[0].body.";
    // The format chunk comes first and the data chunk second. The file has no frame count of its
    // own here, so it is worked out: 1332 bytes of data in blocks of 4 make 333 frames.
    const auto dataSize = std::stoull(numberIn(wavValues.at("chunks[1].chunk_size")));
    const auto blockAlign = std::stoull(numberIn(wavValues.at(format + "block_align")));
    EXPECT_EQ(numberIn(wavValues.at(format + "channels")) + " " +
                  numberIn(wavValues.at(format + "bytes_per_sample")) + " " +
                  numberIn(wavValues.at(format + "sample_rate")) + " " +
                  std::to_string(dataSize / blockAlign),
              line);
}

TEST(ShippedDefinitions, GzipDataInflatesToWhatItsTrailerStates) {
    TemporaryFolder folder;
    const std::string text = folder.writeFile("text.txt", std::string(5000, 'q') + "end\n");
    // -k keeps the input, and -n leaves its name and time out of the header.
    commandOutput("gzip -k -n " + text);
    const std::string listing = listed("gzip", text + ".gz");
    const auto values = valuesOf(listing);
    // The deflated bytes as the listing places them, inflated by Python's zlib.
    std::string place;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // The raw rows are searched again because valuesOf drops the address and size. A tab on
        // both sides makes the whole path match, not just its end; what is kept is "address, tab,
        // size".
        if (line.find("\tcompressed_data\t") != std::string::npos) {
            place = line.substr(0, line.find("\tcompressed_data"));
        }
    }
    const auto tab = place.find('\t');
    // Address and size are hexadecimal, and the file starts at address 0, so they cut the bytes
    // straight out of it. The -15 tells zlib to expect raw deflate data without a zlib header;
    // wrong bounds make it raise or give another length or CRC.
    const std::string check = commandOutput(
        "python3 -c 'import zlib, sys; d = open(sys.argv[1], \"rb\").read()[int(sys.argv[2], 16):]"
        "[:int(sys.argv[3], 16)]; b = zlib.decompress(d, -15); print(len(b), zlib.crc32(b))' " +
        text + ".gz " + place.substr(0, tab) + " " + place.substr(tab + 1));
    // The text is 5000 letters and "end" with its newline, so both sides should say 5004. Python's
    // print ends its line, hence the newline added here.
    EXPECT_EQ(check, numberIn(values.at("uncompressed_size")) + " " + numberIn(values.at("crc32")) + "\n");
}

TEST(ShippedDefinitions, ImagesAgreeWithIdentify) {
    TemporaryFolder folder;
    // Pairs a definition with the paths of its width and height, as each format keeps them under a
    // field of its own.
    struct Image {
        const char* definition;
        const char* name;
        const char* width;
        const char* height;
    };
    const Image images[] = {{"png", "a.png", "chunks[0].body.width", "chunks[0].body.height"},
                            {"gif", "a.gif", "screen.width", "screen.height"},
                            {"bmp", "a.bmp", "header.width", "header.height"}};
    for (const Image& image : images) {
        const std::string path = folder.pathOf(image.name);
        // The sides differ, so a definition that swapped width and height would be caught.
        commandOutput("convert -size 37x21 gradient:red-blue " + path);
        const auto values = valuesOf(listed(image.definition, path));
        // The "[0]" asks for the first frame only. The format string ends without a newline, so
        // the output compares directly with "37 21".
        const std::string identified = commandOutput("identify -format '%w %h' " + path + "[0]");
        EXPECT_EQ(numberIn(values.at(image.width)) + " " + numberIn(values.at(image.height)), identified)
            << image.name;
    }
}

} // namespace
} // namespace tav::test
