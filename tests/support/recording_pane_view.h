#pragma once
// A PaneView that records every call, for tests of what the buffer asks of
// its pane window.

#include "core/pane_view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tav::test {

class RecordingPaneView final : public PaneView {
public:
    struct Call {
        enum Kind { ScrollRange, ScrollPosition, Repaint } kind;
        std::uint64_t value = 0;
        bool operator==(const Call&) const = default;
    };

    void setScrollRange(std::uint64_t maximum) override { calls.push_back({Call::ScrollRange, maximum}); }
    void setScrollPosition(std::uint64_t position) override {
        calls.push_back({Call::ScrollPosition, position});
    }
    void repaint() override { calls.push_back({Call::Repaint, 0}); }

    // The calls so far as text, one "range 4" / "position 2" / "repaint" each,
    // for readable expectations.
    [[nodiscard]] std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (const Call& call : calls) {
            switch (call.kind) {
            case Call::ScrollRange:
                lines.push_back("range " + std::to_string(call.value));
                break;
            case Call::ScrollPosition:
                lines.push_back("position " + std::to_string(call.value));
                break;
            case Call::Repaint:
                lines.push_back("repaint");
                break;
            }
        }
        return lines;
    }

    std::vector<Call> calls;
};

} // namespace tav::test
