#include "patches/file_difference.h"

#include "core/edit_buffer.h"
#include "input/search.h"
#include "patches/patch_script.h"
#include "source/source_opening.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace tav {
namespace {

// Equal bytes fewer than this between two differences are written again
// rather than given a select line of their own.
constexpr Size SHORTEST_GAP = 16;
constexpr Size CHUNK = 0x10000;
// Differing bytes and script text are handed on in pieces about this large.
constexpr std::size_t PIECE = std::size_t{1} << 20;

class DifferenceWriter {
public:
    DifferenceWriter(const EditBuffer& a, const EditBuffer& b, std::ostream& out) : a_(a), b_(b), out_(out) {}

    DifferenceOutcome run() {
        Address position = 0;
        while (true) {
            const Address start = findDifference(a_, b_, position);
            if (start == NOT_FOUND) {
                break;
            }
            bool bEnded = false;
            position = differingStretch(start, bEnded);
            if (bEnded) {
                flushText(true);
                return DifferenceOutcome::BShorter;
            }
        }
        flushText(true);
        return DifferenceOutcome::Complete;
    }

private:
    // Walks from start, where the files differ, to the first run of
    // SHORTEST_GAP equal bytes or B's end, and writes B's bytes up to there;
    // returns where the walk stopped. bEnded tells that B ended while A
    // went on.
    Address differingStretch(Address start, bool& bEnded) {
        stretchStart_ = start;
        stretch_.clear();
        Address address = start;
        Size equalRun = 0;
        while (true) {
            const Size countA = std::min(a_.read(address, CHUNK, chunkA_.data()), CHUNK);
            const Size countB = std::min(b_.read(address, CHUNK, chunkB_.data()), CHUNK);
            Size at = 0;
            while (at < countB && equalRun < SHORTEST_GAP) {
                equalRun = at < countA && chunkA_[at] == chunkB_[at] ? equalRun + 1 : 0;
                ++at;
            }
            take(chunkB_.data(), at);
            address += at;
            if (equalRun == SHORTEST_GAP || countB < CHUNK) {
                bEnded = equalRun < SHORTEST_GAP && countA > countB;
                break;
            }
        }
        // Bytes equal in both at the stretch's end need no writing.
        stretch_.resize(stretch_.size() - std::min<std::size_t>(equalRun, stretch_.size()));
        flushStretch();
        return address;
    }

    void take(const Byte* bytes, Size count) {
        stretch_.insert(stretch_.end(), bytes, bytes + count);
        if (stretch_.size() >= PIECE + SHORTEST_GAP) {
            // Keep the tail: it may yet turn out to be the equal run.
            const std::size_t keep = SHORTEST_GAP;
            appendScriptLines(stretchStart_, stretch_.data(), stretch_.size() - keep, text_);
            stretchStart_ += stretch_.size() - keep;
            stretch_.erase(stretch_.begin(), stretch_.end() - static_cast<std::ptrdiff_t>(keep));
            flushText(false);
        }
    }

    void flushStretch() {
        if (!stretch_.empty()) {
            appendScriptLines(stretchStart_, stretch_.data(), stretch_.size(), text_);
        }
        stretch_.clear();
        flushText(false);
    }

    void flushText(bool always) {
        if (always || text_.size() >= PIECE) {
            out_ << text_;
            text_.clear();
        }
    }

    const EditBuffer& a_;
    const EditBuffer& b_;
    std::ostream& out_;
    std::string text_;
    std::vector<Byte> stretch_;
    Address stretchStart_ = 0;
    std::array<Byte, CHUNK> chunkA_{};
    std::array<Byte, CHUNK> chunkB_{};
};

} // namespace

DifferenceOutcome writeDifferenceScript(const std::string& pathA, const std::string& pathB, std::ostream& out,
                                        std::string& error) {
    EditBuffer a;
    EditBuffer b;
    if (!a.open(openFileSource(pathA), pathA)) {
        error = pathA + ": " + a.lastError();
        return DifferenceOutcome::Unreadable;
    }
    if (!b.open(openFileSource(pathB), pathB)) {
        error = pathB + ": " + b.lastError();
        return DifferenceOutcome::Unreadable;
    }
    out << "# Tav patches that turn " << pathA << " into " << pathB << '\n';
    auto writer = std::make_unique<DifferenceWriter>(a, b, out);
    return writer->run();
}

} // namespace tav
