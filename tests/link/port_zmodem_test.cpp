// A ZMODEM upload through the port object: sz speaks over the port's open serial line to rz at the
// far end of a cable made of two pseudo-terminals, while the transfer dialog follows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/zmodem.h"
#include "port_fixture.h"
#include "ptylink.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

bool haveLrzsz() {
    return !QStandardPaths::findExecutable("sz").isEmpty() && !QStandardPaths::findExecutable("rz").isEmpty();
}

// The first 256 bytes are 0 to 255 in order, so each byte value, control codes included, crosses
// the line at least once. The rest come from bits 16 to 23 of a generator with a fixed seed, so
// every run sends the same data.
std::string someBytes(size_t size) {
    std::string data(size, '\0');
    uint32_t x = 4711;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<char>(i < 256 ? i : (x >> 16) & 0xFF);
    }
    return data;
}

TEST(PortZmodem, AnUploadOverTheOpenLineArrivesWholeAndTheDialogFollowsIt) {
    if (!haveLrzsz()) GTEST_SKIP() << "sz and rz (package lrzsz) are not installed";
    ScriptedMessageBoxes boxes;
    ScratchDir scratch;
    const std::string data = someBytes(100000);
    writeFile(scratch.path("up.bin"), data);
    // Both ends use the name up.bin; a directory of its own keeps rz's copy apart from the source.
    ASSERT_EQ(mkdir(scratch.path("rx").c_str(), 0700), 0);

    PtyNullModem cable;
    ASSERT_TRUE(cable.open());
    const std::string portSide = cable.slave(0), modemSide = cable.slave(1);
    // rz's end of the cable: raw, held open so the line stays up between rz's openings.
    const int modemTty = open(modemSide.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(modemTty, 0);
    // These settings belong to the terminal device, not to this descriptor, so they hold for rz's
    // own openings too. Without raw mode the terminal would echo, translate line ends and act on
    // control bytes in the data.
    termios tio{};
    tcgetattr(modemTty, &tio);
    cfmakeraw(&tio);
    tcsetattr(modemTty, TCSANOW, &tio);
    QProcess rz;
    rz.setWorkingDirectory(QString::fromStdString(scratch.path("rx")));
    rz.setStandardInputFile(QString::fromStdString(modemSide));
    rz.setStandardOutputFile(QString::fromStdString(modemSide));
    rz.setStandardErrorFile(QProcess::nullDevice());
    rz.start("rz", {});

    QMainWindow main;
    main.setGeometry(300, 200, 900, 700);
    main.show();

    platform::TermiosSerialPort tty;
    tty.setDeviceOverride(portSide);
    {
        // The port's scope ends before the boxes are checked, so a box raised while it is torn
        // down counts too, and before the far end closes, so it does not see the line drop.
        classComm port;
        port.InitCommCtrl(&tty, 0, 1, nullptr);
        port.baudRate = 115200;
        RecordingWindow w;
        EXPECT_EQ(port.GetZmodemStatus(), 0);
        port.ZmodemUpload(scratch.path("up.bin"));
        EXPECT_EQ(port.GetZmodemStatus(), 0) << "nothing happens on a closed port";
        // Registering a window is what opens the line: the same upload call did nothing just
        // before.
        ASSERT_TRUE(port.RegisterForDmpData(&w));

        port.ZmodemUpload(scratch.path("up.bin"));
        EXPECT_EQ(port.GetZmodemStatus(), static_cast<int16_t>(platform::ZmodemStatus::Waiting));
        auto* dialog = main.findChild<platform::ZmodemTransferDialog*>();
        ASSERT_NE(dialog, nullptr) << "the dialog belongs to the main window";
        EXPECT_TRUE(dialog->isVisible());
        const QRect m = main.frameGeometry(), d = dialog->frameGeometry();
        EXPECT_LE(std::abs(d.center().x() - m.center().x()), 2);
        EXPECT_LE(std::abs(d.center().y() - m.center().y()), 2);

        // Waiting for Complete or anything above it lets another final status end the wait at
        // once; the next check then tells which it was. Even at 11520 bytes a second the data
        // needs only about 9 s.
        ASSERT_TRUE(runEventsUntil(
            [&] { return port.GetZmodemStatus() >= static_cast<int16_t>(platform::ZmodemStatus::Complete); },
            60000));
        EXPECT_EQ(port.GetZmodemStatus(), static_cast<int16_t>(platform::ZmodemStatus::Complete));
        EXPECT_TRUE(w.log.empty()) << "the receiver's answers went to the sender, not to the windows";
        ASSERT_TRUE(runEventsUntil([&] { return rz.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(rz.exitCode(), 0);
        // Compared inside EXPECT_TRUE so that a mismatch does not print 100000 binary bytes.
        EXPECT_TRUE(readFile(scratch.path("rx/up.bin")) == data) << "received file differs";

        // Afterwards the line is the windows' again.
        const std::string reply = "\x06";
        ASSERT_EQ(write(modemTty, reply.data(), reply.size()), 1);
        EXPECT_TRUE(runEventsUntil([&] { return !w.log.empty(); }, 5000));
        // The window is declared after the port and so destroyed first; it must be off the port's
        // lists by then.
        port.DeRegisterForAll(&w);
    }
    EXPECT_TRUE(boxes.shown().empty());
    // kill() only asks for the end, so events run until the process is seen to have stopped.
    if (rz.state() != QProcess::NotRunning) rz.kill();
    runEventsUntil([&] { return rz.state() == QProcess::NotRunning; }, 5000);
    close(modemTty);
}

}  // namespace
}  // namespace tgx::test
