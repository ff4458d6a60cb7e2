#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "port_fixture.h"
#include "testsupport.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

class TransmitTest : public PortTest {
  protected:
    RecordingWindow w;
    void open() {
        port->RegisterForTxComplete(&w);
        port->RegisterForCtsTimeout(&w);
        ASSERT_TRUE(port->GetCommPortOpen());
        fake.lineEvents.clear();
    }
    bool completed() const { return !w.log.empty() && w.log.back() == "TxComplete"; }
    // Lets the port's own timers (its watch over the output, its release of RTS) come `n` times, or
    // until none runs.
    void portTimersCome(int n) {
        const TimerTicks ticks([this](const QObject* timer) { return timer->parent() == port.get(); });
        runEventsUntil([&] { return ticks.count() >= n || !portTimerRuns(); });
    }
    bool portTimerRuns() const {
        const QList<QTimer*> timers = port->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
    }
    // So, with the clock held, so that output held back stays within its time on the line however
    // long the machine takes.
    void portTicks(int n) {
        const double now = platform::MonotonicSeconds();
        platform::SetMonotonicSource([now] { return now; });
        portTimersCome(n);
        platform::SetMonotonicSource({});
    }
};

TEST_F(TransmitTest, TxModeTableSetsTheLines) {
    struct Row {
        int mode;
        bool dtrEnabled;
        int handshaking;
        bool rts, dtr;
    };
    const Row rows[] = {{0, true, 0, false, true},   {3, false, 0, false, false}, {4, true, 2, true, true},
                        {6, false, 0, true, true},   {7, false, 0, false, true},  {8, false, 0, true, false},
                        {9, false, 0, false, true},  {11, false, 2, true, true},  {12, true, 2, true, true},
                        {13, true, 0, false, false}, {-1, true, 0, false, false}};
    for (const Row& r : rows) {
        port->dtrEnabled = r.dtrEnabled;
        port->txModeValue = static_cast<PortTxMode>(r.mode);
        port->ResetPort();
        EXPECT_EQ(fake.handshaking, r.handshaking) << r.mode;
        EXPECT_EQ(fake.rts(), r.rts) << r.mode;
        EXPECT_EQ(fake.dtr(), r.dtr) << r.mode;
        EXPECT_EQ(port->GetRTS(), r.rts) << r.mode;
    }
}

TEST_F(TransmitTest, OverridesActOnlyOnAnOpenSerialPort) {
    port->OverrideSettings(19200, true, 8, 1, "n");
    EXPECT_FALSE(port->GetExtendedLengthMode());  // closed: not even the flag
    port->OverrideHandshaking(PortTxMode::Dmp, true, 115);
    EXPECT_TRUE(port->GetSimulatedDmpProtocol());  // that one switches anyway

    open();
    const size_t applied = fake.settingsApplied.size();
    port->OverrideSettings(9600, true, 8, 1, "n");  // same as working: nothing sent to the line
    EXPECT_EQ(fake.settingsApplied.size(), applied);
    EXPECT_TRUE(port->GetExtendedLengthMode());
    port->OverrideSettings(1200, false, 8, 1, "n");
    EXPECT_EQ(fake.settings().text(), "1200,n,8,1");
    EXPECT_EQ(port->GetOutputCapacity(), 1100);
    port->RestoreSettings(false);
    EXPECT_EQ(fake.settings().text(), "9600,n,8,1");
    EXPECT_EQ(port->GetOutputCapacity(), 8750);
}

// Settings the control refuses are reported with the step that asked for them; the extended-length
// flag still follows, and the next change the control takes goes through.
TEST_F(TransmitTest, RefusedLineSettingsAreReportedAndTheNextChangeGoesThrough) {
    open();
    port->OverrideSettings(9600, true, 3, 1, "n");
    EXPECT_EQ(shownTexts(), "Could Not Set Baud Rate For Com Port 1\r\nInvalid data bits 3|");
    EXPECT_TRUE(port->GetExtendedLengthMode());
    EXPECT_EQ(fake.settings().text(), "9600,n,8,1");  // the line keeps what it had

    boxes.clear();
    port->dataBits = 9;
    port->RestoreSettings(false);
    EXPECT_EQ(shownTexts(), "Could Not Restore Baud Rate For Com Port 1\r\nInvalid data bits 9|");
    EXPECT_FALSE(port->GetExtendedLengthMode());

    boxes.clear();
    port->dataBits = 7;
    port->RestoreSettings(false);
    EXPECT_EQ(shownTexts(), "");
    EXPECT_EQ(fake.settings().text(), "9600,n,7,1");
}

