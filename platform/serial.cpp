#include "platform/serial.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/ini.h"

namespace tgx::platform {

bool SetAnyBaudRate(int fd, int baud);  // serial_baud.cpp

namespace {

constexpr const char* kInUse = "port already in use";
constexpr const char* kNotSerial = "not a serial device";
constexpr const char* kDisconnected = "device disconnected";
constexpr int kNoModemLines = -1, kLinesFailed = -2;  // what modemLines() gives instead of lines

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The errors of a device that is no longer there, as opposed to one that refused a request.
bool deviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV;
}

// Where the user gives a COM number its device: the line a port without one adds.
std::string deviceMapLine(int portNumber, const std::string& device, const std::string& settingsFile) {
    const std::string section = std::string(" [") + kSerialDevicesSection + "] section of " +
                                (settingsFile.empty() ? std::string("the settings file") : settingsFile);
    if (!IsComPortNumber(portNumber))
        return "\r\nSerial ports are COM1 to COM" + std::to_string(kLastComPort) + "; the" + section +
               " maps them to devices (COM5=/dev/ttyUSB0).";
    const std::string com = "COM" + std::to_string(portNumber);
    return "\r\n" + (device.empty() ? std::string("The") : com + " was tried as " + device + "; the") +
           section + " maps COM numbers to devices (" + com + "=/dev/ttyUSB0).";
}

}  // namespace

std::string DeviceOpenError(const std::string& device, int error, int portNumber,
                            const std::string& settingsFile) {
    if (error == EBUSY) return device + ": " + kInUse;
    std::string text = device + ": " + std::strerror(error);
    // The serial devices belong to a group the user must be in.
    if (error == EACCES || error == EPERM)
        text +=
            "\r\nJoin the dialout group to use serial ports: sudo usermod -aG dialout \"$USER\", then log "
            "out "
            "and in again.";
    // Nothing there: the number may name the wrong device.
    else if (portNumber > 0 && (error == ENOENT || deviceGone(error)))
        text += deviceMapLine(portNumber, device, settingsFile);
    return text;
}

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

std::string LineSettings::invalidReason() const {
    if (baud <= 0) return "Invalid baud rate " + std::to_string(baud);
    if (dataBits < 5 || dataBits > 8) return "Invalid data bits " + std::to_string(dataBits);
    if (stopBits != 1 && stopBits != 2) return "Invalid stop bits " + std::to_string(stopBits);
    const char p = lowerAscii(parity);
    if (p == '\0' || std::string_view("neoms").find(p) == std::string_view::npos)
        return "Invalid parity " + (std::isprint(static_cast<unsigned char>(parity))
                                        ? std::string(1, parity)
                                        : std::to_string(static_cast<unsigned char>(parity)));
    return {};
}

bool SerialPort::acceptSettings(const LineSettings& settings) {
    if (std::string why = settings.invalidReason(); !why.empty()) {
        lastError_ = std::move(why);
        return false;
    }
    settings_ = settings;
    settings_.parity = lowerAscii(settings.parity);
    return true;
}

std::string DeviceForComPort(int portNumber, const std::string& settingsFile) {
    if (!IsComPortNumber(portNumber)) return "";
    if (!settingsFile.empty())
        if (auto mapped = ini::GetProfileString(settingsFile, kSerialDevicesSection,
                                                "COM" + std::to_string(portNumber));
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
    return acceptSettings(settings) && (!isOpen() || applySettings());
}

namespace {

// The rates with a speed constant of their own; the custom-rate interface is for the others only,
// so that the line reads back as what it is set to.
speed_t standardSpeed(int baud) {
    static constexpr std::pair<int, speed_t> kRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& [rate, code] : kRates)
        if (rate == baud) return code;
    return B0;
}

}  // namespace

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
    tio.c_cflag |= sizes[settings_.dataBits - 5];  // 5 to 8: setSettings refuses the rest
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
    const speed_t standard = standardSpeed(settings_.baud);
    cfsetspeed(&tio, standard != B0 ? standard : B9600);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        lastError_ = std::strerror(errno);
        return false;
    }
    if (standard == B0 && !SetAnyBaudRate(fd_, settings_.baud)) {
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
        lastError_ = "No device for COM" + std::to_string(portNumber_) +
                     deviceMapLine(portNumber_, dev, settingsFile_);
        return false;
    }
    // Only a character device can be a serial line: a file or a pipe mapped by mistake is not
    // opened at all.
    struct stat st {};
    if (::stat(dev.c_str(), &st) == 0 && !S_ISCHR(st.st_mode)) {
        lastError_ = dev + ": " + kNotSerial;
        return false;
    }
    const int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = DeviceOpenError(dev, errno, deviceOverride_.empty() ? portNumber_ : 0, settingsFile_);
        return false;
    }
    termios probe{};
    if (::tcgetattr(fd, &probe) != 0) {
        lastError_ = dev + ": " + kNotSerial;
        ::close(fd);
        return false;
    }
    // Exclusive: another program (or the other port object) must not share the line.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        lastError_ = dev + ": " + kInUse;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    openDevice_ = dev;
    ++openings_;
    if (!applySettings()) {
        const std::string err = lastError_;
        close();
        lastError_ = err;
        return false;
    }
    setRts(rts_);
    setDtr(dtr_);
    // What came in while no one had the line open (bytes typed at a closed terminal, old replies)
    // belongs to no window that opens it now. Output is left alone: a close has already sent or
    // given up its own, and on a pseudo-terminal flushing it would throw away what the far end has
    // not yet read of the last close (a port closed and opened again at once loses its last bytes).
    ::tcflush(fd_, TCIFLUSH);
    input_.clear();
    pending_.clear();
    wireFreeAt_ = 0;
    const int lines = modemLines();
    lastRead_ = lines == kLinesFailed ? 0 : lines;
    lastLines_ = lastRead_;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { onWritable(); });
    return true;
}

