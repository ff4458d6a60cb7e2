// What the port sends by the modem's session: a send built for a session goes out only while that
// session is live, whatever ended it (the line lost and back, the power off, the modem's restart,
// the port closed and opened again, a new connection); a modem the program keyed is unkeyed first
// when it is read again; a reset counts only once it went out. And the Lost box: one per loss, the
// line tried again under it for a bounded time, a window's check under it adding no box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "link/modemsession.h"
#include "platform/socket.h"
#include "port_fixture.h"
#include "ptylink.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

RadioParms Modem(double serial) {
    RadioParms r;
    r.VersionInfo.modemType = "GX";
    r.VersionInfo.firmwareMajorVersion = 2;
    r.VersionInfo.serialNumber = serial;
    r.VersionInfo.serialNumberFound = true;
    r.RadioInfo.radioType = 1;
    r.RadioInfo.radioRange = 2;
    return r;
}

class PortSessionTest : public PortTest {
  protected:
    void SetUp() override {
        PortTest::SetUp();
        ASSERT_TRUE(port->OpenCommPort(false));
        port->RegisterForDmpData(&window);
        port->RegisterForDsrChange(&window);
        fake.dsrLine = true;
        ticks(1);
    }
    void TearDown() override { port->DeRegisterForAll(&window); }
    // A command to the modem on the line, built for `session`; what reached the wire.
    std::string sendFor(ModemSessionId session, const std::string& command) {
        fake.writes.clear();
        const classComm::ForSession forSession(*port, session);
        SendDmpCommand(*port, command, 0, kTextOpcode);
        return allWrites();
    }
    void reopenIfClosed() {
        if (!port->GetCommPortOpen()) {
            ASSERT_TRUE(port->OpenCommPort(false));
        }
    }
    ModemSessions& sessions() { return port->ModemSessionsOnLine(); }

    RecordingWindow window;
};

}  // namespace

