// The two choosers' windows on the offscreen platform: rows tapped with the
// mouse, keys typed into them, the header, the name or path field and the
// OK button checked as the user would see them. The file chooser walks a
// real temporary folder tree, the process explorer the real /proc.
#include "tests/qt/window_fixture.h"

#include "dialogs/process_explorer.h"
#include "dialogs/qt/chooser_dialogs.h"
#include "dialogs/qt/explorer_list.h"
#include "dialogs/qt/file_chooser_dialog.h"
#include "dialogs/qt/process_explorer_dialog.h"
#include "settings/settings.h"
#include "source/proc_tool_help.h"
#include "tests/support/child_process.h"
#include "tests/support/listed_child.h"
#include "tests/support/temporary_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {
namespace {

// show() only asks for the window, and the later steps need one that is laid out and takes input,
// so the events run until the native window is exposed. A widget has no windowHandle() before its
// native window is made, hence the null check first. The result is false when the wait gives up.
bool showAndWait(QWidget& dialog) {
    dialog.show();
    return processEventsUntil(
        [&dialog] { return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed(); });
}

// The first column's texts, top to bottom, as the list shows them.
std::vector<std::string> shownNames(const ExplorerList& list) {
    // toStdString() gives UTF-8, so a file name whose bytes are not valid UTF-8 does not come back
    // as it is on disk; a test of such a name has to compare the chooser's own rows instead.
    std::vector<std::string> names;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        names.push_back(list.topLevelItem(row)->text(0).toStdString());
    }
    return names;
}

// The comparison is exact and case-sensitive, and the first match wins when several rows share a
// text. The result is -1 when no row matches, so a caller has to check it before using it as a
// row.
int rowNamed(const ExplorerList& list, const QString& name) {
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->text(0) == name) {
            return row;
        }
    }
    return -1;
}

// visualItemRect() answers in viewport coordinates and a row scrolled out of view lies outside
// them, so the row is brought into view first. That is why the list is not const here. The row
// must exist, and the point holds until the list scrolls or is refilled.
QPoint rowCentre(ExplorerList& list, int row) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    list.scrollToItem(item);
    return list.visualItemRect(item).center();
}

// One tap on the row whose first column reads name; false when no row does.
bool tapRow(ExplorerList& list, const QString& name) {
    const int row = rowNamed(list, name);
    if (row < 0) {
        return false;
    }
    // An item view takes its mouse events on its viewport, and the point is in the viewport's
    // coordinates, so the click goes there and not to the list itself.
    clickMouse(list.viewport(), rowCentre(list, row));
    return true;
}

QString headerText(const ExplorerList& list, int column) {
    return list.headerItem()->text(column);
}

// The vector needs three entries, since the loop indexes it without a check; a column with no
// title is given as "". The ASSERT ends just this helper, so after a wrong column count the
// calling test goes on.
void expectHeaders(const ExplorerList& list, const std::vector<QString>& headers) {
    ASSERT_EQ(list.columnCount(), 3);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(headerText(list, column), headers[static_cast<std::size_t>(column)]) << "column " << column;
    }
}

// isVisibleTo() tells whether the button would show if the dialog were shown. It reports the
// button's own hidden state, so the answer does not depend on the dialog being on screen.
bool okShown(const ExplorerDialog& dialog) {
    return dialog.okButton()->isVisibleTo(&dialog);
}

// The modal dialog a run has brought up, once it is there; null (and a test
// failure naming what) when another window or none came up. Another modal
// window is closed, so the run it blocks ends.
template <typename Dialog> Dialog* modalDialog(const char* what) {
    // This is called from a timer that fires inside the modal run's own event loop. The wait's
    // result is not looked at, because the cast below gives null for a missing window as well as
    // for one of another class.
    processEventsUntil([] { return QApplication::activeModalWidget() != nullptr; });
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
        ADD_FAILURE() << "no " << what << " came up";
        if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();
        }
    }
    return dialog;
}

// --- File chooser ---------------------------------------------------------

// folder/
//   a.bin
//   sub/ inner.bin, deeper/
//   other/
class FileChooserDialogTest : public ::testing::Test {
protected:
    // "sub" comes into being with "sub/deeper", so that folder is made before the file that goes
    // into "sub". The root then lists four rows: "..", the two folders and a.bin, which puts a.bin
    // at row 3.
    void SetUp() override {
        folder.writeFile("a.bin", "a");
        folder.makeFolder("sub/deeper");
        folder.writeFile("sub/inner.bin", "inner");
        folder.makeFolder("other");
    }

    // The dialog is shown without a modal run, so the test goes on at once and can drive it
    // directly. The check is an EXPECT because an ASSERT cannot stand in a function that returns a
    // value. The caller owns the dialog.
    std::unique_ptr<FileChooserDialog> open(const std::string& path, const Settings& look = Settings{},
                                            FileChooserPurpose purpose = FileChooserPurpose::Open) {
        auto dialog = std::make_unique<FileChooserDialog>(path, look, ChooserPictures{}, nullptr, purpose);
        EXPECT_TRUE(showAndWait(*dialog));
        return dialog;
    }

    // The slash at the end marks a folder with no name after it: a chooser opened on root() starts
    // with an empty name field. It also lets the tests append "sub/" or "a.bin" directly.
    [[nodiscard]] std::string root() const { return folder.path() + "/"; }

    // As a member of the fixture the folder outlives the dialogs, which are locals of the test
    // bodies.
    TemporaryFolder folder;
};

TEST_F(FileChooserDialogTest, OpensOnTheFolderWithTheNameInTheField) {
    auto dialog = open(root() + "a.bin");
    EXPECT_EQ(dialog->windowTitle(), "Open File");
    // The path is split after its last slash: what stands before becomes the header, slash
    // included, and the rest, "a.bin", goes into the name field.
    EXPECT_EQ(headerText(*dialog->list(), 0).toStdString(), root());
    EXPECT_EQ(dialog->box()->currentText(), "a.bin");
    EXPECT_TRUE(okShown(*dialog));
    // "..", the folders (in some order), then the files.
    const std::vector<std::string> names = shownNames(*dialog->list());
    // An ASSERT, as the indexes 0 and 3 below would run past the end of a shorter list.
    ASSERT_EQ(names.size(), 4U);
    EXPECT_EQ(names[0], "..");
    EXPECT_EQ(names[3], "a.bin");
    // The row's kind is kept as item data beside its text, under Qt::UserRole in the first column,
    // so ".." is known as the way up without comparing its text.
    EXPECT_EQ(dialog->list()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), ITEM_UP);
    EXPECT_EQ(dialog->list()->topLevelItem(3)->data(0, Qt::UserRole).toInt(), ITEM_FILE);
    EXPECT_FALSE(dialog->list()->topLevelItem(3)->icon(0).isNull());
}

