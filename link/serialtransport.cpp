#include "link/serialtransport.h"

#include <algorithm>
#include <numeric>

#include "link/classcomm.h"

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
    return ctrl_ && ctrl_->setSettings(settings_);
}

bool SerialTransport::changeSettings(const platform::LineSettings& settings, size_t queuedAhead,
                                     std::string failurePhrase) {
    settings_ = settings;
    if (!ctrl_ || !ctrl_->isOpen()) return apply();
    const size_t ahead = std::accumulate(changes_.begin(), changes_.end(), size_t{0},
                                         [](size_t sum, const Change& c) { return sum + c.bytesAhead; });
    if (changes_.empty() && queuedAhead == 0 && ctrl_->outputCount() == 0) return apply();
    changes_.push_back({settings, queuedAhead > ahead ? queuedAhead - ahead : 0, std::move(failurePhrase)});
    if (changes_.size() == 1) changeTimer_.start(0);
    return true;
}

// The front change goes through once the bytes ahead of it are in the control and the control's
// output is empty; then the next one waits its turn.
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
        changeTimer_.start(kChangeWatchMs);
        return;
    }
    const Change change = std::move(front);
    changes_.pop_front();
    if (!ctrl_->setSettings(change.settings)) {
        changes_.clear();
        port_.reportControlError(change.failurePhrase);
        return;
    }
    if (!changes_.empty()) changeTimer_.start(0);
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
    }
    bytes.erase(0, static_cast<size_t>(count));
    return count;
}

}  // namespace tgx
