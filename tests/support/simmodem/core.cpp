// The simulated modem's core: request decoding, the command table, reply framing, line ends,
// acknowledgements, faults, and a line that can be paced at a baud rate.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "core/caltable.h"
#include "core/datafile.h"
#include "core/defaults.h"
#include "core/devicelists.h"
#include "deck/deckimage.h"
#include "deck/tuneconv.h"
#include "group.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/socket.h"

namespace tgx::test {

namespace {

constexpr char kSoh = 1, kStx = 2, kEot = 4, kAck = 6, kDle = 16;
// Device 2 register 11 holds the setup port's rate code; code 15 is 19200 baud.
constexpr int kDteBaudRegister = 11;
constexpr int kDteCode19200 = 15;
// Device 0 registers 159 and 160 hold the unit's short ID (high bits and low byte).
constexpr int kShortIdHighRegister = 159;
constexpr int kShortIdLowRegister = 160;
// A paced line hands the bytes over in slices of about this long, as a UART's receive interrupts
// would, rather than one frame at once.
constexpr double kSliceSeconds = 0.005;
// Longest request the modem takes; anything longer is dropped as line noise.
constexpr size_t kMaxRequestData = 4096;
// Unit addresses run to 1023 (ten bits of short ID).
constexpr int64_t kMaxUnit = 1023;

std::string listTextOf(const ListInfo& l) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "P=%04X A=%04X R=%04X N=%04X US=%02X RT=%08X MT=%02X SM=%02X T1=%02X X%02X T2=%02X PM=%02X "
                  "RM=%02X DM=%02X BF=%04X/%04X",
                  l.packetsSent & 0xFFFF, l.packetsAccepted & 0xFFFF, l.retriesSent & 0xFFFF,
                  l.noAcknowledges & 0xFFFF, l.unitStatus & 0xFF, static_cast<unsigned>(l.runningTime * 3),
                  l.maxTries & 0xFF, l.stationMode & 0xFF, l.txTurnOn & 0xFF, l.txMultiplier & 0xFF,
                  l.txTurnOff & 0xFF, l.parmsVer & 0xFF, l.radioVer & 0xFF, l.diagsVer & 0xFF,
                  l.buffersFree & 0xFFFF, l.buffersTotal & 0xFFFF);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A byte in deck order holds the register byte with its bits the other way round.
int16_t reversedBits(int16_t value) {
    int16_t out = 0;
    for (int b = 0; b < 8; ++b)
        if (value & (1 << b)) out = static_cast<int16_t>(out | (1 << (7 - b)));
    return out;
}

// One channel block as the other tool rounds it: the front-end, modulation and power DAC values and
// each synthesizer word's interpolated CN (SA7025) or FC (SA7026) value one lower. The words are 13
// bytes in reversed order, the receive word first and the transmit word from byte 15.
void roundElsewhere(std::array<int16_t, 40>& block, const RadioInfo& radio) {
    auto lower = [](int16_t& v) {
        if (v > 0) --v;
    };
    for (const int at : {13, 28, 30}) lower(block[at]);
    if (radio.radioType == 3 || radio.radioType == 4) return;
    const int interpolated = 12 - (radio.sa7026Synth ? 6 : 5);
    for (const int word : {0, 15}) {
        int16_t value = reversedBits(block[word + interpolated]);
        lower(value);
        block[word + interpolated] = reversedBits(value);
    }
}

// The short ID the registers of device 0 name; 0 when they name none.
int shortIdOf(const SimModem::Memory& m) {
    const auto& dev0 = m.registers[0];
    const auto low = dev0.find(kShortIdLowRegister);
    if (low == dev0.end()) return 0;
    const auto high = dev0.find(kShortIdHighRegister);
    return ((high == dev0.end() ? 0 : high->second) * 256 + low->second) & 1023;
}

}  // namespace

// ---- Command table and group registry ----

void SimCommandTable::add(std::map<std::string, Alternatives>& into, const std::string& key,
                          SimHandler handler, const char* what) {
    auto& alternatives = into[key];
    for (const auto& a : alternatives)
        if (a.group == installing_)
            throw std::logic_error(std::string("simulated modem: ") + what + " \"" + key +
                                   "\" registered twice by group \"" + installing_ + "\"");
    alternatives.push_back({installing_, std::move(handler)});
}

void SimCommandTable::exact(const std::string& command, SimHandler handler) {
    add(exact_, command, std::move(handler), "command");
}