TEST_F(FileChooserDialogTest, EnterOpensTheHighlightedRowUntilANameIsTyped) {
    auto dialog = open(root());
    ExplorerList* list = dialog->list();
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"..", "other", "sub", "a.bin"}));
    // The focus puts the list's current row on ".." without highlighting
    // it; Down twice highlights "other", then "sub".
    list->setFocus();
    for (int step = 0; step < 2; ++step) {
        pressKeys(list, Qt::Key_Down);
    }
    // The selection is checked and not the current row, because Enter goes by the highlight. It
    // has to hold one row before front() is read.
    ASSERT_EQ(list->selectedItems().size(), 1);
    ASSERT_EQ(list->selectedItems().front()->text(0), QStringLiteral("sub"));
    pressKeys(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "a folder is entered, the chooser stays";
    EXPECT_EQ(headerText(*list, 0).toStdString(), root() + "sub/");

    // A highlighted file is chosen and ends the chooser with OK.
    const int inner = rowNamed(*list, QStringLiteral("inner.bin"));
    ASSERT_GE(inner, 0);
    // setCurrentItem() highlights the row as well as making it current, unlike the bare focus
    // above, so Enter finds a row to take.
    list->setCurrentItem(list->topLevelItem(inner));
    pressKeys(list, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->resultPath(), root() + "sub/inner.bin");
}

TEST_F(FileChooserDialogTest, EnterAfterTypingANameIsOkWithThatName) {
    auto dialog = open(root());
    ExplorerList* list = dialog->list();
    // "other" is highlighted on purpose: if Enter still went by the list, it would enter that
    // folder and the chooser would stay open.
    list->setCurrentItem(list->topLevelItem(rowNamed(*list, QStringLiteral("other"))));
    QLineEdit* name = dialog->box()->lineEdit();
    name->setFocus();
    // The characters go in one key at a time, so the dialog hears of the edits as it does from a
    // user; setting the text in one go would not test that path.
    for (const char character : std::string("new.bin")) {
        QTest::keyClick(name, character);
    }
    pressKeys(name, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->resultPath(), root() + "new.bin");
}

TEST_F(FileChooserDialogTest, SuggestsFourNamesAndTakesAPickedOne) {
    auto dialog = open(root());
    // The suggestions fill the drop-down and not the field. The first three are numbered names,
    // and of the fourth just the ending is checked.
    ASSERT_EQ(dialog->box()->count(), 4);
    EXPECT_EQ(dialog->box()->itemText(0), "01.bin");
    EXPECT_EQ(dialog->box()->itemText(2), "03.bin");
    EXPECT_TRUE(dialog->box()->itemText(3).endsWith(".bin"));
    // The path had no name, so the field is empty although the box has items, and with no name OK
    // stays hidden.
    EXPECT_EQ(dialog->box()->currentText(), "");
    EXPECT_FALSE(okShown(*dialog));

    // Index 1 is the second suggestion, "02.bin". Picking it has to reach the chooser behind the
    // dialog, which is why chooser().name() is read and not the box's text.
    dialog->box()->setCurrentIndex(1);
    EXPECT_EQ(dialog->chooser().name(), "02.bin");
    EXPECT_TRUE(okShown(*dialog));
}

TEST_F(FileChooserDialogTest, TypingANameShowsOkAndClearingItHidesOk) {
    auto dialog = open(root());
    QLineEdit* field = dialog->box()->lineEdit();
    ASSERT_NE(field, nullptr);
    // Both sides are checked after each key: the name the chooser holds and the button that
    // depends on it. Backspace then brings the name from "x" back to empty, and OK must go again.
    typeKey(field, Qt::Key_X, "x");
    EXPECT_EQ(dialog->chooser().name(), "x");
    EXPECT_TRUE(okShown(*dialog));
    typeKey(field, Qt::Key_Backspace, "");
    EXPECT_EQ(dialog->chooser().name(), "");
    EXPECT_FALSE(okShown(*dialog));
}

TEST_F(FileChooserDialogTest, TapsWalkIntoAFolderAndBackUp) {
    auto dialog = open(root() + "a.bin");
    ASSERT_TRUE(tapRow(*dialog->list(), "sub"));
    EXPECT_EQ(headerText(*dialog->list(), 0).toStdString(), root() + "sub/");
    // "sub" lists "..", then its folder, then its file. The order is compared too, since the
    // vectors must match entry by entry.
    EXPECT_EQ(shownNames(*dialog->list()), (std::vector<std::string>{"..", "deeper", "inner.bin"}));
    // Entering a folder leaves the name as it was.
    EXPECT_EQ(dialog->box()->currentText(), "a.bin");

    // Going up drops the last folder from the path: root/sub/ becomes root/. The list is then
    // filled again, so a.bin is back at row 3, after ".." and the two folders.
    ASSERT_TRUE(tapRow(*dialog->list(), ".."));
    EXPECT_EQ(headerText(*dialog->list(), 0).toStdString(), root());
    EXPECT_EQ(rowNamed(*dialog->list(), "a.bin"), 3);
}

TEST_F(FileChooserDialogTest, TheRootHasNoUpRow) {
    auto dialog = open("/");
    EXPECT_EQ(headerText(*dialog->list(), 0), "/");
    // "/" has no parent to go up to, so here the -1 of rowNamed() is the wanted answer.
    EXPECT_EQ(rowNamed(*dialog->list(), ".."), -1);
}

TEST_F(FileChooserDialogTest, PickingAFileAndOkGiveTheJoinedPath) {
    auto dialog = open(root());
    ASSERT_TRUE(tapRow(*dialog->list(), "sub"));
    ASSERT_TRUE(tapRow(*dialog->list(), "inner.bin"));
    EXPECT_EQ(dialog->box()->currentText(), "inner.bin");
    EXPECT_TRUE(okShown(*dialog));
    // A picked file is not entered: the list stays.
    EXPECT_EQ(headerText(*dialog->list(), 0).toStdString(), root() + "sub/");

    // The result joins the folder shown in the header with the name in the field: root/sub/ and
    // inner.bin give root/sub/inner.bin.
    dialog->okButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->resultPath(), root() + "sub/inner.bin");
}

TEST_F(FileChooserDialogTest, CancelLeavesTheSamePath) {
    auto dialog = open(root() + "sub/inner.bin");
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // resultPath() can be read after a Cancel too. Nothing was picked here, so the folder and name
    // taken from the path join to the same string again.
    EXPECT_EQ(dialog->resultPath(), root() + "sub/inner.bin");
}

