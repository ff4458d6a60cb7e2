#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ptylink.h"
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
    tgx::test::writeFile(ini, "[Serial Devices]\r\nCOM5=/dev/ttyXR7\r\nCOM33=/dev/ttyXR8\r\n");
    EXPECT_EQ(DeviceForComPort(1, ini), "/dev/ttyS0");
    EXPECT_EQ(DeviceForComPort(4, ini), "/dev/ttyS3");
    EXPECT_EQ(DeviceForComPort(5, ini), "/dev/ttyXR7");
    EXPECT_EQ(DeviceForComPort(6, ini), "/dev/ttyUSB1");
    EXPECT_EQ(DeviceForComPort(12, ini), "/dev/ttyACM3");
    EXPECT_EQ(DeviceForComPort(13, ini), "");
    EXPECT_EQ(DeviceForComPort(33, ini), "") << "serial ports are COM1 to COM32";
}

using tgx::test::PtyPair;

// A pseudo-terminal pair stands in for a cable: the port object's side opens the slave.
class PtyTest : public ::testing::Test {
  protected:
    PtyPair pty;
    int master = -1;
    std::string slave;
    void SetUp() override {
        ASSERT_TRUE(pty.isOpen());
        master = pty.master();
        slave = pty.slave();
    }
    std::string readMaster(size_t want) { return pty.read(want); }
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

// Bytes that reached the line while no one had it open (a terminal closed, a reply after its window
// went) wait in the system; a port that opens the line drops them, so a window shows only what
// arrives from then on: the first line written after the opening, alone.
TEST_F(PtyTest, AnOpeningShowsNothingThatCameWhileTheLineWasClosed) {
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "closed and opened again" : "opened for the first time");
        TermiosSerialPort port;
        port.setDeviceOverride(slave);
        if (openedBefore) {
            ASSERT_TRUE(port.open()) << port.lastError();
            port.close();
        }
        const std::string stale = "typed while closed\r\n";
        ASSERT_EQ(::write(master, stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
        std::string received;
        port.onEvent = [&](CommEvent e) {
            if (e == CommEvent::Received) received += port.readAll();
        };
        ASSERT_TRUE(port.open()) << port.lastError();
        const std::string fresh = "after the opening\r\n";
        ASSERT_EQ(::write(master, fresh.data(), fresh.size()), static_cast<ssize_t>(fresh.size()));
        ASSERT_TRUE(tgx::test::runEventsUntil([&] { return received.find(fresh) != std::string::npos; }));
        EXPECT_EQ(received, fresh);
        port.close();
    }
}

// The last commands a program writes as it quits are written just before the port closes: the close
// sends them rather than throwing them away, and so does a port closed and opened again at once (a
// run that reopens its line). The far end has read nothing yet and is behind by more than its
// terminal buffer, so the bytes still wait in the terminal layer when the port closes; at 115 200
// baud they are within the close's wait.
TEST_F(PtyTest, WhatWasWrittenJustBeforeTheCloseStillArrives) {
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "closed and opened again" : "closed");
        TermiosSerialPort port;
        port.setDeviceOverride(slave);
        ASSERT_TRUE(port.setSettings(*LineSettings::parse("115200,n,8,1")));
        ASSERT_TRUE(port.open()) << port.lastError();
        const std::string backlog(5000, 'x');
        const std::string frame("\x01\x02TXOFF\r\x04\x03", 10);
        ASSERT_TRUE(port.write(backlog));
        ASSERT_TRUE(port.write(frame));
        port.close();
        EXPECT_FALSE(port.isOpen());
        if (reopened) {
            ASSERT_TRUE(port.open()) << port.lastError();
        }
        const std::string got = readMaster(backlog.size() + frame.size());
        ASSERT_EQ(got.size(), backlog.size() + frame.size());
        EXPECT_EQ(got.substr(backlog.size()), frame);
        port.close();
    }
}

