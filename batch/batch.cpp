#include "batch/batch.h"

#include "dialogs/explorer_walk.h"
#include "input/input_parser.h"
#include "pane/row_composer.h"
#include "patches/script_words.h"
#include "settings/settings.h"
#include "commands/align_commands.h"
#include "commands/analysis_commands.h"
#include "commands/app_state.h"
#include "batch/batch_interface.h"
#include "commands/command_box.h"
#include "commands/commands.h"
#include "commands/data_commands.h"
#include "commands/dispatch.h"
#include "commands/find_all_command.h"
#include "commands/inspector_commands.h"
#include "commands/layout_commands.h"
#include "commands/pane_operations.h"
#include "commands/patch_file_commands.h"
#include "commands/recovery.h"
#include "commands/scan_commands.h"
#include "batch/script_stream.h"
#include "commands/status.h"
#include "commands/buffer_bytes.h"
#include "source/terminal_text.h"
#include "source/proc_tool_help.h"
#include "source/utf_text.h"
#include "structure/format_folders.h"
#include "structure/ksy_loader.h"
#include "structure/structure_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>

namespace tav {

namespace {

// How a line ended. A failure and a malformed argument end the run with
// status 1, an unknown command with status 2.
enum class LineResult { Done, Failed, UnknownCommand, BadArgument };

constexpr Size PRINT_BYTES_PER_ROW = 16;

std::optional<std::int64_t> decimalToken(std::string_view token) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

// The batch words of the input box's command items, by item index.
constexpr std::array<std::string_view, COMMAND_ITEM_COUNT> COMMAND_ITEM_WORDS{
    "", "goto", "find", "fill", "write", "xor", "and", "find all"};

// The narrowing words that are batch commands of their own after "scan".
constexpr std::string_view BETWEEN = "between";
constexpr std::string_view CHANGED = "changed";
constexpr std::string_view UNCHANGED = "unchanged";
constexpr std::string_view INCREASED = "increased";
constexpr std::string_view DECREASED = "decreased";

class BatchRunner {
public:
    BatchRunner(std::ostream& out, std::ostream& err, const ProgressLineTarget& progress)
        : out_(out), err_(err), ui_(out, err) {
        ui_.showProgressOn(progress);
        applySettingsDefaults(state_.settings, osMajorVersion());
        fillInputBox(ui_);
        // No question in a script: a save that would lose a target's other
        // names or owner fails unless the line says which way to go.
        state_.askHowToSave = false;
    }

    // False, having said why, when journals were asked for and cannot be
    // kept: a run whose edits a crash would lose must not pass for one
    // that is safe.
    bool keepJournalsIn(const std::string& folder) {
        startJournals(state_, folder);
        ui_.setMessageContext("");
        refreshStatus(state_, ui_);
        return !ui_.errorShown();
    }

    void discardJournals() {
        if (state_.journals != nullptr) {
            state_.journals->discardAll();
        }
    }

    bool openStartFiles(const std::vector<std::string>& files) {
        ui_.setMessageContext("");
        const std::array<BufferPane*, 2> panes{&state_.upperPane, &state_.lowerPane};
        for (std::size_t i = 0; i < files.size() && i < panes.size(); ++i) {
            state_.activePane = panes[i];
            if (!openFileInActivePane(state_, ui_, files[i])) {
                err_ << "tav: Cannot open the file! (" << escapedForTerminal(files[i]) << ": "
                     << escapedForTerminal(panes[i]->lastError()) << ")\n";
                return false;
            }
        }
        state_.activePane = &state_.upperPane;
        return true;
    }

    int run(std::istream& script) {
        std::string line;
        int lineNumber = 0;
        while (std::getline(script, line)) {
            ++lineNumber;
            const std::string_view text = trimmed(line);
            if (text.empty() || text.front() == '#') {
                continue;
            }
            lineNumber_ = lineNumber;
            ui_.setMessageContext("line " + std::to_string(lineNumber) + ": ");
            ui_.clearError();
            ui_.clearAnswers();
            const LineResult result = runLine(text);
            // A program conversing with the batch mode through pipes reads
            // each answer before it writes the next line.
            out_.flush();
            err_.flush();
            if (result == LineResult::UnknownCommand) {
                return 2;
            }
            if (result == LineResult::Failed || result == LineResult::BadArgument || ui_.errorShown()) {
                return 1;
            }
        }
        return 0;
    }

