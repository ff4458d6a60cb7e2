// A device that went away without the port having noticed: the first thing that reads a line or
// writes finds it gone. A keyed send reads CTS before it writes, an unkeyed one finds it in its
// write; either way the loss is told there, once, and nothing is written or told as a failed send to
// a port that was open a moment ago.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "port_fixture.h"

namespace tgx::test {
namespace {

TEST_F(PortTest, ASendThatFindsTheDeviceGoneTellsTheLossOnce) {
    const struct {
        const char* name;
        PortTxMode mode;
        bool cts;  // low: the keyed send reads CTS at once, rather than waiting for CTS to drop first
    } cases[] = {
        {"keyed", PortTxMode::SyncEscRtsCts, false},
        {"unkeyed", PortTxMode::Dmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        fake.ctsLine = c.cts;
        if (!port->GetCommPortOpen()) {
            ASSERT_TRUE(port->OpenCommPort(false));
        }
        RecordingWindow w;
        port->RegisterForDmpData(&w);
        ASSERT_TRUE(port->GetCommPortOpen());
        const int32_t losses = port->GetLineLosses();
        fake.writes.clear();
        fake.vanish();

        port->SendString("DATA", c.mode);
        EXPECT_TRUE(fake.writes.empty()) << allWrites();
        EXPECT_FALSE(port->GetCommPortOpen());
        EXPECT_EQ(port->GetLineLosses(), losses + 1);
        EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");

        QCoreApplication::processEvents();  // the control's own report of the loss arrives
        EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
        port->DeRegisterForAll(&w);
    }
}

}  // namespace
}  // namespace tgx::test
