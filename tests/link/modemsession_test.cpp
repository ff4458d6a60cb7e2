// The modem sessions a port keeps: which later read is the modem an earlier one was read from. A
// session lasts until the modem leaves; a modem with a serial number is itself whenever it is read,
// one without is only itself in its session, or across a restart that answered a reset asked of it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "link/modemsession.h"
#include "port_fixture.h"

namespace tgx::test {

namespace {

RadioParms Modem(double serial, int32_t radioType = 1) {
    RadioParms r;
    r.VersionInfo.modemType = "GX";
    r.VersionInfo.firmwareMajorVersion = 2;
    r.VersionInfo.firmwareMinorVersion = 21;
    r.VersionInfo.firmwareRevision = 3;
    r.VersionInfo.serialNumber = serial;
    r.VersionInfo.serialNumberFound = true;
    r.RadioInfo.radioType = radioType;
    r.RadioInfo.radioRange = 2;
    r.RadioInfo.channelBandwidth = 1;
    return r;
}

}  // namespace

TEST(ModemSessionTest, ALaterReadIsTheSameModemOnlyWhenItsIdentityTellsSo) {
    struct Case {
        const char* name;
        RadioParms first;
        ModemLeft how;
        bool resetAsked;
        RadioParms second;
        bool same;
    };
    const Case cases[] = {
        {"its serial back after a lost line", Modem(0x1234), ModemLeft::LineLost, false, Modem(0x1234), true},
        {"its serial back after a restart", Modem(0x1234), ModemLeft::Restart, false, Modem(0x1234), true},
        {"another serial", Modem(0x1234), ModemLeft::LineLost, false, Modem(0x5678), false},
        {"the same serial on another deck plan", Modem(0x1234), ModemLeft::Restart, false, Modem(0x1234, 2),
         false},
        {"factory-fresh after a lost line", Modem(0), ModemLeft::LineLost, false, Modem(0), false},
        {"factory-fresh after the power went", Modem(0), ModemLeft::PowerOff, false, Modem(0), false},
        {"factory-fresh after a restart nobody asked for", Modem(0), ModemLeft::Restart, false, Modem(0),
         false},
        {"factory-fresh after a restart on its reset", Modem(0), ModemLeft::Restart, true, Modem(0), true},
        {"factory-fresh lost after its reset was asked", Modem(0), ModemLeft::LineLost, true, Modem(0),
         false},
        {"factory-fresh on its reset, read as another deck", Modem(0), ModemLeft::Restart, true, Modem(0, 2),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSessions sessions;
        const ModemSessionId first = sessions.read(c.first);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(sessions.read(c.first), first) << "read again in its session, it is that session";
        EXPECT_TRUE(sessions.sameModem(first));
        if (c.resetAsked) sessions.resetAsked();
        sessions.end(c.how);
        EXPECT_EQ(sessions.live(), 0u) << "nothing read since it left";
        EXPECT_FALSE(sessions.sameModem(first)) << "no modem known on the line yet";
        const ModemSessionId second = sessions.read(c.second);
        EXPECT_NE(second, first) << "another session";
        EXPECT_EQ(sessions.live(), second);
        EXPECT_EQ(sessions.sameModem(first), c.same);
        EXPECT_TRUE(sessions.sameModem(second));
        EXPECT_EQ(sessions.departures(), 1u);
    }
}

// A modem read in an earlier session than the last is still known by its serial number; the reset
// asked of one modem carries over only to the read right after its restart.
TEST(ModemSessionTest, TheModemIsKnownAcrossOtherModemsSessions) {
    ModemSessions sessions;
    const ModemSessionId a = sessions.read(Modem(0x1234));
    sessions.end(ModemLeft::LineLost);
    const ModemSessionId b = sessions.read(Modem(0x5678));
    sessions.end(ModemLeft::LineLost);
    sessions.read(Modem(0x1234));
    EXPECT_TRUE(sessions.sameModem(a));
    EXPECT_FALSE(sessions.sameModem(b));

    const ModemSessionId fresh = sessions.read(Modem(0));
    EXPECT_FALSE(sessions.sameModem(a)) << "another identity read without the modem leaving";
    sessions.resetAsked();
    sessions.end(ModemLeft::Restart);
    sessions.end(ModemLeft::Restart);  // a second restart, asked by nobody
    sessions.read(Modem(0));
    EXPECT_FALSE(sessions.sameModem(fresh));
    EXPECT_FALSE(sessions.sameModem(0)) << "a record read in no session is no modem's";
}

}  // namespace tgx::test

namespace tgx::test {

// The port ends the session of the modem on its line whatever window hears it go: its restart
// message, DSR dropping (its power off) and the line's device going away; a station reset sent to it
// makes the restart that follows its own.
using ModemOnLinePortTest = PortTest;

TEST_F(ModemOnLinePortTest, TheModemsSessionEndsWhenTheModemLeavesTheLine) {
    ASSERT_TRUE(port->OpenCommPort(false));
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    port->RegisterForDsrChange(&w);
    fake.dsrLine = true;
    ticks(1);
    ModemSessions& onLine = port->ModemSessionsOnLine();
    const RadioParms fresh = Modem(0);
    const auto restartMessage = [&] {
        fake.receive(MessDmp("", 1, kRestartOpcode, 0));
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool resetAsked;
    } cases[] = {{"its restart message", restartMessage, false},
                 {"its power off",
                  [&] {
                      fake.dsrLine = false;
                      ticks(1);
                      fake.dsrLine = true;
                      ticks(1);
                  },
                  false},
                 {"its restart on a reset sent to it",
                  [&] {
                      SendDmpCommand(*port, "XSTATIONRESET 00", 0, kTextOpcode);
                      restartMessage();
                  },
                  true},
                 {"its line's device gone",
                  [&] {
                      fake.vanish();
                      ticks(1);
                  },
                  false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!port->GetCommPortOpen()) {
            ASSERT_TRUE(port->OpenCommPort(false));
        }
        const ModemSessionId read = onLine.read(fresh);
        const uint64_t departures = onLine.departures();
        c.leave();
        EXPECT_EQ(onLine.departures(), departures + 1) << "once";
        EXPECT_EQ(onLine.live(), 0u);
        onLine.read(fresh);
        EXPECT_EQ(onLine.sameModem(read), c.resetAsked)
            << "a modem without a serial number is its own again only after a reset sent to it";
    }
    port->DeRegisterForAll(&w);
}

}  // namespace tgx::test