    // Every command as the usage writes it: its name and its argument's form.
    static std::vector<std::string> forms();

private:
    LineResult refuse(LineResult result, const std::string& why) {
        err_ << "tav: line " << lineNumber_ << ": " << escapedForTerminal(why) << '\n';
        return result;
    }

    LineResult malformed(const std::string& why) { return refuse(LineResult::BadArgument, why); }

    // A command with the rest of its line, its argument.
    using Handler = LineResult (BatchRunner::*)(std::string_view argument);

    // What may follow a command's name on its line; the table checks it
    // before the handler runs.
    enum class Takes {
        Nothing,   // the line ends at the name, else "NAME takes no argument"
        Something, // an argument must follow, else "NAME needs a ARGUMENT"
        Anything,  // the handler reads whatever follows, nothing included
    };

    // One batch command with an argument, or a form the command table's
    // words do not cover: its name, the form of its argument as the usage
    // writes it, and the member function that runs it.
    struct BatchCommand {
        std::string_view name;
        Takes takes;
        std::string_view argument;
        Handler handler;
    };

    static const BatchCommand commands[];

    LineResult runLine(std::string_view text);

    LineResult dispatch(Command command) {
        dispatchCommand(state_, ui_, command);
        return LineResult::Done;
    }

    // Puts input into the box as typed text and checks that it gives bytes.
    LineResult commandItemInput(std::string_view input, CommandItem item) {
        ui_.setInputEditText(utf8ToUtf16(input, input.size()));
        const std::string refusal = parseInput(ui_.inputEditText()).refusal;
        if (!refusal.empty()) {
            return malformed(refusal);
        }
        // The box does nothing with an input that gives no bytes (nothing,
        // an empty quoted text); a script must not take that for done.
        if (!typedPattern(ui_)) {
            return malformed(std::string(COMMAND_ITEM_WORDS[static_cast<std::size_t>(item)]) +
                             " needs an INPUT that gives at least one byte");
        }
        return LineResult::Done;
    }

    // Runs a command item of the input box with input as the typed text,
    // as picking it in the editor does.
    template <CommandItem item> LineResult commandItem(std::string_view input) {
        const LineResult typed = commandItemInput(input, item);
        if (typed != LineResult::Done) {
            return typed;
        }
        pickCommandItem(state_, ui_, item, ui_.inputEditText());
        return LineResult::Done;
    }

    // find all INPUT: every match, one line each (the address, and for a
    // process a tab and the mapping), then "N matches". Nothing else goes
    // to the output, so that other programs can read it; the progress goes
    // to the progress target only.
    LineResult findAll(std::string_view input) {
        class Printer : public MatchSink {
        public:
            Printer(std::ostream& out, const EditBuffer& buffer) : out_(out), buffer_(buffer) {}
            // A million lines must cost little next to the search: a file's
            // addresses go out without a string of their own.
            void add(Address match) override {
                if (buffer_.memoryMap() != nullptr) {
                    out_ << matchAddressText(buffer_, match) << '\n';
                    return;
                }
                char line[24];
                const int length =
                    std::snprintf(line, sizeof line, "%04llX\n", static_cast<unsigned long long>(match));
                out_.write(line, length);
            }

        private:
            std::ostream& out_;
            const EditBuffer& buffer_;
        };
        const LineResult typed = commandItemInput(input, CommandItem::FindAll);
        if (typed != LineResult::Done) {
            return typed;
        }
        Printer printer(out_, *state_.activePane);
        if (findAllCommand(state_, ui_, &printer) == 0) {
            return LineResult::Failed;
        }
        const std::uint64_t count = state_.matches(*state_.activePane).count;
        out_ << count << (count == 1 ? " match\n" : " matches\n");
        return LineResult::Done;
    }

    // open PATH, or open PATH AT ADDRESS: the file placed at ADDRESS, as Open
    // at Address opens it with the address typed into the input box (whose
    // text is put back afterwards). A PATH that itself holds " AT " opens as
    // a path when what follows is no number and the whole names a file.
    LineResult open(std::string_view rest) {
        constexpr std::string_view placedAt = " AT ";
        const auto at = rest.rfind(placedAt);
        const std::string_view addressText =
            at == std::string_view::npos ? std::string_view{} : trimmed(rest.substr(at + placedAt.size()));
        if (at == std::string_view::npos || addressText.find_first_of(" \t") != std::string_view::npos ||
            (!wholeNumber(addressText) && ::access(std::string(rest).c_str(), F_OK) == 0)) {
            ui_.answerFileChooser(std::string(rest));
            return dispatch(Command::OpenFile);
        }
        if (!wholeNumber(addressText)) {
            return malformed("open: " + notAWholeNumber("ADDRESS", addressText));
        }
        const std::u16string typed = ui_.inputEditText();
        ui_.setInputEditText(utf8ToUtf16(addressText, LAST_INPUT_CAPACITY));
        ui_.answerFileChooser(std::string(trimmed(rest.substr(0, at))));
        dispatch(Command::OpenAtAddress);
        ui_.setInputEditText(typed);
        return LineResult::Done;
    }

