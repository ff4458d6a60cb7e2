#include "link/serialtransport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "link/classcomm.h"
#include "platform/clock.h"

namespace tgx {

namespace {
// How often a waiting change looks at the output.
constexpr int kChangeWatchMs = 10;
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
    if (!ctrl_ || !ctrl_->setSettings(settings_)) return false;
    applied_ = settings_;
    return true;
}

double SerialTransport::lineSeconds(size_t bytes) const {
    const int bitsPerCharacter = 1 + applied_.dataBits + (applied_.parity == 'n' ? 0 : 1) + applied_.stopBits;
    return static_cast<double>(bytes) * bitsPerCharacter / std::max(applied_.baud, 1);
}

bool SerialTransport::changeSettings(const platform::LineSettings& settings, size_t queuedAhead,
                                     std::string failurePhrase) {
    settings_ = settings;
    if (!ctrl_ || !ctrl_->isOpen()) return apply();
    const size_t ahead = std::accumulate(changes_.begin(), changes_.end(), size_t{0},
                                         [](size_t sum, const Change& c) { return sum + c.bytesAhead; });
    if (changes_.empty() && queuedAhead == 0 && ctrl_->outputCount() == 0 &&
        platform::MonotonicSeconds() >= lineBusyUntil_)
        return apply();
    changes_.push_back({settings, queuedAhead > ahead ? queuedAhead - ahead : 0, std::move(failurePhrase)});
    if (changes_.size() == 1) {
        lastBytesTimed_ = false;
        changeTimer_.start(0);
    }
    return true;
}

// The front change goes through once the bytes ahead of it are in the control, the control's output
// is empty and the line time of the last of them is over; then the next one waits its turn.
void SerialTransport::watchChanges() {
    if (changes_.empty()) return;
    if (!ctrl_ || !ctrl_->isOpen()) {
        // The next opening takes the settings last asked for.
        changes_.clear();
        return;
    }
    Change& front = changes_.front();
    // Bytes the port dropped (a run that took the line, a lost device) go out at no rate.
    front.bytesAhead = std::min(front.bytesAhead, port_.txQueue_.size());
    if (front.bytesAhead > 0 || ctrl_->outputCount() > 0) {
        lastBytesTimed_ = false;
        changeTimer_.start(kChangeWatchMs);
        return;
    }
    if (!lastBytesTimed_) {
        // Never longer than the most the port ever queues, whatever the clock did meanwhile.
        const double rest = std::clamp(lineBusyUntil_ - platform::MonotonicSeconds(), 0.0,
                                       lineSeconds(static_cast<size_t>(std::max(capacity_, 1))));
        lastBytesTimed_ = true;
        if (rest > 0) {
            changeTimer_.start(static_cast<int>(std::ceil(rest * 1000.0)));
            return;
        }
    }
    const Change change = std::move(front);
    changes_.pop_front();
    lastBytesTimed_ = false;
    if (ctrl_->setSettings(change.settings)) {
        applied_ = change.settings;
    } else {
        changes_.clear();
        port_.reportControlError(change.failurePhrase);
        return;
    }
    if (!changes_.empty()) changeTimer_.start(0);
}

void SerialTransport::forgetChanges() {
    changes_.clear();
    changeTimer_.stop();
    lastBytesTimed_ = false;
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
        lineBusyUntil_ =
            std::max(lineBusyUntil_, platform::MonotonicSeconds()) + lineSeconds(static_cast<size_t>(count));
    }
    bytes.erase(0, static_cast<size_t>(count));
    return count;
}

}  // namespace tgx