// A close keeps only what a UART at the line's rate would send within its wait; the rest belongs to
// the session that ended. A pseudo-terminal reports no output queue, so the kernel holds the whole
// backlog when the port closes and opens again at once: the same 5 010 bytes are under the wait at
// 115 200 baud and five seconds of line at 9 600. The opening's own first write marks where the new
// session begins; the old frame may come before it only where the close kept it.
TEST_F(PtyTest, AReopenedPortSendsNothingTheCloseGaveUp) {
    struct Case {
        int baud;
        bool kept;
    };
    for (const Case c : {Case{115200, true}, Case{9600, false}}) {
        SCOPED_TRACE(c.baud);
        TermiosSerialPort port;
        port.setDeviceOverride(slave);
        LineSettings settings;
        settings.baud = c.baud;
        ASSERT_TRUE(port.setSettings(settings));
        ASSERT_TRUE(port.open()) << port.lastError();
        const std::string backlog(5000, 'x');
        const std::string frame("\x01\x02TXOFF\r\x04\x03", 10);
        ASSERT_TRUE(port.write(backlog + frame));
        port.close();
        ASSERT_TRUE(port.open()) << port.lastError();
        const std::string fresh = "\x01\x02GETRev\x03";
        ASSERT_TRUE(port.write(fresh));
        std::string got;
        ASSERT_TRUE(tgx::test::runEventsUntil([&] {
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
            return got.find(fresh) != std::string::npos;
        }));
        EXPECT_EQ(got.find(frame) != std::string::npos, c.kept);
        EXPECT_EQ(got.substr(got.size() - fresh.size()), fresh) << "the new session's write comes last";
        port.close();
    }
}

TEST(TermiosSerial, MissingDeviceFailsWithItsName) {
    TermiosSerialPort port;
    port.setDeviceOverride("/dev/does-not-exist-tgx");
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.lastError(), "/dev/does-not-exist-tgx: No such file or directory");
    EXPECT_FALSE(port.write("x"));
}

// A device the user may not use says how to be let in (the serial devices' group); one that is not
// there names the device tried for the COM number and where the numbers are mapped to devices; other
// failures say only what went wrong.
TEST(TermiosSerial, AnOpenRefusedForWantOfRightsOrOfADeviceSaysWhatToDo) {
    const std::string rights =
        "\r\nJoin the dialout group to use serial ports: sudo usermod -aG dialout \"$USER\", then log out "
        "and "
        "in again.";
    const std::string mapping =
        "\r\nCOM2 was tried as /dev/ttyS1; the [Serial Devices] section of /opt/tgx/talvoragx.ini maps COM "
        "numbers to devices (COM2=/dev/ttyUSB0).";
    const struct {
        int error;
        std::string text;
    } cases[] = {
        {EACCES, "/dev/ttyS1: Permission denied" + rights},
        {EPERM, "/dev/ttyS1: Operation not permitted" + rights},
        {ENOENT, "/dev/ttyS1: No such file or directory" + mapping},
        {ENXIO, "/dev/ttyS1: No such device or address" + mapping},
        {EIO, "/dev/ttyS1: Input/output error" + mapping},
        {EBUSY, "/dev/ttyS1: port already in use"},
        {EINVAL, "/dev/ttyS1: Invalid argument"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceOpenError("/dev/ttyS1", c.error, 2, "/opt/tgx/talvoragx.ini"), c.text) << c.error;
    // A device named directly has no COM number to map.
    EXPECT_EQ(DeviceOpenError("/dev/ttyS1", ENOENT, 0, "/opt/tgx/talvoragx.ini"),
              "/dev/ttyS1: No such file or directory");
}

// Through the port itself: the device the settings file maps COM2 to is not there, and COM13 has
// none; each names the settings file the port was given.
TEST(TermiosSerial, AMissingDeviceSaysWhereComNumbersAreMapped) {
    tgx::test::ScratchDir dir;
    const std::string ini = dir.path("talvoragx.ini");
    tgx::test::writeFile(ini, "[Serial Devices]\r\nCOM2=/dev/does-not-exist-tgx\r\n");
    TermiosSerialPort port(ini);
    port.setPortNumber(2);
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.lastError(),
              "/dev/does-not-exist-tgx: No such file or directory\r\nCOM2 was tried as "
              "/dev/does-not-exist-tgx; the [Serial Devices] section of " +
                  ini + " maps COM numbers to devices (COM2=/dev/ttyUSB0).");
    port.setPortNumber(13);
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.lastError(), "No device for COM13\r\nThe [Serial Devices] section of " + ini +
                                    " maps COM numbers to devices (COM13=/dev/ttyUSB0).");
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

