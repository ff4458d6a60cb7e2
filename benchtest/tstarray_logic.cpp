/*
 * Runs the array test as a state machine driven by callbacks: start() sends the first array, then
 * the port's completion and the timer ticks lead back to sendArray(), which decides for itself
 * whether an array may go. onLine_ marks an array on its way, portDone_ and lineFreeAt_ together
 * tell when it has left, and txCompleteSeen_ and delayElapsed_ join that moment to the delay, the
 * later of the two sending the next array. The buffer's pattern must be laid before packets are
 * stamped, because laying it also measures the ASCII packet sizes.
 */
#include "benchtest/tstarray_logic.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/clock.h"

namespace tgx {

namespace {

// What the line timer may be early by and still count as on time, in seconds.
constexpr double kLineSlackSeconds = 0.001;

// One packet of an ASCII type at `at`; returns the index after it.
int layAsciiPacket(std::array<int16_t, kArrayBufferCells>& cells, int at, int dataType) {
    auto put = [&](int value) { cells[static_cast<size_t>(at++)] = static_cast<int16_t>(value); };
    // Placeholder digits that stamp() overwrites with the packet number. A whole packet comes to 3
    // + 1 + 52 + 2 = 58 cells for the letters and 3 + 1 + 48 + 2 = 54 for the digits.
    for (int i = 0; i < 3; ++i) put('0');
    put(' ');
    if (dataType == AsciiPattern) {
        for (char c = 'A'; c <= 'Z'; ++c) put(c);
        for (char c = 'a'; c <= 'z'; ++c) put(c);
    } else {
        for (int d = 0; d < 16; ++d) {
            const char digit = "0123456789ABCDEF"[d];
            put(digit);
            put(digit);
            put(' ');
        }
    }
    put('\r');
    put('\n');
    return at;
}

}  // namespace

void ArrayTestBuffer::fillPattern(int dataType) {
    if (dataType == AsciiPattern || dataType == AsciiNumberPattern) {
        int& size = dataType == AsciiPattern ? asciiPacketSize : numberPacketSize;
        size = 0;
        int j = 0;
        // Only whole packets are laid: size is 0 for the first pass and the measured length after
        // it, so 58-cell packets stop after 70, at cell 4060, as another would end at 4118.
        while (j + size <= kArrayBufferCells - 1) {
            j = layAsciiPacket(cells, j, dataType);
            if (size == 0) size = j;
        }
    } else if (dataType == BinaryPattern) {
        // Each packet holds 0x00, 0x11 and so on up to 0xFF; stamp() later puts the number in its
        // first cell.
        for (int b = 0; b < kArrayBufferCells / 16; ++b)
            for (int k = 0; k < 16; ++k)
                cells[static_cast<size_t>(16 * b + k)] = static_cast<int16_t>(17 * k);
    }
}

int ArrayTestBuffer::packetSize(int dataType, int asciiSize, int numberSize) {
    if (dataType == AsciiPattern) return asciiSize;
    if (dataType == AsciiNumberPattern) return numberSize;
    return 16;
}

int ArrayTestBuffer::stamp(int dataType, int packets, int64_t firstNumber, std::mt19937& random) {
    const int size = packetSize(dataType);
    if (size <= 0) return 0;
    // Cut to the whole packets that fit, which keeps the writes below inside cells.
    packets = std::clamp(packets, 0, kArrayBufferCells / size);
    const int length = size * packets;
    if (dataType == RandomBinaryData) {
        std::uniform_int_distribution<int> byte(1, 255);
        for (int i = 0; i < length; ++i) cells[static_cast<size_t>(i)] = static_cast<int16_t>(byte(random));
        return length;
    }
    for (int i = 0; i < packets; ++i) {
        const int64_t number = firstNumber + i;
        const size_t at = static_cast<size_t>(i * size);
        if (dataType == BinaryPattern) {
            cells[at] = static_cast<int16_t>(number % 256);
        } else {
            // Packet 1234 is stamped as the digits 2, 3, 4.
            const int n = static_cast<int>(number % 1000);
            cells[at] = static_cast<int16_t>('0' + n / 100);
            cells[at + 1] = static_cast<int16_t>('0' + n / 10 % 10);
            cells[at + 2] = static_cast<int16_t>('0' + n % 10);
        }
    }
    return length;
}

TstArrayLogic::TstArrayLogic(TstArrayHost& host)
    : host_(host),
      random_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // Both ASCII sizes must be measured before selectDataType() divides the buffer by one of them.
    buffer.fillPattern(AsciiPattern);
    buffer.fillPattern(AsciiNumberPattern);
    selectDataType(AsciiPattern, 1);
}

