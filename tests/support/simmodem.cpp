#include "simmodem.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/caltable.h"
#include "core/datafile.h"
#include "core/devicelists.h"
#include "core/util/bytes.h"
#include "core/util/radioid.h"
#include "deck/deckimage.h"
#include "deck/tuneconv.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/socket.h"

namespace tgx::test {

namespace {

// Device 2 register 11 holds the setup port's rate code; code 15 is 19200 baud.
constexpr int kDteBaudRegister = 11;
constexpr int kDteCode19200 = 15;

std::string hexBytes(const int16_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += ByteToHex(bytes[i]);
    return text;
}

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

// A reply frame as the modem sends it: sub-address 0 and the data between STX and EOT, no CR added.
std::string replyFrame(std::string_view data, int unit, char opcode) {
    std::string frame(1, kSoh);
    frame += IdToAlpha(unit);
    frame += ".0";
    frame += opcode;
    frame += kStx;
    frame += data;
    frame += kEot;
    int check = 0;
    for (char c : frame) check ^= static_cast<unsigned char>(c);
    frame += static_cast<char>(check);
    return frame;
}

int hexField(std::string_view text) {
    return static_cast<int>(std::strtol(std::string(text).c_str(), nullptr, 16));
}

}  // namespace

SimModem::SimModem() : decoder_(std::make_unique<DmpDecoder>(store_, kPrimarySlotBase)) {}

SimModem::~SimModem() {
    notifier_.reset();
    if (masterFd_ >= 0) ::close(masterFd_);
    if (port_) port_->responder = nullptr;
}

void SimModem::loadRecord(const RadioParms& record) {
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
    }
    EncodeTableRecord(m.tableBytes, record);
    live = saved = factory = m;
    if (record.VersionInfo.shortId > 0) unitId = static_cast<int16_t>(record.VersionInfo.shortId);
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
        if (!checkBaud || port_->settings().baud == baud) receiveFromHost(written);
        return std::string();
    };
}

void SimModem::attach(platform::FakeSocket& socket) {
    socket_ = &socket;
}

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
            if (n <= 0) break;
            receiveFromHost(std::string_view(buffer, static_cast<size_t>(n)));
        }
    });
    return true;
}

std::vector<std::pair<int, int>> SimModem::registerList(int device) const {
    return {live.registers[device].begin(), live.registers[device].end()};
}

void SimModem::receiveFromHost(std::string_view bytes) {
    bytesIn += bytes.size();
    const double now = platform::MonotonicSeconds();
    // The request has to cross the line before the modem can answer it.
    if (paceBaud > 0) lineFreeAt_ = std::max(lineFreeAt_, now) + bytes.size() * 10.0 / paceBaud;
    if (nvx) {
        nvxLine_ += bytes;
        for (size_t e; (e = nvxLine_.find("\r\n")) != std::string::npos;) {
            const std::string line = nvxLine_.substr(0, e);
            nvxLine_.erase(0, e + 2);
            handleCommand(line);
        }
        return;
    }
    const DecodeResult r = decoder_->feed(bytes);
    for (int k = 0; k < r.count; ++k) {
        const DmpMessage& m = store_[decoder_->ring().slotIndex(r.ringIndex(k))];
        if (m.opCode == 's') handleCommand(m.data);
    }
}

void SimModem::handleCommand(const std::string& received) {
    // An empty request travels as a lone CR.
    std::string text = received;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    commands.push_back(text);
    if (!faultFromCommand.empty() && text == faultFromCommand) {
        fault = faultFrom;
        faultFromCommand.clear();
    }
    if (fault == Fault::Silent) return;
    if (fault == Fault::Garbage) {
        sendRaw("\x7f\xfe garbage \x13\x88");
        return;
    }
    if (fault == Fault::DropOne) {
        fault = Fault::None;
        (void)reply(text);  // the modem still acts on the request; only the answer is lost
        return;
    }
    if (text == "STATIONRESET" || text == "XSTATIONRESET 00") {
        if (nvx) {
            sendRaw("250 OK\r\n");
        } else {
            sendRaw(std::string(1, kAck));
        }
        ++resets;
        if (!answerReset || nvx) {
            if (nvx) live = saved;
            return;
        }
        live = saved;
        const auto code = live.registers[2].find(kDteBaudRegister);
        baud = code != live.registers[2].end() && code->second == kDteCode19200 ? 19200 : 9600;
        sendRaw(replyFrame("", unitId, 'r'), restartDelayMs);
        sendRaw(std::string(1, kEnq), restartDelayMs);
        return;
    }
    // A framed memory read is acknowledged before its answer.
    if (!nvx && text.rfind("MEM ", 0) == 0) sendRaw(std::string(1, kAck));
    const std::string answer = reply(text);
    if (!answer.empty()) sendText(answer);
}