void SimCommandTable::prefix(const std::string& prefix, SimHandler handler) {
    if (prefix.empty()) throw std::logic_error("simulated modem: empty prefix");
    add(prefix_, prefix, std::move(handler), "prefix");
}

const SimHandler* SimCommandTable::choose(const Alternatives& alternatives) const {
    for (const auto& a : alternatives)
        if (!preferred_.empty() && a.group == preferred_) return &a.handler;
    return &alternatives.front().handler;
}

const SimHandler* SimCommandTable::find(const std::string& text, std::string& args) const {
    if (const auto it = exact_.find(text); it != exact_.end()) {
        args.clear();
        return choose(it->second);
    }
    const Alternatives* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [prefix, alternatives] : prefix_) {
        if (prefix.size() > bestLength && text.compare(0, prefix.size(), prefix) == 0) {
            best = &alternatives;
            bestLength = prefix.size();
        }
    }
    if (!best) return nullptr;
    args = text.substr(bestLength);
    return choose(*best);
}

namespace {
std::map<std::string, SimModemGroupFactory>& groupRegistry() {
    static std::map<std::string, SimModemGroupFactory> groups;
    return groups;
}
}  // namespace

SimModemGroupRegistration::SimModemGroupRegistration(const char* name, SimModemGroupFactory factory) {
    if (!groupRegistry().emplace(name, std::move(factory)).second)
        throw std::logic_error(std::string("simulated modem: group \"") + name + "\" registered twice");
}

const std::map<std::string, SimModemGroupFactory>& SimModemGroups() {
    return groupRegistry();
}

std::string SimHexBytes(const int16_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        const unsigned v = static_cast<unsigned>(bytes[i]) & 0xFF;
        text += digits[v >> 4];
        text += digits[v & 15];
    }
    return text;
}

int SimHexField(std::string_view text) {
    int value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) break;
        value = value * 16 + d;
    }
    return value;
}

size_t SimReadHexBytes(int16_t* bytes, size_t capacity, std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n < capacity;) {
        if (text[i] == ' ' || text[i] == ',') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || hexDigit(text[i]) < 0 || hexDigit(text[i + 1]) < 0) break;
        bytes[n++] = static_cast<int16_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
        i += 2;
    }
    return n;
}

std::string SimIdToAlpha(uint32_t id) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%X", id);
    std::string letters;
    for (const char* p = hex; *p; ++p) {
        const int d = hexDigit(*p);
        letters += static_cast<char>(d == 0 ? 'P' : 'A' + d - 1);
    }
    return letters;
}

// ---- The modem ----

SimModem::SimModem() : table_(std::make_unique<SimCommandTable>()) {
    for (const auto& [name, make] : SimModemGroups()) {
        groups_.push_back(make(*this));
        table_->setInstallingGroup(name);
        groups_.back()->install(*table_);
    }
    table_->setInstallingGroup({});
    pumpTimer_.setSingleShot(true);
    pumpTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pumpTimer_, &QTimer::timeout, this, [this] { pump(); });
    // Looks at the line's rate every millisecond while bytes are on the wire.
    wireWatch_.setInterval(1);
    wireWatch_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wireWatch_, &QTimer::timeout, this, [this] { watchWire(); });
}

void SimModem::prefer(const std::string& group) {
    table_->prefer(group);
}

SimModem::~SimModem() {
    notifier_.reset();
    if (masterFd_ >= 0) ::close(masterFd_);
    if (port_) port_->responder = nullptr;
}

RadioParms SimModem::DefaultRecord() {
    RadioParms record{};
    // A Q610 in its 450 MHz range: its default channels lie clear of the restricted bands.
    record.RadioInfo.radioType = 0;
    record.RadioInfo.radioRange = 5;
    BuildDefaultParameters(record, true);
    record.VersionInfo.modemType = "Talvora-GX";
    record.VersionInfo.modemTypeCode = 2;
    record.VersionInfo.firmwareMajorVersion = 2;
    record.VersionInfo.firmwareMinorVersion = 21;
    record.VersionInfo.firmwareRevision = 3;
    record.VersionInfo.serialNumber = 0xABCD;
    record.VersionInfo.shortId = 1;
    record.VersionInfo.comment = "Simulated modem";
    record.Device0Parms.originAddress = 1;
    return record;
}

