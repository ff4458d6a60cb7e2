// A change of the line's rate, by every road a window takes to it, waits until what was written at
// the old rate has left the port: the modem reads each byte at the rate it was sent at, and what is
// sent after the change goes at the new rate. The fake control holds its output until the test
// lets it go, and notes the rate each byte left at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/portswap.h"
#include "platform/clock.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

struct Road {
    const char* name;
    int32_t oldRate, newRate;
    // Puts the open line at the old rate.
    std::function<void(classComm&)> before;
    // Changes the rate as the window does.
    std::function<void(classComm& port, classComm& other)> change;
    // The change closes and reopens the line: the close is what lets the output go.
    bool reopens = false;
};

class RateChangeTest : public PortTest, public ::testing::WithParamInterface<Road> {
  protected:
    platform::FakeSerialPort otherFake;
    std::unique_ptr<classComm> other = std::make_unique<classComm>();
    RecordingWindow window;

    void SetUp() override {
        PortTest::SetUp();
        other->InitCommCtrl(&otherFake, 1, 2, nullptr);
        port->RegisterForDmpData(&window);  // a window holds the line open
    }
    void TearDown() override { port->DeRegisterForAll(&window); }

    std::vector<std::string> sentAt(int32_t rate) const {
        std::vector<std::string> out;
        for (const auto& s : fake.sent)
            if (s.baud == rate) out.push_back(s.bytes);
        return out;
    }
};

TEST_P(RateChangeTest, TheOldRatesBytesLeaveBeforeTheRateChanges) {
    const Road& road = GetParam();
    ASSERT_TRUE(port->GetCommPortOpen());
    road.before(*port);
    ASSERT_EQ(fake.settings().baud, road.oldRate);
    fake.sent.clear();
    fake.holdOutput = true;
    ASSERT_EQ(port->SendString("LAST\r", PortTxMode::Dmp), 5);

    road.change(*port, *other);
    if (road.reopens) fake.holdOutput = false;
    port->SendString("NEXT\r", PortTxMode::Dmp);
    if (!road.reopens) {
        EXPECT_EQ(fake.settings().baud, road.oldRate) << "the line keeps its rate while its output is queued";
        EXPECT_EQ(allWrites(), "LAST\r") << "what follows the change waits behind it";
        fake.holdOutput = false;
        fake.drainOutput();
    }
    EXPECT_TRUE(runEventsUntil([&] { return allWrites() == "LAST\rNEXT\r" && fake.outputCount() == 0; }));
    EXPECT_EQ(fake.settings().baud, road.newRate);
    EXPECT_EQ(sentAt(road.oldRate), std::vector<std::string>{"LAST\r"});
    EXPECT_EQ(sentAt(road.newRate), std::vector<std::string>{"NEXT\r"});
    EXPECT_EQ(shownTexts(), "");
}

const Road kRoads[] = {
    {"FlashLoaderRate", 9600, 38400, [](classComm& p) { p.OverrideDmpSettings(); },
     [](classComm& p, classComm&) { p.OverrideSettings(38400, false, 8, 1, "n"); }},
    {"RateRestoredAfterARead", 1200, 9600,
     [](classComm& p) {
         p.dmpBaudRate = 1200;
         p.OverrideDmpSettings();
     },
     [](classComm& p, classComm&) { p.RestoreSettings(false); }},
    {"RateJustProgrammedAtTheReset", 1200, 9600,
     [](classComm& p) {
         p.dmpBaudRate = 1200;
         p.OverrideDmpSettings();
     },
     [](classComm& p, classComm&) {
         p.dmpBaudRate = 9600;
         p.OverrideDmpSettings();
     }},
    {"DmpBaudSearch", 9600, 19200, [](classComm& p) { p.OverrideDmpSettings(); },
     [](classComm& p, classComm&) { p.FindNextDmpBaud(); }},
    {"PortSettings", 9600, 19200, [](classComm&) {},
     [](classComm& p, classComm& other) { ChangePorts(p, other, [&p] { p.baudRate = 19200; }); }, true},
};

