// Copy and Paste Special through the desktop's clipboard, as other programs
// see it: raw bytes as application/octet-stream and hex pairs as text.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tav::test {
namespace {

using DesktopClipboardTest = WindowTest;

const QString OCTET_STREAM = QStringLiteral("application/octet-stream");

TEST_F(DesktopClipboardTest, CopyPutsTheBytesOnTheDesktopClipboard) {
    // The click selects one byte and each Shift+Right adds one, giving 0x41 to 0x43. The bytes
    // there equal their addresses.
    clickMouse(upper(), upper()->pointOf(0x41, true));
    pressKeys(upper(), Qt::Key_Right, Qt::ShiftModifier);
    pressKeys(upper(), Qt::Key_Right, Qt::ShiftModifier);
    pressKeys(upper(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data(OCTET_STREAM), QByteArray("\x41\x42\x43"));
    EXPECT_EQ(mime->text(), QStringLiteral("41 42 43"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("41 42 43"));
    // The program's own clipboard has them as before.
    ASSERT_TRUE(state().clipboardBytes.has_value());
    EXPECT_EQ(*state().clipboardBytes, (std::vector<Byte>{0x41, 0x42, 0x43}));
}

TEST_F(DesktopClipboardTest, PasteSpecialWritesTheClipboardAtTheSelectionStartAsOnePatch) {
    struct Case {
        const char* name;
        // The raw case gives its length explicitly, because a QByteArray made from a plain C
        // string would end at the zero byte inside.
        QByteArray raw; // application/octet-stream, when not empty
        QString text;
        std::vector<Byte> bytes;
    };
    // In the last case 0x1234 is a number stored low byte first, giving 34 12, and the quoted text
    // adds its two characters. Bare digits are read as pairs in the order written.
    const Case cases[] = {
        {"raw bytes win over the text",
         QByteArray("\x7F\x00\x01", 3),
         QStringLiteral("99"),
         {0x7F, 0x00, 0x01}},
        {"hex pairs with spaces", {}, QStringLiteral("7F 45 4C 46"), {0x7F, 0x45, 0x4C, 0x46}},
        {"hex pairs without", {}, QStringLiteral("7F454C46"), {0x7F, 0x45, 0x4C, 0x46}},
        {"the input language", {}, QStringLiteral("0x1234 \"Hi\""), {0x34, 0x12, 'H', 'i'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mime = new QMimeData;
        // Without raw data the format is left out altogether, so the paste has only the text to go
        // by.
        if (!c.raw.isEmpty()) {
            mime->setData(OCTET_STREAM, c.raw);
        }
        mime->setText(c.text);
        // The clipboard takes ownership of mime, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        // The click makes the lower pane the active one and puts the selection at 0x20.
        clickMouse(lower(), lower()->pointOf(0x20, true));
        pressKeys(lower(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        const BufferPane& pane = state().lowerPane;
        ASSERT_EQ(pane.patches().count(), 1U);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(byteAt(pane, 0x20 + i), c.bytes[i]) << "byte " << i;
        }
        // The byte after the paste still equals its own address, for example 0x23 after three
        // bytes.
        EXPECT_EQ(byteAt(pane, 0x20 + c.bytes.size()), 0x20 + c.bytes.size())
            << "nothing past the pasted bytes";
        EXPECT_EQ(pane.view().selection.start(), 0x20U);
        // One undo must take back the whole paste. It also leaves the pane clean for the next
        // case, which again expects exactly one patch.
        window->runCommand(Command::Undo);
        EXPECT_FALSE(pane.hasPatches());
    }
}

TEST_F(DesktopClipboardTest, PasteSpecialFromAClipboardWithoutBytesSaysSo) {
    std::vector<std::string> messages;
    // The responder answers in place of a real message box, so nothing modal waits for a click.
    window->setMessageResponder([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        return MessageAnswer::Ok;
    });
    // Two blanks: the clipboard does hold text, but it yields no bytes.
    QGuiApplication::clipboard()->setText(QStringLiteral("  "));
    window->runCommand(Command::PasteSpecial);
    EXPECT_EQ(messages, std::vector<std::string>{"The clipboard holds no bytes to paste."});
    EXPECT_FALSE(state().upperPane.hasPatches());
}

} // namespace
} // namespace tav::test