// A chooser of a path to write takes Enter as OK with no name (a save then
// says why it cannot write a folder).
TEST_F(FileChooserDialogTest, EnterEndsWithOkWhileOkIsHidden) {
    // The target is a function and not a widget pointer, because the widgets come into being with
    // the dialog that each pass of the loop opens.
    struct Case {
        const char* name;
        std::function<QWidget*(FileChooserDialog&)> target;
    };
    const std::vector<Case> cases = {
        {"in the name field", [](FileChooserDialog& dialog) -> QWidget* { return dialog.box()->lineEdit(); }},
        {"in the list", [](FileChooserDialog& dialog) -> QWidget* { return dialog.list(); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto dialog = open(root(), Settings{}, FileChooserPurpose::ExportPatches);
        // The field is emptied explicitly, so the case rests on an empty name and not on what the
        // chooser puts there at the start.
        dialog->box()->setEditText(QString());
        ASSERT_FALSE(okShown(*dialog));
        typeKey(testCase.target(*dialog), Qt::Key_Return, "\r");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // With no name the folder alone is the result.
        EXPECT_EQ(dialog->resultPath(), root());
    }
}

// A chooser of a file to open has nothing to end with before a name is
// picked, and Enter on a folder's name walks into the folder; only a file's
// name ends it.
TEST_F(FileChooserDialogTest, ToOpenEnterNeedsANameAndAFolderIsEntered) {
    for (const FileChooserPurpose purpose :
         {FileChooserPurpose::Open, FileChooserPurpose::ImportPatches, FileChooserPurpose::OpenFormat}) {
        SCOPED_TRACE(chooserTitle(purpose));
        auto dialog = open(root(), Settings{}, purpose);
        ASSERT_FALSE(okShown(*dialog));
        typeKey(dialog->list(), Qt::Key_Return, "\r");
        EXPECT_TRUE(dialog->isVisible()) << "nothing picked: nothing to open";
        // QDialog::Rejected is 0 as well, so result() alone cannot tell a dialog still open from
        // one cancelled; the check of isVisible() above makes that difference.
        EXPECT_EQ(dialog->result(), 0);

        struct Step {
            const char* name;
            std::string typed;
            std::string folderAfter;
        };
        // The steps run one after another on the same dialog, so the folder moves on: "sub" is
        // looked up in the root, then a whole path leads from sub/ to other/ and a third to
        // sub/deeper/. The last one already ends in a slash and must not get a second.
        const Step steps[] = {
            {"a folder's name", "sub", root() + "sub/"},
            {"a folder's whole path", root() + "other", root() + "other/"},
            {"a folder's whole path with its slash", root() + "sub/deeper/", root() + "sub/deeper/"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            dialog->box()->lineEdit()->setFocus();
            dialog->box()->setEditText(QString::fromStdString(step.typed));
            typeKey(dialog->box()->lineEdit(), Qt::Key_Return, "\r");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->chooser().folder(), step.folderAfter);
            EXPECT_EQ(dialog->list()->headerItem()->text(0).toStdString(), step.folderAfter);
            // The typed folder name is used up by entering the folder. Left in the field, it would
            // keep OK shown and stand as a file name inside the new folder.
            EXPECT_EQ(dialog->box()->currentText(), QString());
            EXPECT_FALSE(okShown(*dialog));
        }

        // The chooser now stands in sub/deeper/, so the expected result shows that a whole path
        // replaces the current folder and is not appended to it.
        dialog->box()->setEditText(QString::fromStdString(root() + "sub/inner.bin"));
        typeKey(dialog->box()->lineEdit(), Qt::Key_Return, "\r");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->resultPath(), root() + "sub/inner.bin");
    }
}

TEST_F(FileChooserDialogTest, EachPurposeHasItsTitle) {
    struct Case {
        FileChooserPurpose purpose;
        const char* title;
    };
    const Case cases[] = {
        {FileChooserPurpose::Open, "Open File"},
        {FileChooserPurpose::Save, "Save As"},
        {FileChooserPurpose::ExportPatches, "Export Patches"},
        {FileChooserPurpose::ImportPatches, "Import Patches"},
        {FileChooserPurpose::OpenFormat, "Open Format"},
        {FileChooserPurpose::ExportMatches, "Export Matches"},
    };
    for (const Case& c : cases) {
        // The dialog is not shown, which is enough because the title is there once the constructor
        // has run.
        const FileChooserDialog dialog(root(), Settings{}, ChooserPictures{}, nullptr, c.purpose);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    }
}

TEST_F(FileChooserDialogTest, EscapeEndsWithCancel) {
    auto dialog = open(root() + "a.bin");
    typeKey(dialog->list(), Qt::Key_Escape, "");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->resultPath(), root() + "a.bin");
}

TEST_F(FileChooserDialogTest, SpaceActivatesTheCurrentRow) {
    auto dialog = open(root());
    ExplorerList* list = dialog->list();
    list->setCurrentItem(list->topLevelItem(rowNamed(*list, "a.bin")));
    // Space takes the current row as a tap would, so the file's name must reach the chooser. The
    // test does not look at whether the dialog ends.
    typeKey(list, Qt::Key_Space, " ");
    EXPECT_EQ(dialog->chooser().name(), "a.bin");
}

TEST_F(FileChooserDialogTest, ADoubleClickEntersOneFolderOnly) {
    auto dialog = open(root() + "sub/");
    // The row under the pointer after entering "deeper" would be another
    // folder if the second click counted: give "deeper" a subfolder there.
    folder.makeFolder("sub/deeper/deepest");
    ExplorerList* list = dialog->list();
    // The point is worked out once, before anything is entered. In sub/ "deeper" is row 1, below
    // "..", and in sub/deeper/ the row at that place is "deepest", so a second entry would show in
    // the header.
    const QPoint point = rowCentre(*list, rowNamed(*list, "deeper"));
    QWidget* viewport = list->viewport();
    pressMouse(viewport, point);
    releaseMouse(viewport, point);
    // Qt reports the second press of a double click as MouseButtonDblClick in place of a press, so
    // the order is press, release, double click, release. The event carries both the local and the
    // global position.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(point),
                            viewport->mapToGlobal(QPointF(point)), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    // sendEvent() delivers before it returns and does not take the event over, so the event may
    // live on the stack.
    QCoreApplication::sendEvent(viewport, &doubleClick);
    releaseMouse(viewport, point);
    EXPECT_EQ(headerText(*list, 0).toStdString(), root() + "sub/deeper/");
}