namespace {
// The longest a close may take to send what was written before it. The last commands of a program
// that quits (a transmitter turned off, a modem reset) are written just before the port closes;
// output that needs longer on the line is given up rather than hold the program.
constexpr double kCloseDrainSeconds = 0.5;
}  // namespace

void TermiosSerialPort::close() {
    if (fd_ >= 0 && !pending_.empty()) flushPending();  // may lose the device
    // The kernel's count where the device keeps one; otherwise what the line's rate leaves unsent.
    const double unsent =
        std::max(lineSeconds(outputCount()),
                 wireFreeAt_ - MonotonicSeconds() + lineSeconds(static_cast<int>(pending_.size())));
    closeDescriptor(fd_ >= 0 && unsent <= kCloseDrainSeconds);
}

double TermiosSerialPort::lineSeconds(int bytes) const {
    const int bitsPerCharacter =
        1 + settings_.dataBits + (settings_.parity == 'n' ? 0 : 1) + settings_.stopBits;
    return static_cast<double>(bytes) * bitsPerCharacter / std::max(settings_.baud, 1);
}

// Kept output goes out as the kernel closes the line, which takes its line time; the rest is given
// up: with CTS held low the kernel would otherwise hold close() for the port's close wait (30 s by
// default), or until a FIFO that handshaking keeps full drains. Dropping hardware handshaking lets
// what the UART holds go out at once.
void TermiosSerialPort::closeDescriptor(bool keepOutput) {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0) {
        if (!keepOutput) ::tcflush(fd_, TCOFLUSH);
        termios tio{};
        if (::tcgetattr(fd_, &tio) == 0 && (tio.c_cflag & CRTSCTS)) {
            tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    fd_ = -1;
    pending_.clear();
}

// The descriptor of a device that went away is closed at once, and its owner is told once, after
// the call that found out has returned (a write in progress must not see the port reopened under
// it). An event for an opening that has since been closed and opened again is dropped.
void TermiosSerialPort::lose(const std::string& why) {
    closeDescriptor(false);
    lastError_ = openDevice_ + ": " + why;
    QTimer::singleShot(0, [alive = std::weak_ptr<bool>(alive_), this, opening = openings_] {
        if (alive.lock() && openings_ == opening && !isOpen()) raise(CommEvent::DeviceLost);
    });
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
    return flushPending();
}

bool TermiosSerialPort::flushPending() {
    while (!pending_.empty()) {
        const ssize_t n = ::write(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            wireFreeAt_ = std::max(wireFreeAt_, MonotonicSeconds()) + lineSeconds(static_cast<int>(n));
            pending_.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
        const int err = errno;
        pending_.clear();
        if (deviceGone(err)) {
            lose(std::strerror(err));
        } else {
            lastError_ = std::strerror(err);
            if (writeNotifier_) writeNotifier_->setEnabled(false);
        }
        return false;
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.empty());
    return true;
}

void TermiosSerialPort::onWritable() {
    const bool had = !pending_.empty();
    flushPending();
    if (had && pending_.empty()) raise(CommEvent::OutputLow);
}

void TermiosSerialPort::discardOutput() {
    pending_.clear();
    wireFreeAt_ = 0;
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

int TermiosSerialPort::outputCount() const {
    int queued = 0;
    if (fd_ >= 0 && ::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    return queued + static_cast<int>(pending_.size());
}

// One bounded read per notification: a line that never falls silent must not keep the event loop
// from its timers and windows. The notifier fires again while bytes are waiting. A read is never
// cut short, so the error marks below always arrive whole (the terminal layer holds less than a
// chunk).
void TermiosSerialPort::onReadable() {
    if (input_.size() + kReadChunk > kReceiveLimit) {
        readNotifier_->setEnabled(false);  // until the owner takes what it has
        return;
    }
    char buf[kReadChunk];
    ssize_t n;
    do n = ::read(fd_, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // A hang-up reads as the end of the file; a pulled adapter as an I/O error.
        lose(n == 0 ? kDisconnected : std::strerror(errno));
        return;
    }
    const std::string_view raw(buf, static_cast<size_t>(n));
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
    if (readNotifier_) readNotifier_->setEnabled(true);
    return out;
}

// A pseudo-terminal has no modem-control lines and says so (ENOTTY, EINVAL); a device that failed
// says EIO, ENXIO or ENODEV, and a closed port has no lines at all.
int TermiosSerialPort::modemLines(int* error) const {
    int lines = 0;
    if (fd_ < 0) return kLinesFailed;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0) return lines;
    if (error) *error = errno;
    return errno == ENOTTY || errno == EINVAL ? kNoModemLines : kLinesFailed;
}

namespace {
// A device without modem-control lines (a pseudo-terminal) reports them all on.
bool lineOn(int lines, int bit) {
    return lines == kNoModemLines || (lines >= 0 && (lines & bit));
}
}  // namespace

// Between the device going and the port finding it gone, a read of the lines fails: taken as the
// lines going low, it would have a window wait for a modem's restart that never happened.
int TermiosSerialPort::readLines() {
    int error = 0;
    const int lines = modemLines(&error);
    if (lines != kLinesFailed) {
        lastRead_ = lines;
    } else if (isOpen() && deviceGone(error)) {
        lose(std::strerror(error));
    }
    return lastRead_;
}

bool TermiosSerialPort::cts() {
    return lineOn(readLines(), TIOCM_CTS);
}
bool TermiosSerialPort::dsr() {
    return lineOn(readLines(), TIOCM_DSR);
}
bool TermiosSerialPort::cd() {
    return lineOn(readLines(), TIOCM_CAR);
}

void TermiosSerialPort::poll() {
    if (!isOpen()) return;
    const int lines = readLines();
    if (!isOpen() || lines < 0) return;
    const int changed = lines ^ lastLines_;
    lastLines_ = lines;
    if (changed & TIOCM_CTS) raise(CommEvent::CtsChanged);
    if (changed & TIOCM_DSR) raise(CommEvent::DsrChanged);
    if (changed & TIOCM_CAR) raise(CommEvent::CdChanged);
}

// ---------------------------------------------------------------------------------------------

bool FakeSerialPort::setSettings(const LineSettings& settings) {
    if (!acceptSettings(settings)) return false;
    settingsApplied.push_back(settings_);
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
    if (open_) {
        drainOutput();
        lineEvents.push_back("CLOSE");
    }
    open_ = false;
    input_.clear();
}

void FakeSerialPort::hangUp() {
    vanished_ = false;
    if (!open_) return;
    open_ = false;
    input_.clear();
    queued_.clear();
    lineEvents.push_back("HANGUP");
    lastError_ = kDisconnected;
    QTimer::singleShot(0, [alive = std::weak_ptr<bool>(alive_), this, opening = openCount] {
        if (alive.lock() && openCount == opening && !open_) raise(CommEvent::DeviceLost);
    });
}

void FakeSerialPort::setRts(bool on) {
    rts_ = on;
    lineEvents.push_back(on ? "RTS=1" : "RTS=0");
}

void FakeSerialPort::setDtr(bool on) {
    dtr_ = on;
    lineEvents.push_back(on ? "DTR=1" : "DTR=0");
}

bool FakeSerialPort::readLine(bool line) {
    if (vanished_) hangUp();
    return line;
}

bool FakeSerialPort::write(std::string_view bytes) {
    if (vanished_ && open_) {
        hangUp();
        return false;
    }
    if (!open_ || failWrites) {
        lastError_ = open_ ? "Write failed" : "Port is not open";
        return false;
    }
    writes.emplace_back(bytes);
    if (holdOutput)
        queued_.append(bytes);
    else
        send(bytes);
    return true;
}

void FakeSerialPort::discardOutput() {
    queued_.clear();
    stalledBytes = 0;
    lineEvents.push_back("DISCARD");
}

void FakeSerialPort::drainOutput() {
    if (!open_ || queued_.empty()) return;
    std::string out;
    out.swap(queued_);
    send(out);
}

void FakeSerialPort::send(std::string_view bytes) {
    sent.push_back({std::string(bytes), settings_.baud});
    if (!responder) return;
    // The reply arrives later, as from a real line, never inside the sender's call.
    std::string reply = responder(bytes);
    if (!reply.empty())
        QTimer::singleShot(0, [alive = std::weak_ptr<bool>(alive_), this, reply] {
            if (alive.lock()) receive(reply);
        });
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
    if (vanished_) hangUp();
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