void TstArrayLogic::selectDataType(int type, int requestedPackets) {
    dataType = std::clamp(type, 0, 3);
    packetSize = buffer.packetSize(dataType);
    maxPacketsPerArray = packetSize > 0 ? kArrayBufferCells / packetSize : 1;
    setRequestedPackets(requestedPackets);
}

void TstArrayLogic::setRequestedPackets(int requestedPackets) {
    packetsPerArray = std::min(std::max(requestedPackets, 1), maxPacketsPerArray);
}

void TstArrayLogic::start(int64_t limit, int delaySteps) {
    if (running_) return;
    running_ = true;
    delayMs = std::clamp(delaySteps, 0, 120) * 250;
    packetsToSend = std::clamp<int64_t>(limit, 0, kMaxArrayPackets);
    host_.runningChanged(true);
    packetsSent = 0;
    host_.showPacketsSent(0);
    // An array of the run before that is still leaving was that run's; the line it is on still
    // holds back the first array of this one.
    onLine_.reset();
    portDone_ = false;
    buffer.fillPattern(dataType);
    sendArray();
    // The run may already be over if the host reported the line lost from inside sendBuffer(); the
    // delay timer must then stay off.
    if (running_ && delayMs != 0) host_.startDelayTimer(delayMs);
}

// Leaves onLine_ and the line timer alone, so an array still leaving is followed to its end;
// sendArray() then sends nothing more because running_ is false.
void TstArrayLogic::stop() {
    if (!running_) return;
    running_ = false;
    host_.runningChanged(false);
    host_.stopDelayTimer();
    host_.stopHoldTimer();
}

void TstArrayLogic::sendArray() {
    if (!running_ || sending_ || onLine_) return;
    if (!host_.timeRuns() || host_.paused()) {
        host_.startHoldTimer();
        return;
    }
    // The limit is tested between arrays, not within one: at 70 packets an array, a limit of 100
    // ends the run with 140 counted.
    if (packetsSent >= kMaxArrayPackets || (packetsToSend > 0 && packetsSent >= packetsToSend)) {
        stop();
        return;
    }
    if (lineBusy()) return;
    host_.stopHoldTimer();
    txCompleteSeen_ = delayElapsed_ = false;
    const int length = buffer.stamp(dataType, packetsPerArray, packetsSent, random_);
    // The packets count as they are handed to the port; the next array waits until these have left.
    packetsSent = std::min(packetsSent + packetsPerArray, kMaxArrayPackets);
    host_.showPacketsSent(packetsSent);
    host_.markArray();
    onLine_ = packetsPerArray;
    portDone_ = false;
    // A completion reported while the port takes this array is the previous transmission's.
    sending_ = true;
    host_.sendBuffer(buffer, length);
    sending_ = false;
    // However soon the port reports it complete, the bytes take this long on the line.
    const double rate = host_.lineBytesPerSecond();
    // For example, 4060 bytes at 11520 bytes a second keep the line taken for about 0.352 s; a
    // rate of 0 adds no wait.
    lineFreeAt_ = platform::MonotonicSeconds() + (rate > 0 ? length / rate : 0.0);
}

bool TstArrayLogic::lineBusy() {
    const double wait = lineFreeAt_ - platform::MonotonicSeconds();
    if (wait <= kLineSlackSeconds) return false;
    // Rounded up so the tick does not come before the line is free: a wait of 12.3 ms becomes 13.
    // Callers can just return on true, as lineTick() resumes the work.
    host_.startLineTimer(static_cast<int>(std::ceil(wait * 1000.0)));
    return true;
}

void TstArrayLogic::txComplete() {
    if (sending_) return;
    if (onLine_) {
        portDone_ = true;
        if (!lineBusy()) arrayLeft();
        return;
    }
    // No array of this run is on its way: another transmission's completion.
    txCompleteSeen_ = true;
    if (delayMs == 0 || delayElapsed_) sendArray();
}

void TstArrayLogic::lineTick() {
    // With no array on its way, the tick ends a wait that sendArray() itself began, for bytes
    // handed over earlier.
    if (!onLine_) {
        sendArray();
    } else if (portDone_ && !lineBusy()) {
        arrayLeft();
    }
}

void TstArrayLogic::arrayLeft() {
    host_.stopLineTimer();
    onLine_.reset();
    portDone_ = false;
    txCompleteSeen_ = true;
    if (delayMs == 0 || delayElapsed_) sendArray();
}

void TstArrayLogic::lineLost() {
    if (!running_) return;
    host_.stopLineTimer();
    onLine_.reset();
    portDone_ = false;
    stop();
}

void TstArrayLogic::delayTick() {
    // Stays set until the next array goes, so if the array has not left yet, arrayLeft() finds the
    // delay already over and sends at once.
    delayElapsed_ = true;
    if (txCompleteSeen_) sendArray();
}

}  // namespace tgx