TEST_F(TransmitTest, DmpBaudSearchWalksTheListAndComesBack) {
    struct Case {
        int configured;
        std::vector<int> seen;
    };
    for (const Case& c :
         {Case{19200, {9600, 38400, 0}}, Case{4800, {9600, 19200, 0}}, Case{9600, {19200, 38400, 0}}}) {
        port->dmpBaudRate = c.configured;
        RecordingWindow dmp;
        port->RegisterForDmpData(&dmp);
        port->OverrideDmpSettings();
        std::vector<int> seen;
        for (int i = 0; i < 3; ++i) seen.push_back(port->FindNextDmpBaud());
        EXPECT_EQ(seen, c.seen) << c.configured;
        EXPECT_EQ(port->GetWorkingBaudRate(), c.configured);
        EXPECT_EQ(port->dmpBaudRate, c.configured);
        port->DeRegisterForAll(&dmp);
    }
}

TEST_F(TransmitTest, DmpBaudSearchMovesTheForcedSettingsAndStopsOnIpPorts) {
    port->ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
    RecordingWindow dmp;
    port->RegisterForDmpData(&dmp);
    EXPECT_EQ(port->FindNextDmpBaud(), 19200);
    port->DeRegisterForAll(&dmp);  // forced settings re-applied: they followed the search
    EXPECT_EQ(fake.settings().baud, 19200);

    port->SetWorkingTcpUseNvxPort(true);
    EXPECT_EQ(port->FindNextDmpBaud(), 0);
}

TEST_F(TransmitTest, PlainModeSendsAndCompletesWhenDrained) {
    open();
    fake.stalledBytes = 3;
    EXPECT_EQ(port->SendString("LIST\r\n", PortTxMode::Dmp), 6);
    EXPECT_EQ(allWrites(), "LIST\r\n");
    portTicks(3);
    EXPECT_FALSE(completed());  // still in the output
    fake.stalledBytes = 0;
    EXPECT_TRUE(runEventsUntil([&] { return completed(); }));
    EXPECT_EQ(port->GetTxBytes(), 6);
}

TEST_F(TransmitTest, LongTextGoesOutInCapacitySizedParts) {
    open();
    const std::string text(20000, 'x');
    EXPECT_EQ(port->SendString(text, PortTxMode::Dmp), 8750);
    EXPECT_TRUE(runEventsUntil([&] { return completed(); }));
    EXPECT_EQ(allWrites(), text);
    EXPECT_EQ(fake.writes.front().size(), 8750u);
}

TEST_F(TransmitTest, ClosedPortSaysSo) {
    EXPECT_EQ(port->SendString("", PortTxMode::Dmp), 0);
    EXPECT_EQ(shownTexts(), "Com Port 1 Not Open!!|");
}

// A run holding the line: another window's send is refused, in silence where the window sends by
// itself and in a box naming the run for each Send of a person's; the run's own goes out; while the loader
// may be listening only what the run sends in a RunSend does.
TEST_F(TransmitTest, ALineHeldForARunCarriesNothingButTheRunsBytesWhileItsLoaderListens) {
    open();
    QObject run, other;
    std::vector<const QObject*> refusedFor;
    SetLineRunHooks({nullptr,
                     [&](const QObject* owner, const QObject*, bool tell, bool) {
                         if (!tell) return;
                         refusedFor.push_back(owner);
                         MsgBox("refused", MsgButtons::Ok, MsgIcon::Critical);
                     },
                     nullptr});
    const auto send = [&](const std::string& text, const QObject* who, bool person, bool runSend) {
        fake.writes.clear();
        std::optional<classComm::UserSend> user;
        std::optional<classComm::RunSend> own;
        const classComm::ActingFor acting(*port, who);
        if (person) user.emplace(*port);
        if (runSend) own.emplace(*port, who);
        const int32_t failures = port->GetSendFailures();
        port->SendString(text, PortTxMode::BufferedNoHandshake);
        return allWrites() + (port->GetSendFailures() != failures ? "|failed" : "");
    };
    LineHold flash = port->TakeLineForRun(&run);
    EXPECT_EQ(send("LIST", &other, false, false), "|failed");
    EXPECT_EQ(send("LIST", &other, false, false), "|failed");
    EXPECT_EQ(send("LIST", nullptr, false, false), "|failed") << "a send nobody answers for";
    EXPECT_EQ(shownTexts(), "") << "a window's own send was told";
    EXPECT_EQ(send("I", &other, true, false), "|failed");
    EXPECT_EQ(send("I", &other, true, false), "|failed");
    EXPECT_EQ(shownTexts(), "refused|refused|") << "a person's Send each time";
    EXPECT_EQ(send("LIST", &run, false, false), "LIST");

    boxes.clear();
    flash.setExclusive(true);
    EXPECT_EQ(send("LIST", &run, false, false), "") << "the run's own, but not the loader's";
    EXPECT_EQ(send("\x06", &other, false, false), "|failed");
    EXPECT_EQ(send("W", &run, false, true), "W");
    EXPECT_EQ(shownTexts(), "");

    port->ReleaseLineForRun(&run);
    EXPECT_EQ(send("LIST", &other, false, false), "LIST");
    EXPECT_EQ(send("I", &other, true, false), "I");
    EXPECT_EQ(shownTexts(), "");
    EXPECT_EQ(refusedFor, (std::vector<const QObject*>{&run, &run}));
    SetLineRunHooks({});
}