    LineResult takesNoArgument(std::string_view word) {
        return malformed(std::string(word) + " takes no argument");
    }

    LineResult undo(std::string_view rest) {
        if (rest == "all") {
            return dispatch(Command::UndoAll);
        }
        return rest.empty() ? dispatch(Command::Undo) : takesNoArgument("undo");
    }

    // insert INPUT: INPUT's bytes before the selection start, as Edit >
    // Insert from Input inserts the input box's.
    LineResult insert(std::string_view input) {
        ui_.setInputEditText(utf8ToUtf16(input, input.size()));
        const std::string refusal = parseInput(ui_.inputEditText()).refusal;
        if (!refusal.empty()) {
            return malformed(refusal);
        }
        if (!typedPattern(ui_)) {
            return malformed("insert needs an INPUT that gives at least one byte");
        }
        return dispatch(Command::InsertBytes);
    }

    // mode insert|overwrite: what typing does in the window; refused (with
    // the reason) where the buffer cannot grow or shrink.
    LineResult mode(std::string_view rest) {
        if (rest != "insert" && rest != "overwrite") {
            return malformed("mode needs insert|overwrite");
        }
        setInsertMode(state_, ui_, rest == "insert");
        return LineResult::Done;
    }

    LineResult select(std::string_view rest) {
        if (rest == "all") {
            return dispatch(Command::SelectAll);
        }
        std::string_view lengthText;
        const std::string_view addressText = firstWord(rest, lengthText);
        if (addressText.empty() || lengthText.find_first_of(" \t") != std::string_view::npos) {
            return malformed("select needs ADDRESS [LENGTH], each one number");
        }
        const auto address = wholeNumber(addressText);
        if (!address) {
            return malformed("select: " + notAWholeNumber("ADDRESS", addressText));
        }
        const auto length = lengthText.empty() ? std::optional<std::uint64_t>(1) : wholeNumber(lengthText);
        if (!length) {
            return malformed("select: " + notAWholeNumber("LENGTH", lengthText));
        }
        if (!fitsInAddressSpace(*address, *length)) {
            return malformed("select: " + std::to_string(*length) + " bytes from " +
                             std::string(addressText) + " pass the end of the 64-bit address space");
        }
        state_.activePane->view().setSelection(*address, *length);
        refreshStatus(state_, ui_);
        return LineResult::Done;
    }

    LineResult bookmark(std::string_view rest) {
        if (rest.empty()) {
            return dispatch(Command::InsertBookmark);
        }
        if (rest == "reset") {
            return dispatch(Command::ResetBookmarks);
        }
        const auto n = decimalToken(rest);
        if (!n || *n < 0 || *n >= BOOKMARK_COUNT) {
            return malformed("bookmark takes nothing, reset, or N from 0 (oldest) to 7 (newest)");
        }
        return dispatch(bookmarkJump(static_cast<int>(*n)));
    }

    // Without PATH a file buffer is written back to its own file. The chooser
    // is answered with that name, never with what it would propose: after an
    // open and a New that is the path of a file this buffer no longer holds,
    // and a buffer without a file of its own fails to save instead.
    LineResult save(std::string_view rest) {
        BufferPane& pane = *state_.activePane;
        if (pane.isProcess()) {
            if (!rest.empty()) {
                return malformed("a process buffer saves into the process; save takes no PATH here");
            }
            return dispatch(Command::Save);
        }
        ui_.answerFileChooser(rest.empty() ? pane.displayName(true) : std::string(rest));
        return dispatch(Command::Save);
    }

    // Saves also when the file changed on disk since it was opened, which
    // save alone refuses.
    LineResult forcedSave(std::string_view rest) {
        ui_.acceptWarning();
        return save(rest);
    }

    // Saves a target that has other names (hard links) or an owner a new
    // file cannot keep the way the option says; save alone refuses it.
    template <TargetWay way> LineResult saveWayGiven(std::string_view rest) {
        state_.saveWay = way;
        const LineResult result = save(rest);
        state_.saveWay.reset();
        return result;
    }