INSTANTIATE_TEST_SUITE_P(, RateChangeTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return info.param.name; });

// Two changes one after the other, with bytes between them: each part goes at its own rate.
TEST_F(PortTest, BytesBetweenTwoChangesGoAtTheRateBetweenThem) {
    RecordingWindow window;
    port->RegisterForDmpData(&window);
    port->OverrideDmpSettings();
    fake.sent.clear();
    fake.holdOutput = true;
    port->SendString("A", PortTxMode::Dmp);
    port->OverrideSettings(1200, false, 8, 1, "n");
    port->SendString("B", PortTxMode::Dmp);
    port->OverrideSettings(9600, false, 8, 1, "n");
    port->SendString("C", PortTxMode::Dmp);
    EXPECT_EQ(allWrites(), "A");
    // Each drain is the test's event: the byte the change waits for leaves when let go.
    ASSERT_TRUE(runEventsUntil([&] {
        fake.drainOutput();
        return allWrites() == "ABC" && fake.outputCount() == 0;
    }));
    std::string order;
    for (const auto& s : fake.sent) order += s.bytes + "@" + std::to_string(s.baud) + " ";
    EXPECT_EQ(order, "A@9600 B@1200 C@9600 ");
    port->DeRegisterForAll(&window);
}

// A keyed transmission at 1200 baud whose output drains slowly, with a change to 9600 behind it: the
// bytes still queued leave at 1200, so the wait for their progress is bounded by their line time at
// 1200, not at the rate asked for. RTS stays up while they may still be leaving, and the
// transmission completes once they have.
TEST_F(PortTest, OutputWrittenBeforeARateChangeIsGivenItsLineTimeAtItsOwnRate) {
    double now = 100.0;
    platform::SetMonotonicSource([&] { return now; });
    RecordingWindow window;
    fake.ctsLine = false;
    port->RegisterForTxComplete(&window);
    port->OverrideSettings(1200, false, 8, 1, "n");
    fake.ctsLine = true;
    fake.stalledBytes = 240;  // two seconds at 1200 baud
    port->SendString("LAST\r", PortTxMode::SyncEscRtsCts);
    ASSERT_EQ(allWrites(), "LAST\r");
    port->OverrideSettings(9600, false, 8, 1, "n");
    ASSERT_TRUE(fake.rts());

    now += 1.0;
    fake.stalledBytes = 120;  // a second's worth left at 1200 baud
    fake.raiseEvent(platform::CommEvent::OutputLow);
    ticks(1);
    // Past a second of slack and 120 bytes at 9600 baud, short of them at 1200.
    now += 1.5;
    fake.raiseEvent(platform::CommEvent::OutputLow);
    ticks(1);
    ASSERT_TRUE(fake.rts()) << "the transmission was given up while its bytes could still be leaving";
    EXPECT_EQ(fake.settings().baud, 1200);

    fake.stalledBytes = 0;
    now += 2.0;
    ticks(1);
    EXPECT_TRUE(runEventsUntil([&] { return !window.log.empty() && window.log.back() == "TxComplete"; }));
    EXPECT_FALSE(fake.rts());
    EXPECT_EQ(fake.settings().baud, 9600);
    EXPECT_EQ(shownTexts(), "");
    port->DeRegisterForAll(&window);
    platform::SetMonotonicSource({});
}