void SimModem::loadRecord(const RadioParms& record, DeckSource deckSource) {
    Memory m;
    const VersionInfo& v = record.VersionInfo;
    if (!v.modemType.empty()) m.modelWord = v.modemType;
    if (v.firmwareMajorVersion || v.firmwareMinorVersion) {
        m.major = v.firmwareMajorVersion;
        m.minor = v.firmwareMinorVersion;
        m.revision = v.firmwareRevision;
    }
    if (v.serialNumber > 0) m.serialNumber = static_cast<uint32_t>(v.serialNumber);
    if (v.boardRev > 0) m.boardRev = v.boardRev;
    ListInfo list = record.ListInfo;
    list.parmsVer = std::min<int16_t>(list.parmsVer, 0);
    list.radioVer = std::min<int16_t>(list.radioVer, 0);
    m.listText = listTextOf(list);
    m.comment = v.comment;
    m.cwidInterval = record.CwidInfo.interval;
    m.cwidText = record.CwidInfo.string;

    ParmList pairs;
    for (int d = 0; d < 3; ++d) {
        d == 0   ? BuildDev0List(pairs, record)
        : d == 1 ? BuildDev1List(pairs, record)
                 : BuildDev2List(pairs, record);
        for (const ParmPair& p : pairs)
            if (p.parmNumber != 255) m.registers[d][p.parmNumber] = p.parmValue & 0xFF;
    }
    TuneParms tune;
    ParmsToTune(tune, record, 0);
    BuildDeckHeader(m.deckHeader, tune);
    for (int c = 0; c < kChannelCount; ++c) {
        ParmsToTune(tune, record, static_cast<int16_t>(c));
        BuildDeckSynth(m.channelBlocks[c], tune, true, false);
        if (deckSource == DeckSource::Elsewhere) roundElsewhere(m.channelBlocks[c], record.RadioInfo);
    }
    EncodeTableRecord(m.tableBytes, record);
    live = saved = factory = m;
    if (const int id = shortIdOf(m); id > 0)
        unitId = static_cast<int16_t>(id);
    else if (v.shortId > 0)
        unitId = static_cast<int16_t>(v.shortId);
}

bool SimModem::loadDataFile(const std::string& fileName) {
    RadioParms record;
    if (!LoadDataFile(record, fileName)) return false;
    loadRecord(record);
    return true;
}

void SimModem::attach(platform::FakeSerialPort& port) {
    port_ = &port;
    port.responder = [this](std::string_view written) {
        if (onRead) onRead(port_->settings().baud, written);
        if (!checkBaud || port_->settings().baud == baud)
            receiveFromHost(written);
        else
            garbledBytes += written.size();
        return std::string();
    };
}

void SimModem::onWire(size_t bytes) {
    const double now = platform::MonotonicSeconds();
    wireRate_ = lineBaud();
    wireEndsAt_ = std::max(now, wireEndsAt_) + static_cast<double>(bytes) * 10.0 / std::max(wireRate_, 1);
    if (!wireWatch_.isActive()) wireWatch_.start();
}

// The rate changed before the last byte read had crossed: the bytes still on the wire were garbled.
// The modem times the wire from when it read the bytes, a little after they were written: a change
// that comes within half a byte time of the wire's end garbles nothing the modem would miss.
void SimModem::watchWire() {
    const double now = platform::MonotonicSeconds();
    if (wireRate_ != 0 && lineBaud() != wireRate_ && now < wireEndsAt_ - 1e-6)
        garbledBytes += static_cast<uint64_t>(std::floor((wireEndsAt_ - now) * wireRate_ / 10.0 + 0.5));
    if (lineBaud() != wireRate_ || now >= wireEndsAt_) {
        wireRate_ = 0;
        wireEndsAt_ = now;
        wireWatch_.stop();
    }
}

size_t SimModem::unreadOnPty() const {
    int count = 0;
    if (masterFd_ < 0 || ::ioctl(masterFd_, FIONREAD, &count) != 0) return 0;
    return static_cast<size_t>(std::max(count, 0));
}

int SimModem::lineBaud() const {
    if (port_) return port_->settings().baud;
    termios line{};
    if (masterFd_ >= 0 && ::tcgetattr(masterFd_, &line) == 0) {
        // The terminal's master side reads the settings the program gave its slave side.
        switch (::cfgetospeed(&line)) {
            case B1200:
                return 1200;
            case B2400:
                return 2400;
            case B4800:
                return 4800;
            case B9600:
                return 9600;
            case B19200:
                return 19200;
            case B38400:
                return 38400;
            case B57600:
                return 57600;
            case B115200:
                return 115200;
            default:
                return -1;
        }
    }
    return 0;
}

