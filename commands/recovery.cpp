/*
 * Finds journals of unsaved edits and replays them over a pane, either when a source has just been
 * opened or from a list the user picks from. Both ways compare the journal's source with its
 * present state first and refuse to replay over a changed one. A replayed journal is then deleted,
 * as the pane's own journal has taken over its edits. Journals of other users are passed over on
 * opening and need an extra question from the list.
 */
#include "commands/recovery.h"

#include "patches/journal_files.h"
#include "commands/pane_operations.h"
#include "commands/shell_commands.h"
#include "commands/status.h"
#include "source/own_folder.h"

#include <unistd.h>

namespace tav {
namespace {

// The values are positions in the button list that recoverEditsCommand builds, so the two must
// change together. Close has no name here, as anything but these two ends the command.
enum ListButton { RESTORE = 0, DELETE = 1 };

// journal.source must be set: it is empty for a journal that could not be read, and callers test
// it first.
std::string editsOf(const JournalFile& journal) {
    return "Unsaved edits of " + journal.source->name + " from " + journalDate(journal.writtenSeconds);
}

std::string changedText(const JournalFile& journal) {
    const JournalSource& source = *journal.source;
    const std::string what = source.kind == JournalSourceKind::Process
                                 ? "the process " + std::to_string(source.processId) + " has ended"
                                 : source.name + " has changed";
    return editsOf(journal) + " were found, but " + what +
           " since, so they cannot be restored. They are kept until you delete them in File > Other > "
           "Recover Edits...";
}

// Takes both forms whole, so that the verb can agree too: 1 gives "1 edit after them is", 2 gives
// "2 edits after them are".
std::string countOf(Size count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The question before a restore: how many edits there are and, after a
// crash that tore the journal, how many of them are lost.
std::string restoreQuestion(const JournalFile& journal, const JournalSummary& summary) {
    std::string text = editsOf(journal) + " were found.";
    // With 3 good edits and 1 damaged one the text reads "3 edits can be restored; 1 edit after
    // them is damaged and cannot be restored." Without damage no count is given.
    if (summary.damaged > 0) {
        // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict)
        // in a chain of + that starts with a literal.
        text += ' ';
        text += countOf(summary.edits, "edit", "edits");
        text += " can be restored; ";
        text += countOf(summary.damaged, "edit after them is", "edits after them are");
        text += " damaged and cannot be restored.";
    }
    if (journal.owner != ::geteuid()) {
        text += " The journal belongs to the user " + userName(journal.owner) + ".";
    }
    return text + " Restore them?";
}

void deleteJournal(const JournalFile& journal) {
    ::unlink(journal.path.c_str());
}

// Lays journal's edits over pane and deletes it: the pane's own journal
// holds them from now on.
void restore(AppState& state, UserInterface& ui, BufferPane& pane, const JournalFile& journal) {
    std::string error;
    if (!replayJournal(journal, pane, error)) {
        ui.showMessage({"Cannot restore all the edits!", error, MessageButtons::Ok, MessageIcon::Error});
    }
    deleteJournal(journal);
    refreshStatus(state, ui);
}

std::string rowOf(const JournalFile& journal) {
    // An unreadable journal has no name or date to show, so its row gives the path and the damage.
    // It is listed all the same, because the list is where it can be deleted.
    if (!journal.source) {
        return journal.path + " (not a readable journal: " + journal.damage + ")";
    }
    const JournalSource& source = *journal.source;
    std::string row = source.name + "    " + journalDate(journal.writtenSeconds);
    std::string error;
    // A journal whose summary fails keeps its row, with the reason in place of the patch count.
    if (const auto summary = summarizeJournal(journal, error)) {
        row += "    " + countOf(summary->patches, "patch", "patches");
        if (summary->damaged > 0) {
            row += " (" + countOf(summary->damaged, "damaged edit", "damaged edits") + " lost)";
        }
    } else {
        row += "    (" + error + ")";
    }
    if (compareSource(source) == SourceMatch::Changed) {
        row += source.kind == JournalSourceKind::Process ? "    (the process has ended)"
                                                         : "    (the file has changed)";
    }
    if (journal.owner != ::geteuid()) {
        row += "    (belongs to the user " + userName(journal.owner) + ")";
    }
    return row;
}

// Opens the journal's source in the active pane without offering its
// journals again.
bool openSource(AppState& state, UserInterface& ui, const JournalSource& source) {
    // Asked before anything is opened, since opening replaces the active buffer and its patches. A
    // false here leaves the pane alone and sends the user back to the list.
    if (!settleUnsavedChanges(state, ui, *state.activePane)) {
        return false;
    }
    // The chosen journal is about to be replayed, so an offer made during the open would ask about
    // it a second time. The old value is put back before the error message, whether the open
    // worked or not.
    const bool offer = state.offerRecovery;
    state.offerRecovery = false;
    const bool opened = source.kind == JournalSourceKind::Process
                            ? openProcessInActivePane(state, ui, source.name, source.processId, 0, 0)
                            : openFileInActivePane(state, ui, source.name);
    state.offerRecovery = offer;
    if (!opened) {
        ui.showMessage(
            {source.kind == JournalSourceKind::Process ? "Cannot open the process!" : "Cannot open the file!",
             state.activePane->lastError(), MessageButtons::Ok, MessageIcon::Error});
    }
    return opened;
}

} // namespace

void startJournals(AppState& state, const std::string& folder) {
    // The old journals are destroyed before new ones are made, so two sets never watch the same
    // panes. An empty folder leaves the pointer null, which offerRecovery takes as journaling
    // being off.
    state.journals.reset();
    if (!folder.empty()) {
        state.journals = std::make_unique<BufferJournals>(folder, state.upperPane, state.lowerPane);
    }
}

void offerRecovery(AppState& state, UserInterface& ui, BufferPane& pane) {
    if (!state.offerRecovery || state.journals == nullptr) {
        return;
    }
    // The list is taken once, before any question, so journals that appear while the questions are
    // open are not offered in this round.
    for (const JournalFile& journal : listJournals(state.journals->folder())) {
        // Another user's journal (root running with a user's folders, say)
        // is offered only when asked for through Recover Edits.
        if (!journal.source || journal.owner != ::geteuid() || !journalIsFor(*journal.source, pane)) {
            continue;
        }
        // Checked before the question, so that a restore is not offered for edits that no longer
        // fit. The journal stays on disk and can be seen in Recover Edits.
        if (compareSource(*journal.source) == SourceMatch::Changed) {
            ui.showMessage({changedText(journal), "", MessageButtons::Ok, MessageIcon::Information});
            continue;
        }
        std::string error;
        const std::optional<JournalSummary> summary = summarizeJournal(journal, error);
        // A journal that cannot be summarized is kept, and the loop goes on to the next one.
        if (!summary) {
            ui.showMessage({"Cannot read the journal of " + journal.source->name + "!", error,
                            MessageButtons::Ok, MessageIcon::Error});
            continue;
        }
        const MessageAnswer answer = ui.showMessage(
            {restoreQuestion(journal, *summary), "", MessageButtons::YesNo, MessageIcon::Question});
        if (answer == MessageAnswer::Yes) {
            restore(state, ui, pane, journal);
        } else {
            deleteJournal(journal);
        }
    }
}

int recoverEditsCommand(AppState& state, UserInterface& ui) {
    // Without running journals the default folder is searched, so edits left earlier can be
    // recovered even when this session keeps no journals.
    const std::string folder = state.journals != nullptr ? state.journals->folder() : defaultJournalFolder();
    // Each pass lists the folder again, so a deleted journal is gone from the next list. The loop
    // ends when a restore has run, when the list is closed, or when there is nothing to list.
    while (true) {
        std::string folderProblem;
        const std::vector<JournalFile> journals = listJournals(folder, &folderProblem);
        // Tested before the empty list, so that a folder that cannot be read is not reported as
        // holding no edits.
        if (!folderProblem.empty()) {
            ui.showMessage(
                {"Cannot look for unsaved edits!", folderProblem, MessageButtons::Ok, MessageIcon::Error});
            return 1;
        }
        if (journals.empty()) {
            ui.showMessage(
                {"No unsaved edits were found.", "", MessageButtons::Ok, MessageIcon::Information});
            return 1;
        }
        ListRequest request{"Recover Edits",
                            "Unsaved edits that were left when Tav ended without saving them:",
                            {},
                            {"Restore", "Delete", "Close"}};
        // One row for each journal, in the same order: the answer's row is used as an index into
        // journals below.
        for (const JournalFile& journal : journals) {
            request.rows.push_back(rowOf(journal));
        }
        const ListAnswer answer = ui.showList(request);
        // Covers Close and a list left without a choice; the range check also guards the index
        // that follows.
        if (answer.row < 0 || answer.row >= static_cast<int>(journals.size()) ||
            (answer.button != RESTORE && answer.button != DELETE)) {
            return 1;
        }
        const JournalFile& journal = journals[static_cast<std::size_t>(answer.row)];
        // Handled before the tests for a readable and unchanged source, since deleting needs
        // neither.
        if (answer.button == DELETE) {
            const std::string what = journal.source ? editsOf(journal) : journal.path;
            if (ui.showMessage({"Delete " + what + "?", "", MessageButtons::YesNo, MessageIcon::Question}) ==
                MessageAnswer::Yes) {
                deleteJournal(journal);
            }
            continue;
        }
        if (!journal.source) {
            ui.showMessage({"This journal cannot be read; it can only be deleted.",
                            journal.path + ": " + journal.damage, MessageButtons::Ok, MessageIcon::Error});
            continue;
        }
        if (compareSource(*journal.source) == SourceMatch::Changed) {
            ui.showMessage({changedText(journal), "", MessageButtons::Ok, MessageIcon::Information});
            continue;
        }
        // Another user's edits are restored only on a question that names them.
        if (journal.owner != ::geteuid()) {
            std::string error;
            const std::optional<JournalSummary> summary = summarizeJournal(journal, error);
            // A failed summary skips the question and returns to the list, because the && part is
            // not reached without a summary to show.
            if (!summary || ui.showMessage({restoreQuestion(journal, *summary), error, MessageButtons::YesNo,
                                            MessageIcon::Question}) != MessageAnswer::Yes) {
                continue;
            }
        }
        // Opening comes first because the edits are laid over the pane's new source. When it
        // fails, the message has been shown, the journal is untouched and the list comes up again.
        if (openSource(state, ui, *journal.source)) {
            restore(state, ui, *state.activePane, journal);
            return 1;
        }
    }
}

} // namespace tav