    // The explorer's pick for a process id: its listed name and load
    // address, as picking its row would give.
    LineResult process(std::string_view rest) {
        std::string_view addressText;
        const std::string_view idText = firstWord(rest, addressText);
        if (idText.empty() || addressText.find_first_of(" \t") != std::string_view::npos) {
            return malformed("process needs a PID and an optional ADDRESS");
        }
        const auto processId = wholeNumber(idText);
        if (!processId || *processId == 0 || *processId > std::numeric_limits<std::int32_t>::max()) {
            return malformed("process needs a PID: " + notAWholeNumber("PID", idText) + " from 1 up");
        }
        std::optional<std::uint64_t> address;
        if (!addressText.empty()) {
            address = wholeNumber(addressText);
            if (!address) {
                return malformed("process: " + notAWholeNumber("ADDRESS", addressText));
            }
        }
        ProcessPick pick;
        pick.processId = static_cast<std::int64_t>(*processId);
        pick.processName = std::to_string(*processId);
        ProcToolHelp toolHelp;
        for (const ProcessEntry& entry : toolHelp.processes()) {
            if (entry.processId == pick.processId) {
                pick.processName = entry.name;
                pick.memoryBase = entry.memoryBase;
                break;
            }
        }
        pick.goToAddress = address.value_or(0);
        ui_.answerProcessExplorer(pick);
        dispatchCommand(state_, ui_, Command::OpenProcess);
        return LineResult::Done;
    }

    LineResult status(std::string_view) {
        refreshStatus(state_, ui_);
        writeStatusTexts(state_, ui_);
        out_ << ui_.positionText() << '\t' << ui_.sizeText() << '\t' << ui_.valueText();
        // A process buffer adds where the selection lies.
        if (!ui_.mappingText().empty()) {
            out_ << '\t' << ui_.mappingText();
        }
        out_ << '\n';
        return LineResult::Done;
    }

    // Without an argument, the inspector's rows for the selection start, one
    // line each: the type's name, a tab and the value (nothing after the tab
    // where the data ends too soon). TYPE VALUE writes the value there as
    // that row would.
    LineResult inspect(std::string_view rest) {
        if (!rest.empty()) {
            std::string_view value;
            const std::string_view typeName = firstWord(rest, value);
            const auto row = inspectTypeIndex(typeName);
            if (!row || value.empty()) {
                return malformed("inspect takes nothing, or a TYPE as inspect lists them and a VALUE");
            }
            editInspectorRow(state_, ui_, inspectorTarget(state_), *row, value);
            return LineResult::Done;
        }
        const InspectorRows rows = inspectorRows(*state_.activePane);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            out_ << INSPECT_TYPES[row].name << '\t' << rows[row].value << '\n';
        }
        return LineResult::Done;
    }

    // Rows as the pane shows them, 16 bytes each, from the selection start;
    // the output ends where the data does.
    LineResult print(std::string_view rest) {
        const BufferPane& pane = *state_.activePane;
        Size length = pane.view().selection.length();
        if (!rest.empty()) {
            const auto given = wholeNumber(rest);
            if (!given) {
                return malformed("print: " + notAWholeNumber("LENGTH", rest));
            }
            length = *given;
        }
        refreshStatus(state_, ui_);
        Address address = pane.view().selection.start();
        std::array<Byte, PRINT_BYTES_PER_ROW> bytes{};
        while (length > 0) {
            const Size wanted = std::min(length, PRINT_BYTES_PER_ROW);
            const Size count = pane.read(address, wanted, bytes.data());
            if (count == 0) {
                if (!printsPastGap(pane, address, count, length)) {
                    break;
                }
                continue;
            }
            std::string row = addressText(address) + ' ';
            char cell[8];
            for (Size i = 0; i < PRINT_BYTES_PER_ROW; ++i) {
                if (i < count) {
                    std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
                    row += cell;
                } else {
                    row += "   ";
                }
            }
            for (Size i = 0; i < count; ++i) {
                row.push_back(static_cast<char>(shownCharacter(bytes[i])));
            }
            out_ << row << '\n';
            if (count < wanted) {
                if (!printsPastGap(pane, address, count, length)) {
                    break;
                }
                continue;
            }
            address += count;
            length -= count;
        }
        return LineResult::Done;
    }

