// Find next and Find previous with wild bits, against a plain scan of the
// same bytes: forward in spans and on threads, backward in chunks, and over
// a process's mappings.

#include "core/edit_buffer.h"
#include "input/backward_search.h"
#include "input/input_parser.h"
#include "input/mapped_search.h"
#include "input/search.h"
#include "tests/support/gapped_child.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

// The reference the real searches are held to: it compares one position byte by byte, with no
// spans, chunks or threads.
bool matchesPlainly(const Bytes& data, Size at, const Bytes& pattern, const Bytes& wild) {
    // A pattern that would run past the end cannot match, and returning here keeps data[at +
    // index] within range.
    if (at + pattern.size() > data.size()) {
        return false;
    }
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        // Wild bits are cleared on both sides before comparing, so a pattern byte 0x40 with wild
        // 0x0F matches 0x40 to 0x4F.
        if ((data[at + index] & ~wild[index]) != (pattern[index] & ~wild[index])) {
            return false;
        }
    }
    return true;
}

TEST(MaskedSearch, ForwardAndBackwardAgreeWithAPlainScan) {
    test::TemporaryFolder folder;
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937_64 random(99);
    for (int round = 0; round < 300; ++round) {
        // Either exactly the chunk size or 1 to 999 bytes more, so span ends do not always fall on
        // chunk multiples.
        const Size span = PATTERN_CHUNK_SIZE + random() % 2 * (1 + random() % 999);
        // With only two or four byte values, partial and repeated matches are frequent; with 256
        // they are rare.
        const unsigned alphabet = std::array<unsigned, 3>{2, 4, 256}[random() % 3];
        Bytes data(random() % (6 * span));
        for (Byte& value : data) {
            value = static_cast<Byte>(random() % alphabet);
        }
        // Every fourth round may use a pattern as long as patternCapacity; the others stay within
        // 9 bytes.
        const Size length = 1 + random() % (round % 4 == 0 ? patternCapacity : 9);
        Bytes pattern(length);
        Bytes wild(length);
        for (std::size_t index = 0; index < length; ++index) {
            pattern[index] = static_cast<Byte>(random() % alphabet);
            wild[index] = std::array<Byte, 5>{0, 0, 0xFF, 0xF0, 0x02}[random() % 5];
            // Must follow the choice of wild bits: a wild bit is 0 in the pattern, which lets the
            // OR below fill it freely.
            pattern[index] &= static_cast<Byte>(~wild[index]);
        }
        // Also keeps the modulo below from dividing by zero.
        if (data.size() > length) {
            const Size at = random() % (data.size() - length);
            for (std::size_t index = 0; index < length; ++index) {
                // Plants an occurrence: the fixed bits come from the pattern and the wild ones are
                // random.
                data[at + index] = static_cast<Byte>(pattern[index] | (random() & wild[index]));
            }
        }
        const std::string path = folder.writeFile("data" + std::to_string(round), data);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
        const SearchPattern masked{pattern.data(), length, wild.data()};
        const Address start = random() % (data.size() + 1);
        Address forward = start;
        while (forward < data.size() && !matchesPlainly(data, forward, pattern, wild)) {
            ++forward;
        }
        const Address expectedForward = forward < data.size() ? forward : NOT_FOUND;
        Address expectedBackward = NOT_FOUND;
        // The test comes before the decrement, so the first position tried is start - 1, and a
        // start of 0 tries none instead of wrapping round. A match must begin before start but may
        // reach past it.
        for (Address at = start; at-- > 0;) {
            if (matchesPlainly(data, at, pattern, wild)) {
                expectedBackward = at;
                break;
            }
        }
        const auto threads = static_cast<unsigned>(1 + random() % 4);
        SCOPED_TRACE(testing::Message() << "round " << round << ", data " << data.size() << ", pattern "
                                        << length << ", start " << start << ", threads " << threads);
        // Neither the span nor the number of threads may change the answer.
        ASSERT_EQ(findPatternInSpans(buffer, start, masked, span, nullptr, threads, random() % (2 * span)),
                  expectedForward);
        ASSERT_EQ(findPattern(buffer, start, masked), expectedForward);
        ASSERT_EQ(findPatternBefore(buffer, start, masked), expectedBackward);
    }
}

TEST(MaskedSearch, ASignatureIsFoundInAProcessPastItsGaps) {
    test::GappedChild child = test::startGappedChild();
    ASSERT_TRUE(child.process->started());
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openProcessSource(child.process->pid()), "gapped")) << buffer.lastError();
    // The marker with its second, fifth and last bytes wild, the third's low nibble too.
    InputPattern pattern;
    const Bytes marker = child.marker();
    pattern.bytes = marker;
    pattern.wildBits.assign(marker.size(), 0);
    // The pattern is filled by hand here, so count and wildBits have to be kept in step with
    // bytes.
    pattern.count = marker.size();
    // Index 15 needs a marker of at least 16 bytes.
    for (const std::size_t wildByte : {1U, 4U, 15U}) {
        pattern.wildBits[wildByte] = 0xFF;
        pattern.bytes[wildByte] = 0;
    }
    pattern.wildBits[2] = 0x0F;
    pattern.bytes[2] &= 0xF0;
    const SearchPattern searched = searchPatternOf(pattern);
    ASSERT_TRUE(searched.masked());
    EXPECT_EQ(findPatternInMappings(buffer, child.base, searched), child.lateMarker());
    // Coming down from a later page must reach the same address as going up from the first
    // mapping.
    EXPECT_EQ(findPatternBeforeInMappings(buffer, child.pageAt(48), searched), child.lateMarker());
}

} // namespace
} // namespace tav
