/*
 * Runs value scans over the active pane and acts on the addresses they find. Each pane has its own
 * session: a first scan fills it, later scans narrow its candidates, and undo steps back. Every
 * entry point gets the session through activeScan, which drops one that belongs to another source,
 * so candidates are not applied to a buffer they were not found in. Scans run as long work and
 * change the session only after they finish. Values are laid as patches, except by
 * writeIntoProcess, which writes to the process directly.
 */
#include "commands/scan_commands.h"

#include "inspect/inspect_write.h"
#include "pane/pane_rows.h"
#include "commands/long_work.h"
#include "commands/status.h"
#include "commands/view_panels.h"

namespace tav {

namespace {

void showError(UserInterface& ui, const std::string& text, const std::string& detail = {}) {
    ui.showMessage({text, detail, MessageButtons::Ok, MessageIcon::Error});
}

void showInformation(UserInterface& ui, const std::string& text) {
    ui.showMessage({text, "", MessageButtons::Ok, MessageIcon::Information});
}

// Compares addresses, so pane must be one of the state's own two panes; a copy would get the lower
// pane's session.
ScanSession& scanOf(AppState& state, const BufferPane& pane) {
    return &pane == &state.upperPane ? state.upperScan : state.lowerScan;
}

// Runs a scan as long work; the result is kept only when it finished.
template <typename Scan>
std::optional<ScanResult> runScan(AppState& state, UserInterface& ui, Size total, Scan scan) {
    // Filled by the work through a reference and read only after runLongWork has returned. An
    // empty return means the user has cancelled or has been told the reason, so callers add no
    // message.
    ScanResult result;
    const LongWork work{"Scanning", total, [&](WorkProgress& progress) {
                            result = scan(&progress);
                            return !result.cancelled;
                        }};
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled) {
        refreshStatus(state, ui);
        return std::nullopt;
    }
    // Missing candidates count as a failure even without an error text, so callers may use the
    // pointer without testing it.
    if (!result.error.empty() || result.candidates == nullptr) {
        showError(ui, "Cannot scan the values!", result.error);
        refreshStatus(state, ui);
        return std::nullopt;
    }
    return result;
}

} // namespace

int openScanPanelCommand(AppState& state, UserInterface& ui) {
    if (!state.scanPanelShown) {
        setViewShown(state, ui, View::ScanPanel, true);
    } else {
        // Brought forward again over the panels tabbed with it.
        ui.showView(View::ScanPanel, true);
    }
    ui.focusView(View::ScanPanel);
    return 1;
}

ScanSession& activeScan(AppState& state) {
    BufferPane& pane = *state.activePane;
    ScanSession& session = scanOf(state, pane);
    // The process id is compared as well as the name, so a program that was restarted under the
    // same name starts with no candidates.
    if (session.started() && (session.processId != pane.processId() || session.sourceName != pane.name)) {
        session.reset();
    }
    return session;
}

bool runFirstScan(AppState& state, UserInterface& ui, const InspectType& type, std::string_view valueText) {
    ScanSession& session = activeScan(state);
    BufferPane& pane = *state.activePane;
    // For "unknown" the condition stays as constructed, and no value is parsed; any other text
    // must parse as a number of the chosen type.
    ScanCondition condition;
    if (valueText != "unknown") {
        const ParsedCondition parsed = parseScanNumber(type, valueText);
        if (!parsed.accepted()) {
            showError(ui, parsed.refusal);
            return false;
        }
        condition = parsed.condition;
    }
    if (!pane.hasSource()) {
        showError(ui, "Nothing to scan: open a file or a process first.");
        return false;
    }
    // The regions to scan come from the pane, so mappings made or dropped since the last look are
    // read first, and the range and top are set again to fit them. Here a failed refresh does not
    // stop the scan.
    if (pane.isProcess() && pane.refreshMemoryMap()) {
        pane.setRange(false, 0, 0);
        pane.setTop(pane.view().topAddress);
    }
    std::vector<ScanRegion> regions = scanRegions(pane, state.scanOptions.everyReadable);
    // The second value is the step between tested addresses: a type 4 bytes wide is tried at every
    // 4th byte, or at every byte when unaligned scanning is on.
    const ScanLayout layout{type, state.scanOptions.unaligned ? Size{1} : type.width};
    ScanSettings settings = machineScanSettings();
    // Must be computed before the scan, whose lambda moves regions away.
    const Size total = scannedBytes(regions);
    auto result = runScan(state, ui, total, [&](WorkProgress* progress) {
        return firstScan(pane, std::move(regions), layout, condition, settings, progress);
    });
    if (!result) {
        return false;
    }
    // Read now, because the next line hands the candidates to the session and leaves this pointer
    // null.
    const bool inFile = result->candidates->inFile();
    session.begin(std::move(result->candidates));
    // These two mark which source the session belongs to; activeScan compares them on each later
    // call.
    session.processId = pane.processId();
    session.sourceName = pane.name;
    if (inFile) {
        showInformation(ui, "The snapshot is larger than a quarter of the memory: it is kept in a file in " +
                                settings.spillFolder + ".");
    }
    refreshStatus(state, ui);
    ui.refreshScanPanel();
    return true;
}

