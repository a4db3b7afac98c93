/*
 * Brings back unsaved edits from journal files left in a folder. offerRecovery goes through the
 * journals that belong to a pane's source and asks about each, while recoverEditsCommand lists all
 * of them and can open the source first. Both check with compareSource that the source is
 * unchanged before restore replays the patches into the pane and removes the file. startJournals
 * sets up state.journals, without which offerRecovery does nothing.
 */
#include "shell/recovery.h"

#include "patches/journal_files.h"
#include "shell/pane_operations.h"
#include "shell/shell_commands.h"
#include "shell/status.h"

#include <unistd.h>

namespace tav {
namespace {

// The values are positions in the button list that recoverEditsCommand passes to showList, so the
// two must keep the same order; the third button, Close, needs no name.
enum ListButton { RESTORE = 0, DELETE = 1 };

std::string editsOf(const JournalFile& journal) {
    return "Unsaved edits of " + journal.contents->source.name + " from " +
           journalDate(journal.writtenSeconds);
}

// Needs readable contents, as editsOf does: both dereference journal.contents without a check, so
// callers test it first.
std::string changedText(const JournalFile& journal) {
    const JournalSource& source = journal.contents->source;
    const std::string what = source.kind == JournalSourceKind::Process
                                 ? "the process " + std::to_string(source.processId) + " has ended"
                                 : source.name + " has changed";
    return editsOf(journal) + " were found, but " + what +
           " since, so they cannot be restored. They are kept until you delete them in File > Other > "
           "Recover Edits...";
}

void deleteJournal(const JournalFile& journal) {
    ::unlink(journal.path.c_str());
}

// Lays journal's edits over pane and deletes it: the pane's own journal
// holds them from now on.
void restore(AppState& state, UserInterface& ui, BufferPane& pane, const JournalFile& journal) {
    if (!replayJournal(*journal.contents, pane)) {
        ui.showMessage({"Cannot restore all the edits!", "There is not enough memory for them.",
                        MessageButtons::Ok, MessageIcon::Error});
    }
    deleteJournal(journal);
    refreshStatus(state, ui);
}

// Takes unreadable journals too, so that they can be listed and deleted; their path stands in for
// the missing source name. A readable one gives name, date and patch count, where 1 reads "1
// patch" and 0 or 2 read "patches".
std::string rowOf(const JournalFile& journal) {
    if (!journal.contents) {
        return journal.path + " (not a readable journal)";
    }
    const JournalContents& contents = *journal.contents;
    std::string row = contents.source.name + "    " + journalDate(journal.writtenSeconds) + "    " +
                      std::to_string(contents.patchCount) +
                      (contents.patchCount == 1 ? " patch" : " patches");
    if (compareSource(contents.source) == SourceMatch::Changed) {
        row += contents.source.kind == JournalSourceKind::Process ? "    (the process has ended)"
                                                                  : "    (the file has changed)";
    }
    return row;
}

// Opens the journal's source in the active pane without offering its
// journals again.
bool openSource(AppState& state, UserInterface& ui, const JournalSource& source) {
    // The active pane is about to lose its buffer, so its own patches are settled first; Cancel
    // there stops the opening with nothing changed.
    if (!settleUnsavedChanges(state, ui, *state.activePane)) {
        return false;
    }
    // The old value is put back whether or not the opening worked, and before the error message
    // shows. Saving it, instead of setting true afterwards, keeps an offer that was already off
    // switched off.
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
    // The old journals object is destroyed before a new one is built, and an empty folder name
    // leaves none, which turns journals off.
    state.journals.reset();
    if (!folder.empty()) {
        state.journals = std::make_unique<BufferJournals>(folder, state.upperPane, state.lowerPane);
    }
}

void offerRecovery(AppState& state, UserInterface& ui, BufferPane& pane) {
    if (!state.offerRecovery || state.journals == nullptr) {
        return;
    }
    for (const JournalFile& journal : listJournals(state.journals->folder())) {
        // Unreadable journals are passed over in silence here, since their source is unknown;
        // recoverEditsCommand still lists them.
        if (!journal.contents || !journalIsFor(journal.contents->source, pane)) {
            continue;
        }
        // Patches laid over different bytes would be wrong, so the user is only told and the file
        // stays. The message therefore comes again at the next offer for this source.
        if (compareSource(journal.contents->source) == SourceMatch::Changed) {
            ui.showMessage({changedText(journal), "", MessageButtons::Ok, MessageIcon::Information});
            continue;
        }
        const MessageAnswer answer = ui.showMessage({editsOf(journal) + " were found. Restore them?", "",
                                                     MessageButtons::YesNo, MessageIcon::Question});
        if (answer == MessageAnswer::Yes) {
            restore(state, ui, pane, journal);
        } else {
            // Any answer but Yes deletes the journal for good, so the question is not asked twice.
            deleteJournal(journal);
        }
    }
}

int recoverEditsCommand(AppState& state, UserInterface& ui) {
    // The command also works with journals turned off: it then looks in the default folder.
    const std::string folder = state.journals != nullptr ? state.journals->folder() : defaultJournalFolder();
    while (true) {
        // The folder is read again on each pass, so a deleted journal leaves the list. After the
        // last one goes, the next pass finds nothing, says so and ends the command.
        const std::vector<JournalFile> journals = listJournals(folder);
        if (journals.empty()) {
            ui.showMessage(
                {"No unsaved edits were found.", "", MessageButtons::Ok, MessageIcon::Information});
            return 1;
        }
        ListRequest request{"Recover Edits",
                            "Unsaved edits that were left when Tav ended without saving them:",
                            {},
                            {"Restore", "Delete", "Close"}};
        for (const JournalFile& journal : journals) {
            request.rows.push_back(rowOf(journal));
        }
        const ListAnswer answer = ui.showList(request);
        // A row outside the list, such as -1, or a button other than Restore and Delete closes the
        // command. This check must come before the row is used as an index.
        if (answer.row < 0 || answer.row >= static_cast<int>(journals.size()) ||
            (answer.button != RESTORE && answer.button != DELETE)) {
            return 1;
        }
        const JournalFile& journal = journals[static_cast<std::size_t>(answer.row)];
        if (answer.button == DELETE) {
            // An unreadable journal has no source to name, so the question shows its path instead.
            const std::string what = journal.contents ? editsOf(journal) : journal.path;
            if (ui.showMessage({"Delete " + what + "?", "", MessageButtons::YesNo, MessageIcon::Question}) ==
                MessageAnswer::Yes) {
                deleteJournal(journal);
            }
            continue;
        }
        if (!journal.contents) {
            ui.showMessage({"This journal cannot be read; it can only be deleted.", journal.path,
                            MessageButtons::Ok, MessageIcon::Error});
            continue;
        }
        if (compareSource(journal.contents->source) == SourceMatch::Changed) {
            ui.showMessage({changedText(journal), "", MessageButtons::Ok, MessageIcon::Information});
            continue;
        }
        // The journal is replayed only into a source that opened. Otherwise the file stays
        // untouched and the list comes up again, so the user can choose something else.
        if (openSource(state, ui, journal.contents->source)) {
            restore(state, ui, *state.activePane, journal);
            return 1;
        }
    }
}

} // namespace tav
