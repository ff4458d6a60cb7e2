// A change of the line's rate, by every road a window takes to it, waits until what was written at
// the old rate has left the port: the modem reads each byte at the rate it was sent at, and what is
// sent after the change goes at the new rate. The fake control holds its output until the test
// lets it go, and notes the rate each byte left at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/portswap.h"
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

}  // namespace
}  // namespace tgx::test
