/*
 * Plays a boot loader's dialogue over a simulated modem's link by taking over its raw receiver.
 * Power-on installs that receiver and sets the modem's rate; received bytes then gather in one
 * buffer, from which requests are taken one at a time as they become complete. Each request
 * updates counters or stored blocks, and its reply passes through one function that the silent
 * switch can mute. The restart request hands the link back to the modem's own decoder, and a timer
 * delays the restart message while the line is still at the loader's rate.
 */
#include "bootloader.h"

#include <cstdio>

#include "simmodem.h"

namespace tgx::test {

namespace {

constexpr int kLoaderBaud = 38400;
constexpr char kEtx = 0x03;
constexpr char kDle = 0x10;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Digits of the bytes in memory order, least significant first.
std::string HexLe(unsigned value, int bytes) {
    // Masking each byte keeps it at two digits, since the width given to Hex is only a minimum:
    // 0x73FB over two bytes gives "FB73".
    std::string s;
    for (int k = 0; k < bytes; ++k) s += Hex((value >> (8 * k)) & 255, 2);
    return s;
}

// Bitwise CRC-32 without the final inversion: "123456789" gives 0x340BC6D9, the complement of the
// usual 0xCBF43926.
uint32_t JamCrc(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

}  // namespace

SimBootLoader::SimBootLoader(SimModem& modem) : modem_(&modem) {
    lineWatch_.setInterval(1);
    QObject::connect(&lineWatch_, &QTimer::timeout, [this] { restartOnceLineIsBack(); });
}

void SimBootLoader::restartOnceLineIsBack() {
    // Switching the power on again during the wait cancels the restart message, because the loader
    // is then awake and owns the link.
    if (!modem_ || awake_) {
        lineWatch_.stop();
        return;
    }
    // The program hears nothing until it has switched its end of the line back from the loader's
    // rate; a link without a rate of its own (a socket) has nothing to switch.
    if (modem_->lineBaud() == kLoaderBaud) {
        lineWatch_.start();
        return;
    }
    lineWatch_.stop();
    modem_->sendFrame('r', "");
    modem_->sendBytes(std::string(1, '\x05'));
}

SimBootLoader::~SimBootLoader() {
    // The receiver captures this object, so it must not outlive it; the modem may already be gone.
    if (modem_) modem_->rawReceiver = nullptr;
}

void SimBootLoader::powerOff() {
    lineWatch_.stop();
    powered_ = false;
    awake_ = false;
    input_.clear();
    // An empty function, not nullptr: with no receiver set, the bytes would go to the modem's
    // request decoder.
    modem_->rawReceiver = [](std::string_view) {};
    if (setDsr) setDsr(false);
}

void SimBootLoader::powerOn() {
    powered_ = true;
    awake_ = true;
    input_.clear();
    modem_->baud = kLoaderBaud;
    modem_->rawReceiver = [this](std::string_view bytes) { receive(bytes); };
    if (setDsr) setDsr(true);
}

std::string SimBootLoader::readBack(int firstSector, int count) const {
    std::string bytes;
    for (int s = firstSector; s < firstSector + count; ++s) {
        const auto it = sectors.find(s);
        bytes += it != sectors.end() ? it->second : std::string(static_cast<size_t>(bytesPerSector), '\xFF');
    }
    return bytes;
}

void SimBootLoader::releaseAck() {
    if (!ackHeld_) return;
    // One "0>" goes out however many blocks arrived during the hold.
    ackHeld_ = false;
    holdAckOf = -1;
    answer("0>");
}

void SimBootLoader::heard(const std::string& request) {
    if (ackHeld_) heardWhileHeld.push_back(request);
}

void SimBootLoader::answer(const std::string& text, int delayMs) {
    if (!silent) modem_->sendBytes(text, delayMs);
}

void SimBootLoader::receive(std::string_view bytes) {
    input_.append(bytes);
    // "R" clears awake_, so bytes that follow it in the same read are not taken as loader
    // requests.
    while (awake_ && !input_.empty() && takeOne()) {
    }
}

bool SimBootLoader::takeOne() {
    static constexpr std::string_view kWake = "BOOT-ME!\r";
    static constexpr std::string_view kErase = "EnVR";
    const std::string_view in(input_);
    // Compares only as much as has arrived: "BOO" matches so far and waits for more, while "BX"
    // fails here and its "B" counts as noise.
    if (kWake.substr(0, std::min(in.size(), kWake.size())) ==
        in.substr(0, std::min(in.size(), kWake.size()))) {
        if (in.size() < kWake.size()) return false;
        input_.erase(0, kWake.size());
        heard("BOOT-ME!");
        ++wakeUps;
        answer(bannerLine + "\r\n>");
        return true;
    }
    if (kErase.substr(0, std::min(in.size(), kErase.size())) ==
        in.substr(0, std::min(in.size(), kErase.size()))) {
        if (in.size() < kErase.size()) return false;
        input_.erase(0, kErase.size());
        heard("EnVR");
        ++erases;
        if (answersErase) answer(bannerLine + "\r\n>");
        return true;
    }
    switch (in.front()) {
        case 'I':
            input_.erase(0, 1);
            heard("I");
            ++statsRequests;
            answer(statistics());
            return true;
        case 'R':
            input_.erase(0, 1);
            heard("R");
            ++resets;
            awake_ = false;
            modem_->rawReceiver = nullptr;
            if (restarts) {
                modem_->restartFromSaved();
                restartOnceLineIsBack();
            }
            return true;
        case 'W': {
            std::string payload;
            size_t i = 1;
            bool whole = false;
            for (; i < in.size(); ++i) {
                // A DLE makes the next byte plain data, so a data byte 0x03 travels as 10 03 and
                // does not end the block. If the DLE is the last byte received, the block stays
                // buffered and is parsed again from its start.
                if (in[i] == kDle) {
                    if (++i >= in.size()) break;
                    payload += in[i];
                } else if (in[i] == kEtx) {
                    whole = true;
                    break;
                } else {
                    payload += in[i];
                }
            }
            if (!whole) return false;
            input_.erase(0, i + 1);
            const size_t n = static_cast<size_t>(bytesPerSector);
            uint32_t crc = 0;
            // Two bytes of block number, the sector and four CRC bytes, both numbers low byte
            // first: 134 bytes for a 128-byte sector. The CRC covers the number as well as the
            // data.
            if (payload.size() == n + 6)
                for (int k = 0; k < 4; ++k)
                    crc |= uint32_t{static_cast<uint8_t>(payload[n + 2 + static_cast<size_t>(k)])} << (8 * k);
            if (payload.size() != n + 6 || JamCrc(std::string_view(payload).substr(0, n + 2)) != crc) {
                heard("W?");
                ++crcErrors;
                answer("1>");
                return true;
            }
            const int block = static_cast<uint8_t>(payload[0]) | static_cast<uint8_t>(payload[1]) << 8;
            heard("W" + std::to_string(block));
            sectors[block] = payload.substr(2, n);
            ++blocksWritten;
            // Blocks that arrive during a hold are stored but get no reply of their own, and do
            // not use up dropAcks.
            if (block == holdAckOf || ackHeld_) {
                ackHeld_ = true;
            } else if (dropAcks > 0) {
                --dropAcks;
            } else if (splitAck) {
                answer("0");
                answer(">", 20);
            } else {
                answer("0>");
            }
            return true;
        }
        default:
            heard("?" + std::to_string(static_cast<uint8_t>(in.front())));
            ++noise;
            input_.erase(0, 1);
            return true;
    }
}

std::string SimBootLoader::statistics() const {
    // The default geometry gives "800304010000800C0000/".
    std::string line =
        Hex(static_cast<unsigned>(productCode), 2) + Hex(static_cast<unsigned>(bootInterfaceVersion), 2) +
        Hex(static_cast<unsigned>(banksOfFlash), 2) + Hex(static_cast<unsigned>(sectorsPerBank), 4) +
        Hex(static_cast<unsigned>(bytesPerSector), 4) + Hex(static_cast<unsigned>(startAddress), 4) +
        Hex(static_cast<unsigned>(firstBank), 2) + "/";
    for (int b = 0; b < 4; ++b) {
        // Each bank's checksum covers its first sector only, which is block 256 for bank 1 at 256
        // sectors per bank; an unwritten one counts as all 0xFF.
        const std::string code = readBack(b * sectorsPerBank, 1);
        line += HexLe(JamCrc(code), 4) + "/" + "01" + Hex(0, 8) + HexLe(0x73FB, 2) + "00000000" +
                HexLe(0xE00, 2) + HexLe(0xC4C, 2) + "02" + Hex(static_cast<unsigned>(b), 2) + "80/";
    }
    return line + "\r" + bannerLine + "\r\n>";
}

}  // namespace tgx::test
