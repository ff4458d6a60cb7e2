// A send on the ICMP channel while it is closed: only a window's registration opens the channel, so
// the send opens nothing (no connect-wait dialog, no new socket), goes nowhere, counts among the
// port's send failures and is told for each send.
#include <gtest/gtest.h>

#include <algorithm>

#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

struct IcmpWindow : RecordingWindow {
    void RxIcmpData(std::string&, std::string, int) override { note("Icmp"); }
};

class IcmpSendTest : public PortTest {
  protected:
    platform::FakeSocket icmp;
    IcmpWindow window;

    void SetUp() override {
        PortTest::SetUp();
        port->InitIcmpCtrl(&icmp);
    }
    void TearDown() override { port.reset(); }
    int opens() const { return static_cast<int>(std::count(icmp.calls.begin(), icmp.calls.end(), "open")); }
};

TEST_F(IcmpSendTest, ASendOnAClosedChannelOpensNothingAndFails) {
    struct Case {
        const char* how;  // how the channel came to be closed
        bool openRefused;
        bool deregistered;
    };
    for (const Case c :
         {Case{"its opening refused", true, false}, Case{"its last window gone", false, true}}) {
        SCOPED_TRACE(c.how);
        icmp.openResult = c.openRefused ? platform::kSocketErrorAccess : 0;
        port->RegisterForIcmpData(&window, false, true);
        if (c.deregistered) port->DeRegisterForAllIcmp(&window, true);
        ASSERT_FALSE(port->GetIcmpOpened());
        const int opened = opens();
        const int failures = port->GetSendFailures();
        icmp.writes.clear();
        boxes.clear();
        for (int send = 1; send <= 2; ++send) {
            port->SendBufIcmp({8, 0, 0, 0}, 4);
            EXPECT_EQ(port->GetSendFailures(), failures + send);
            ASSERT_EQ(boxes.shown().size(), static_cast<size_t>(send));
            EXPECT_EQ(boxes.shown().back().text,
                      "Could Not Send Data to the Remote Host!\r\nSocket not open");
            EXPECT_EQ(boxes.shown().back().title, "Socket Error");
        }
        EXPECT_EQ(opens(), opened);
        EXPECT_FALSE(port->GetIcmpOpened());
        EXPECT_TRUE(icmp.writes.empty());
        port->DeRegisterForAllIcmp(&window, true);
    }
}

}  // namespace
}  // namespace tgx::test