    // Where a read at address gave count bytes of the length wanted: in a
    // buffer with mappings (a process, a file placed by its segments) the
    // rows go on at the next mapping within length, as the searches step
    // over the gaps; address and length then move there. False (the print
    // ends after those bytes) when none lies within it.
    static bool printsPastGap(const BufferPane& pane, Address& address, Size count, Size& length) {
        const MemoryMap* map = pane.memoryMap();
        if (map == nullptr) {
            return false;
        }
        const Address from = address + count;
        for (const MappedSpan& span : map->spans()) {
            if (span.start > from && span.start - address < length) {
                length -= span.start - address;
                address = span.start;
                return true;
            }
        }
        return false;
    }

    // An address as print writes it: as many hex digits as the offset
    // column shows.
    [[nodiscard]] std::string addressText(Address address) const {
        const int digits = 2 * std::clamp(state_.settings.offsetSize, 2, 8);
        char text[32];
        std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(address));
        return text;
    }

    // The selection's digest in lowercase hex, as sha256sum and the like
    // print it.
    LineResult hash(std::string_view rest) {
        const auto algorithm = digestAlgorithmNamed(rest);
        if (!algorithm) {
            return malformed("hash takes one of md5, sha1, sha256, sha512, blake2b, crc32, xxh64");
        }
        const auto facts = selectionFacts(state_, ui_, {*algorithm}, false);
        if (facts) {
            out_ << facts->digests.front() << '\n';
        }
        return LineResult::Done;
    }

    // ADDRESS<TAB>ENTROPY per block of the selection, bits per byte with
    // three decimals.
    LineResult entropy(std::string_view rest) {
        constexpr Size DEFAULT_BLOCK = Size{64} << 10;
        Size block = DEFAULT_BLOCK;
        if (!rest.empty()) {
            const auto given = wholeNumber(rest);
            if (!given) {
                return malformed("entropy: " + notAWholeNumber("BLOCK", rest));
            }
            if (*given == 0) {
                return malformed("entropy takes an optional BLOCK size above 0");
            }
            block = *given;
        }
        const auto blocks = selectionBlockEntropy(state_, ui_, block);
        if (blocks) {
            for (const BlockEntropy& each : *blocks) {
                char value[16];
                std::snprintf(value, sizeof value, "%.3f", each.entropy);
                out_ << addressText(each.address) << '\t' << value << '\n';
            }
        }
        return LineResult::Done;
    }

    LineResult copyAs(std::string_view rest) {
        const auto format = copyFormatNamed(rest);
        if (!format) {
            return malformed("copy as takes one of c, python, base64, hex, go, rust");
        }
        if (const auto text = selectionTextAs(state_, ui_, *format)) {
            out_ << *text;
            if (!text->ends_with('\n')) {
                out_ << '\n';
            }
        }
        return LineResult::Done;
    }

    // N instructions from the selection start, ADDRESS<TAB>BYTES<TAB>TEXT;
    // ARCH as the Disassembly panel names it, else from the ELF header.
    LineResult disassemble(std::string_view rest) {
        constexpr std::int64_t MOST_INSTRUCTIONS = 1 << 20;
        std::string_view architectureText;
        const auto count = decimalToken(firstWord(rest, architectureText));
        const auto architecture =
            architectureText.empty() ? std::nullopt : architectureNamed(architectureText);
        if (!count || *count <= 0 || *count > MOST_INSTRUCTIONS ||
            (!architectureText.empty() && !architecture)) {
            std::string words;
            for (const ArchitectureInfo& info : ARCHITECTURES) {
                words += ' ';
                words += info.word;
            }
            return malformed("disassemble takes N (1 to 1048576) and an optional ARCH:" + words);
        }
        const BufferPane& pane = *state_.activePane;
        const Address start = pane.view().selection.start();
        std::string error;
        const auto instructions = disassembleAt(pane, start, static_cast<std::size_t>(*count),
                                                architecture.value_or(architectureAt(pane, start)), error);
        if (!error.empty()) {
            return refuse(LineResult::Failed, "Cannot disassemble: " + error);
        }
        for (const Instruction& instruction : instructions) {
            std::string bytes;
            char cell[4];
            for (const Byte byte : instruction.bytes) {
                if (!bytes.empty()) {
                    bytes += ' ';
                }
                std::snprintf(cell, sizeof cell, "%02X", byte);
                bytes += cell;
            }
            out_ << addressText(instruction.address) << '\t' << bytes << '\t' << instruction.text << '\n';
        }
        return LineResult::Done;
    }

    LineResult explore(std::string_view rest) {
        ProcToolHelp toolHelp;
        ProcessPick pick;
        const ExplorerWalkResult result = walkExplorerPath(toolHelp, pick, rest);
        if (!result.ok) {
            err_ << "tav: line " << lineNumber_ << ": " << escapedForTerminal(result.error) << '\n';
            return LineResult::Failed;
        }
        for (const ListRow& row : result.rows) {
            out_ << row.columns[0] << '\t' << row.columns[1] << '\t' << row.columns[2] << '\n';
        }
        return LineResult::Done;
    }