std::string SimModem::reply(const std::string& text) const {
    auto self = const_cast<SimModem*>(this);
    Memory& m = self->live;
    auto starts = [&text](std::string_view prefix) { return text.rfind(prefix, 0) == 0; };
    if (text.empty() || text == "TVR_BANNER") return banner();
    if (text == "GETRev") {
        char line[32];
        std::snprintf(line, sizeof line, "%03d:%d\r\n", unitId, m.boardRev);
        return line;
    }
    if (text == "LIST") {
        char head[32];
        std::snprintf(head, sizeof head, "%03d: V%d.%02d ", unitId, m.major, m.minor);
        return head + m.listText + "\r\n";
    }
    if (starts("MEM ") && text.size() >= 8) {
        const int address = hexField(text.substr(4, 4));
        const auto byte = memoryBytes.find(address);
        char line[32];
        std::snprintf(line, sizeof line, "%03d:%04X %02X \r\n", unitId, (address + memAddressSkew) & 0xFFFF,
                      byte == memoryBytes.end() ? 0 : byte->second & 0xFF);
        return line;
    }
    if (text == "CWID") return cwidReadout();
    if (starts("CWID ")) {
        const size_t comma = text.find(',');
        const size_t q1 = text.find('"');
        const size_t q2 = text.rfind('"');
        if (comma == std::string::npos || q1 == std::string::npos || q2 <= q1) return "?\r\n";
        m.cwidInterval = static_cast<int16_t>(std::atoi(text.substr(5, comma - 5).c_str()));
        m.cwidText = text.substr(q1 + 1, q2 - q1 - 1).substr(0, 9);
        self->saved.cwidInterval = m.cwidInterval;
        self->saved.cwidText = m.cwidText;
        return cwidReadout();
    }
    if (text == "DECK00NOVPARD") return deckDump();
    for (int d = 0; d < 3; ++d) {
        const std::string dev = "DEV0" + std::to_string(d);
        if (text == dev + "NOVPARD") return deviceDump(d);
        if (starts(dev + "NOVSET ")) {
            const std::string pair = text.substr(dev.size() + 7);
            const size_t colon = pair.find(':');
            if (colon == std::string::npos) return "?\r\n";
            const int reg = std::atoi(pair.substr(0, colon).c_str());
            if (reg != 255) m.registers[d][reg] = std::atoi(pair.substr(colon + 1).c_str());
            return ok();
        }
    }
    if (starts("COMMENT:")) {
        m.comment = text.substr(8);
        return ok();
    }
    if (text == "DEV00SAVE") {
        self->saved.comment = m.comment;
        return ok();
    }
    if (starts("DECK00NOVSET ")) {
        const std::string rest = text.substr(13);
        if (rest.size() < 3 || rest[2] != ':') return "?\r\n";
        const int block = hexField(rest.substr(0, 2));
        if (block > kChannelCount) return "?\r\n";
        std::array<int16_t, 40> bytes{};
        if (HexTextToIntArray(bytes, rest.substr(3), 0) < 40) return "?\r\n";
        (block == 0 ? m.deckHeader : m.channelBlocks[block - 1]) = bytes;
        return ok();
    }
    if (text == "DECK00NOVSAVE") {
        self->saved.deckHeader = m.deckHeader;
        self->saved.channelBlocks = m.channelBlocks;
        return ok();
    }
    if (starts("DECK00NOVTABLEGET ")) return tableBlock(hexField(text.substr(18, 4)));
    if (starts("DECK00NOVTABLESET ")) {
        const int start = hexField(text.substr(18, 4));
        if (start < 0 || start >= 800) return "?\r\n";
        HexTextToIntArray(std::span<int16_t>(m.tableBytes).subspan(static_cast<size_t>(start)),
                          text.substr(22), 0);
        return ok();
    }
    if (text == "DECK00NOVTABLESAVE") {
        self->saved.tableBytes = m.tableBytes;
        return ok();
    }
    if (text == "NOVSAVE") {
        self->saved.registers = m.registers;
        return ok();
    }
    if (text == "FACTORYDEFAULTS") {
        self->live = self->saved = factory;
        return ok();
    }
    char line[32];
    std::snprintf(line, sizeof line, "%03d:Unknown Command\r\n", unitId);
    return line;
}