void SimModem::attach(platform::FakeSocket& socket) {
    socket_ = &socket;
}

namespace {
constexpr int kIdleLineRetryMs = 100;  // how often a terminal nobody holds is looked at
}  // namespace

bool SimModem::openPty() {
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) return false;
    const char* name = ::ptsname(masterFd_);
    if (!name) return false;
    slaveName_ = name;
    notifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
            if (n > 0) {
                if (onRead) onRead(lineBaud(), std::string_view(buffer, static_cast<size_t>(n)));
                if (checkPtyBaud) watchWire();
                if (checkPtyBaud && lineBaud() != baud) {
                    // Read off the line all the same: taken, though nothing could be made of it.
                    bytesIn += static_cast<uint64_t>(n);
                    garbledBytes += static_cast<uint64_t>(n);
                } else {
                    if (checkPtyBaud) onWire(static_cast<size_t>(n));
                    receiveFromHost(std::string_view(buffer, static_cast<size_t>(n)));
                }
                continue;
            }
            // While nothing holds the terminal's other end (between two runs of the program) the line
            // reads as hung up and stays readable: listen again a little later instead of spinning.
            if (n < 0 && errno == EIO) {
                notifier_->setEnabled(false);
                QTimer::singleShot(kIdleLineRetryMs, this, [this] {
                    if (notifier_) notifier_->setEnabled(true);
                });
            }
            break;
        }
    });
    return true;
}

std::vector<std::pair<int, int>> SimModem::registerList(int device) const {
    return {live.registers[device].begin(), live.registers[device].end()};
}

void SimModem::receiveFromHost(std::string_view bytes) {
    bytesIn += bytes.size();
    // The request has to cross the line before the modem can answer it.
    if (paceBaud > 0)
        inFreeAt_ = std::max(inFreeAt_, platform::MonotonicSeconds()) + bytes.size() * 10.0 / paceBaud;
    if (rawReceiver) {
        rawReceiver(bytes);
        return;
    }
    if (nvx) {
        nvxLine_ += bytes;
        for (size_t e; (e = nvxLine_.find("\r\n")) != std::string::npos;) {
            const std::string line = nvxLine_.substr(0, e);
            nvxLine_.erase(0, e + 2);
            handleCommand(line, 0);
        }
        return;
    }
    decodeFrames(bytes);
}

// The request frames of the setup port: SOH, the unit's address letters, "." and a sub-address
// digit, the opcode letter, an optional DLE for a transparent frame, STX, the data, EOT and the
// exclusive OR of everything counted. Anything between frames (the program's own ACKs) is passed
// over; a frame that breaks the form or fails its check is dropped.
void SimModem::decodeFrames(std::string_view bytes) {
    for (const char c : bytes) {
        const uint8_t v = static_cast<uint8_t>(c);
        const bool dle = c == kDle;
        if (state_ != 0 && !(dle && (state_ == 4 || (state_ == 5 && transparent_)))) check_ ^= v;
        switch (state_) {
            case 0:
                if (c == kSoh) {
                    state_ = 1;
                    check_ = v;
                    letters_.clear();
                    data_.clear();
                    transparent_ = false;
                    opcode_ = 0;
                }
                break;
            case 1:
                if (c >= 'A' && c <= 'P' && letters_.size() < 8) {
                    letters_ += c;
                } else if (c == '.') {
                    state_ = 2;
                } else if (c >= 'a' && c <= 'z') {
                    opcode_ = c;
                    state_ = 4;
                } else {
                    state_ = 0;
                }
                break;
            case 2:
                state_ = c >= '0' && c <= '9' ? 3 : 0;
                break;
            case 3:
                opcode_ = c;
                state_ = c >= 'a' && c <= 'z' ? 4 : 0;
                break;
            case 4:
                if (dle) {
                    transparent_ = true;
                } else {
                    state_ = c == kStx ? 5 : c == kEot ? 7 : 0;
                }
                break;
            case 5:
                if (transparent_ && dle) {
                    state_ = 6;
                } else if (!transparent_ && c == kEot) {
                    state_ = 7;
                } else if (data_.size() >= kMaxRequestData || (dle && !transparent_)) {
                    state_ = 0;
                } else {
                    data_ += c;
                }
                break;
            case 6:
                if (c == kEot) {
                    state_ = 7;
                } else {
                    data_ += c;
                    state_ = 5;
                }
                break;
            case 7: {
                state_ = 0;
                if (check_ != 0 || opcode_ != 's') break;
                int64_t address = 0;
                for (const char letter : letters_) address = address * 16 + (letter & 15);
                handleCommand(data_, address);
                break;
            }
        }
    }
}