    // The format comes from a last word that names one, else from PATH's
    // ending, as the editor's chooser takes it.
    LineResult exportPatches(std::string_view rest) {
        std::string_view path = rest;
        std::optional<PatchFileFormat> format;
        if (const auto space = rest.find_last_of(" \t"); space != std::string_view::npos) {
            format = patchFileFormatNamed(rest.substr(space + 1));
            if (format) {
                path = trimmed(rest.substr(0, space));
            }
        }
        const std::string target(path);
        return exportActivePatches(state_, ui_, target, format.value_or(patchFileFormatOf(target)))
                   ? LineResult::Done
                   : LineResult::Failed;
    }

    LineResult align(std::string_view) {
        return alignPanes(state_, ui_) ? LineResult::Done : LineResult::Failed;
    }

    LineResult unalign(std::string_view) {
        unalignPanes(state_);
        return LineResult::Done;
    }

    LineResult differences(std::string_view) {
        if (!state_.alignment) {
            return refuse(LineResult::Failed, "the panes are not aligned (align them first)");
        }
        if (alignmentIsStale(state_)) {
            return refuse(LineResult::Failed,
                          "the panes have changed since they were aligned (align them again)");
        }
        for (const AlignedDifference& difference : state_.alignment->alignment.differences) {
            out_ << differenceLine(difference, state_.upperPane.baseAddress, state_.lowerPane.baseAddress)
                 << '\n';
        }
        return LineResult::Done;
    }

    // scan TYPE VALUE | TYPE unknown starts a scan of the active pane; the
    // narrowing rows, undo, reset, count, list [N] and write VALUE work on
    // it; mappings and align set the switches of the next first scan.
    LineResult scan(std::string_view rest) {
        std::string_view argument;
        const std::string_view word = firstWord(rest, argument);
        if (const auto type = scanTypeNamed(word)) {
            if (argument.empty()) {
                return malformed("scan " + std::string(word) + " needs a VALUE or unknown");
            }
            return succeeded(runFirstScan(state_, ui_, *type, argument));
        }
        if (rest.starts_with("=") || rest.starts_with("!=") || rest.starts_with(">") ||
            rest.starts_with("<")) {
            return succeeded(runNextScan(state_, ui_, rest));
        }
        return malformed("scan takes a TYPE as inspect names it (u8 to f64be) and a VALUE or unknown, or one "
                         "of " +
                         std::string(NARROWING_FORMS));
    }

    // The narrowing rows whose name is their word: scan changed, scan
    // increased [by N], scan between A B...
    template <const std::string_view& words> LineResult narrowing(std::string_view rest) {
        return succeeded(runNextScan(state_, ui_, std::string(words) + " " + std::string(rest)));
    }

    static LineResult succeeded(bool done) { return done ? LineResult::Done : LineResult::Failed; }

    LineResult scanCount(std::string_view) {
        out_ << candidateCount(activeScan(state_).count()) << '\n';
        return LineResult::Done;
    }

    LineResult scanUndo(std::string_view) { return succeeded(undoScan(state_, ui_)); }

    LineResult scanReset(std::string_view) {
        resetScan(state_, ui_);
        return LineResult::Done;
    }

    LineResult scanWrite(std::string_view value) { return succeeded(writeAtCandidates(state_, ui_, value)); }

    LineResult scanMappings(std::string_view which) {
        if (which != "writable" && which != "readable") {
            return malformed("scan mappings takes writable or readable");
        }
        state_.scanOptions.everyReadable = which == "readable";
        return LineResult::Done;
    }

    LineResult scanAlign(std::string_view which) {
        if (which != "width" && which != "1") {
            return malformed("scan align takes width or 1");
        }
        state_.scanOptions.unaligned = which == "1";
        return LineResult::Done;
    }

    // ADDRESS<TAB>VALUE, the value now as the inspector writes it (nothing
    // after the tab where it cannot be read any more).
    LineResult scanList(std::string_view argument) {
        Size limit = ~Size{0};
        if (!argument.empty()) {
            const auto given = wholeNumber(argument);
            if (!given) {
                return malformed("scan list: " + notAWholeNumber("N", argument));
            }
            limit = *given;
        }
        const ScanSession& session = activeScan(state_);
        if (!session.started()) {
            return LineResult::Done;
        }
        for (const ScanRow& row : scanRows(*state_.activePane, *session.candidates(), limit)) {
            char address[24];
            std::snprintf(address, sizeof address, "%llX", static_cast<unsigned long long>(row.address));
            out_ << address << '\t' << row.current << '\n';
        }
        return LineResult::Done;
    }