// The four ways a port learns that its device went away: a write, a read, the tick's poll, a read
// of its lines. A read that fails is no reading: the lines keep what they last read (a
// pseudo-terminal's lines read as on), never going low with the device.
TEST(TermiosSerial, AVanishedDeviceIsClosedAndReportedOnce) {
    enum class FoundBy { Write, Read, Poll, LineRead };
    for (FoundBy way : {FoundBy::Write, FoundBy::Read, FoundBy::Poll, FoundBy::LineRead}) {
        SCOPED_TRACE(static_cast<int>(way));
        PtyPair pty;
        TermiosSerialPort port;
        port.setDeviceOverride(pty.slave());
        ASSERT_TRUE(port.open()) << port.lastError();
        std::vector<CommEvent> events;
        port.onEvent = [&](CommEvent e) { events.push_back(e); };
        const auto lost = [&] { return std::count(events.begin(), events.end(), CommEvent::DeviceLost); };
        EXPECT_TRUE(port.cts() && port.dsr() && port.cd());  // a pseudo-terminal's convention

        pty.pullCable();
        switch (way) {
            case FoundBy::Write:
                EXPECT_FALSE(port.write("ATZ\r"));
                break;
            case FoundBy::Read:
                ASSERT_TRUE(tgx::test::runEventsUntil([&] { return !port.isOpen(); }));
                break;
            case FoundBy::Poll:
                port.poll();
                break;
            case FoundBy::LineRead:
                EXPECT_TRUE(port.dsr());
                break;
        }
        EXPECT_FALSE(port.isOpen());
        EXPECT_NE(port.lastError().find(pty.slave() + ": "), std::string::npos) << port.lastError();
        if (way != FoundBy::Read) {
            EXPECT_EQ(lost(), 0);  // never inside the call that found out
        }
        EXPECT_TRUE(port.cts() && port.dsr() && port.cd());
        ASSERT_TRUE(tgx::test::runEventsUntil([&] { return lost() > 0; }));
        EXPECT_FALSE(port.write("x"));
        port.poll();
        EXPECT_TRUE(port.cts() && port.dsr() && port.cd());
        QCoreApplication::processEvents();
        EXPECT_EQ(events, std::vector<CommEvent>{CommEvent::DeviceLost}) << "no line reads as changed";

        // The next open opens a device afresh.
        PtyPair again;
        port.setDeviceOverride(again.slave());
        ASSERT_TRUE(port.open()) << port.lastError();
        ASSERT_TRUE(port.write("ok"));
        EXPECT_EQ(again.read(2), "ok");
    }
}

TEST(TermiosSerial, ALossFoundBeforeAReopenIsNotReportedAgainstIt) {
    PtyPair first, second;
    TermiosSerialPort port;
    port.setDeviceOverride(first.slave());
    ASSERT_TRUE(port.open());
    int lost = 0;
    port.onEvent = [&](CommEvent e) { lost += e == CommEvent::DeviceLost; };
    first.pullCable();
    EXPECT_FALSE(port.write("x"));
    port.setDeviceOverride(second.slave());
    ASSERT_TRUE(port.open());
    tgx::test::runEventsFor(100);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(port.isOpen());
}

