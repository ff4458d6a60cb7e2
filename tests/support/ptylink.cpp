/*
 * Carries serial traffic over real pseudo-terminals from the Qt event loop and decides when a
 * simulated response time-out may fire. RunUntilQuiet drives a sequence and, for PtyModem, asks
 * LineAtRest, which compares byte counts with the snapshot taken in connect. PtyNullModem relays
 * bytes between two masters through socket notifiers, so nothing crosses unless events are
 * processed. A modem's terminal must be opened before connect, and connect must come before run
 * for the counts to matter.
 */
#include "ptylink.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <filesystem>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "platform/ini.h"
#include "testsupport.h"

namespace tgx::test {

int RunUntilQuiet(const QuietRun& run) {
    int timeouts = 0;
    QElapsedTimer guard;
    guard.start();
    // Reaching the limit ends the loop without an error, so a caller that needs completion must
    // check its own state afterwards.
    while (run.running() && guard.elapsed() < run.limitMs) {
        waitForEvents();
        if (!run.running() || !run.waiting() || !run.atRest()) continue;
        // What the last arrival posted runs first; it may send again or stop the timer.
        QCoreApplication::processEvents();
        if (run.running() && run.waiting() && run.atRest()) {
            ++timeouts;
            run.timeout();
        }
    }
    return timeouts;
}

LineCounts CountsOf(const classComm& port, const SimModem& modem) {
    // The values fill LineCounts by position, so this order must match its declaration.
    return {port.GetTxBytes(), port.GetRxBytes(), modem.bytesIn, modem.bytesOut};
}

bool LineAtRest(const classComm& port, const SimModem& modem, const LineCounts& from) {
    // Checked before the closed-line case, so queued replies deny rest even when the port is
    // closed.
    if (modem.pendingReplies() > 0) return false;
    if (!port.GetCommPortOpen()) return true;
    if (port.HeldOutputBytes() > 0) return false;
    const LineCounts now = CountsOf(port, modem);
    // Only growth since the snapshot counts: if the port went from 10 to 25 sent and the modem
    // from 4 to 19 taken, both grew by 15 and that direction is clear; at 18 one byte is still
    // under way.
    return now.portSent - from.portSent == static_cast<double>(now.modemTaken - from.modemTaken) &&
           now.modemSent - from.modemSent == static_cast<uint64_t>(now.portTaken - from.portTaken);
}

PtyModem::PtyModem() = default;
PtyModem::~PtyModem() = default;

::testing::AssertionResult PtyModem::connect(classComm& port, CommCallbacks& receiver,
                                             const std::string& settingsFile, int comPort) {
    if (!settingsFile.empty() && !ini::WriteProfileString(settingsFile, "Serial Devices",
                                                          "COM" + std::to_string(comPort), ptySlaveName()))
        return ::testing::AssertionFailure() << "cannot map the terminal in " << settingsFile;
    termios_ = std::make_unique<platform::TermiosSerialPort>(settingsFile);
    if (settingsFile.empty()) termios_->setDeviceOverride(ptySlaveName());
    // Remembered before the line opens, so disconnect can also undo a connect that failed to open
    // it.
    port_ = &port;
    receiver_ = &receiver;
    port.InitCommCtrl(termios_.get(), 0, static_cast<int16_t>(comPort), nullptr);
    port.RegisterForDmpData(&receiver, false);
    port.OverrideDmpSettings();
    connected_ = CountsOf(port, *this);
    if (port.GetCommPortOpen()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the line did not open: " << termios_->lastError();
}

void PtyModem::disconnect(platform::SerialPort& control) {
    if (!port_) return;
    port_->DeRegisterForAll(receiver_);
    port_->InitCommCtrl(&control, 0, 1, nullptr);
    port_ = nullptr;
}

int PtyModem::run(const std::function<bool()>& running, const std::function<bool()>& waiting,
                  const std::function<void()>& timeout) {
    return RunUntilQuiet({.running = running,
                          .atRest = [this] { return !port_ || LineAtRest(*port_, *this, connected_); },
                          .waiting = waiting,
                          .timeout = timeout});
}

PtyPair::PtyPair() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    // The name is asked for only after both grant and unlock succeed; on any failure the
    // descriptor is closed and master_ stays -1.
    const char* name = ::grantpt(fd) == 0 && ::unlockpt(fd) == 0 ? ::ptsname(fd) : nullptr;
    if (!name) {
        ::close(fd);
        return;
    }
    master_ = fd;
    slave_ = name;
}

PtyPair::~PtyPair() {
    pullCable();
}

void PtyPair::pullCable() {
    if (master_ >= 0) ::close(master_);
    // Resetting to -1 makes a second call, or the destructor after it, harmless to a descriptor
    // number that has since been reused.
    master_ = -1;
}

termios PtyPair::lineSettings() const {
    termios tio{};
    ::tcgetattr(master_, &tio);
    return tio;
}

// May return more than asked or, at the limit, less: with 300 wanted, two reads of up to 256 bytes
// can return 512.
std::string PtyPair::read(size_t want, int limitMs) {
    std::string got;
    runEventsUntil(
        [&] {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
            return got.size() >= want;
        },
        limitMs);
    return got;
}

PtyNullModem::PtyNullModem() = default;

PtyNullModem::~PtyNullModem() {
    // Each writer watches the other side's master, so the notifiers of both sides must go before
    // either terminal closes; default member destruction would close one while it is still
    // watched.
    for (Side& s : sides_) {
        s.reader.reset();
        s.writer.reset();
    }
}

bool PluggableModem::plugIn(const std::function<void(SimModem&)>& prepare) {
    // Removes the old link first, since symlink fails on an existing name.
    pullOut();
    modem_ = std::make_unique<SimModem>();
    if (!modem_->openPty()) return false;
    if (prepare) prepare(*modem_);
    return ::symlink(modem_->ptySlaveName().c_str(), link_.c_str()) == 0;
}

void PluggableModem::pullOut() {
    modem_.reset();
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
}

bool PtyNullModem::open() {
    for (const Side& s : sides_)
        if (!s.pty.isOpen()) return false;
    for (int i = 0; i < 2; ++i) {
        Side& from = sides_[static_cast<size_t>(i)];
        Side& to = sides_[static_cast<size_t>(1 - i)];
        from.reader = std::make_unique<QSocketNotifier>(from.pty.master(), QSocketNotifier::Read);
        // Room at the far terminal for what `from` holds.
        from.writer = std::make_unique<QSocketNotifier>(to.pty.master(), QSocketNotifier::Write);
        // A terminal with room is nearly always writable, so an enabled writer with nothing held
        // would fire continuously.
        from.writer->setEnabled(false);
        QObject::connect(from.reader.get(), &QSocketNotifier::activated, [this, &from, &to] {
            char buffer[4096];
            // Reading goes on only once pass has emptied held, so assign never overwrites bytes
            // still waiting.
            while (from.held.empty()) {
                const ssize_t n = ::read(from.pty.master(), buffer, sizeof buffer);
                if (n <= 0) break;
                from.held.assign(buffer, static_cast<size_t>(n));
                pass(from, to);
            }
        });
        QObject::connect(from.writer.get(), &QSocketNotifier::activated,
                         [this, &from, &to] { pass(from, to); });
    }
    return true;
}

void PtyNullModem::pass(Side& from, Side& to) {
    while (!from.held.empty()) {
        const ssize_t w = ::write(to.pty.master(), from.held.data(), from.held.size());
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The far terminal is gone: what it would have read is lost, as on a cable to nothing.
            from.held.clear();
            break;
        }
        if (w <= 0) break;
        // Counts only accepted bytes: if 1000 of 4096 are taken, moved grows by 1000 and 3096 stay
        // held for the writer.
        from.moved += static_cast<uint64_t>(w);
        from.held.erase(0, static_cast<size_t>(w));
    }
    // While the far terminal is full, the near one is not read: its port's writes wait in its own
    // queue, as they would behind a real cable.
    from.writer->setEnabled(!from.held.empty());
    from.reader->setEnabled(from.held.empty());
}

}  // namespace tgx::test