void SimModem::handleCommand(const std::string& received, int64_t unitAddress) {
    // The data of a request ends at its CR; an empty request is the banner request.
    const std::string text = received.substr(0, received.find_first_of("\r\n"));
    commands.push_back(text);
    if (!faultFromCommand.empty() && text == faultFromCommand) {
        fault = faultFrom;
        faultFromCommand.clear();
    }
    if (faultWhen && faultWhen(text)) {
        fault = faultFrom;
        faultWhen = nullptr;
    }
    if (fault == Fault::LoseOne) {
        fault = Fault::None;
        commands.pop_back();
        return;
    }
    // A unit answers requests to address 0, to its own short ID and to the remote units it stands for.
    if (unitAddress > kMaxUnit ||
        (unitAddress != 0 && unitAddress != unitId && !remoteUnits.contains(static_cast<int>(unitAddress))))
        return;
    const int unit = static_cast<int>(unitAddress);
    if (fault == Fault::Silent) return;
    if (fault == Fault::Garbage) {
        sendRaw("\x7f\xfe garbage \x13\x88");
        return;
    }
    std::string args;
    const SimHandler* handler = table_->find(text, args);
    if (!handler) return;  // an unknown command gets no answer at all
    acked_ = false;
    if (refused.contains(text) || fault == Fault::Refusing) {
        answer(unitPrefix() + "Invalid Data");
        return;
    }
    // Fault::DropOne: the modem still acts on the request; only what it says is lost.
    muted_ = fault == Fault::DropOne;
    if (muted_) fault = Fault::None;
    holding_ = holdWhen && holdWhen(text);
    // A remote unit's answer comes over the radio from its own address.
    remoteAnswering_ = unit != 0 && unit != unitId ? unit : -1;
    if (otherUnitWhen && otherUnitWhen(text)) remoteAnswering_ = otherUnit;
    handlingAs_ = unitId;
    (*handler)(SimRequest{text, args, unit});
    remoteAnswering_ = -1;
    muted_ = false;
    holding_ = false;
    // Fault::Repeat: the whole answer once more, after the first.
    for (std::string& bytes : repeats_) sendRaw(std::move(bytes));
    repeats_.clear();
}

std::string SimModem::unitPrefix() const {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d:", unitId);
    return prefix;
}

void SimModem::acknowledge() {
    if (nvx || acked_) return;
    acked_ = true;
    sendRaw(std::string(1, kAck));
}

void SimModem::answer(const std::vector<std::string>& lines) {
    const char* end = lineEnd == LineEnd::CrLf ? "\r\n" : "\r";
    std::string text;
    for (const std::string& line : lines) text += line + end;
    if (nvx) {
        sendRaw(text);
        if (fault == Fault::Repeat) repeats_.push_back(text);
        return;
    }
    if (ack == Ack::EveryRequest) acknowledge();
    const size_t step = maxFrameData > 0 ? maxFrameData : text.size();
    for (size_t at = 0; at < text.size(); at += step) {
        std::string bytes = frame(std::string_view(text).substr(at, step), 's');
        if (fault == Fault::ShortFrame) bytes.resize(bytes.size() / 2);
        sendRaw(bytes);
        if (fault == Fault::Repeat) repeats_.push_back(bytes);
    }
}

void SimModem::sendFrame(char opcode, std::string_view data, int delayMs) {
    sendRaw(frame(data, opcode), delayMs);
}

void SimModem::sendBytes(std::string bytes, int delayMs) {
    sendRaw(std::move(bytes), delayMs);
}

void SimModem::restartFromSaved() {
    live = saved;
    const auto code = live.registers[2].find(kDteBaudRegister);
    baud = code != live.registers[2].end() && code->second == kDteCode19200 ? 19200 : 9600;
    if (const int id = shortIdOf(live); id > 0) unitId = static_cast<int16_t>(id);
    for (const auto& g : groups_) g->onRestart();
}

void SimModem::shortIdWritten() {
    if (const int id = shortIdOf(live); newIdAtOnce && id > 0) unitId = static_cast<int16_t>(id);
}

