#include "align/aligned_script.h"

#include "align/aligned_edits.h"
#include "align/alignment.h"
#include "core/edit_buffer.h"
#include "patches/patch_script.h"
#include "source/terminal_text.h"

#include <algorithm>
#include <vector>

namespace tav {
namespace {

// B's bytes are read and script text handed on in pieces about this large.
constexpr Size PIECE = Size{1} << 20;

class AlignedScriptWriter {
public:
    AlignedScriptWriter(const EditBuffer& b, std::ostream& out) : b_(b), out_(out) {}

    void write(const std::vector<AlignedEdit>& edits, Size aSize) {
        // The size of A as the edits so far left it: an insert at its end
        // is a write there.
        Size size = aSize;
        for (const AlignedEdit& edit : edits) {
            switch (edit.step) {
            case EditStep::Write:
                appendBytes(edit, false);
                break;
            case EditStep::Insert:
                appendBytes(edit, edit.at < size);
                size += edit.length;
                break;
            case EditStep::Delete:
                appendDeleteLines(edit.at, edit.length, text_);
                size -= edit.length;
                break;
            }
            flush(false);
        }
        flush(true);
    }

private:
    // The lines for an edit's bytes from B, a piece at a time.
    void appendBytes(const AlignedEdit& edit, bool insert) {
        for (Size done = 0; done < edit.length;) {
            const Size piece = std::min(edit.length - done, PIECE);
            bytes_.resize(static_cast<std::size_t>(piece));
            const Size got =
                std::min(b_.read(b_.baseAddress + edit.lowerFrom + done, piece, bytes_.data()), piece);
            if (insert) {
                appendInsertLines(edit.at + done, bytes_.data(), got, text_);
            } else {
                appendScriptLines(edit.at + done, bytes_.data(), got, text_);
            }
            flush(false);
            done += piece;
        }
    }

    void flush(bool always) {
        if (always || text_.size() >= PIECE) {
            out_ << text_;
            text_.clear();
        }
    }

    const EditBuffer& b_;
    std::ostream& out_;
    std::string text_;
    std::vector<Byte> bytes_;
};

} // namespace

DifferenceOutcome writeAlignedScript(const std::string& pathA, const std::string& pathB, std::ostream& out,
                                     std::string& error) {
    EditBuffer a;
    EditBuffer b;
    if (!openBothFiles(pathA, pathB, a, b, error)) {
        return DifferenceOutcome::Unreadable;
    }
    const Alignment alignment = alignBuffers(a, b);
    // A name may hold a newline: escaped, it cannot end the comment and
    // become a line the replay runs.
    out << "# Tav edits that turn " << escapedForTerminal(pathA, Backslash::Escaped) << " into "
        << escapedForTerminal(pathB, Backslash::Escaped) << ", from the end back\n";
    AlignedScriptWriter(b, out).write(editsOfAlignment(alignment.differences), a.size);
    return DifferenceOutcome::Complete;
}

} // namespace tav
