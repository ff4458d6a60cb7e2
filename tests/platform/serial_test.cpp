#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "testsupport.h"

using namespace tgx::platform;

namespace {

TEST(LineSettings, ParseAndText) {
    auto s = LineSettings::parse("38400,E,7,2");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baud, 38400);
    EXPECT_EQ(s->parity, 'e');
    EXPECT_EQ(s->text(), "38400,e,7,2");
    for (const char* bad :
         {"", "9600", "9600,n,8", "x,n,8,1", "9600,q,8,1", "9600,n,9,1", "9600,n,8,3", "-1,n,8,1"})
        EXPECT_FALSE(LineSettings::parse(bad)) << bad;
}

TEST(SerialDevices, ComNumbersMapToDevices) {
    tgx::test::ScratchDir dir;
    const std::string ini = dir.path("talvoragx.ini");
    tgx::test::writeFile(ini, "[Serial Devices]\r\nCOM5=/dev/ttyXR7\r\n");
    EXPECT_EQ(DeviceForComPort(1, ini), "/dev/ttyS0");
    EXPECT_EQ(DeviceForComPort(4, ini), "/dev/ttyS3");
    EXPECT_EQ(DeviceForComPort(5, ini), "/dev/ttyXR7");
    EXPECT_EQ(DeviceForComPort(6, ini), "/dev/ttyUSB1");
    EXPECT_EQ(DeviceForComPort(12, ini), "/dev/ttyACM3");
    EXPECT_EQ(DeviceForComPort(13, ini), "");
}

// A pseudo-terminal pair stands in for a cable: the port object's side opens the slave.
class PtyTest : public ::testing::Test {
  protected:
    int master = -1;
    std::string slave;
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override { close(master); }

    std::string readMaster(size_t want) {
        std::string got;
        tgx::test::runEventsUntil([&] {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            return got.size() >= want;
        });
        return got;
    }
};

TEST_F(PtyTest, SendsAndReceivesThroughTheTerminalLayer) {
    TermiosSerialPort port;
    port.setDeviceOverride(slave);
    ASSERT_TRUE(port.setSettings(*LineSettings::parse("38400,n,8,1")));
    ASSERT_TRUE(port.open()) << port.lastError();
    EXPECT_TRUE(port.cts() && port.dsr() && port.cd());  // no modem-control lines: all on

    std::string received;
    int events = 0;
    port.onEvent = [&](CommEvent e) {
        if (e == CommEvent::Received) {
            ++events;
            received += port.readAll();
        }
    };
    const std::string frame("\x01\x02GETRev\xFF\x00\x03\r\n", 13);
    ASSERT_TRUE(port.write(frame));
    EXPECT_EQ(readMaster(frame.size()), frame);

    const std::string reply("TalvoraGX \xFF\x00 :Ok\r\n", 17);
    ASSERT_EQ(::write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return received.size() >= reply.size(); }));
    EXPECT_EQ(received, reply);  // a data FF survives the error marking

    // The line keeps listening after a read has emptied it: the second reply arrives too.
    const std::string nextReply = "001:3\r\n";
    ASSERT_EQ(::write(master, nextReply.data(), nextReply.size()), static_cast<ssize_t>(nextReply.size()));
    ASSERT_TRUE(
        tgx::test::runEventsUntil([&] { return received.size() >= reply.size() + nextReply.size(); }));
    EXPECT_EQ(received, reply + nextReply);
    EXPECT_GE(events, 1);

    // The line is exclusive.
    TermiosSerialPort second;
    second.setDeviceOverride(slave);
    EXPECT_FALSE(second.open());
    EXPECT_NE(second.lastError().find("in use"), std::string::npos);
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(TermiosSerial, MissingDeviceFailsWithItsName) {
    TermiosSerialPort port;
    port.setDeviceOverride("/dev/does-not-exist-tgx");
    EXPECT_FALSE(port.open());
    EXPECT_NE(port.lastError().find("/dev/does-not-exist-tgx"), std::string::npos);
    EXPECT_FALSE(port.write("x"));
}

TEST(FakeSerial, RepliesArriveAfterTheWriteReturns) {
    FakeSerialPort fake;
    fake.responder = [](std::string_view w) { return w == "ping" ? std::string("pong") : std::string(); };
    std::string got;
    fake.onEvent = [&](CommEvent e) {
        if (e == CommEvent::Received) got += fake.readAll();
    };
    ASSERT_TRUE(fake.open());
    ASSERT_TRUE(fake.write("ping"));
    EXPECT_EQ(got, "");
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "pong");
    fake.dsrLine = false;
    std::vector<CommEvent> events;
    fake.onEvent = [&](CommEvent e) { events.push_back(e); };
    fake.poll();
    fake.poll();
    EXPECT_EQ(events, std::vector<CommEvent>{CommEvent::DsrChanged});
}

}  // namespace