// A frame from the modem: its address letters, sub-address 0, the opcode, and the data between STX
// and EOT. The data carries its own line ends; a frame whose data holds an EOT is sent transparent.
std::string SimModem::frame(std::string_view data, char opcode) const {
    const bool transparent = data.find(kEot) != std::string_view::npos;
    std::string bytes(1, kSoh);
    // A group that answers as another unit for a while (unitId changed) names that unit.
    const int sender = remoteAnswering_ >= 0 && unitId == handlingAs_ ? remoteAnswering_ : unitId;
    bytes += SimIdToAlpha(static_cast<uint32_t>(sender));
    bytes += ".0";
    bytes += opcode;
    if (transparent) bytes += kDle;
    bytes += kStx;
    uint8_t check = 0;
    for (const char c : bytes)
        if (c != kDle) check ^= static_cast<uint8_t>(c);
    for (const char c : data) {
        if (transparent &&
            std::string_view("\x00\x01\x02\x05\x06\x10\x13\x15", 8).find(c) != std::string_view::npos)
            bytes += kDle;
        bytes += c;
        check ^= static_cast<uint8_t>(c);
    }
    if (transparent) bytes += kDle;
    bytes += kEot;
    check ^= static_cast<uint8_t>(kEot);
    bytes += static_cast<char>(check);
    return bytes;
}

void SimModem::releaseHeld(size_t count) {
    std::string bytes = held_.substr(0, count);
    held_.erase(0, bytes.size());
    sendRaw(std::move(bytes));
}

void SimModem::sendRaw(std::string bytes, int extraDelayMs) {
    if (muted_ || bytes.empty()) return;
    if (holding_) {
        held_ += bytes;
        return;
    }
    const double now = platform::MonotonicSeconds();
    double notBefore = now + (extraDelayMs + (fault == Fault::Late ? lateMs : 0)) / 1000.0;
    if (paceBaud > 0) notBefore = std::max(notBefore, inFreeAt_);
    bytesOut += bytes.size();
    out_.push_back({std::move(bytes), notBefore});
    if (!pumpTimer_.isActive()) pumpTimer_.start(0);
}

// Hands the next bytes to the program. Unpaced, each write goes over whole, one per turn of the
// event loop. Paced, the head write goes in slices, each handed over once it has crossed the line.
void SimModem::pump() {
    if (out_.empty()) return;
    const double now = platform::MonotonicSeconds();
    double arrives = 0;
    if (!takeSlice(now, arrives)) {
        pumpTimer_.start(static_cast<int>(std::ceil((arrives - now) * 1000)));
        return;
    }
    if (!out_.empty()) pumpTimer_.start(0);
}

bool SimModem::takeSlice(double now, double& arrives) {
    Outgoing& head = out_.front();
    double start = head.notBefore;
    if (paceBaud > 0) start = std::max(start, outFreeAt_);
    std::string slice;
    if (paceBaud <= 0) {
        arrives = start;
        if (arrives > now) return false;
        slice = std::move(head.bytes);
    } else {
        const size_t sliceBytes = std::max<size_t>(1, static_cast<size_t>(paceBaud / 10 * kSliceSeconds));
        const size_t n = std::min(sliceBytes, head.bytes.size());
        arrives = std::max(start, outFreeAt_) + n * 10.0 / paceBaud;
        if (arrives > now) return false;
        outFreeAt_ = arrives;
        slice = head.bytes.substr(0, n);
        head.bytes.erase(0, n);
    }
    if (out_.front().bytes.empty()) out_.pop_front();
    deliver(slice);
    return true;
}

double SimModem::nextArrival() const {
    if (out_.empty()) return std::numeric_limits<double>::infinity();
    const Outgoing& head = out_.front();
    double start = head.notBefore;
    if (paceBaud <= 0) return start;
    start = std::max(start, outFreeAt_);
    const size_t sliceBytes = std::max<size_t>(1, static_cast<size_t>(paceBaud / 10 * kSliceSeconds));
    return start + std::min(sliceBytes, head.bytes.size()) * 10.0 / paceBaud;
}

int SimModem::deliverDue() {
    const double now = platform::MonotonicSeconds();
    int slices = 0;
    double arrives = 0;
    while (!out_.empty() && takeSlice(now, arrives)) ++slices;
    return slices;
}

void SimModem::deliver(const std::string& bytes) {
    if (socket_) {
        socket_->playData(bytes);
    } else if (port_) {
        port_->receive(bytes);
    } else if (masterFd_ >= 0) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                // The terminal's buffer is full: the rest goes first once it drains.
                out_.push_front({bytes.substr(done), 0});
                pumpTimer_.start(5);
                return;
            } else {
                return;
            }
        }
    }
}

}  // namespace tgx::test