// Whatever may have changed the modem ends its session: a send built for it goes nowhere and is
// counted as refused, the read that identifies the modem goes out, and a send built for the session
// that read starts goes out again.
TEST_F(PortSessionTest, ASendGoesOutOnlyInTheSessionItWasBuiltFor) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"its line lost and back",
         [&] {
             fake.vanish();
             ticks(1);
             QCoreApplication::processEvents();
             reopenIfClosed();
         }},
        {"its power off and on",
         [&] {
             fake.dsrLine = false;
             ticks(1);
             fake.dsrLine = true;
             ticks(1);
         }},
        {"its restart message",
         [&] {
             fake.receive(MessDmp("", 1, kRestartOpcode, 0));
             QCoreApplication::processEvents();
         }},
        {"the port closed and opened again (Port Settings, a swap)",
         [&] {
             port->CloseCommPort();
             ASSERT_TRUE(port->OpenCommPort(false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenIfClosed();
        const ModemSessionId before = sessions().read(Modem(0x1234));
        EXPECT_NE(sendFor(before, "TXON 1"), "") << "the live session's send goes out";
        c.leave();
        boxes.clear();
        const int32_t refusals = port->SessionRefusals();
        EXPECT_EQ(sendFor(before, "TXON 1"), "") << "nothing of the session that ended";
        EXPECT_EQ(port->SessionRefusals(), refusals + 1);
        EXPECT_EQ(sendFor(0, "TXOFF"), "") << "nor of no session";
        fake.writes.clear();
        SendDmpCommand(*port, "GETRev", 0, kTextOpcode);
        EXPECT_NE(allWrites(), "") << "the read that identifies the modem is no session's";
        const ModemSessionId after = sessions().read(Modem(0x1234));
        EXPECT_NE(after, before);
        EXPECT_NE(sendFor(after, "TXOFF"), "");
        EXPECT_EQ(boxes.shown().size(), 0u) << shownTexts();
    }
}

// The same modem, keyed in one session and read again in another after its line was lost, is sent
// TXOFF by the port before anything else, whichever window keyed it and whether it still stands;
// the modem's answer to it is no window's. So is one whose DSR fell (the cable, not only its power,
// may have gone). A modem that restarted comes back unkeyed, one unkeyed before the loss needs
// nothing, and another modem was never keyed.
TEST_F(PortSessionTest, AModemKeyedBeforeItsLineWasLostIsUnkeyedAsItIsReadAgain) {
    struct Case {
        const char* name;
        bool unkeyedBefore;
        std::function<void()> leave;
        double serialBack;
        bool unkeyed;
    } cases[] = {
        {"lost keyed, the same modem back", false,
         [&] {
             fake.vanish();
             ticks(1);
             QCoreApplication::processEvents();
         },
         0x1234, true},
        {"closed keyed, the same modem back", false, [&] { port->CloseCommPort(); }, 0x1234, true},
        {"lost keyed, another modem back", false,
         [&] {
             fake.vanish();
             ticks(1);
             QCoreApplication::processEvents();
         },
         0x5678, false},
        {"unkeyed, then lost", true,
         [&] {
             fake.vanish();
             ticks(1);
             QCoreApplication::processEvents();
         },
         0x1234, false},
        {"keyed, then restarted", false,
         [&] {
             fake.receive(MessDmp("", 1, kRestartOpcode, 0));
             QCoreApplication::processEvents();
         },
         0x1234, false},
        {"keyed, then its DSR off and on", false,
         [&] {
             fake.dsrLine = false;
             ticks(1);
             fake.dsrLine = true;
             ticks(1);
         },
         0x1234, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopenIfClosed();
        const ModemSessionId keyedIn = sessions().read(Modem(0x1234));
        ASSERT_NE(sendFor(keyedIn, "TXON 1"), "");
        if (c.unkeyedBefore) {
            ASSERT_NE(sendFor(keyedIn, "TXOFF"), "");
        }
        c.leave();
        reopenIfClosed();
        boxes.clear();
        fake.writes.clear();
        window.log.clear();
        sessions().read(Modem(c.serialBack));
        EXPECT_EQ(allWrites(), c.unkeyed ? MessDmp("TXOFF", 0, kTextOpcode, 0) : "");
        // The modem answers the unkeying, then the window's own request.
        fake.receive(MessDmp("000:Ok", 0, kTextOpcode, 0));
        fake.receive(MessDmp("000:Rev 1.0", 0, kTextOpcode, 0));
        EXPECT_EQ(window.log.size(), c.unkeyed ? 1u : 2u) << "the unkeying's answer reaches no window";
        fake.writes.clear();
        sessions().read(Modem(c.serialBack));
        EXPECT_EQ(allWrites(), "") << "read again in its session, it is unkeyed once";
        EXPECT_EQ(boxes.shown().size(), 0u) << shownTexts();
    }
}

// The modem's banner named its unit: another unit's restart frame ends nothing of the modem's session,
// and another unit's words are not the modem's, on a line whose DSR is up as on one whose DSR is
// never wired (low from the start, so it never falls). Only the modem's own restart ends the session.
TEST_F(PortSessionTest, AnotherUnitsRestartOrWordsLeaveTheModemsSessionAndUnit) {
    for (const bool dsrWired : {true, false}) {
        SCOPED_TRACE(dsrWired ? "DSR up" : "no DSR");
        fake.dsrLine = dsrWired;
        ticks(2);
        const ModemSessionId live = sessions().read(Modem(0x1234));
        port->NoteModemUnit(1);  // as the banner read gave it
        ticks(2);
        fake.receive(MessDmp("", 2, kRestartOpcode, 0));
        QCoreApplication::processEvents();
        ticks(2);
        EXPECT_EQ(sessions().live(), live) << "unit 2's restart ended the modem's session";
        EXPECT_EQ(port->ModemUnit(), 1);
        EXPECT_FALSE(port->MayBeModemOnLine(7)) << "unit 7's words taken for the modem's";
        EXPECT_NE(sendFor(live, "TXON 1"), "");
        fake.receive(MessDmp("", 1, kRestartOpcode, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(sessions().live(), 0u) << "the modem's own restart ends it";
        EXPECT_EQ(boxes.shown().size(), 0u) << shownTexts();
    }
}

// The restart that answers a station reset is the same modem's only where the reset went out: one
// the closed line refused is no reset of the modem's, and a factory-fresh modem back after its
// restart is another read's.
TEST_F(PortSessionTest, AResetCountsAsAskedOnlyOnceItWentOut) {
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "refused");
        reopenIfClosed();
        const ModemSessionId fresh = sessions().read(Modem(0));
        fake.failWrites = !sent;
        boxes.clear();
        sendFor(fresh, "XSTATIONRESET 00");
        fake.failWrites = false;
        reopenIfClosed();
        fake.receive(MessDmp("", 1, kRestartOpcode, 0));
        QCoreApplication::processEvents();
        sessions().read(Modem(0));
        EXPECT_EQ(sessions().sameModem(fresh), sent);
    }
}

// A new connection at the far end of a network link may be another modem: what was built for the
// modem of the connection before goes nowhere on it, not even through the send that connects again.
class TcpSessionTest : public PortTest {
  protected:
    void SetUp() override {
        PortTest::SetUp();
        port->InitTcpCtrl(&tcp);
        tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
        port->tcpUseIpPort = true;
        port->tcpRemotePort = 4001;
        port->RestoreTcpUseIpPort();
        ASSERT_TRUE(port->OpenCommPort(true));
    }
    void TearDown() override { port.reset(); }
    platform::FakeSocket tcp;
};

TEST_F(TcpSessionTest, ASendOfTheConnectionBeforeGoesNowhereOnANewOne) {
    const ModemSessionId before = port->ModemSessionsOnLine().read(Modem(0x1234));
    tcp.playClose();
    QCoreApplication::processEvents();
    tcp.writes.clear();
    {
        const classComm::ForSession forSession(*port, before);
        EXPECT_EQ(port->SendString("TXON 1\r", PortTxMode::BufferedNoHandshake), 0);
    }
    EXPECT_TRUE(tcp.isConnected()) << "the send connected again";
    EXPECT_TRUE(tcp.writes.empty()) << ::testing::PrintToString(tcp.writes);
    EXPECT_EQ(port->ModemSessionsOnLine().live(), 0u);
    EXPECT_EQ(port->SendString("GETRev\r", PortTxMode::BufferedNoHandshake), 7);
    EXPECT_TRUE(boxes.shown().empty()) << shownTexts();
}

// The Lost box, one per loss whatever follows under it: shown from within the port's own tick (which
// does not come round again until the box is answered), the line is tried again under it all the
// same and found once the modem is back; a window's check of the line under it takes the failure as
// told; and the line lost again under it adds no second box.
TEST_F(PortTest, TheLostBoxStandsAloneWhileTheLineComesAndGoesUnderIt) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    bool toldUnderTheBox = false, reopened = false;
    boxes.onShow = [&](const MsgBoxRequest& box) {
        if (box.text.rfind("Lost Com Port", 0) != 0 || reopened) return;
        fake.failOpen = true;  // still away
        EXPECT_FALSE(port->GetDSR());
        toldUnderTheBox = port->RetryFailureTold();
        fake.failOpen = false;  // back
        reopened = runEventsUntil([&] { return port->GetCommPortOpen(); }, kEndToEndLimitMs);
        if (!reopened) return;
        fake.hangUp();  // and gone again
        runEventsUntil([&] { return !port->GetCommPortOpen(); }, kEndToEndLimitMs);
    };
    ASSERT_TRUE(port->GetCommPortOpen());
    fake.vanish();
    ticks(1);  // the loss is found inside the tick, and told there
    boxes.onShow = nullptr;
    EXPECT_TRUE(toldUnderTheBox) << "a window's check under the box adds a box of its own";
    EXPECT_TRUE(reopened) << "the line stayed closed under the box";
    EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    EXPECT_EQ(port->GetLineLosses(), 2);
    port->DeRegisterForAll(&w);
}

// The port tries a lost line by itself for a minute, once a second: a device name that comes back
// later may have become another program's device. A request (a press) still tries it then.
TEST_F(PortTest, TheLostLineIsTriedByItselfForAMinute) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    for (const auto& [secondsAway, foundByItself] : {std::pair{59, true}, std::pair{61, false}}) {
        SCOPED_TRACE(secondsAway);
        boxes.clear();
        fake.hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
        fake.failOpen = true;
        ticks(20 * secondsAway);
        fake.failOpen = false;
        ticks(20);
        EXPECT_EQ(port->GetCommPortOpen(), foundByItself);
        EXPECT_TRUE(port->ReadyForRequest());
    }
    port->DeRegisterForAll(&w);
}

}  // namespace tgx::test