// Text keyed and waiting for CTS when the loader starts to listen would reach it once CTS came.
TEST_F(TransmitTest, TextWaitingForCtsGoesNowhereOnceTheLoaderListens) {
    fake.ctsLine = false;
    open();
    port->SendString("DATA", PortTxMode::SyncEscRtsCts);
    QObject run;
    LineHold flash = port->TakeLineForRun(&run);
    flash.setExclusive(true);
    fake.ctsLine = true;
    ticks(2);
    EXPECT_TRUE(fake.writes.empty()) << allWrites();
    port->ReleaseLineForRun(&run);
}

// Keyed mode: RTS up, wait for CTS, send, and RTS down only once the output has drained.
TEST_F(TransmitTest, KeyedModeRaisesRtsWaitsForCtsAndDropsAfterDrain) {
    fake.ctsLine = false;
    open();
    fake.stalledBytes = 5;
    EXPECT_EQ(port->SendString("DATA", PortTxMode::SyncEscRtsCts), 0);
    EXPECT_EQ(fake.lineEvents, std::vector<std::string>{"RTS=1"});
    EXPECT_EQ(fake.handshaking, 2);
    EXPECT_TRUE(fake.writes.empty());
    ticks(3);
    EXPECT_TRUE(fake.writes.empty());
    fake.ctsLine = true;
    ticks(1);
    EXPECT_EQ(allWrites(), "DATA");
    portTicks(3);
    EXPECT_TRUE(fake.rts());  // data still queued: RTS stays up
    fake.stalledBytes = 0;
    EXPECT_TRUE(runEventsUntil([&] { return completed(); }));
    EXPECT_FALSE(fake.rts());
    EXPECT_EQ(fake.handshaking, 0);
    EXPECT_EQ(fake.lineEvents.back(), "RTS=0");
}

// Once a keyed send's output has drained, RTS stays up for the settle delay before it drops, whether
// the output still held bytes at the first look or had drained already: an empty output queue is not
// an empty wire (a UART's FIFO and a USB adapter still hold the last bytes, and a pseudo-terminal's
// queue always reads empty), and RTS dropped at once would cut them off the air.
TEST_F(TransmitTest, KeyedSendHoldsRtsForTheSettleDelayOnceItsOutputDrains) {
    // The port's clock held: output queued stays within its time on the line however long the
    // machine takes.
    platform::SetMonotonicSource([] { return 100.0; });
    const auto settle = [this]() -> const QTimer* {
        for (const QTimer* t : port->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->isSingleShot()) return t;
        return nullptr;
    };
    ASSERT_NE(settle(), nullptr);
    for (const bool queuedAtFirst : {true, false}) {
        SCOPED_TRACE(queuedAtFirst ? "output queued at the first look" : "output drained at the first look");
        fake.ctsLine = false;
        open();
        ticks(1);  // the port sees CTS off: the send raises RTS and waits for it
        fake.writes.clear();
        w.log.clear();
        fake.stalledBytes = queuedAtFirst ? 5 : 0;
        port->SendString("DATA", PortTxMode::SyncEscRtsCts);
        fake.ctsLine = true;
        ticks(1);
        ASSERT_EQ(allWrites(), "DATA");
        if (queuedAtFirst) {
            portTimersCome(1);
            ASSERT_TRUE(fake.rts());
            ASSERT_FALSE(settle()->isActive());
            fake.stalledBytes = 0;
        }
        ASSERT_TRUE(runEventsUntil([&] { return settle()->isActive() || !fake.rts(); }));
        EXPECT_TRUE(fake.rts()) << "RTS dropped as the output drained";
        EXPECT_EQ(settle()->interval(), 75);  // at 9600 baud
        EXPECT_FALSE(completed());
        ASSERT_TRUE(runEventsUntil([&] { return completed(); }));
        EXPECT_FALSE(fake.rts());
        EXPECT_EQ(fake.lineEvents.back(), "RTS=0");
    }
    platform::SetMonotonicSource({});
}

TEST_F(TransmitTest, StalledKeyedOutputReleasesRtsAfterItsLineTime) {
    double now = 100.0;
    platform::SetMonotonicSource([&] { return now; });
    fake.ctsLine = false;
    open();
    fake.ctsLine = true;
    fake.stalledBytes = 960;  // one second at 9600 baud
    port->SendString("DATA", PortTxMode::SyncEscRtsCts);
    ASSERT_EQ(allWrites(), "DATA");
    now += 1.9;
    portTimersCome(3);
    EXPECT_TRUE(fake.rts());
    now += 0.2;
    EXPECT_TRUE(runEventsUntil([&] { return !fake.rts(); }));
    // Nothing the port still has running completes what never left.
    EXPECT_TRUE(runEventsUntil([&] { return !portTimerRuns(); }));
    EXPECT_FALSE(completed());
    platform::SetMonotonicSource({});
}