TEST_F(FileChooserDialogTest, TheRefreshRequestsListNewEntries) {
    struct Case {
        const char* name;
        std::function<void(FileChooserDialog&)> request;
    };
    // Two ways to ask for the same refresh: the key, and an event that other code can post to the
    // dialog.
    const std::vector<Case> cases = {
        {"F5", [](FileChooserDialog& dialog) { typeKey(dialog.list(), Qt::Key_F5, ""); }},
        {"refresh event",
         [](FileChooserDialog& dialog) {
             // postEvent() takes ownership of the event and deletes it after delivery, so it must
             // come from new. It is merely queued here, and processEvents() delivers it before the
             // check that follows.
             QCoreApplication::postEvent(&dialog, new QEvent(ExplorerDialog::refreshRequestType()));
             QCoreApplication::processEvents();
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto dialog = open(root());
        // The name holds the case's own name because both cases share one folder: with a single
        // name the file of the first case would already be listed when the second dialog opens.
        const std::string added = std::string("added-") + testCase.name;
        folder.writeFile(added, "new");
        // The list is read when the dialog opens and does not follow the folder by itself. Without
        // this check the one after the request would prove nothing.
        EXPECT_EQ(rowNamed(*dialog->list(), QString::fromStdString(added)), -1);
        testCase.request(*dialog);
        EXPECT_NE(rowNamed(*dialog->list(), QString::fromStdString(added)), -1);
    }
}

TEST_F(FileChooserDialogTest, AFileNameThatIsNotUtf8KeepsItsBytes) {
    const std::string name = "caf\xE9.bin"; // Latin-1, not valid UTF-8
    folder.writeFile(name, "x");
    auto dialog = open(root());
    int row = -1;
    // The row is looked for by its raw bytes in the chooser's rows, as the text shown in the list
    // cannot hold the byte E9 unchanged. The index found is then used for the list, so both must
    // be in the same order.
    for (std::size_t index = 0; index < dialog->chooser().rows().size(); ++index) {
        if (dialog->chooser().rows()[index].columns[0] == name) {
            row = static_cast<int>(index);
        }
    }
    ASSERT_GE(row, 0);
    clickMouse(dialog->list()->viewport(), rowCentre(*dialog->list(), row));
    dialog->okButton()->click();
    // The path has to come from the chooser's bytes: turned into a QString and back, the name
    // would no longer be that of the file on disk.
    EXPECT_EQ(dialog->resultPath(), root() + name);
}

TEST_F(FileChooserDialogTest, TheColumnFillsTheListWithoutItsScrollBar) {
    auto dialog = open(root());
    dialog->resize(400, 300);
    // The style is asked for the bar's width, so the test holds under any style. The column leaves
    // that width free whether or not a scroll bar is showing.
    const int scrollBar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog->list());
    EXPECT_EQ(dialog->list()->columnWidth(0), 400 - scrollBar);
    // List, line and name field stand one under the other, full width.
    EXPECT_EQ(dialog->list()->geometry().bottom() + 1, dialog->line()->geometry().top());
    // A QRect's bottom() is the last pixel inside it, top + height - 1, so the widget below starts
    // at bottom() + 1.
    EXPECT_EQ(dialog->line()->geometry().bottom() + 1, dialog->box()->geometry().top());
    EXPECT_EQ(dialog->box()->width(), 400);
    // The button's position is mapped to the dialog before it is compared, so that both numbers
    // are in the same coordinates.
    EXPECT_LE(dialog->box()->geometry().bottom(), dialog->okButton()->mapTo(dialog.get(), QPoint(0, 0)).y());
}

// The settings' grid lines and gradient, as drawn: a grid line under the
// first row, and a bottom edge of the list that is not the base colour.
TEST_F(FileChooserDialogTest, TheSettingsDrawGridAndGradient) {
    struct Case {
        const char* name;
        bool grid;
        bool gradient;
    };
    const std::vector<Case> cases = {
        {"plain", false, false},
        {"grid", true, false},
        {"gradient", false, true},
        {"both", true, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Settings look{};
        look.showGrid = testCase.grid ? 1 : 0;
        look.drawGradient = testCase.gradient ? 1 : 0;
        // This folder is empty, so ".." is the sole row. The rest of the viewport stays free of
        // rows, and the pixel at its bottom edge shows the background alone.
        auto dialog = open(root() + "sub/deeper/", look);
        ExplorerList* list = dialog->list();
        EXPECT_EQ(list->gridShown(), testCase.grid);
        EXPECT_EQ(list->gradientDrawn(), testCase.gradient);

        // grab() draws the viewport into a pixmap. The pixels below are looked up with the
        // viewport's own coordinates, which takes one image pixel for one unit of the widget.
        const QImage image = list->viewport()->grab().toImage();
        const QRect firstRow = list->visualItemRect(list->topLevelItem(0));
        // The grid line is expected on the last pixel line of the row's rectangle, looked at
        // halfway across.
        const QColor underRow = image.pixelColor(firstRow.center().x(), firstRow.bottom());
        // Comparing the equality with the flag tests both directions: with the grid off, the pixel
        // must differ from the grid colour. The gradient check below works the same way.
        EXPECT_EQ(underRow.rgb() == list->gridColor().rgb(), testCase.grid);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 1);
        EXPECT_EQ(bottom.rgb() != list->palette().color(QPalette::Base).rgb(), testCase.gradient);
    }
}

TEST_F(FileChooserDialogTest, RunsModallyAndLeavesThePathOnBothEndings) {
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& testCase : {Case{"OK", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(testCase.name);
        std::string path = root() + "a.bin";
        // The timer is set before the run, since runFileChooserDialog() does not return until the
        // dialog ends. It fires inside the dialog's event loop. Capturing by reference is sound
        // because the run is over before the loop moves to the next case.
        QTimer::singleShot(0, [&testCase] {
            auto* dialog = modalDialog<FileChooserDialog>("file chooser");
            if (dialog == nullptr) {
                // modalDialog() has already recorded the failure and closed a foreign modal
                // window, so there is nothing more to do here.
                return;
            }
            EXPECT_TRUE(tapRow(*dialog->list(), "sub"));
            EXPECT_TRUE(tapRow(*dialog->list(), "inner.bin"));
            (testCase.ok ? dialog->okButton() : dialog->cancelButton())->click();
        });
        const bool accepted =
            runFileChooserDialog(nullptr, Settings{}, ChooserPictures{}, path, FileChooserPurpose::Open);
        EXPECT_EQ(accepted, testCase.ok);
        // The same path is expected for OK and Cancel: the caller's string takes the last picked
        // folder and name either way, and just the returned bool tells the endings apart. A caller
        // must look at that bool before it acts on the path.
        EXPECT_EQ(path, root() + "sub/inner.bin");
    }
}

// Keys typed as the chooser comes up: to save, they replace the name in the
// field and Enter saves under the typed name; to open, they search the list
// and Enter opens the row they found. (Saving under the name that was there
// when the user meant to type a new one would write over that file.)
TEST_F(FileChooserDialogTest, TypingAtOnceNamesTheFileToSaveButSearchesTheListToOpen) {
    // start and expected are relative to root(), which is put before them below.
    struct Case {
        FileChooserPurpose purpose;
        const char* start;
        const char* typed;
        const char* expected;
    };
    // To save, "new.bin" takes the place of inner.bin and gives sub/new.bin. To open, "in" is
    // searched for among "..", "deeper" and "inner.bin" and finds the last, which Enter then
    // takes.
    for (const Case& testCase : {Case{FileChooserPurpose::Save, "sub/inner.bin", "new.bin", "sub/new.bin"},
                                 Case{FileChooserPurpose::Open, "sub/", "in", "sub/inner.bin"}}) {
        SCOPED_TRACE(testCase.typed);
        std::string path = root() + testCase.start;
        QTimer::singleShot(0, [&testCase] {
            auto* dialog = modalDialog<FileChooserDialog>("file chooser");
            if (dialog == nullptr) {
                return;
            }
            // The window can be up before a widget has the focus, so that is waited for
            // separately.
            processEventsUntil([] { return QApplication::focusWidget() != nullptr; });
            // The keys go to whichever widget has the focus by itself. Setting the focus here
            // would hide the very thing under test, the place where the first typed key lands.
            QWidget* keys = QApplication::focusWidget();
            // When saving, the focus must be anywhere but in the list, or the typed name would be
            // a search.
            EXPECT_EQ(keys == dialog->list(), testCase.purpose == FileChooserPurpose::Open);
            QTest::keyClicks(keys, testCase.typed);
            QTest::keyClick(keys, Qt::Key_Return);
        });
        EXPECT_TRUE(runFileChooserDialog(nullptr, Settings{}, ChooserPictures{}, path, testCase.purpose));
        EXPECT_EQ(path, root() + testCase.expected);
    }
}

// The main window runs the chooser over itself, in its own settings' look.
using ChooserBridgeTest = WindowTest;

TEST_F(ChooserBridgeTest, TheMainWindowRunsTheFileChooser) {
    folder.writeFile("picked.bin", "p");
    // The setting is changed before the run; the check of gridShown() in the timer then shows that
    // the window hands its own settings to the chooser.
    state().settings.showGrid = 1;
    std::string path = folder.path() + "/";
    // The fixture is captured for its window, which has to be the dialog's parent.
    QTimer::singleShot(0, [this] {
        auto* dialog = modalDialog<FileChooserDialog>("file chooser");
        if (dialog == nullptr) {
            return;
        }
        EXPECT_EQ(dialog->parentWidget(), window.get());
        EXPECT_TRUE(dialog->list()->gridShown());
        EXPECT_TRUE(tapRow(*dialog->list(), "picked.bin"));
        dialog->okButton()->click();
    });
    EXPECT_TRUE(window->runFileChooser(path, FileChooserPurpose::Save));
    EXPECT_EQ(path, folder.path() + "/picked.bin");
}

// The menu items open the chooser titled by what they do.
TEST_F(ChooserBridgeTest, EveryFileCommandTitlesItsChooser) {
    struct Case {
        Command command;
        const char* title;
    };
    const Case cases[] = {
        {Command::OpenFile, "Open File"},
        {Command::ExportPatches, "Export Patches"},
        {Command::ImportPatches, "Import Patches"},
        {Command::OpenFormat, "Open Format"},
    };
    // The title is filled in from the timer and stays empty when no chooser came up, so the
    // comparison fails in that case too. The chooser is cancelled so that the command ends without
    // acting on a file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        QTimer::singleShot(0, [&title] {
            if (auto* dialog = modalDialog<FileChooserDialog>("file chooser")) {
                title = dialog->windowTitle();
                dialog->cancelButton()->click();
            }
        });
        // This returns after the chooser has ended, so title is set by the time it is compared and
        // the timer's reference to it is still good.
        window->runCommand(c.command);
        EXPECT_EQ(title.toStdString(), c.title);
    }
}