std::string SimModem::ok() const {
    char line[16];
    std::snprintf(line, sizeof line, "%03d:Ok\r\n", unitId);
    return line;
}

std::string SimModem::banner() const {
    char head[64];
    std::snprintf(head, sizeof head, "%03d:VANTORELL v%d.%02d.%02d ", unitId, live.major, live.minor,
                  live.revision);
    return head + live.modelWord + " " + IdToAlpha(live.serialNumber) + " \"" + live.comment + "\"\r\n";
}

std::string SimModem::cwidReadout() const {
    char head[48];
    std::snprintf(head, sizeof head, "%03d:CWID is  %03d,\"", unitId, live.cwidInterval);
    return head + live.cwidText + "\",K\r\n";
}

std::string SimModem::deckDump() const {
    char head[32];
    std::snprintf(head, sizeof head, "%03d:Radio Deck  0\r", unitId);
    std::string text = head;
    text += "000:" + hexBytes(live.deckHeader.data(), 40) + "\r";
    const bool sixteen = live.modelWord == "Talvora-GX" && live.major * 100 + live.minor >= 221;
    for (int c = 0; c < (sixteen ? kChannelCount : 1); ++c) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d:", c + 1);
        text += key + hexBytes(live.channelBlocks[c].data(), 40) + "\r";
    }
    return text + "\n";
}

std::string SimModem::deviceDump(int device) const {
    char head[32];
    std::snprintf(head, sizeof head, "%03d:Device  %d\r", unitId, device);
    std::string text = head;
    int n = 0;
    for (const auto& [reg, value] : live.registers[device]) {
        char pair[16];
        std::snprintf(pair, sizeof pair, "%03d:%03d", reg, value);
        text += pair;
        text += ++n % 4 == 0 ? "\r" : ", ";
    }
    return text + "255:000\r\n";
}

std::string SimModem::tableBlock(int start) const {
    if (start < 0 || start + 32 > 800) return "?\r\n";
    char head[48];
    std::snprintf(head, sizeof head, "%03d:Radio Deck 0 Table \r%04X:", unitId, start);
    return head + hexBytes(live.tableBytes.data() + start, 32) + "\r\n";
}

void SimModem::sendText(const std::string& text) {
    if (nvx) {
        sendRaw(text);
        return;
    }
    for (size_t at = 0; at < text.size(); at += maxFrameData) {
        std::string frame = replyFrame(std::string_view(text).substr(at, maxFrameData), unitId, 's');
        if (fault == Fault::ShortFrame) frame.resize(frame.size() / 2);
        sendRaw(frame);
    }
}

void SimModem::sendRaw(std::string bytes, int extraDelayMs) {
    double delayMs = extraDelayMs + (fault == Fault::Late ? lateMs : 0);
    if (paceBaud > 0) {
        const double now = platform::MonotonicSeconds();
        lineFreeAt_ = std::max(lineFreeAt_, now + extraDelayMs / 1000.0) + bytes.size() * 10.0 / paceBaud;
        delayMs = std::max(delayMs, (lineFreeAt_ - now) * 1000.0);
    }
    bytesOut += bytes.size();
    ++pending_;
    QTimer::singleShot(static_cast<int>(std::ceil(delayMs)), Qt::PreciseTimer, this,
                       [this, bytes = std::move(bytes)] { deliver(bytes); });
}

void SimModem::deliver(const std::string& bytes) {
    --pending_;
    if (socket_) {
        socket_->playData(bytes);
    } else if (port_) {
        port_->receive(bytes);
    } else if (masterFd_ >= 0) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
}

}  // namespace tgx::test
