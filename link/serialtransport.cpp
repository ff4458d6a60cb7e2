#include "link/serialtransport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "link/classcomm.h"
#include "link/classcomm_internal.h"
#include "platform/clock.h"

namespace tgx {

namespace {
// How often a waiting change looks at an output that is still queued.
constexpr int kChangeWatchMs = 10;
// Bytes a UART's transmit FIFO (16 on the common 16550) holds once the output count no longer
// shows them: output seen queued still has these to send after it.
constexpr int kDeviceFifoBytes = 16;
}  // namespace

SerialTransport::SerialTransport(classComm& port) : port_(port) {
    changeTimer_.setSingleShot(true);
    changeTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&changeTimer_, &QTimer::timeout, &changeTimer_, [this] { watchChanges(); });
}

SerialTransport::~SerialTransport() {
    if (ctrl_) ctrl_->onEvent = nullptr;
}

void SerialTransport::bind(platform::SerialPort* ctrl) {
    if (ctrl_ && ctrl_ != ctrl) ctrl_->onEvent = nullptr;
    forgetChanges();
    ctrl_ = ctrl;
    if (ctrl_) ctrl_->onEvent = [this](platform::CommEvent e) { port_.OnComm(e); };
}

void SerialTransport::linesDown() {
    if (!ctrl_) return;
    ctrl_->setRts(false);
    ctrl_->setDtr(false);
    ctrl_->setHandshaking(0);
}

std::string SerialTransport::lastError() const {
    return ctrl_ ? ctrl_->lastError() : std::string("No serial control");
}

bool SerialTransport::apply() {
    forgetChanges();
    return ctrl_ && ctrl_->setSettings(settings_);
}

bool SerialTransport::changeSettings(const platform::LineSettings& settings, size_t queuedAhead,
                                     std::string failurePhrase) {
    settings_ = settings;
    if (!ctrl_ || !ctrl_->isOpen()) return apply();
    const size_t ahead = std::accumulate(changes_.begin(), changes_.end(), size_t{0},
                                         [](size_t sum, const Change& c) { return sum + c.bytesAhead; });
    const double now = platform::MonotonicSeconds();
    if (changes_.empty() && queuedAhead == 0 && lineClear(now)) return apply();
    changes_.push_back({settings, queuedAhead > ahead ? queuedAhead - ahead : 0, std::move(failurePhrase)});
    // The first look bounds the wait from now.
    if (changes_.size() == 1) watchChanges();
    return true;
}

double SerialTransport::lineSeconds(const platform::LineSettings& s, double bytes) {
    const double rate = detail::bytesPerSecondOf(s.baud, static_cast<int16_t>(s.dataBits),
                                                 static_cast<int16_t>(s.stopBits), std::string(1, s.parity));
    return rate > 0 ? bytes / rate : 0.0;
}

double SerialTransport::lineSeconds(double bytes) const {
    return lineSeconds(ctrl_->settings(), bytes);
}

double SerialTransport::outputSeconds(int queued, size_t held) const {
    if (!ctrl_) return 0.0;
    double seconds = lineSeconds(static_cast<double>(std::max(queued, 0)));
    const platform::LineSettings* at = &ctrl_->settings();
    for (const Change& change : changes_) {
        const size_t part = std::min(held, change.bytesAhead);
        seconds += lineSeconds(*at, static_cast<double>(part));
        held -= part;
        at = &change.settings;
    }
    return seconds + lineSeconds(*at, static_cast<double>(held));
}

bool SerialTransport::lineClear(double now) const {
    return ctrl_->outputCount() == 0 && now >= lineFreeAt_;
}