// --- Process explorer -----------------------------------------------------

std::string ownProcessName() {
    // The name is that of the file behind /proc/self/exe, without its folder. The tests expect the
    // explorer's first column to show the same name. This overload of read_symlink() throws when
    // the link cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// The row of this process in the process list, found by its id (another
// process may share the name); -1 when there is none.
int ownProcessRow(const ExplorerList& list) {
    const QString ownId = QString::number(::getpid());
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->text(1) == ownId) {
            return row;
        }
    }
    return -1;
}

// The tool help and the pick belong to the fixture and outlive the dialog, a local of each test.
// The dialog writes into the pick as rows are tapped, so a test can read it while the dialog is
// still open.
class ProcessExplorerDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<ProcessExplorerDialog> open() {
        auto dialog = std::make_unique<ProcessExplorerDialog>(toolHelp, pick, Settings{}, ChooserPictures{});
        EXPECT_TRUE(showAndWait(*dialog));
        return dialog;
    }

    ProcToolHelp toolHelp;
    ProcessPick pick;
    const QString processName = QString::fromStdString(ownProcessName());
};

TEST_F(ProcessExplorerDialogTest, TheProcessListShowsThisProcess) {
    auto dialog = open();
    expectHeaders(*dialog->list(), {"Process", "PID", "Base"});
    // This may find another process of the same name; it shows just that the name is listed. The
    // id decides below which row is this process.
    const int row = rowNamed(*dialog->list(), processName);
    ASSERT_GE(row, 0) << "no row for " << processName.toStdString();
    // Some other process may share the name; this one is listed by its id.
    const int ownRow = ownProcessRow(*dialog->list());
    EXPECT_TRUE(ownRow >= 0 && dialog->list()->topLevelItem(ownRow)->text(0) == processName);
    EXPECT_EQ(rowNamed(*dialog->list(), ".."), -1);
    EXPECT_EQ(dialog->box()->currentText(), "");
    // The field shows the place in the tree and is not typed into; filter letters go to the list.
    EXPECT_FALSE(dialog->box()->isEnabled());
    EXPECT_FALSE(okShown(*dialog));
}

TEST_F(ProcessExplorerDialogTest, EnterWithNoRowHighlightedDoesNothing) {
    auto dialog = open();
    ExplorerList* list = dialog->list();
    // The focus frame on the first row, which is not highlighted.
    list->setFocus();
    // NoUpdate moves the current index and leaves the selection alone. setCurrentItem() would
    // highlight the row, and Enter would then take it.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    pressKeys(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    // Compared with a fresh ProcessPick, so the check holds whatever value stands for no process.
    EXPECT_EQ(pick.processId, ProcessPick{}.processId);
    expectHeaders(*list, {"Process", "PID", "Base"});
}