    LineResult importPatches(std::string_view path) {
        return importActivePatches(state_, ui_, std::string(path)) ? LineResult::Done : LineResult::Failed;
    }

    // The active buffer read as the definition at path says, every field
    // printed; a definition that does not load, or data that does not fit
    // it (after the fields read up to there), fails the line.
    LineResult structure(std::string_view path) {
        const DefinitionLoad load = loadFormatDefinition(std::string(path), formatFolders());
        if (!load.loaded()) {
            return refuse(LineResult::Failed, load.error);
        }
        const BufferBytes bytes(*state_.activePane);
        StructureTree tree(load.definition, bytes);
        const std::string failure = listStructure(tree, state_.activePane->baseAddress, out_);
        if (!failure.empty()) {
            out_.flush();
            return refuse(LineResult::Failed, failure);
        }
        return LineResult::Done;
    }

    std::ostream& out_;
    std::ostream& err_;
    AppState state_;
    BatchUserInterface ui_;
    int lineNumber_ = 0;
};

// The batch commands with an argument. Adding one is a row here and its
// handler above; a command without an argument is a batchWord in the
// command table instead. The usage in batch.h, the README and the manual
// page list them for users.
const BatchRunner::BatchCommand BatchRunner::commands[] = {
    {"open", Takes::Something, "PATH [AT ADDRESS]", &BatchRunner::open},
    {"process", Takes::Anything, "PID [ADDRESS]", &BatchRunner::process},
    {"save --force", Takes::Anything, "[PATH]", &BatchRunner::forcedSave},
    {"save --in-place", Takes::Anything, "[PATH]", &BatchRunner::saveWayGiven<TargetWay::InPlace>},
    {"save --replace", Takes::Anything, "[PATH]", &BatchRunner::saveWayGiven<TargetWay::Replace>},
    {"save", Takes::Anything, "[PATH]", &BatchRunner::save},
    {"undo", Takes::Anything, "[all]", &BatchRunner::undo},
    {"copy as", Takes::Something, "c|python|base64|hex|go|rust", &BatchRunner::copyAs},
    {"select", Takes::Anything, "all | ADDRESS [LENGTH]", &BatchRunner::select},
    {"goto", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::GoTo>},
    {"find all", Takes::Anything, "INPUT", &BatchRunner::findAll},
    {"find", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::Find>},
    {"fill", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::Fill>},
    {"write", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::Write>},
    {"xor", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::Xor>},
    {"and", Takes::Anything, "INPUT", &BatchRunner::commandItem<CommandItem::And>},
    {"insert", Takes::Anything, "INPUT", &BatchRunner::insert},
    {"mode", Takes::Something, "insert|overwrite", &BatchRunner::mode},
    {"bookmark", Takes::Anything, "[N | reset]", &BatchRunner::bookmark},
    {"status", Takes::Nothing, "", &BatchRunner::status},
    {"print", Takes::Anything, "[LENGTH]", &BatchRunner::print},
    {"inspect", Takes::Anything, "[TYPE VALUE]", &BatchRunner::inspect},
    {"explore", Takes::Anything, "[PATH]", &BatchRunner::explore},
    {"export", Takes::Something, "PATH [ips|ips32|script]", &BatchRunner::exportPatches},
    {"import", Takes::Something, "PATH", &BatchRunner::importPatches},
    {"align", Takes::Nothing, "", &BatchRunner::align},
    {"differences", Takes::Nothing, "", &BatchRunner::differences},
    {"unalign", Takes::Nothing, "", &BatchRunner::unalign},
    {"structure", Takes::Something, "PATH.ksy", &BatchRunner::structure},
    {"hash", Takes::Something, "md5|sha1|sha256|sha512|blake2b|crc32|xxh64", &BatchRunner::hash},
    {"entropy", Takes::Anything, "[BLOCK]", &BatchRunner::entropy},
    {"disassemble", Takes::Something, "N [ARCH]", &BatchRunner::disassemble},
    {"scan count", Takes::Nothing, "", &BatchRunner::scanCount},
    {"scan list", Takes::Anything, "[N]", &BatchRunner::scanList},
    {"scan undo", Takes::Nothing, "", &BatchRunner::scanUndo},
    {"scan reset", Takes::Nothing, "", &BatchRunner::scanReset},
    {"scan write", Takes::Something, "VALUE", &BatchRunner::scanWrite},
    {"scan mappings", Takes::Something, "writable|readable", &BatchRunner::scanMappings},
    {"scan align", Takes::Something, "width|1", &BatchRunner::scanAlign},
    {"scan between", Takes::Something, "A B", &BatchRunner::narrowing<BETWEEN>},
    {"scan changed", Takes::Nothing, "", &BatchRunner::narrowing<CHANGED>},
    {"scan unchanged", Takes::Nothing, "", &BatchRunner::narrowing<UNCHANGED>},
    {"scan increased", Takes::Anything, "[by N]", &BatchRunner::narrowing<INCREASED>},
    {"scan decreased", Takes::Anything, "[by N]", &BatchRunner::narrowing<DECREASED>},
    {"scan", Takes::Something, "TYPE VALUE | TYPE unknown | = N | != N | > N | < N", &BatchRunner::scan},
};

