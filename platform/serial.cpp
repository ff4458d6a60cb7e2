#include "platform/serial.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/ini.h"

namespace tgx::platform {

bool SetAnyBaudRate(int fd, int baud);  // serial_baud.cpp

std::string LineSettings::text() const {
    return std::to_string(baud) + "," + std::string(1, parity) + "," + std::to_string(dataBits) + "," +
           std::to_string(stopBits);
}

std::optional<LineSettings> LineSettings::parse(std::string_view text) {
    LineSettings s;
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t comma = text.find(',', pos);
        parts.emplace_back(
            text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    if (parts.size() != 4) return std::nullopt;
    auto number = [](const std::string& t) -> std::optional<int> {
        if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoi(t);
    };
    const auto baud = number(parts[0]), data = number(parts[2]), stop = number(parts[3]);
    if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || !stop || (*stop != 1 && *stop != 2) ||
        parts[1].size() != 1)
        return std::nullopt;
    const char p = static_cast<char>(parts[1][0] | 0x20);
    if (std::string_view("neoms").find(p) == std::string_view::npos) return std::nullopt;
    s.baud = *baud;
    s.parity = p;
    s.dataBits = *data;
    s.stopBits = *stop;
    return s;
}

std::string DeviceForComPort(int portNumber, const std::string& settingsFile) {
    if (!settingsFile.empty())
        if (auto mapped =
                ini::GetProfileString(settingsFile, "Serial Devices", "COM" + std::to_string(portNumber));
            mapped && !mapped->empty())
            return *mapped;
    if (portNumber >= 1 && portNumber <= 4) return "/dev/ttyS" + std::to_string(portNumber - 1);
    if (portNumber >= 5 && portNumber <= 8) return "/dev/ttyUSB" + std::to_string(portNumber - 5);
    if (portNumber >= 9 && portNumber <= 12) return "/dev/ttyACM" + std::to_string(portNumber - 9);
    return "";
}

// ---------------------------------------------------------------------------------------------

TermiosSerialPort::TermiosSerialPort(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

TermiosSerialPort::~TermiosSerialPort() {
    close();
}

std::string TermiosSerialPort::device() const {
    return deviceOverride_.empty() ? DeviceForComPort(portNumber_, settingsFile_) : deviceOverride_;
}

bool TermiosSerialPort::setSettings(const LineSettings& settings) {
    settings_ = settings;
    return !isOpen() || applySettings();
}

bool TermiosSerialPort::applySettings() {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) {
        lastError_ = std::strerror(errno);
        return false;
    }
    cfmakeraw(&tio);
    // Errors and breaks arrive marked in the data so that they can be reported as events.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF);
    tio.c_iflag |= PARMRK | INPCK;
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[settings_.dataBits - 5];
    if (settings_.stopBits == 2) tio.c_cflag |= CSTOPB;
    switch (settings_.parity) {
        case 'e':
            tio.c_cflag |= PARENB;
            break;
        case 'o':
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 'm':
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 's':
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
            break;
    }
    if (handshaking_ == 2) tio.c_cflag |= CRTSCTS;
    // With VMIN 0 a drained non-blocking read returns 0, which reads as the device gone; with 1 it
    // reports EAGAIN and 0 keeps meaning end of file.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetspeed(&tio, B9600);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        lastError_ = std::strerror(errno);
        return false;
    }
    if (!SetAnyBaudRate(fd_, settings_.baud)) {
        // A pseudo-terminal has no line rate; anything else refusing the rate is an error.
        if (errno != ENOTTY && errno != EINVAL) {
            lastError_ = "Invalid baud rate " + std::to_string(settings_.baud);
            return false;
        }
    }
    return true;
}

bool TermiosSerialPort::open() {
    if (isOpen()) return true;
    const std::string dev = device();
    if (dev.empty()) {
        lastError_ = "No device for COM" + std::to_string(portNumber_);
        return false;
    }
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = dev + ": " + std::strerror(errno);
        return false;
    }
    // Exclusive: another program (or the other port object) must not share the line.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        lastError_ = dev + ": port already in use";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    if (!applySettings()) {
        const std::string err = lastError_;
        close();
        lastError_ = err;
        return false;
    }
    setRts(rts_);
    setDtr(dtr_);
    input_.clear();
    pending_.clear();
    lastLines_ = modemLines();
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { onWritable(); });
    return true;
}

void TermiosSerialPort::close() {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    fd_ = -1;
    pending_.clear();
}

namespace {
void setLine(int fd, int bit, bool on) {
    if (fd >= 0) ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}
}  // namespace

void TermiosSerialPort::setRts(bool on) {
    rts_ = on;
    setLine(fd_, TIOCM_RTS, on);
}

void TermiosSerialPort::setDtr(bool on) {
    dtr_ = on;
    setLine(fd_, TIOCM_DTR, on);
}

void TermiosSerialPort::setHandshaking(int mode) {
    handshaking_ = mode;
    if (isOpen()) applySettings();
}

