// The digests against the reference tools of the field on random data, and
// over a buffer whose patches the tools see written out.

#include "analysis/digest.h"
#include "analysis/selection_facts.h"
#include "core/edit_buffer.h"
#include "source/source_opening.h"
#include "tests/support/command_output.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <random>

namespace tav::test {
namespace {

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// The first word of what a tool printed: the digest before the file name.
std::string firstWordOf(const std::optional<std::string>& output) {
    if (!output) {
        return "(did not run)";
    }
    return output->substr(0, output->find_first_of(" \t\n"));
}

// gzip's trailer holds the data's CRC-32, least significant byte first.
std::string gzipCrc32(const std::string& path) {
    const auto packed = commandOutput({"gzip", "-c", "-n", path});
    if (!packed || packed->size() < 8) {
        return "(gzip did not run)";
    }
    const auto* trailer = reinterpret_cast<const unsigned char*>(packed->data() + packed->size() - 8);
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", trailer[3], trailer[2], trailer[1], trailer[0]);
    return text;
}

std::string referenceDigest(DigestAlgorithm algorithm, const std::string& path) {
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        return firstWordOf(commandOutput({"md5sum", path}));
    case DigestAlgorithm::Sha1:
        return firstWordOf(commandOutput({"sha1sum", path}));
    case DigestAlgorithm::Sha256:
        return firstWordOf(commandOutput({"sha256sum", path}));
    case DigestAlgorithm::Sha512:
        return firstWordOf(commandOutput({"sha512sum", path}));
    case DigestAlgorithm::Blake2b:
        return firstWordOf(commandOutput({"b2sum", path}));
    case DigestAlgorithm::Crc32:
        return gzipCrc32(path);
    case DigestAlgorithm::Xxh64:
        return firstWordOf(commandOutput({"xxhsum", "-H1", path}));
    }
    return {};
}

std::vector<DigestAlgorithm> allAlgorithms() {
    std::vector<DigestAlgorithm> algorithms;
    for (const DigestInfo& info : DIGEST_ALGORITHMS) {
        algorithms.push_back(info.algorithm);
    }
    return algorithms;
}

class DigestTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!programAvailable("xxhsum") || !programAvailable("b2sum")) {
            GTEST_SKIP() << "xxhsum (Debian's xxhash) or b2sum is missing";
        }
    }
    TemporaryFolder folder;
};

TEST_F(DigestTest, EveryAlgorithmAgreesWithItsToolOnRandomData) {
    // Empty, one byte, and more than a read step with an odd tail.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, (std::size_t{1} << 20) * 3 + 17}) {
        const auto bytes = randomBytes(count, static_cast<unsigned>(count) + 7);
        const std::string path = folder.writeFile("random.bin", bytes);
        Digester digester(allAlgorithms());
        // Fed in uneven pieces, as the reads hand them over.
        for (std::size_t offset = 0; offset < count;) {
            const std::size_t piece = std::min<std::size_t>(count - offset, 1 + offset % 100003);
            digester.update(bytes.data() + offset, piece);
            offset += piece;
        }
        const auto digests = digester.finish();
        for (std::size_t i = 0; i < DIGEST_ALGORITHMS.size(); ++i) {
            EXPECT_EQ(digests[i], referenceDigest(DIGEST_ALGORITHMS[i].algorithm, path))
                << DIGEST_ALGORITHMS[i].label << " of " << count << " bytes";
        }
    }
}

TEST_F(DigestTest, ASelectionIsHashedAsShownWithItsPatches) {
    const auto bytes = randomBytes((std::size_t{1} << 21) + 5, 99);
    const std::string path = folder.writeFile("source.bin", bytes);
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    const std::uint8_t patch[] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(buffer.addPatch(0x100001, sizeof patch, patch));

    // The selection from 3 to 9 bytes past the end: the data ends first.
    std::vector<std::uint8_t> shown(bytes.begin() + 3, bytes.end());
    std::copy(std::begin(patch), std::end(patch), shown.begin() + (0x100001 - 3));
    const std::string expected = folder.writeFile("shown.bin", shown);

    WorkProgress progress;
    SelectionFacts facts;
    ASSERT_TRUE(measureSelection(buffer, 3, bytes.size() + 6,
                                 {DigestAlgorithm::Sha256, DigestAlgorithm::Xxh64}, true, progress, facts));
    EXPECT_EQ(facts.length, shown.size());
    EXPECT_EQ(facts.digests[0], referenceDigest(DigestAlgorithm::Sha256, expected));
    EXPECT_EQ(facts.digests[1], referenceDigest(DigestAlgorithm::Xxh64, expected));
    EXPECT_EQ(facts.histogram.total(), shown.size());
    EXPECT_EQ(progress.done(), shown.size());
}

TEST_F(DigestTest, AFilesOwnBytesInPlaceAndPatchedOnesCopiedHashAsShown) {
    // Steps of the file's own bytes are hashed where they lie, those with a
    // patch copied; a selection past the file's end reads its zeros. Over
    // 16 MiB, so that the pass goes through several steps in place.
    const std::size_t size = (std::size_t{17} << 20) + 17;
    const auto bytes = randomBytes(size, 41);
    const std::string path = folder.writeFile("source.bin", bytes);
    const std::uint8_t patch[] = {0x01, 0x02, 0x03};
    struct Case {
        const char* name;
        Address start;
        Size length;
        bool patched;
    };
    const Case cases[] = {
        {"the whole file", 0, size, false},
        {"the whole file with a patch in its middle", 0, size, true},
        {"from an odd address", 4097, size - 4097 - 5, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
        std::vector<std::uint8_t> shown(bytes.begin() + static_cast<std::ptrdiff_t>(row.start),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(row.start + row.length));
        if (row.patched) {
            const Address at = (Address{3} << 20) + 11;
            ASSERT_TRUE(buffer.addPatch(at, sizeof patch, patch));
            std::copy(std::begin(patch), std::end(patch),
                      shown.begin() + static_cast<std::ptrdiff_t>(at - row.start));
        }
        const std::string expected = folder.writeFile("shown.bin", shown);
        // Twice: the second pass looks again at the pages the first one
        // dropped from the process when it was done with them.
        for (int pass = 0; pass < 2; ++pass) {
            WorkProgress progress;
            SelectionFacts facts;
            ASSERT_TRUE(measureSelection(buffer, row.start, row.length, {DigestAlgorithm::Xxh64}, false,
                                         progress, facts));
            EXPECT_EQ(facts.length, shown.size());
            EXPECT_EQ(facts.digests[0], referenceDigest(DigestAlgorithm::Xxh64, expected));
        }
    }
}

TEST_F(DigestTest, ACancelledMeasurementSaysSo) {
    const std::string path = folder.writeFile("source.bin", randomBytes(std::size_t{4} << 20, 3));
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    WorkProgress progress;
    progress.cancel();
    SelectionFacts facts;
    EXPECT_FALSE(
        measureSelection(buffer, 0, std::size_t{4} << 20, {DigestAlgorithm::Md5}, false, progress, facts));
}

TEST(DigestNames, BatchWordsNameTheirAlgorithms) {
    for (const DigestInfo& info : DIGEST_ALGORITHMS) {
        EXPECT_EQ(digestAlgorithmNamed(info.word), info.algorithm) << info.word;
        EXPECT_EQ(digestInfo(info.algorithm).word, info.word);
    }
    EXPECT_EQ(digestAlgorithmNamed("sha-256"), std::nullopt);
    EXPECT_EQ(digestAlgorithmNamed(""), std::nullopt);
}

} // namespace
} // namespace tav::test