std::vector<std::string> BatchRunner::forms() {
    std::vector<std::string> result;
    for (const BatchCommand& command : commands) {
        std::string form(command.name);
        if (!command.argument.empty()) {
            form += ' ';
            form += command.argument;
        }
        result.push_back(std::move(form));
    }
    for (const CommandRow& row : commandRows()) {
        if (!row.batchWord.empty()) {
            result.emplace_back(row.batchWord);
        }
    }
    return result;
}

// A name of more than one word (save --force) matches those words; the
// first row that matches wins.
bool startsWithName(std::string_view text, std::string_view name, std::string_view& rest) {
    if (text.substr(0, name.size()) != name ||
        (text.size() > name.size() && text[name.size()] != ' ' && text[name.size()] != '\t')) {
        return false;
    }
    rest = trimmed(text.substr(name.size()));
    return true;
}

LineResult BatchRunner::runLine(std::string_view text) {
    for (const BatchCommand& command : commands) {
        std::string_view rest;
        if (!startsWithName(text, command.name, rest)) {
            continue;
        }
        const std::string_view word = command.name;
        if (command.takes == Takes::Nothing && !rest.empty()) {
            return takesNoArgument(word);
        }
        if (command.takes == Takes::Something && rest.empty()) {
            return malformed(std::string(word) + " needs a " + std::string(command.argument));
        }
        return (this->*command.handler)(rest);
    }
    for (const CommandRow& row : commandRows()) {
        std::string_view rest;
        if (row.batchWord.empty() || !startsWithName(text, row.batchWord, rest)) {
            continue;
        }
        return rest.empty() ? dispatch(row.command) : takesNoArgument(row.batchWord);
    }
    std::string_view unused;
    return refuse(LineResult::UnknownCommand,
                  "unknown command '" + escapedForTerminal(firstWord(text, unused), Backslash::Escaped) +
                      "'");
}

} // namespace

int runBatch(std::istream& script, const std::vector<std::string>& files, std::ostream& out,
             std::ostream& err, const ProgressLineTarget& progress, const std::string& journalFolder) {
    BatchRunner runner(out, err, progress);
    const int status =
        runner.keepJournalsIn(journalFolder) && runner.openStartFiles(files) ? runner.run(script) : 1;
    runner.discardJournals();
    return status;
}

std::vector<std::string> batchCommandForms() {
    return BatchRunner::forms();
}

int runBatchFile(const std::string& scriptPath, const std::vector<std::string>& files,
                 const std::string& journalFolder) {
    ProgressLineTarget progress;
    if (::isatty(STDERR_FILENO) == 1) {
        progress.stream = &std::cerr;
    }
    const bool standardInput = scriptPath == "-";
    const std::string shownName = standardInput ? "from the standard input" : escapedForTerminal(scriptPath);
    const int descriptor = standardInput ? STDIN_FILENO : ::open(scriptPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        std::cerr << "tav: cannot read the script " << shownName << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    ScriptStreamBuffer buffer(descriptor);
    std::istream script(&buffer);
    int status = runBatch(script, files, std::cout, std::cerr, progress, journalFolder);
    // A folder, /proc/self/mem or a failing disk ends the lines early: the
    // run did not do what the script says.
    if (buffer.readError() != 0) {
        std::cerr << "tav: cannot read the script " << shownName << ": " << std::strerror(buffer.readError())
                  << '\n';
        status = status == 0 ? 1 : status;
    }
    if (!standardInput) {
        ::close(descriptor);
    }
    return status;
}

} // namespace tav