bool runNextScan(AppState& state, UserInterface& ui, std::string_view words) {
    ScanSession& session = activeScan(state);
    BufferPane& pane = *state.activePane;
    if (!session.started()) {
        showError(ui, "There is no scan to narrow: scan for a TYPE and a VALUE, or unknown, first.");
        return false;
    }
    // The words are read with the type of the first scan, so narrowing cannot change the type.
    const ParsedCondition parsed = parseNarrowing(session.layout().type, words);
    if (!parsed.accepted()) {
        showError(ui, parsed.refusal);
        return false;
    }
    // Refers to the set inside the session, so everything needed from it, such as the dropped
    // count and message, is taken before narrow() puts another set in its place.
    const CandidateSet& previous = *session.candidates();
    std::vector<ScanRegion> readable;
    // Stays null for a file, where there is no memory map to check candidates against.
    const std::vector<ScanRegion>* readableNow = nullptr;
    if (pane.isProcess()) {
        if (!pane.refreshMemoryMap()) {
            // The process has ended: every candidate goes, and Undo can bring them back to look at.
            auto none = std::make_unique<CandidateSet>();
            none->layout = previous.layout;
            none->regions = previous.regions;
            const Size dropped = previous.count;
            session.narrow(std::move(none), machineScanSettings().memoryLimit);
            showInformation(ui, "The process " + std::to_string(pane.processId()) + " (" + pane.name +
                                    ") has ended: " + candidateCount(dropped) + " dropped.");
            refreshStatus(state, ui);
            ui.refreshScanPanel();
            return true;
        }
        pane.setRange(false, 0, 0);
        pane.setTop(pane.view().topAddress);
        // Passes true whatever the scan option says: a candidate should go because its memory is
        // no longer readable, not because the option was changed between scans.
        readable = scanRegions(pane, true);
        readableNow = &readable;
    }
    const ScanSettings settings = machineScanSettings();
    Size total = 0;
    for (const CandidateBlock& block : previous.blocks) {
        // The bytes a block spans, from its first slot to the end of its last value. 4 slots of a
        // 4-byte type make 3 * 4 + 4 = 16 bytes when aligned, and 3 * 1 + 4 = 7 at a step of 1.
        total += (Size{block.slotCount} - 1) * previous.layout.alignment + previous.layout.width();
    }
    auto result = runScan(state, ui, total, [&](WorkProgress* progress) {
        return narrowScan(pane, previous, parsed.condition, settings, readableNow, progress);
    });
    if (!result) {
        return false;
    }
    const std::string dropped = droppedMessage(previous, result->dropped);
    session.narrow(std::move(result->candidates), settings.memoryLimit);
    if (!dropped.empty()) {
        showInformation(ui, dropped);
    }
    refreshStatus(state, ui);
    ui.refreshScanPanel();
    return true;
}

bool undoScan(AppState& state, UserInterface& ui) {
    if (!activeScan(state).undo()) {
        showError(ui, "There is no scan to undo.");
        return false;
    }
    refreshStatus(state, ui);
    ui.refreshScanPanel();
    return true;
}

void resetScan(AppState& state, UserInterface& ui) {
    activeScan(state).reset();
    ui.refreshScanPanel();
}

// Selects as many bytes as the scanned type is wide, or one byte without a scan, and puts the row
// that holds the address at the top.
void selectCandidate(AppState& state, UserInterface& ui, Address address) {
    ScanSession& session = activeScan(state);
    BufferPane& pane = *state.activePane;
    pane.view().setSelection(address, session.started() ? session.layout().width() : 1);
    pane.setTop(rowStartOf(pane, address, static_cast<Size>(state.panes.bytesPerRow)));
    refreshStatus(state, ui);
}

// Encodes the text as the scanned type, not a type given by the caller. On failure only refusal is
// set and nothing is shown, so the caller decides how to report it.
std::optional<InspectBytes> scanValueBytes(const ScanSession& session, std::string_view valueText,
                                           std::string& refusal) {
    if (!session.started()) {
        refusal = "There are no candidates: scan first.";
        return std::nullopt;
    }
    const InspectType& type = session.layout().type;
    const EncodedValue encoded = encodeValue(type, valueText);
    if (!encoded.accepted()) {
        refusal = encoded.refusal;
        return std::nullopt;
    }
    return encoded.bytes;
}

bool writeAtCandidates(AppState& state, UserInterface& ui, std::string_view valueText) {
    ScanSession& session = activeScan(state);
    std::string refusal;
    const auto bytes = scanValueBytes(session, valueText, refusal);
    if (!bytes) {
        showError(ui, refusal);
        return false;
    }
    BufferPane& pane = *state.activePane;
    // False for the first patch and true from the second on, which ties the later patches to the
    // first. With no candidates left nothing is laid, and laid stays true.
    bool joins = false;
    bool laid = true;
    session.candidates()->forEach([&](const CandidateBlock&, Address address, const Byte*) {
        laid = pane.addPatch(address, bytes->count, bytes->bytes.data(), joins);
        joins = true;
        return laid;
    });
    refreshStatus(state, ui);
    ui.refreshScanPanel();
    // Shown after the refresh, so the window behind the message already has the patches that were
    // laid.
    if (!laid) {
        showError(ui, "Not enough memory for the patches.");
    }
    return laid;
}

bool writeAtCandidate(AppState& state, UserInterface& ui, Address address, std::string_view valueText) {
    std::string refusal;
    const auto bytes = scanValueBytes(activeScan(state), valueText, refusal);
    if (!bytes) {
        showError(ui, refusal);
        return false;
    }
    const bool laid = state.activePane->addPatch(address, bytes->count, bytes->bytes.data());
    refreshStatus(state, ui);
    ui.refreshScanPanel();
    if (!laid) {
        showError(ui, "Not enough memory for the patches.");
    }
    return laid;
}

// Goes around the patch list and writes to the source at once, so the value is not part of the
// buffer's patches. Any buffer that is not a process is refused before a byte is written, which
// keeps files from being changed this way.
bool writeIntoProcess(BufferPane& pane, Address address, const InspectBytes& bytes, std::string& error) {
    if (!pane.isProcess()) {
        error = "only a process can hold a frozen value";
        return false;
    }
    return pane.writeSource(address, bytes.count, bytes.bytes.data(), error);
}

} // namespace tav
