// Where no journal can be written the window says so once and keeps a note
// at the menu bar's right end: the position field beside it still shows
// the position, whole.
#include "tests/qt/window_fixture.h"

#include "commands/recovery.h"

#include <QLabel>
#include <QMenuBar>

#include <cstdio>

namespace tav::test {
namespace {

using JournalNoteTest = WindowTest;

// Forces the journal to fail, makes an edit, and then checks the message, the note and the
// position field together. The edit comes after startJournals, and the message is waited for with
// the event loop running. Only then are the note and the field compared.
TEST_F(JournalNoteTest, TheNoteHidesNoStatusField) {
    std::vector<std::string> messages;
    window->setMessageResponder([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        return MessageAnswer::Ok;
    });
    const std::string blocker = folder.writeFile("blocker", "a file, not a folder");
    // A path below a regular file cannot be created, so the journal has nowhere to go.
    startJournals(state(), blocker + "/journal");
    state().upperPane.view().setSelection(0x123, 1);
    upper()->setFocus();
    typeKey(upper(), Qt::Key_4, QStringLiteral("4"));
    typeKey(upper(), Qt::Key_1, QStringLiteral("1"));
    ASSERT_TRUE(state().upperPane.hasPatches());
    ASSERT_TRUE(processEventsUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.front(), "Edits are not being kept in a crash journal: a crash would lose them!");

    const auto* note = window->menuBar()->findChild<QLabel*>(QStringLiteral("statusNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Edits are not journaled"));

    char position[16];
    // The position is read back from the view, so the check holds wherever typing left the
    // selection. At least four hex digits are shown: 0x123 would read "0123".
    std::snprintf(position, sizeof position, "%04llX",
                  static_cast<unsigned long long>(state().upperPane.view().selection.start()));
    EXPECT_EQ(controlText(Control::PositionField), QString::fromLatin1(position));
    const QWidget* field = window->control(Control::PositionField);
    // Both rectangles are put in global coordinates, since each widget's own geometry is relative
    // to its parent.
    const QRect fieldPlace(field->mapToGlobal(QPoint(0, 0)), field->size());
    const QRect notePlace(note->mapToGlobal(QPoint(0, 0)), note->size());
    EXPECT_FALSE(fieldPlace.intersects(notePlace));
    EXPECT_TRUE(field->isVisible());
}

} // namespace
} // namespace tav::test
