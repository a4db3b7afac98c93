#pragma once
// Buffers and geometries shared by the pane tests: a buffer over a real file
// in a temporary folder (its bytes are Plain, unlike bytes made of patches),
// and a readable picture of a composed row.

#include "core/buffer_pane.h"
#include "pane/pane_metrics.h"
#include "pane/row_composer.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::test {

// Far from every address the tests look at, so that the selection a fresh
// buffer has (the one byte at 0) colours nothing.
inline constexpr Address FAR_AWAY = 0x7000'0000;

inline void openBytes(BufferPane& pane, const TemporaryFolder& folder, const std::string& name,
                      const std::vector<Byte>& bytes) {
    const std::string path = folder.writeFile(name, bytes);
    ASSERT_TRUE(pane.open(openFileSource(path), path)) << pane.lastError();
    pane.view().setSelection(FAR_AWAY, 1);
}

inline PaneLayout layoutOf(int wordSize, int offsetSize = 2) {
    PaneLayout layout;
    layout.wordSize = wordSize;
    layout.offsetSize = offsetSize;
    return layout;
}

inline const char* kindName(RunKind kind) {
    switch (kind) {
    case RunKind::Offset:
        return "offset";
    case RunKind::HexCell:
        return "hex";
    case RunKind::WordSpace:
        return "space";
    case RunKind::CharCell:
        return "char";
    case RunKind::HexFiller:
        return "hexfill";
    case RunKind::CharFiller:
        return "charfill";
    case RunKind::GapText:
        return "gap";
    }
    return "?";
}

// One line per run: kind, x, slot and the text in brackets.
inline std::string describe(const ComposedRow& row) {
    std::string picture;
    for (const RowRun& run : row.runs) {
        picture += kindName(run.kind);
        picture += " " + std::to_string(run.x) + " s" + std::to_string(run.slot) + " [";
        for (char16_t character : row.textOf(run)) {
            picture += character < 0x80 ? static_cast<char>(character) : '?';
        }
        picture += "]\n";
    }
    return picture;
}

// The slots of the runs of one kind, in order, as digits: "11311111".
inline std::string slotsOf(const ComposedRow& row, RunKind kind) {
    std::string slots;
    for (const RowRun& run : row.runs) {
        if (run.kind == kind) {
            slots += static_cast<char>('0' + run.slot);
        }
    }
    return slots;
}

// The texts of the runs of one kind, concatenated.
inline std::string textsOf(const ComposedRow& row, RunKind kind) {
    std::string texts;
    for (const RowRun& run : row.runs) {
        if (run.kind == kind) {
            for (char16_t character : row.textOf(run)) {
                texts += static_cast<char>(character);
            }
        }
    }
    return texts;
}

} // namespace tav::test