// The front change goes through once the bytes ahead of it are in the control, the control's
// output is empty and the last of them has had its line time; then the next one waits its turn.
void SerialTransport::watchChanges() {
    if (changes_.empty()) return;
    if (!ctrl_ || !ctrl_->isOpen()) {
        // The next opening takes the settings last asked for.
        forgetChanges();
        return;
    }
    Change& front = changes_.front();
    // Bytes the port dropped (a run that took the line, a lost device) go out at no rate.
    front.bytesAhead = std::min(front.bytesAhead, port_.txQueue_.size());
    const double now = platform::MonotonicSeconds();
    const int queued = ctrl_->outputCount();
    // What the output still holds leaves at the line's rate from now on, and the FIFO after it.
    if (queued > 0 && ctrl_->bytesTakeLineTime())
        lineFreeAt_ = std::max(lineFreeAt_, now + lineSeconds(queued + kDeviceFifoBytes));
    const size_t outstanding = static_cast<size_t>(std::max(queued, 0)) + front.bytesAhead;
    if (outstanding > 0) {
        // Progress moves the bound on; output held by handshaking (CTS off, an adapter that never
        // drains) makes none and reaches it.
        if (front.stallDeadline < 0 || outstanding < front.outstanding)
            front.stallDeadline =
                now + detail::kDrainSlackSeconds + lineSeconds(static_cast<double>(outstanding));
        front.outstanding = outstanding;
        if (now > front.stallDeadline) {
            giveUpFront(now);
            return;
        }
        changeTimer_.start(kChangeWatchMs);
        return;
    }
    if (now < lineFreeAt_) {
        changeTimer_.start(detail::MsUntil(lineFreeAt_, now));
        return;
    }
    const Change change = std::move(front);
    changes_.pop_front();
    if (!ctrl_->setSettings(change.settings)) {
        forgetChanges();
        port_.reportControlError(change.failurePhrase);
        return;
    }
    if (!changes_.empty()) changeTimer_.start(0);
}

// Nothing of what the port held for the line can go at the rate it was meant for any more: it is
// dropped (what the control holds and what the port held back), the windows' sends that it carried
// count as failed, and the line takes the settings asked for, so that what is sent next goes at them.
void SerialTransport::giveUpFront(double now) {
    const Change change = std::move(changes_.front());
    changes_.pop_front();
    port_.dropHeldOutput();
    lineFreeAt_ = now;
    const bool applied = ctrl_->setSettings(change.settings);
    if (!applied)
        forgetChanges();
    else if (!changes_.empty())
        changeTimer_.start(0);
    const std::string why =
        "The output did not drain (is hardware handshaking holding it?); it was "
        "dropped before the line settings changed.";
    if (!port_.reportError(detail::kCouldNotSendData + std::to_string(port_.portNumber) + "\r\n" + why))
        return;
    if (!applied) port_.reportControlError(change.failurePhrase);
}

void SerialTransport::forgetChanges() {
    changes_.clear();
    changeTimer_.stop();
}

bool SerialTransport::openForPort() {
    bool failed = ctrl_ == nullptr;
    if (!failed && !port_.comPortOpen) {
        ctrl_->setPortNumber(port_.portNumber);
        failed = !ctrl_->open();
    }
    if (!failed) failed = !apply();
    if (!failed) linesDown();
    if (failed && ctrl_ && ctrl_->isOpen()) ctrl_->close();
    return !failed;
}

void SerialTransport::closeForPort() {
    // A close sends what the control holds at the settings it was written at; the next opening
    // takes the settings last asked for.
    forgetChanges();
    if (!ctrl_) return;
    linesDown();
    if (ctrl_->isOpen()) ctrl_->close();
}

bool SerialTransport::isOpen() const {
    return port_.comPortOpen && ctrl_;
}

int32_t SerialTransport::transmit(std::string& bytes) {
    writeFailed_ = false;
    if (!isOpen()) return 0;
    const int32_t room = std::max(0, capacity_ - ctrl_->outputCount());
    int32_t count = std::min(static_cast<int32_t>(bytes.size()), room);
    // Behind a change only the bytes written before it go out.
    if (!changes_.empty()) count = std::min(count, static_cast<int32_t>(changes_.front().bytesAhead));
    if (count > 0) {
        writeFailed_ = !ctrl_->write(std::string_view(bytes).substr(0, static_cast<size_t>(count)));
        if (!changes_.empty()) changes_.front().bytesAhead -= static_cast<size_t>(count);
        // The bytes cross the line after those written before them, at the control's settings.
        if (!writeFailed_ && ctrl_->bytesTakeLineTime()) {
            const double now = platform::MonotonicSeconds();
            lineFreeAt_ = std::max(lineFreeAt_, now) + lineSeconds(count);
        }
    }
    bytes.erase(0, static_cast<size_t>(count));
    return count;
}

}  // namespace tgx
