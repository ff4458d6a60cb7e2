#include "benchtest/ledtest_logic.h"

#include "link/commandsenders.h"

namespace tgx {

namespace {

constexpr LedSweep kYellowSweep{0xFC, 0x3C, 0x0C, 0x00, 0x03, 0xC3, 0xF3, 0xFF};
constexpr LedSweep kRedSweep{0xFC, 0x7C, 0x5C, 0x54, 0x55, 0xD5, 0xF5, 0xFD};
constexpr LedSweep kGreenSweep{0xFC, 0xBC, 0xAC, 0xA8, 0xAA, 0xEA, 0xFA, 0xFE};

int shiftOf(int pair) {
    return 6 - 2 * pair;
}

}  // namespace

uint8_t LedPairCode(int pair, int colour) {
    if (pair < 0 || pair >= kLedPairs || colour < 0 || colour > 3) return 0;
    // Yellow 00, Red 01, Green 10, Off 11; the last pair has Yellow and Off the other way round.
    int code = colour;
    if (pair == kLedPairs - 1 && (colour == LedYellow || colour == LedOff)) code = 3 - colour;
    return static_cast<uint8_t>(code << shiftOf(pair));
}

uint8_t LedByte(const LedColours& colours) {
    uint8_t byte = 0;
    for (int pair = 0; pair < kLedPairs; ++pair)
        byte = static_cast<uint8_t>(byte | LedPairCode(pair, colours[pair]));
    return byte;
}

LedColours LedColoursOfByte(uint8_t byte) {
    LedColours colours{};
    for (int pair = 0; pair < kLedPairs; ++pair) {
        const int code = (byte >> shiftOf(pair)) & 3;
        colours[static_cast<size_t>(pair)] =
            pair == kLedPairs - 1 && (code == 0 || code == 3) ? 3 - code : code;
    }
    return colours;
}

const LedSweep& LedSweepOf(int colour) {
    if (colour == LedYellow) return kYellowSweep;
    if (colour == LedRed) return kRedSweep;
    return kGreenSweep;
}

void LedTestLogic::setPair(int pair, int colour) {
    if (pair < 0 || pair >= kLedPairs || colour < 0 || colour > 3) return;
    colours[static_cast<size_t>(pair)] = colour;
    host_.showColours();
    sendLedByte();
}

void LedTestLogic::clickIndicator(int pair) {
    if (busy() || pair < 0 || pair >= kLedPairs) return;
    static constexpr int kNext[] = {LedOff, LedYellow, LedRed, LedGreen};
    int& colour = colours[static_cast<size_t>(pair)];
    colour = kNext[colour];
    host_.showColours();
    sendLedByte();
}

void LedTestLogic::setAll(int colour) {
    if (colour < 0 || colour > 3) return;
    allColour = colour;
    if (sweeping) {
        host_.showColours();
        return;
    }
    showByte(colour == LedOff ? 0xFC : LedSweepOf(colour)[4]);
    sendLedByte();
}

bool LedTestLogic::startSweep() {
    if (!sweepHold_.held()) {
        if (!engine_.hasPort()) return false;
        // A lost line ends the sweep with its hold: the modem that comes back may be another one.
        sweepHold_ = engine_.port().TakeHold(dynamic_cast<const QObject*>(&host_), true,
                                             [this] { endSweepOn(RequestEvent::Failed); });
        if (!sweepHold_.held()) return false;
    }
    sweeping = true;
    return true;
}

void LedTestLogic::stopSweep() {
    sweeping = false;
    sweepHold_.release();
}

void LedTestLogic::sweepTick() {
    if (busy()) return;
    cycleStep_ = (cycleStep_ + 1) % 8;
    if (cycleStep_ == 0)
        allColour = allColour == LedYellow ? LedRed : allColour == LedRed ? LedGreen : LedYellow;
    showByte(LedSweepOf(allColour)[static_cast<size_t>(cycleStep_)]);
    sendLedByte();
}

void LedTestLogic::showByte(uint8_t byte) {
    colours = LedColoursOfByte(byte);
    host_.showColours();
}

void LedTestLogic::sendLedByte() {
    if (busy()) return;
    Request r;
    // A resend carries the options as they stand then, not the byte first sent.
    r.send = [this](classComm& port) {
        return SendDmpHexByte(port, "LED ", LedByte(colours), IsNvxLink(port) ? -1 : 0, kTextOpcode);
    };
    r.reply = ConfirmedTextReply(":Ok");
    r.failureText = "Unit not responding to LED Command!";
    // A line that refused the command (and said why) would refuse every step after it: the sweep
    // stops rather than try it again ten times a second. A step the modem never answers does not
    // stop it (onResponseTimeout).
    endSweepOn(engine_.start(std::move(r)));
}

void LedTestLogic::endSweepOn(RequestEvent event) {
    if (event != RequestEvent::Failed || !sweeping) return;
    stopSweep();
    host_.stopSweep();
}

void LedTestLogic::RxDmpData(const DmpMessage& message) {
    engine_.onMessage(message);
}

void LedTestLogic::onResponseTimeout() {
    // A step the modem never answered is told in its box, which stands inside the sweep's own call
    // and holds the sweep's time back until the person answers it; the sweep then goes on at its
    // next tick, as after an answer. A silent modem thus never keeps the line under a sweep that
    // nobody sees failing: every step it fails waits on the person.
    engine_.onTimeout();
}

}  // namespace tgx