TEST(FakeSerial, APulledCableIsReportedOnceAndAReopenForgetsIt) {
    FakeSerialPort fake;
    int lost = 0;
    fake.onEvent = [&](CommEvent e) { lost += e == CommEvent::DeviceLost; };
    ASSERT_TRUE(fake.open());
    fake.hangUp();
    EXPECT_FALSE(fake.isOpen());
    EXPECT_FALSE(fake.write("x"));
    EXPECT_EQ(lost, 0);
    fake.hangUp();
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return lost > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    // A loss found out before a reopen is not reported against the new opening.
    ASSERT_TRUE(fake.open());
    fake.hangUp();
    ASSERT_TRUE(fake.open());
    tgx::test::runEventsFor(50);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(fake.lineEvents, (std::vector<std::string>{"OPEN", "HANGUP", "OPEN", "HANGUP", "OPEN"}));
}

TEST_F(PtyTest, ClosingGivesUpWhatHasNotLeftAndDropsHandshaking) {
    TermiosSerialPort port;
    port.setDeviceOverride(slave);
    ASSERT_TRUE(port.open());
    port.setHandshaking(2);
    EXPECT_TRUE(pty.lineSettings().c_cflag & CRTSCTS);
    // Nobody reads the other end: the output backs up in the kernel and in the port.
    ASSERT_TRUE(port.write(std::string(65536, 'x')));
    const int accepted = 65536 - port.outputCount();
    ASSERT_GT(accepted, 0);
    port.close();
    EXPECT_FALSE(pty.lineSettings().c_cflag & CRTSCTS);
    int arrived = 0;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) arrived += static_cast<int>(n);
    EXPECT_LT(arrived, accepted);
}

TEST_F(PtyTest, StandardRatesUseTheirOwnSpeedConstants) {
    TermiosSerialPort port;
    port.setDeviceOverride(slave);
    ASSERT_TRUE(port.open());
    for (int rate : {9600, 115200, 300}) {
        ASSERT_TRUE(port.setSettings(LineSettings{rate, 'n', 8, 1})) << port.lastError();
        const termios tio = pty.lineSettings();
        EXPECT_EQ(cfgetospeed(&tio), rate == 9600 ? B9600 : rate == 115200 ? B115200 : B300) << rate;
    }
    // Other rates go through the custom-rate interface.
    ASSERT_TRUE(port.setSettings(LineSettings{250000, 'n', 8, 1})) << port.lastError();
    const termios custom = pty.lineSettings();
    constexpr tcflag_t kCustomRate = 0010000;  // the kernel's BOTHER
    EXPECT_EQ(custom.c_cflag & CBAUD, kCustomRate);
}