void TermiosSerialPort::setBreak(bool on) {
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

bool TermiosSerialPort::write(std::string_view bytes) {
    if (!isOpen()) {
        lastError_ = "Port is not open";
        return false;
    }
    pending_.append(bytes);
    flushPending();
    return fd_ >= 0;
}

void TermiosSerialPort::flushPending() {
    while (!pending_.empty()) {
        const ssize_t n = ::write(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        lastError_ = std::strerror(errno);
        pending_.clear();
        break;
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.empty());
}

void TermiosSerialPort::onWritable() {
    const bool had = !pending_.empty();
    flushPending();
    if (had && pending_.empty()) raise(CommEvent::OutputLow);
}

int TermiosSerialPort::outputCount() const {
    int queued = 0;
    if (fd_ >= 0 && ::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    return queued + static_cast<int>(pending_.size());
}

void TermiosSerialPort::onReadable() {
    char buf[4096];
    std::string raw;
    while (true) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            raw.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The device went away (a USB adapter pulled): stop listening rather than spin.
            if (readNotifier_) readNotifier_->setEnabled(false);
        }
        break;
    }
    // Undo the kernel's marking: FF FF is a data FF, FF 00 00 a break, FF 00 x a bad character.
    bool received = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<unsigned char>(raw[i]) != 0xFF) {
            input_ += raw[i];
            received = true;
        } else if (i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xFF) {
            input_ += raw[i];
            received = true;
            ++i;
        } else if (i + 2 < raw.size() && raw[i + 1] == '\0') {
            raise(raw[i + 2] == '\0'
                      ? CommEvent::Break
                      : (settings_.parity == 'n' ? CommEvent::FramingError : CommEvent::ParityError));
            i += 2;
        } else {
            input_ += raw[i];
            received = true;
        }
    }
    if (received) raise(CommEvent::Received);
}

std::string TermiosSerialPort::readAll() {
    std::string out;
    out.swap(input_);
    return out;
}

int TermiosSerialPort::modemLines() const {
    int lines = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0) return -1;
    return lines;
}

// A device without modem-control lines (a pseudo-terminal) reports them all on.
bool TermiosSerialPort::cts() const {
    const int l = modemLines();
    return l < 0 || (l & TIOCM_CTS);
}
bool TermiosSerialPort::dsr() const {
    const int l = modemLines();
    return l < 0 || (l & TIOCM_DSR);
}
bool TermiosSerialPort::cd() const {
    const int l = modemLines();
    return l < 0 || (l & TIOCM_CAR);
}

void TermiosSerialPort::poll() {
    if (!isOpen()) return;
    const int lines = modemLines();
    if (lines < 0) return;
    const int changed = lines ^ lastLines_;
    lastLines_ = lines;
    if (changed & TIOCM_CTS) raise(CommEvent::CtsChanged);
    if (changed & TIOCM_DSR) raise(CommEvent::DsrChanged);
    if (changed & TIOCM_CAR) raise(CommEvent::CdChanged);
}

// ---------------------------------------------------------------------------------------------

bool FakeSerialPort::setSettings(const LineSettings& settings) {
    settings_ = settings;
    settingsApplied.push_back(settings);
    return true;
}

bool FakeSerialPort::open() {
    if (failOpen) {
        lastError_ = "Port not available";
        return false;
    }
    open_ = true;
    ++openCount;
    lineEvents.push_back("OPEN");
    lastCts_ = ctsLine;
    lastDsr_ = dsrLine;
    lastCd_ = cdLine;
    return true;
}

void FakeSerialPort::close() {
    if (open_) lineEvents.push_back("CLOSE");
    open_ = false;
    input_.clear();
}

void FakeSerialPort::setRts(bool on) {
    rts_ = on;
    lineEvents.push_back(on ? "RTS=1" : "RTS=0");
}

void FakeSerialPort::setDtr(bool on) {
    dtr_ = on;
    lineEvents.push_back(on ? "DTR=1" : "DTR=0");
}

bool FakeSerialPort::write(std::string_view bytes) {
    if (!open_ || failWrites) {
        lastError_ = open_ ? "Write failed" : "Port is not open";
        return false;
    }
    writes.emplace_back(bytes);
    if (responder) {
        // The reply arrives later, as from a real line, never inside the sender's call.
        std::string reply = responder(bytes);
        if (!reply.empty())
            QTimer::singleShot(0, [alive = std::weak_ptr<bool>(alive_), this, reply] {
                if (alive.lock()) receive(reply);
            });
    }
    return true;
}

void FakeSerialPort::receive(std::string_view bytes) {
    if (!open_) return;
    input_.append(bytes);
    raise(CommEvent::Received);
}

std::string FakeSerialPort::readAll() {
    std::string out;
    out.swap(input_);
    return out;
}

void FakeSerialPort::poll() {
    if (!open_) return;
    if (ctsLine != lastCts_) {
        lastCts_ = ctsLine;
        raise(CommEvent::CtsChanged);
    }
    if (dsrLine != lastDsr_) {
        lastDsr_ = dsrLine;
        raise(CommEvent::DsrChanged);
    }
    if (cdLine != lastCd_) {
        lastCd_ = cdLine;
        raise(CommEvent::CdChanged);
    }
}

}  // namespace tgx::platform