TEST_F(ProcessExplorerDialogTest, TypingFiltersTheListByName) {
    auto dialog = open();
    ExplorerList* list = dialog->list();
    // The first three letters of this program's name, typed in upper case.
    const QString typed = processName.left(3).toUpper();
    // The codes of Qt::Key_A to Qt::Key_Z are those of the upper-case letters, which is why the
    // text was put in upper case before the cast.
    for (const QChar character : typed) {
        pressKeys(list, static_cast<Qt::Key>(character.unicode()));
    }
    // The filter is shown in lower case between stars: the keys A, B, C would read "*abc*". The
    // match below may lie anywhere in a name and ignores case.
    EXPECT_EQ(dialog->box()->currentText(), QStringLiteral("*") + typed.toLower() + QStringLiteral("*"));
    const std::vector<std::string> names = shownNames(*list);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        EXPECT_NE(QString::fromStdString(name).indexOf(typed, 0, Qt::CaseInsensitive), -1) << name;
    }
    EXPECT_GE(ownProcessRow(*list), 0);
    // Backspace takes the letters back one by one: all processes again.
    for (int step = 0; step < typed.size(); ++step) {
        pressKeys(list, Qt::Key_Backspace);
    }
    // "More than the size less one" means at least as many as before: with three filtered rows,
    // three or more are needed. Equality is allowed because the filter may have matched the whole
    // list.
    EXPECT_GT(list->topLevelItemCount(), static_cast<int>(names.size()) - 1);
    EXPECT_EQ(dialog->box()->currentText(), QString());
}

TEST_F(ProcessExplorerDialogTest, TappingThisProcessListsItsLevels) {
    auto dialog = open();
    ExplorerList* list = dialog->list();
    const int ownRow = ownProcessRow(*list);
    ASSERT_GE(ownRow, 0);
    // The tap goes by row and not by tapRow(), which would take the first process of that name.
    clickMouse(list->viewport(), rowCentre(*list, ownRow));

    expectHeaders(*list, {"Objects", "Count", ""});
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"..", "Modules", "Threads", "Heaps"}));
    EXPECT_EQ(dialog->box()->currentText(), processName + "/");
    // A process alone is enough for OK; no module, thread or heap has to be picked.
    EXPECT_TRUE(okShown(*dialog));
    EXPECT_EQ(pick.processId, ::getpid());
    EXPECT_EQ(pick.processName, ownProcessName());
    EXPECT_NE(pick.memoryBase, 0U);
    // The count stands in the second column of the objects level. A running program has at least
    // its own executable as a module.
    EXPECT_GE(list->topLevelItem(rowNamed(*list, "Modules"))->text(1).toInt(), 1);

    struct Level {
        const char* word;
        std::vector<QString> headers;
    };
    const std::vector<Level> levels = {
        {"Modules", {"Module", "Address", "Size"}},
        {"Threads", {"Thread ID", "Priority", "Access"}},
        {"Heaps", {"Heap ID", "Blocks", "Flags"}},
    };
    // Each pass enters a level from the objects and goes back up, so the next one finds the list
    // where it started. The field grows by the level's word, as in "name/Modules/", and shrinks
    // again on the way up.
    for (const Level& level : levels) {
        SCOPED_TRACE(level.word);
        ASSERT_TRUE(tapRow(*list, level.word));
        expectHeaders(*list, level.headers);
        EXPECT_EQ(dialog->box()->currentText(), processName + "/" + level.word + "/");
        EXPECT_EQ(shownNames(*list).front(), "..");
        ASSERT_TRUE(tapRow(*list, ".."));
        expectHeaders(*list, {"Objects", "Count", ""});
    }
}

TEST_F(ProcessExplorerDialogTest, PickingAModuleShowsItAndGoingUpForgetsIt) {
    auto dialog = open();
    ExplorerList* list = dialog->list();
    const int ownRow = ownProcessRow(*list);
    ASSERT_GE(ownRow, 0);
    clickMouse(list->viewport(), rowCentre(*list, ownRow));
    ASSERT_TRUE(tapRow(*list, "Modules"));
    // Row 0 is "..", so two rows mean at least one module, the one read at index 1 below.
    ASSERT_GE(list->topLevelItemCount(), 2);

    QTreeWidgetItem* module = list->topLevelItem(1);
    // The texts are copied before the click for comparison afterwards. The item itself is read
    // again below for its tool tip, which relies on a picked leaf leaving the list's items in
    // place.
    const QString moduleName = module->text(0);
    const QString baseText = module->text(1);
    const int rowsBefore = list->topLevelItemCount();
    clickMouse(list->viewport(), rowCentre(*list, 1));
    EXPECT_EQ(dialog->box()->currentText(), processName + "/Modules/" + moduleName);
    // The address column is hexadecimal without a prefix, so the base 16 has to be given.
    EXPECT_EQ(pick.goToAddress, baseText.toULongLong(nullptr, 16)) << "a module is picked at its base";
    // The row names the module's whole path, as /proc/PID/maps lists it.
    const QString path = module->toolTip(0);
    EXPECT_TRUE(path.startsWith(QLatin1Char('/')) && path.endsWith(QLatin1Char('/') + moduleName))
        << path.toStdString();
    EXPECT_EQ(list->topLevelItemCount(), rowsBefore) << "a picked leaf must not refill the list";
    // The address column is wide enough for the whole 64-bit address.
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(baseText));

    // The first step up leaves the modules for the objects and drops the picked address. The
    // second reaches the process list, where the field empties and OK hides while the process id
    // stays in the pick.
    ASSERT_TRUE(tapRow(*list, ".."));
    EXPECT_EQ(pick.goToAddress, 0U);
    ASSERT_TRUE(tapRow(*list, ".."));
    expectHeaders(*list, {"Process", "PID", "Base"});
    EXPECT_EQ(dialog->box()->currentText(), "");
    EXPECT_FALSE(okShown(*dialog));
    EXPECT_EQ(pick.processId, ::getpid()) << "going up keeps the picked process";
}

