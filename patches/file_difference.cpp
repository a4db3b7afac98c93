#include "patches/file_difference.h"

#include "core/edit_buffer.h"
#include "input/search.h"
#include "patches/patch_script.h"
#include "source/equal_prefix.h"
#include "source/source_opening.h"
#include "source/terminal_text.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tav {
namespace {

// Equal bytes fewer than this between two differences are written again
// rather than given a select line of their own.
constexpr Size SHORTEST_GAP = 16;
// Both files are read in windows this large, one pass over each whatever the
// number of differences.
constexpr Size WINDOW = Size{1} << 20;
// Differing bytes and script text are handed on in pieces about this large.
constexpr std::size_t PIECE = std::size_t{1} << 20;

// One walk over both files: the equal stretches are passed over a window at
// a time and the differing ones collected byte by byte, so a million
// differences cost one read of each file. Where a whole window is equal the
// threaded difference search takes over up to the next difference, which
// passes long equal stretches faster than one thread can.
class DifferenceWriter {
public:
    DifferenceWriter(const EditBuffer& a, const EditBuffer& b, std::ostream& out)
        : a_(a), b_(b), out_(out), windowA_(WINDOW), windowB_(WINDOW) {}

    DifferenceOutcome run() {
        Address address = 0;
        bool inStretch = false;
        Size equalRun = 0;
        while (true) {
            const Size countA = std::min(a_.read(address, WINDOW, windowA_.data()), WINDOW);
            const Size countB = std::min(b_.read(address, WINDOW, windowB_.data()), WINDOW);
            const Size both = std::min(countA, countB);
            Size at = 0;
            bool sawDifference = inStretch;
            while (at < countB) {
                if (!inStretch) {
                    at += equalPrefix(windowA_.data() + at, windowB_.data() + at, both - std::min(at, both));
                    if (at == countB) {
                        break;
                    }
                    // A difference, or bytes that only B holds past A's end.
                    inStretch = true;
                    sawDifference = true;
                    stretchStart_ = address + at;
                    equalRun = 0;
                }
                const Size from = at;
                while (at < countB && equalRun < SHORTEST_GAP) {
                    equalRun = at < countA && windowA_[at] == windowB_[at] ? equalRun + 1 : 0;
                    ++at;
                }
                take(windowB_.data() + from, at - from);
                if (equalRun == SHORTEST_GAP) {
                    endStretch(equalRun);
                    inStretch = false;
                    equalRun = 0;
                }
            }
            if (countB < WINDOW) {
                // B has ended; A's longer tail goes, after every write
                // before it, so the delete is at A's own offsets.
                if (inStretch) {
                    endStretch(equalRun);
                }
                if (const Address end = address + countB; a_.size > end) {
                    appendDeleteLines(end, a_.size - end, text_);
                }
                flushText(true);
                return DifferenceOutcome::Complete;
            }
            address += WINDOW;
            if (!sawDifference && !inStretch) {
                const Address next = findDifference(a_, b_, address);
                if (next == NOT_FOUND) {
                    flushText(true);
                    return DifferenceOutcome::Complete;
                }
                address = next;
            }
        }
    }

private:
    // Ends the stretch being collected, leaving out the equal bytes at its end.
    void endStretch(Size equalRun) {
        stretch_.resize(stretch_.size() - std::min<std::size_t>(equalRun, stretch_.size()));
        if (!stretch_.empty()) {
            appendScriptLines(stretchStart_, stretch_.data(), stretch_.size(), text_);
        }
        stretch_.clear();
        flushText(false);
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
    std::vector<Byte> windowA_;
    std::vector<Byte> windowB_;
};

} // namespace

bool openBothFiles(const std::string& pathA, const std::string& pathB, EditBuffer& a, EditBuffer& b,
                   std::string& error) {
    if (!a.open(openFileSource(pathA), pathA)) {
        error = pathA + ": " + a.lastError();
        return false;
    }
    if (!b.open(openFileSource(pathB), pathB)) {
        error = pathB + ": " + b.lastError();
        return false;
    }
    return true;
}

DifferenceOutcome writeDifferenceScript(const std::string& pathA, const std::string& pathB, std::ostream& out,
                                        std::string& error) {
    EditBuffer a;
    EditBuffer b;
    if (!openBothFiles(pathA, pathB, a, b, error)) {
        return DifferenceOutcome::Unreadable;
    }
    // A name may hold a newline: escaped, it cannot end the comment and
    // become a line the replay runs.
    out << "# Tav patches that turn " << escapedForTerminal(pathA, Backslash::Escaped) << " into "
        << escapedForTerminal(pathB, Backslash::Escaped) << '\n';
    auto writer = std::make_unique<DifferenceWriter>(a, b, out);
    return writer->run();
}

} // namespace tav
