#include "link/serialtransport.h"

#include <algorithm>

#include "link/classcomm.h"

namespace tgx {

SerialTransport::~SerialTransport() {
    if (ctrl_) ctrl_->onEvent = nullptr;
}

void SerialTransport::bind(platform::SerialPort* ctrl) {
    if (ctrl_ && ctrl_ != ctrl) ctrl_->onEvent = nullptr;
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
    const int32_t count = std::min(static_cast<int32_t>(bytes.size()), room);
    if (count > 0)
        writeFailed_ = !ctrl_->write(std::string_view(bytes).substr(0, static_cast<size_t>(count)));
    bytes.erase(0, static_cast<size_t>(count));
    return count;
}

}  // namespace tgx