TEST_F(ProcessExplorerDialogTest, RunsModallyAndFillsThePick) {
    QTimer::singleShot(0, [] {
        auto* dialog = modalDialog<ProcessExplorerDialog>("process explorer");
        if (dialog == nullptr) {
            return;
        }
        ExplorerList* list = dialog->list();
        if (const int ownRow = ownProcessRow(*list); ownRow >= 0) {
            clickMouse(list->viewport(), rowCentre(*list, ownRow));
        }
        dialog->okButton()->click();
    });
    // The run blocks until the timer's click on OK. Just a process was tapped, so the address to
    // go to stays 0.
    EXPECT_TRUE(runProcessExplorerDialog(nullptr, Settings{}, ChooserPictures{}, toolHelp, pick));
    EXPECT_EQ(pick.processId, ::getpid());
    EXPECT_EQ(pick.goToAddress, 0U);
}

// The row of a process in the list, by its id; -1 when there is none.
int rowOfProcess(const ExplorerList& list, pid_t pid) {
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->text(1) == QString::number(pid)) {
            return row;
        }
    }
    return -1;
}

// A process that the test starts after the dialog opened and ends while it
// is picked: Refresh lists it, and OK then says it has ended.
TEST_F(ProcessExplorerDialogTest, RefreshListsANewProcessAndOkOnAnEndedOneSaysSo) {
    auto dialog = open();
    ExplorerList* list = dialog->list();
    std::unique_ptr<ChildProcess> child = ChildProcess::run({"sleep", "600"});
    ASSERT_TRUE(child->started());
    // Until the exec the child is a copy of this program under its name.
    const std::string exe = "/proc/" + std::to_string(child->pid()) + "/exe";
    // The link is read again and again while events run. The overload with an error code gives an
    // empty path when the link cannot be read, so the wait goes on instead of throwing.
    ASSERT_TRUE(processEventsUntil([&] {
        std::error_code error;
        return std::filesystem::read_symlink(exe, error).filename() == "sleep";
    }));
    EXPECT_EQ(rowOfProcess(*list, child->pid()), -1) << "the list was read when the dialog opened";

    ASSERT_NE(dialog->refreshButton(), nullptr);
    EXPECT_TRUE(dialog->refreshButton()->isVisible());
    dialog->refreshButton()->click();
    const int row = rowOfProcess(*list, child->pid());
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->topLevelItem(row)->text(0), "sleep");
    // The tap picks the process while it is still running, so the pick holds its id when it ends
    // further down.
    clickMouse(list->viewport(), rowCentre(*list, row));
    ASSERT_TRUE(okShown(*dialog));
    EXPECT_EQ(pick.processId, child->pid());

    child->stop();
    QString said;
    QTimer answer;
    // The message box runs its own event loop inside the click on OK, so the test can answer it
    // just from a timer. It is known by its object name, so another message box is not answered by
    // mistake.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible() && box->objectName() == "ended") {
            said = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    // The timer repeats because the moment the box appears is not known; the ticks before that
    // find no box and do nothing. It is stopped right after the click returns.
    answer.start(20);
    dialog->okButton()->click();
    answer.stop();
    EXPECT_EQ(said, QStringLiteral("Process sleep (%1) has ended.").arg(child->pid()));
    // OK on an ended process does not end the explorer: it goes back to a process list read anew,
    // without the ended one and with nothing picked to confirm.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    expectHeaders(*list, {"Process", "PID", "Base"});
    EXPECT_EQ(rowOfProcess(*list, child->pid()), -1);
    EXPECT_FALSE(okShown(*dialog));
}

// The real process lists, with a heap walk that tells which thread ran it
// and, while held, waits after the real walk until it is cancelled, as the
// walk of a big heap would still be running.
class WatchedToolHelp : public ToolHelp {
public:
    std::vector<ProcessEntry> processes() override { return real.processes(); }
    std::vector<ModuleEntry> modules(std::int64_t processId) override { return real.modules(processId); }
    std::vector<ThreadEntry> threads(std::int64_t processId) override { return real.threads(processId); }
    std::vector<HeapEntry> heaps(std::int64_t processId) override { return real.heaps(processId); }
    std::vector<HeapBlock> heapBlocks(std::int64_t processId, Address heapId,
                                      WorkProgress* progress) override {
        // The window's thread id is taken when this object is built, which the fixture does on the
        // test's own thread, where the dialog also lives.
        if (std::this_thread::get_id() == windowThread) {
            walkedOnWindowThread = true;
        }
        std::vector<HeapBlock> blocks = real.heapBlocks(processId, heapId, progress);
        // Set after the real walk, so a test that sees it knows the blocks are ready and the hold
        // is about to begin. It is not reset and tells just that some walk got this far.
        walking = true;
        // The wait ends when the test clears held or the walk is cancelled. Without a progress
        // object there would be no way to cancel, so the walk is not held then.
        while (held && progress != nullptr && !progress->cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The blocks are returned after a cancel too, so leaving them out of the list is the
        // caller's task.
        return blocks;
    }

    ProcToolHelp real;
    const std::thread::id windowThread = std::this_thread::get_id();
    // These flags are atomic because the walk and the test use them from different threads.
    std::atomic<bool> held{false};
    std::atomic<bool> walking{false};
    std::atomic<bool> walkedOnWindowThread{false};
};

class ProcessExplorerHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The child gets a file of LISTED_MAPPING_SIZE bytes and reports the address of a block in
        // its heap as its first value. The tests look that address up in the explorer.
        child = startListedChild(folder.writeFile("mapped.bin", std::string(LISTED_MAPPING_SIZE, 'm')));
        ASSERT_TRUE(child->started());
        blockAddress = child->report(0);
        dialog = std::make_unique<ProcessExplorerDialog>(toolHelp, pick, Settings{}, ChooserPictures{});
        ASSERT_TRUE(showAndWait(*dialog));
        // Into the child's objects level, found by its id.
        ExplorerList* list = dialog->list();
        const QString childId = QString::number(child->pid());
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->text(1) == childId) {
                // The name is copied before the click, because entering the process refills the
                // list and this item is gone with the old rows.
                childName = list->topLevelItem(row)->text(0);
                clickMouse(list->viewport(), rowCentre(*list, row));
                // The list now shows the objects level, so going on with the loop would read rows
                // of another kind.
                break;
            }
        }
        ASSERT_EQ(shownNames(*list), (std::vector<std::string>{"..", "Modules", "Threads", "Heaps"}));
    }

    // The id of the child's heap that holds its block, 0 for none.
    [[nodiscard]] Address heapHoldingTheBlock() {
        for (const HeapEntry& heap : toolHelp.real.heaps(child->pid())) {
            // The heap's id serves as its start address and the end is exclusive: a heap at 0x1000
            // with size 0x100 holds 0x10FF but not 0x1100.
            if (heap.heapId <= blockAddress && blockAddress < heap.heapId + heap.size) {
                return heap.heapId;
            }
        }
        return 0;
    }

    TemporaryFolder folder;
    std::unique_ptr<ChildProcess> child;
    std::uint64_t blockAddress = 0;
    // Members are destroyed in reverse order, so the dialog declared further down goes before the
    // tool help and the pick it works with, and the child goes before the folder of its file. Keep
    // that order when adding members.
    WatchedToolHelp toolHelp;
    ProcessPick pick;
    std::unique_ptr<ProcessExplorerDialog> dialog;
    QString childName;
};

