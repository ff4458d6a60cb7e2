// Two modems at once, one on each port object: each read runs on its own port and request engine,
// reaches only its own modem and fills its own record.
#include "transfer_fixture.h"

namespace tgx::test {

namespace {

struct Station {
    platform::FakeSerialPort fake;
    SimModem modem;
    FakeHost host;
    PortForwarder forwarder;
    classComm& port;
    // Engine and reader take the host through its RdWrHost base; FakeHost also derives from
    // GetCurrentHost. Members initialise in declaration order, so port and readHost must stay
    // above the engine, and the engine above the reader.
    RdWrHost& readHost = host;
    RequestEngine engine{readHost, port};
    ParmsReader reader{readHost, engine};

    Station(classComm& p, int16_t id, int16_t portNumber, const std::string& comment) : port(p) {
        port.InitCommCtrl(&fake, id, portNumber, nullptr);
        RadioParms record = ModemRecord();
        record.VersionInfo.comment = comment;
        modem.loadRecord(record);
        modem.attach(fake);
        // The callback holds this station's address, so a station must stay where it was built
        // while its port can still deliver messages.
        forwarder.to = [this](const DmpMessage& m) { reader.onMessage(m); };
        port.RegisterForDmpData(&forwarder, false);
        port.OverrideDmpSettings();
    }
    bool reading() const { return reader.step() != ReadStep::Idle; }
};

}  // namespace

TEST(TwoPorts, EachPortReadsItsOwnModem) {
    // This is a plain TEST without the TransferTest fixture, so it prepares the radio tables and
    // message boxes itself.
    InitRadioTables();
    ScriptedMessageBoxes boxes;
    {
        Station primary(portPrimary(), 0, 1, "North");
        Station secondary(portSecondary(), 1, 2, "South");
        secondary.modem.fault = SimModem::Fault::DropOne;  // one resend on the secondary side only
        ASSERT_EQ(primary.reader.start(RadioParms{}, false, 0), ReadEvent::Advanced);
        ASSERT_EQ(secondary.reader.start(RadioParms{}, false, 0), ReadEvent::Advanced);

        QElapsedTimer guard;
        guard.start();
        // The guard ends a stuck run after kEventLimitMs, and the two reading() checks below then
        // fail instead of the test hanging.
        while ((primary.reading() || secondary.reading()) && guard.elapsed() < kEventLimitMs) {
            waitForEvents();
            // The fake timers never fire by themselves. A time-out is handed over only when
            // neither modem has a reply pending, and each station is checked again because the
            // events just processed may have started a new exchange.
            if (primary.modem.pendingReplies() + secondary.modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            for (Station* s : {&primary, &secondary})
                if (s->reading() && s->modem.pendingReplies() == 0 && s->host.timerRunning)
                    s->reader.onTimeout();
        }
        EXPECT_FALSE(primary.reading());
        EXPECT_FALSE(secondary.reading());
        EXPECT_EQ(primary.reader.record().VersionInfo.comment, "North");
        EXPECT_EQ(secondary.reader.record().VersionInfo.comment, "South");
        EXPECT_EQ(primary.reader.record().CwidInfo, (CwidInfo{5, "KX1ABC"}));
        // Both modems load ModemRecord() and differ only in the comment, so the rest of what is
        // read must match.
        EXPECT_EQ(secondary.reader.record().RadioInfo, primary.reader.record().RadioInfo);
        const std::vector<std::string> read = {
            "", "GETRev", "LIST", "CWID", "DECK00NOVPARD", "DEV00NOVPARD", "DEV01NOVPARD", "DEV02NOVPARD"};
        EXPECT_EQ(primary.modem.commands, read);
        EXPECT_EQ(secondary.modem.commands.size(), read.size() + 1);  // the banner went twice
        // The fake host adds one on an advance and otherwise returns to 0, so the single resend
        // leaves 1 on the secondary side.
        EXPECT_EQ(primary.host.testNumber, 0);
        EXPECT_EQ(secondary.host.testNumber, 1);
        EXPECT_EQ(boxes.shown().size(), 0u);
        // The port objects hold the stations' controls: they go first.
        ReleaseCommPorts();
    }
}

}  // namespace tgx::test
