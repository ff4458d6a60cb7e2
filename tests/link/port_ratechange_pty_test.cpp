// A change of the line's rate on a pseudo-terminal, whose output queue reads empty as soon as the
// bytes are written (a UART's FIFO and a USB adapter hide their last bytes the same way): the line
// keeps its rate until the last byte written at it has had its line time there, on the port's clock,
// which the test holds and moves on itself.
#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <string>

#include "link/classcomm.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "port_fixture.h"
#include "ptylink.h"

namespace tgx::test {
namespace {

speed_t SpeedOf(int32_t rate) {
    switch (rate) {
        case 1200:
            return B1200;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        default:
            return B38400;
    }
}

class PtyRateChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pty.isOpen()) GTEST_SKIP() << "no pseudo-terminal available";
        platform::SetMonotonicSource([this] { return now; });
        control.setDeviceOverride(pty.slave());
        port->InitCommCtrl(&control, 0, 1, nullptr);
        port->RegisterForDmpData(&window);  // a window holds the line open
        ASSERT_TRUE(port->GetCommPortOpen()) << control.lastError();
    }
    void TearDown() override {
        if (port->GetCommPortOpen()) port->DeRegisterForAll(&window);
        platform::SetMonotonicSource({});
    }
    speed_t lineSpeed() const {
        const termios line = pty.lineSettings();
        return ::cfgetospeed(&line);
    }

    double now = 1000.0;  // the port's clock, in seconds
    ScriptedMessageBoxes boxes;
    PtyPair pty;
    platform::TermiosSerialPort control;
    std::unique_ptr<classComm> port = std::make_unique<classComm>();
    RecordingWindow window;
};

// Bytes at one rate, then a change to another: the terminal reads them out at once, and still the
// rate holds for their line time (at 8 data bits, no parity and 1 stop bit, ten bits a byte). Past
// the port's output capacity (1100 bytes at 1200 baud) the rest goes out behind the first part.
TEST_F(PtyRateChangeTest, TheRateChangesOnlyOnceTheBytesHaveHadTheirLineTime) {
    struct Case {
        int32_t rate;
        size_t bytes;
        size_t atOnce;  // what the port's output takes at once, the rest behind it
    };
    for (const Case c : {Case{1200, 1, 1}, Case{1200, 120, 120}, Case{1200, 1500, 1100}, Case{9600, 20, 20},
                         Case{38400, 4000, 4000}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " baud, " + std::to_string(c.bytes) + " bytes");
        const int32_t next = c.rate == 9600 ? 1200 : 9600;
        port->OverrideSettings(c.rate, false, 8, 1, "n");
        ASSERT_EQ(lineSpeed(), SpeedOf(c.rate)) << "nothing was on its way: the change is at once";
        const double sentAt = now;
        const double txBefore = port->GetTxBytes();
        port->SendString(std::string(c.bytes, 'U'), PortTxMode::Dmp);
        // Before any event runs, the terminal has taken what the port's output holds, and shows
        // nothing queued: to look at its queue, nothing is left on the line.
        EXPECT_EQ(port->GetTxBytes() - txBefore, static_cast<double>(c.atOnce));
        EXPECT_EQ(control.outputCount(), 0) << "the terminal shows nothing queued";
        port->OverrideSettings(next, false, 8, 1, "n");
        EXPECT_EQ(lineSpeed(), SpeedOf(c.rate)) << "the change waits though nothing shows queued";
        ASSERT_EQ(pty.read(c.bytes).size(), c.bytes) << "all of it was written";
        EXPECT_EQ(control.outputCount(), 0) << "the terminal shows nothing queued";

        const double lineTime = static_cast<double>(c.bytes) * 10.0 / c.rate;
        now = sentAt + lineTime - 0.001;
        port->timerCtrl_Timer();
        EXPECT_EQ(lineSpeed(), SpeedOf(c.rate)) << "the last byte is still on the line";
        now = sentAt + lineTime + 0.000001;
        port->timerCtrl_Timer();
        EXPECT_EQ(lineSpeed(), SpeedOf(next));
        EXPECT_EQ(port->GetWorkingBaudRate(), next);
        now += 1.0;
    }
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace tgx::test