// A line that never falls silent: the port reads a bounded amount per turn, so a timer still fires
// on time while the flood goes on, and what the owner does not take stays bounded.
TEST_F(PtyTest, AFloodingLineLeavesTheEventLoopItsTurns) {
    TermiosSerialPort port;
    port.setDeviceOverride(slave);
    ASSERT_TRUE(port.open());
    bool taking = true;
    size_t taken = 0, largestTurn = 0;
    uint64_t receptions = 0;
    port.onEvent = [&](CommEvent e) {
        if (e != CommEvent::Received) return;
        ++receptions;
        if (!taking) return;
        const size_t n = port.readAll().size();
        taken += n;
        largestTurn = std::max(largestTurn, n);
    };
    std::atomic<bool> stop{false}, flooding{true};
    std::atomic<int> refused{0};  // writes the full terminal turned away
    std::thread writer([&] {
        const std::string block(65536, 'x');
        // It floods until the test has seen what it looks for (the limit only ends a test that hangs).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop && std::chrono::steady_clock::now() < until) {
            if (::write(master, block.data(), block.size()) <= 0) {
                ++refused;
                std::this_thread::yield();
            }
        }
        flooding = false;
    });
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return taken > 0; }, 5000)) << "the flood never came";
    // A timer comes due while the flood goes on: the reads leave the other events their turns.
    bool fired = false, firedDuringFlood = false;
    QTimer::singleShot(20, [&] {
        fired = true;
        firedDuringFlood = flooding;
    });
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return fired; }));
    EXPECT_TRUE(firedDuringFlood);
    EXPECT_GT(taken, 0u);
    EXPECT_LE(largestTurn, TermiosSerialPort::kReadChunk);

    // Untaken input stops at the limit (the flood goes on: only the limit stops the receptions);
    // taking it lets reading go on.
    taking = false;
    ASSERT_TRUE(tgx::test::runEventsUntil([&] {
        return port.inputCount() > TermiosSerialPort::kReceiveLimit - TermiosSerialPort::kReadChunk;
    })) << port.inputCount();
    // Another read could pass the limit: the port reads no more, though the flood has filled the
    // terminal behind it and the loop has had a turn since.
    const uint64_t receptionsAtTheLimit = receptions;
    refused = 0;
    ASSERT_TRUE(tgx::test::runEventsUntil([&] { return refused > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(receptions, receptionsAtTheLimit);
    const size_t untaken = port.readAll().size();
    EXPECT_GT(untaken, TermiosSerialPort::kReceiveLimit - TermiosSerialPort::kReadChunk);
    EXPECT_LE(untaken, TermiosSerialPort::kReceiveLimit);
    taking = true;
    taken = 0;
    EXPECT_TRUE(tgx::test::runEventsUntil([&] { return taken > 0; }, 2000));
    stop = true;
    writer.join();
}

TEST(TermiosSerial, WhatIsNotASerialDeviceIsSaidSo) {
    tgx::test::ScratchDir dir;
    const std::string file = dir.path("COM5"), fifo = dir.path("fifo");
    tgx::test::writeFile(file, "");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& dev : {std::string("/dev/null"), file, fifo}) {
        TermiosSerialPort port;
        port.setDeviceOverride(dev);
        EXPECT_FALSE(port.open()) << dev;
        EXPECT_EQ(port.lastError(), dev + ": not a serial device");
    }
    EXPECT_EQ(tgx::test::readFile(file), "");
}

TEST(LineSettings, SettingsNoLineCanTakeAreRefused) {
    const struct {
        LineSettings s;
        const char* why;
    } cases[] = {
        {{9600, 'n', 9, 1}, "Invalid data bits 9"},   {{9600, 'n', 4, 1}, "Invalid data bits 4"},
        {{9600, 'n', -3, 1}, "Invalid data bits -3"}, {{9600, 'n', 8, 0}, "Invalid stop bits 0"},
        {{9600, 'n', 8, 3}, "Invalid stop bits 3"},   {{9600, 'x', 8, 1}, "Invalid parity x"},
        {{9600, '\0', 8, 1}, "Invalid parity 0"},     {{0, 'n', 8, 1}, "Invalid baud rate 0"},
    };
    PtyPair pty;
    TermiosSerialPort port;
    port.setDeviceOverride(pty.slave());
    ASSERT_TRUE(port.open());
    FakeSerialPort fake;
    for (SerialPort* p : {static_cast<SerialPort*>(&port), static_cast<SerialPort*>(&fake)}) {
        ASSERT_TRUE(p->setSettings(LineSettings{19200, 'E', 7, 2}));
        EXPECT_EQ(p->settings().text(), "19200,e,7,2");
        for (const auto& c : cases) {
            EXPECT_FALSE(p->setSettings(c.s)) << c.why;
            EXPECT_EQ(p->lastError(), c.why);
            EXPECT_EQ(p->settings().text(), "19200,e,7,2");
        }
    }
    EXPECT_EQ(fake.settingsApplied.size(), 1u);
}

}  // namespace