TEST_F(ProcessExplorerHeapTest, TheBlocksOfTheChildsHeapAreWalkedBesideTheWindow) {
    ExplorerList* list = dialog->list();
    ASSERT_TRUE(tapRow(*list, "Heaps"));
    EXPECT_EQ(dialog->box()->currentText(), childName + "/Heaps/");
    const Address holdingHeap = heapHoldingTheBlock();
    ASSERT_NE(holdingHeap, 0U);
    // At least eight upper-case hexadecimal digits, filled with zeros on the left: 0x1A2B reads
    // "00001A2B", and a longer address is shown whole. It must match the list's own text, as the
    // row is found by it.
    const QString heapText = QString("%1").arg(holdingHeap, 8, 16, QChar('0')).toUpper();
    ASSERT_TRUE(tapRow(*list, heapText));

    expectHeaders(*list, {"Address", "Size", "Flags"});
    EXPECT_EQ(dialog->box()->currentText(), childName + "/Heaps/" + heapText + "/");
    EXPECT_GE(rowNamed(*list, QString("%1").arg(blockAddress, 8, 16, QChar('0')).toUpper()), 0);
    EXPECT_EQ(pick.heapId, holdingHeap);
    // This shows that a walk took place at all; without one, the check of the thread below would
    // pass with nothing tested.
    EXPECT_TRUE(toolHelp.walking);
    EXPECT_FALSE(toolHelp.walkedOnWindowThread);
}

// Down until the highlighted row reads name; false when it never does.
bool highlightWithDown(ExplorerList& list, const QString& name) {
    // The highlight is looked at before each key, so a row already highlighted needs none. With
    // four rows Down is pressed at most five times, which also covers a first press that just
    // starts the highlight.
    for (int step = 0; step <= list.topLevelItemCount(); ++step) {
        const QList<QTreeWidgetItem*> selected = list.selectedItems();
        if (selected.size() == 1 && selected.front()->text(0) == name) {
            return true;
        }
        pressKeys(&list, Qt::Key_Down);
    }
    return false;
}

// Heaps, the heap holding the block and the block, each highlighted with
// Down and taken with Enter: the levels are entered as taps would, and the
// block is picked and ends the explorer with OK.
TEST_F(ProcessExplorerHeapTest, EnterTakesTheRowHighlightedWithTheArrowKeys) {
    ExplorerList* list = dialog->list();
    const Address holdingHeap = heapHoldingTheBlock();
    ASSERT_NE(holdingHeap, 0U);
    const QString heapText = QString("%1").arg(holdingHeap, 8, 16, QChar('0')).toUpper();
    const QString blockText = QString("%1").arg(blockAddress, 8, 16, QChar('0')).toUpper();
    list->setFocus();

    ASSERT_TRUE(highlightWithDown(*list, "Heaps"));
    pressKeys(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "a level is entered, the explorer stays";
    expectHeaders(*list, {"Heap ID", "Blocks", "Flags"});
    EXPECT_EQ(dialog->box()->currentText(), childName + "/Heaps/");

    ASSERT_TRUE(highlightWithDown(*list, heapText));
    pressKeys(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    expectHeaders(*list, {"Address", "Size", "Flags"});
    EXPECT_EQ(pick.heapId, holdingHeap);

    // A block is a leaf: Enter on it picks the block and accepts the dialog, while the two levels
    // before were entered with the dialog left open.
    ASSERT_TRUE(highlightWithDown(*list, blockText));
    pressKeys(list, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(pick.goToAddress, blockAddress);
    EXPECT_EQ(pick.processId, child->pid());
    EXPECT_EQ(dialog->box()->currentText(), childName + "/Heaps/" + heapText + "/" + blockText);
}

TEST_F(ProcessExplorerHeapTest, EscapeDuringAHeapWalkKeepsTheListAndTheDialog) {
    // Set before "Heaps" is tapped, because opening that level already walks the heaps' blocks.
    toolHelp.held = true;
    ExplorerList* list = dialog->list();
    const int widthBefore = list->width();
    bool resizedMeanwhile = false;
    bool listingMeanwhile = false;
    bool walkSeen = false;
    // The tap below does not return until the listing is over, so what happens during it has to
    // come from a timer queued beforehand. The findings are kept in locals and checked afterwards.
    QTimer::singleShot(0, [&] {
        // Waiting for the walk to be held makes sure the Escape meets a running listing and not
        // one that has yet to start.
        walkSeen = processEventsUntil([&] { return toolHelp.walking.load(); });
        listingMeanwhile = dialog->listing();
        // The window's thread goes on: a resize lays the list out anew.
        dialog->resize(dialog->width() + 120, dialog->height());
        // The list grows just when the resize is handled, so this shows that the window's events
        // still run while the walk is waiting.
        resizedMeanwhile = processEventsUntil([&] { return list->width() > widthBefore; });
        // Escape cancels the progress, which ends the held loop in heapBlocks() and lets the tap
        // below return.
        QTest::keyClick(list, Qt::Key_Escape);
    });
    ASSERT_TRUE(tapRow(*list, "Heaps"));

    EXPECT_TRUE(walkSeen);
    EXPECT_TRUE(listingMeanwhile);
    EXPECT_TRUE(resizedMeanwhile);
    EXPECT_FALSE(dialog->listing());
    EXPECT_TRUE(dialog->isVisible()) << "Escape closed the dialog rather than the walk";
    // The cancelled level leaves no trace: the headers, rows and path of the objects level are
    // still there, and no heap is in the pick.
    expectHeaders(*list, {"Objects", "Count", ""});
    EXPECT_EQ(shownNames(*list), (std::vector<std::string>{"..", "Modules", "Threads", "Heaps"}));
    EXPECT_EQ(dialog->box()->currentText(), childName + "/");
    EXPECT_EQ(pick.heapId, 0U);
    EXPECT_FALSE(toolHelp.walkedOnWindowThread);

    // The level opens once nothing holds the walk.
    toolHelp.held = false;
    // A cancelled listing must not bar the next one: the same tap now runs through and the path
    // gains the level.
    ASSERT_TRUE(tapRow(*list, "Heaps"));
    EXPECT_EQ(dialog->box()->currentText(), childName + "/Heaps/");
}

} // namespace
} // namespace tav::test