TEST_F(TransmitTest, CtsOnTimeoutResetsThePortAndTellsTheWindows) {
    fake.ctsLine = false;
    port->ctsTimeoutTime = 1.0;
    open();
    port->SendString("DATA", PortTxMode::KeyedDtrOn);
    ticks(19);
    EXPECT_TRUE(boxes.shown().empty());
    ticks(1);
    EXPECT_EQ(shownTexts(), "CTS Timeout.  Make sure RTS and CTS are connected.|");
    EXPECT_EQ(w.log, std::vector<std::string>{"CtsTimeout"});
    EXPECT_NE(std::find(fake.lineEvents.begin(), fake.lineEvents.end(), "CLOSE"), fake.lineEvents.end());
    EXPECT_TRUE(port->GetCommPortOpen());
    ticks(30);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(TransmitTest, CtsOffTimeoutAlsoTellsTheWindows) {
    open();  // CTS on while RTS is off: wait for it to drop first
    port->SendString("DATA", PortTxMode::SyncEscRtsCts);
    ticks(20);
    EXPECT_EQ(shownTexts(), "CTS Timeout.  Make sure RTS and CTS are connected.|");
    EXPECT_EQ(w.log, std::vector<std::string>{"CtsTimeout"});
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(TransmitTest, CtsDroppingLetsTheKeyedSendGo) {
    open();
    port->SendString("DATA", PortTxMode::SyncEscRtsCts);
    fake.ctsLine = false;
    fake.poll();  // the control's CTS event
    EXPECT_TRUE(fake.rts());
    fake.ctsLine = true;
    fake.poll();
    EXPECT_EQ(allWrites(), "DATA");
}

class DcdTest : public TransmitTest {
  protected:
    void SetUp() override {
        TransmitTest::SetUp();
        port->ignoreDCD = false;
        fake.cdLine = true;
        open();
    }
};

TEST_F(DcdTest, TextWaitsWhileCarrierIsUpAndGoesWhenItDrops) {
    port->SendString("ONE", PortTxMode::Dmp);
    ticks(5);
    port->SendString("TWO", PortTxMode::Dmp);
    ticks(10);
    EXPECT_TRUE(fake.writes.empty());
    fake.cdLine = false;
    ticks(1);
    EXPECT_EQ(allWrites(), "ONETWO");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DcdTest, CarrierThatStaysUpDiscardsTheText) {
    port->SendString("ONE", PortTxMode::Dmp);
    ticks(29);
    EXPECT_TRUE(boxes.shown().empty());
    ticks(1);
    EXPECT_EQ(shownTexts(), "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).|");
    fake.cdLine = false;
    ticks(2);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DcdTest, CarrierEventSendsAtOnce) {
    port->SendString("ONE", PortTxMode::Dmp);
    fake.cdLine = false;
    fake.poll();
    EXPECT_EQ(allWrites(), "ONE");
}

TEST(PortTiming, FiguresFromTheLineSettings) {
    classComm port;
    struct Case {
        int baud, data, stop;
        const char* parity;
        double bps;
        int capacity;
    };
    for (const Case& c : {Case{9600, 8, 1, "n", 960, 8750}, Case{1200, 8, 1, "n", 120, 1100},
                          Case{300, 8, 1, "n", 30, 275}, Case{115200, 8, 1, "n", 11520, 16250},
                          Case{110, 7, 2, "e", 10, 90}, Case{9600, 7, 1, "E", 960, 8750}}) {
        port.baudRate = c.baud;
        port.dataBits = static_cast<int16_t>(c.data);
        port.stopBits = static_cast<int16_t>(c.stop);
        port.parityStr = c.parity;
        EXPECT_DOUBLE_EQ(port.GetBytesPerSecond(), c.bps) << c.baud;
        EXPECT_EQ(port.calcOutputCapacity(), c.capacity) << c.baud;
    }
    port.baudRate = 9600;
    port.dataBits = 8;
    port.stopBits = 1;
    port.parityStr = "n";
    EXPECT_EQ(port.GetTxTimeInTicks(100), 4);
    EXPECT_EQ(port.GetTxTimeInTicks(200), 5);
    EXPECT_EQ(port.GetTxTimeInTicks(1000), 20);
    port.baudRate = 0;
    EXPECT_EQ(port.GetTxTimeInTicks(100), 2);
}

}  // namespace
}  // namespace tgx::test