// A keyed transmission at 9600 baud whose output is full and drains no further, a change to 1200
// behind it, and more of the transmission sent after the change: what waits for room leaves at the
// rate it was sent at, the last bytes before the change at 9600 and those after it at 1200. So the
// transmission is given up only past a second of slack and every byte's line time at its own rate
// (the full output and five bytes at 9600, 120 at 1200), not all of them at the rate the line has now.
TEST_F(PortTest, OutputHeldBehindARateChangeIsGivenItsLineTimeAtTheRateItGoesAt) {
    double now = 100.0;
    platform::SetMonotonicSource([&] { return now; });
    RecordingWindow window;
    fake.ctsLine = false;  // the modem's CTS answers RTS
    port->RegisterForTxComplete(&window);
    port->OverrideSettings(9600, false, 8, 1, "n");
    fake.ctsLine = true;
    fake.stalledBytes = 8750;  // the port's whole output at 9600 baud: 9.115 seconds
    port->SendString("LAST\r", PortTxMode::SyncEscRtsCts);
    port->OverrideSettings(1200, false, 8, 1, "n");
    port->SendString(std::string(120, 'x'), PortTxMode::SyncEscRtsCts);  // a second at 1200 baud
    ASSERT_EQ(allWrites(), "") << "all of it waits for room";
    ASSERT_TRUE(fake.rts());
    const double slack = 1.0, full = 8750 / 960.0, last = 5 / 960.0, rest = 1.0;

    // Past the slack and every byte at 9600 baud, short of the rest at 1200.
    now = 100.0 + slack + full + last + 120 / 960.0 + 0.3;
    fake.raiseEvent(platform::CommEvent::OutputLow);
    ASSERT_TRUE(fake.rts()) << "the transmission was given up while its bytes could still be leaving";
    // Past every byte at its own rate: the output made no progress, and the transmission ends.
    now = 100.0 + slack + full + last + rest + 0.01;
    fake.raiseEvent(platform::CommEvent::OutputLow);
    EXPECT_FALSE(fake.rts());
    port->DeRegisterForAll(&window);
    platform::SetMonotonicSource({});
}

// Output that never drains (handshaking holding it, an adapter that takes no more) holds a change
// of rate up only for the bytes' line time and a second of slack, on the port's clock: then the
// change is told as a failed send, what was held for the line is dropped (nothing of it goes out
// at the new rate), and the line takes the rate asked for.
TEST_F(PortTest, ARateChangeBehindOutputThatNeverDrainsIsToldAsAFailedSend) {
    double now = 100.0;
    platform::SetMonotonicSource([&] { return now; });
    RecordingWindow window;
    port->RegisterForDmpData(&window);
    fake.holdOutput = true;
    ASSERT_EQ(port->SendString("LAST\r", PortTxMode::Dmp), 5);
    port->OverrideSettings(38400, false, 8, 1, "n");
    for (int i = 0; i < 5; ++i) port->SendString("NEXT" + std::to_string(i) + "\r", PortTxMode::Dmp);
    const int32_t failures = port->GetSendFailures();
    const double bound = 1.0 + 5.0 / 960.0;  // the slack and the five bytes at 9600 baud

    now += bound - 0.001;
    ticks(1);
    EXPECT_EQ(fake.settings().baud, 9600);
    EXPECT_EQ(port->GetSendFailures(), failures);
    EXPECT_EQ(shownTexts(), "");

    now += 0.002;
    ticks(1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.starts_with("Could Not Send Data For Com Port 1\r\n"))
        << boxes.shown()[0].text;
    EXPECT_EQ(boxes.shown()[0].title, "Com Port Error");
    EXPECT_EQ(port->GetSendFailures(), failures + 1);
    EXPECT_EQ(fake.settings().baud, 38400);
    EXPECT_EQ(fake.outputCount(), 0);
    EXPECT_EQ(fake.lineEvents.back(), "DISCARD");
    EXPECT_EQ(allWrites(), "LAST\r") << "the sends held behind the change were dropped";

    // The line works at the new rate from then on, and the wait is over.
    fake.holdOutput = false;
    port->SendString("AGAIN\r", PortTxMode::Dmp);
    ASSERT_FALSE(fake.sent.empty());
    EXPECT_EQ(fake.sent.back().bytes, "AGAIN\r");
    EXPECT_EQ(fake.sent.back().baud, 38400);
    now += 60.0;
    ticks(1);
    EXPECT_EQ(boxes.shown().size(), 1u);
    port->DeRegisterForAll(&window);
    platform::SetMonotonicSource({});
}

}  // namespace
}  // namespace tgx::test
