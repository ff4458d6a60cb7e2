// The terminal windows' main road through the termios layer on a real pseudo-terminal, the simulated
// modem on its master side: a command typed into the entry line and sent with Enter, as a user
// types it, reaches the modem, and the modem's answer shows in the receive pane, as text in the
// ASCII terminal and as hex pairs in the hex terminal.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest/QTest>

#include "link/dmpframe.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"
#include "util/bytes.h"
#include "windowbase/displaysink.h"

namespace tgx::test {

class TerminalPtyTest : public PortToolPtyTest {
  protected:
    void SetUp() override {
        PortToolPtyTest::SetUp();
        // The program's window in front, so that its shortcuts are live for the keys typed.
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override {
        for (WindowId id : {WindowId::terminalTextPrimary, WindowId::terminalHexPrimary})
            if (ToolWindow* w = main->windows().get(id)) w->unload();
        PortToolPtyTest::TearDown();
    }
    formHexText* open(const char* command, WindowId id) {
        main->RunCommand(command);
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(id));
        return entry ? entry->window() : nullptr;
    }
    // Types the line key by key into the entry line and presses Enter, through the application's
    // key handling (shortcuts included), as the keyboard would.
    static void typeAndEnter(formHexText* w, const std::string& keys) {
        w->textTxData->setFocus();
        QTest::keyClicks(w->textTxData, QString::fromLatin1(keys));
        QTest::keyClick(w->textTxData, Qt::Key_Return);
    }
    // Waits for the pane to show `text`.
    bool shows(formHexText* w, const std::string& text) {
        return runEventsUntil(
            [&] {
                w->rxSink()->flush();
                return w->textRxedData->toPlainText().toLatin1().toStdString().find(text) !=
                       std::string::npos;
            },
            10000);
    }
    std::string pane(formHexText* w) { return w->textRxedData->toPlainText().toLatin1().toStdString(); }
};

TEST_F(TerminalPtyTest, ACommandTypedIntoTheAsciiTerminalIsAnsweredInItsPane) {
    modem.nvx = true;  // the modem takes plain command lines
    modem.live.boardRev = 7;
    formHexText* w = open("menuUtilsTextPrimary", WindowId::terminalTextPrimary);
    ASSERT_TRUE(w);
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    ASSERT_EQ(QApplication::activeWindow(), main.get());
    typeAndEnter(w, "GETRev");
    EXPECT_TRUE(shows(w, "001:7")) << pane(w);
    EXPECT_EQ(modem.commands, std::vector<std::string>{"GETRev"});
    w->txSink()->flush();
    EXPECT_EQ(w->textTxedData->toPlainText().toStdString(), "GETRev");
}

TEST_F(TerminalPtyTest, AFrameTypedIntoTheHexTerminalIsAnsweredInItsPane) {
    portPrimary().txModeValue =
        PortTxMode::BufferedNoHandshake;  // the bytes as typed, without a sync/escape frame around them
    modem.live.boardRev = 7;
    formHexText* w = open("menuUtilsHexPrimary", WindowId::terminalHexPrimary);
    ASSERT_TRUE(w);
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    std::string digits = StringToHexText(MessDmp("GETRev", 1, 's', 0));
    std::erase(digits, ' ');
    typeAndEnter(w, digits);
    EXPECT_TRUE(shows(w, StringToHexText("001:7"))) << pane(w);
    EXPECT_EQ(modem.commands, std::vector<std::string>{"GETRev"});
}

}  // namespace tgx::test
