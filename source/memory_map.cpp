/*
 * Turns parsed maps lines into spans and answers questions about addresses by binary search. The
 * constructor sorts the spans, cuts away overlaps and records in lineStarts_ where each begins on
 * the line. Lookups by address go through firstEndingAfter, which relies on that order, while
 * addressAtLine searches lineStarts_ to go the other way. The two vectors match index by index, so
 * a change to the spans needs the line starts built anew.
 */
#include "source/memory_map.h"

#include "source/proc_text.h"

#include <algorithm>

namespace tav {

namespace {

constexpr Address HIGHEST_ADDRESS = ~Address{0};

std::string permissionsOf(const MapsLine& line) {
    std::string text = "---p";
    if (line.readable) {
        text[0] = 'r';
    }
    if (line.writable) {
        text[1] = 'w';
    }
    if (line.executable) {
        text[2] = 'x';
    }
    if (line.shared) {
        text[3] = 's';
    }
    return text;
}

} // namespace

MemoryMap::MemoryMap(std::vector<MappedSpan> spans) : spans_(std::move(spans)) {
    // An end below its start would make size() wrap around to a huge number.
    std::erase_if(spans_, [](const MappedSpan& span) { return span.end <= span.start; });
    std::sort(spans_.begin(), spans_.end(),
              [](const MappedSpan& left, const MappedSpan& right) { return left.start < right.start; });
    // The kernel lists mappings apart; a damaged listing may not. A span
    // that overlaps the ones before it keeps only what lies past them.
    std::size_t kept = 0;
    Address reached = 0;
    // After [0, 100), a span [20, 80) is dropped and [50, 150) becomes [100, 150). Spans are
    // packed towards the front as they are kept.
    for (MappedSpan& span : spans_) {
        if (span.end <= reached) {
            continue;
        }
        span.start = std::max(span.start, reached);
        reached = span.end;
        // A span already in its place is left alone, since moving it onto itself could lose its
        // strings.
        if (&span != &spans_[kept]) {
            spans_[kept] = std::move(span);
        }
        ++kept;
    }
    spans_.resize(kept);
    lineStarts_.reserve(spans_.size());
    Size position = 0;
    // Touching spans add no gap row. With [0x1000, 0x1020) and [0x2000, 0x2010) the starts are 0
    // and 32 + 16 = 48, and the line is 64 long.
    for (std::size_t index = 0; index < spans_.size(); ++index) {
        if (index > 0) {
            position += spans_[index - 1].size();
            if (spans_[index].start > spans_[index - 1].end) {
                position += GAP_LINE_BYTES;
            }
        }
        lineStarts_.push_back(position);
    }
}

std::size_t MemoryMap::firstEndingAfter(Address address) const {
    // Sorted spans without overlap have ascending ends too, which the binary search needs. An
    // address equal to a span's end belongs to what follows it.
    const auto found =
        std::upper_bound(spans_.begin(), spans_.end(), address,
                         [](Address value, const MappedSpan& span) { return value < span.end; });
    return static_cast<std::size_t>(found - spans_.begin());
}

Size MemoryMap::mappedBytes() const {
    Size total = 0;
    for (const MappedSpan& span : spans_) {
        total += span.size();
    }
    return total;
}

const MappedSpan* MemoryMap::spanAt(Address address) const {
    const std::size_t index = firstEndingAfter(address);
    if (index < spans_.size() && spans_[index].contains(address)) {
        return &spans_[index];
    }
    return nullptr;
}

bool MemoryMap::gapAt(Address address, UnmappedGap& gap) const {
    const std::size_t index = firstEndingAfter(address);
    if (index == spans_.size()) {
        gap = {spans_.empty() ? 0 : spans_.back().end, HIGHEST_ADDRESS};
        return true;
    }
    // This span ends after address, so a start at or below address means it holds it.
    if (spans_[index].start <= address) {
        return false;
    }
    gap = {index == 0 ? 0 : spans_[index - 1].end, spans_[index].start - 1};
    return true;
}

std::vector<SearchStretch> MemoryMap::searchStretchesFrom(Address address) const {
    std::vector<SearchStretch> stretches;
    // A stretch that holds address begins with the first of its touching mappings.
    std::size_t first = firstEndingAfter(address);
    // Without this walk back, an address in the second of two touching mappings would get a
    // stretch that lacks the first one's bytes.
    while (first > 0 && first < spans_.size() && spans_[first].searched && spans_[first - 1].searched &&
           spans_[first - 1].end == spans_[first].start) {
        --first;
    }
    for (std::size_t index = first; index < spans_.size(); ++index) {
        const MappedSpan& span = spans_[index];
        if (!span.searched) {
            continue;
        }
        // A skipped span leaves a hole between the addresses, so the stretches on its two sides
        // are not joined.
        if (!stretches.empty() && stretches.back().end() == span.start) {
            stretches.back().length += span.size();
        } else {
            stretches.push_back({span.start, span.size()});
        }
    }
    return stretches;
}

Size MemoryMap::lineLength() const {
    return spans_.empty() ? 0 : lineStarts_.back() + spans_.back().size();
}

Size MemoryMap::linePosition(Address address) const {
    if (spans_.empty() || address < spans_.front().start) {
        return 0;
    }
    const std::size_t index = firstEndingAfter(address);
    if (index == spans_.size()) {
        return lineLength();
    }
    if (spans_[index].contains(address)) {
        return lineStarts_[index] + (address - spans_[index].start);
    }
    // In the gap before spans_[index]: its one row sits just before the span.
    return lineStarts_[index] - GAP_LINE_BYTES;
}

Address MemoryMap::addressAtLine(Size position) const {
    if (spans_.empty()) {
        return 0;
    }
    if (position >= lineLength()) {
        return spans_.back().end;
    }
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    // The first line start is 0, so upper_bound never returns the beginning and the subtraction
    // cannot wrap.
    const auto index = static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
    const Size offset = position - lineStarts_[index];
    const MappedSpan& span = spans_[index];
    // An offset past the span's bytes lies in the gap row after it: positions 32 to 47 of the
    // example all give 0x1020.
    return offset < span.size() ? span.start + offset : span.end;
}

// Spans keep the order of the lines and touching ones stay apart; sorting is left to the MemoryMap
// constructor and joining to searchStretchesFrom.
std::vector<MappedSpan> spansFromMaps(const std::vector<MapsLine>& lines) {
    std::vector<MappedSpan> spans;
    spans.reserve(lines.size());
    for (const MapsLine& line : lines) {
        if (line.path == "[vsyscall]") {
            continue;
        }
        MappedSpan span;
        span.start = line.start;
        span.end = line.end;
        span.name = line.isFile() ? baseName(line.path) : line.path;
        span.permissions = permissionsOf(line);
        // The kernel's clock pages ([vvar], [vvar_vclock]) hold none of the
        // program's data and change on every tick: two reads of one process
        // would differ there.
        span.searched = line.readable && line.path.rfind("[vvar", 0) != 0;
        spans.push_back(std::move(span));
    }
    return spans;
}

} // namespace tav
