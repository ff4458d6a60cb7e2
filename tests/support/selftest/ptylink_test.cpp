// The null-modem cable of the end-to-end tests on its own: what one port writes reaches the other
// whole and in order, even while the far port is not reading.
#include "ptylink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <string>

#include "testsupport.h"

namespace tgx::test {

namespace {

// A port's end of the cable, raw so that the terminal neither echoes nor edits what passes.
int OpenRaw(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fd;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

}  // namespace

TEST(PtyNullModem, BytesTheFarPortCannotTakeYetWaitInsteadOfBeingLost) {
    PtyNullModem cable;
    if (!cable.open()) GTEST_SKIP() << "no pseudo-terminal available";
    const int near = OpenRaw(cable.slave(0));
    const int far = OpenRaw(cable.slave(1));
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    std::string sent(1 << 20, '\0');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);

    // The far port reads nothing while the near one writes as long as the cable takes its bytes.
    size_t written = 0;
    auto writeMore = [&] {
        const size_t chunk = std::min<size_t>(4096, sent.size() - written);
        const ssize_t n = chunk ? ::write(near, sent.data() + written, chunk) : 0;
        if (n > 0) written += static_cast<size_t>(n);
        return n > 0;
    };
    // Until the near terminal refuses a write while the cable holds bytes for the far one: the
    // cable has stopped reading the near side.
    QElapsedTimer limit;
    limit.start();
    bool heldUp = false;
    while (written < sent.size() && !heldUp && limit.elapsed() < kEventLimitMs) {
        heldUp = !writeMore() && cable.onItsWay();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(heldUp) << "the near port was never held up";
    EXPECT_LT(written, sent.size()) << "the far terminal took everything unread";

    std::string received;
    char buffer[4096];
    limit.restart();
    while (received.size() < sent.size() && limit.elapsed() < kEventLimitMs) {
        writeMore();
        QCoreApplication::processEvents();
        const ssize_t n = ::read(far, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "bytes lost or out of order";
    EXPECT_EQ(cable.movedFrom(0), received.size()) << "only what arrived counts as moved";
    EXPECT_FALSE(cable.onItsWay());
    ::close(near);
    ::close(far);
}

}  // namespace tgx::test
