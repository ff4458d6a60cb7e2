// What a terminal's activation and its local port field do to its port object: every kind takes the
// port back to its own handshaking and line settings on activation, and a socket terminal's local
// port is taken when the field loses the focus as on Enter.
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"

namespace tgx::test {

class TerminalChannelTest : public PortToolTest {
  protected:
    formHexText* open(WindowId id, const char* menu) {
        main->RunCommand(menu);
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(id));
        EXPECT_TRUE(entry && entry->loaded());
        return entry ? entry->window() : nullptr;
    }
    static void leave(QWidget* field, Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(field, &out);
    }
};

struct Kind {
    WindowId id;
    const char* menu;
};

const Kind kAllKinds[] = {{WindowId::terminalTextPrimary, "menuUtilsTextPrimary"},
                          {WindowId::terminalTextTcp, "menuUtilsTextTcp"},
                          {WindowId::terminalTextUdp, "menuUtilsTextUdp"},
                          {WindowId::terminalHexTcp, "menuUtilsHexTcp"},
                          {WindowId::terminalHexUdp, "menuUtilsHexUdp"}};

// Another window left the primary port in its device-management mode at another rate (the serial
// terminal keeps the line open): activating any terminal on that port object, a socket one too,
// restores the port's own settings.
TEST_F(TerminalChannelTest, ActivationRestoresThePortsOwnSettingsInEveryKind) {
    formHexText* serial = open(WindowId::terminalTextPrimary, "menuUtilsTextPrimary");
    ASSERT_TRUE(serial);
    for (const Kind& k : kAllKinds) {
        SCOPED_TRACE(k.menu);
        formHexText* w = k.id == WindowId::terminalTextPrimary ? serial : open(k.id, k.menu);
        ASSERT_TRUE(w);
        classComm& port = portPrimary();
        port.OverrideHandshaking(PortTxMode::Dmp, false, 0);
        port.OverrideSettings(port.baudRate == 19200 ? 38400 : 19200, false, 8, 1, "n");
        ASSERT_NE(port.GetWorkingBaudRate(), port.baudRate);
        ASSERT_NE(port.GetWorkingTxMode(), port.txModeValue);
        w->Form_Activate();
        EXPECT_EQ(port.GetWorkingBaudRate(), port.baudRate);
        EXPECT_EQ(port.GetWorkingTxMode(), port.txModeValue);
        if (w != serial) w->buttonClose->click();
    }
}

// Leaving the local port field reopens the channel on the port typed, as Enter does, without a
// caption update; not while a TCP connection holds the field, and not when the focus only goes with
// the window (a box or another window in front) or to a menu (the field's own, or the menu bar's taken
// from the keyboard).
TEST_F(TerminalChannelTest, LeavingTheLocalPortReopensTheChannel) {
    struct Case {
        Kind kind;
        Qt::FocusReason reason;
        bool connected;
        bool reopened;
    };
    const Kind tcp{WindowId::terminalTextTcp, "menuUtilsTextTcp"};
    const Kind udp{WindowId::terminalHexUdp, "menuUtilsHexUdp"};
    int typed = 4700;  // a port no earlier case left in the fields
    for (const Case c :
         {Case{tcp, Qt::TabFocusReason, false, true}, Case{udp, Qt::MouseFocusReason, false, true},
          Case{tcp, Qt::ActiveWindowFocusReason, false, false}, Case{udp, Qt::PopupFocusReason, false, false},
          Case{tcp, Qt::MenuBarFocusReason, false, false}, Case{tcp, Qt::TabFocusReason, true, false}}) {
        ++typed;
        SCOPED_TRACE(testing::Message()
                     << c.kind.menu << " reason " << c.reason << " connected " << c.connected);
        tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
        formHexText* w = open(c.kind.id, c.kind.menu);
        ASSERT_TRUE(w);
        const bool isTcp = c.kind.id == WindowId::terminalTextTcp;
        if (c.connected) {
            w->buttonTcpUdp->click();
            ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetTcpConnected(); }, 3000));
            ASSERT_TRUE(w->textLocalPort->Locked());
        }
        auto localPort = [&] {
            return isTcp ? portPrimary().GetWorkingTcpLocalPort() : portPrimary().GetWorkingUdpLocalPort();
        };
        const int before = localPort();
        const QString caption = w->windowTitle();
        ASSERT_NE(before, typed);
        if (!c.connected) w->textLocalPort->setText(QString::number(typed));
        leave(w->textLocalPort->textDigits(), c.reason);
        EXPECT_EQ(localPort(), c.reopened ? typed : before);
        EXPECT_EQ(w->windowTitle(), caption);
        w->buttonClose->click();
    }
}

}  // namespace tgx::test
