/*
 * Builds the text of modem commands and hands it to a port. Each sender checks the arguments it
 * has limits for, appends hex or decimal fields to the caller's command word, and ends, directly
 * or through another sender, in sendCommandText. That one function chooses between plain line and
 * frame, refuses text with line breaks where it must, and keeps the port's modem session record in
 * step with resets and keyings. Nothing is kept here between calls; what lasts is held by the
 * port.
 */
#include "link/commandsenders.h"

#include <array>

#include "core/modes.h"
#include "deck/deckimage.h"
#include "deck/synthplan.h"
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"

namespace tgx {

namespace {

// The header and the sixteen channel blocks.
constexpr int16_t kDeckImageBlocks = 1 + kChannelCount;

// Matches at position 0 only, so a reset with something after the word still counts, while the
// word further along in another command does not.
bool IsStationReset(const std::string& text) {
    return text.rfind("STATIONRESET", 0) == 0 || text.rfind("XSTATIONRESET", 0) == 0;
}

// The opcode matters only when MessDmp builds the wire text; for address -1 the line is just the
// text and CR LF.
bool sendCommandText(classComm& port, const std::string& text, double unitAddress, int16_t opcode) {
    const bool nvx = port.GetWorkingTcpUseNvxPort();
    if (unitAddress == -1 || nvx) {
        // A line break inside the text would make the modem see two commands.
        if (text.find_first_of("\r\n") != std::string::npos) return false;
    }
    const std::string wire = unitAddress == -1 ? text + "\r\n" : MessDmp(text, unitAddress, opcode, 0, nvx);
    port.NoteAddressedUnit(nvx ? -1 : unitAddress);
    // SendString's outcome is read from the failure counter, so the count has to be taken before
    // the call. The result below stays true even if the counter rises: it means handed over, not
    // sent.
    const int32_t failures = port.GetSendFailures();
    port.SendString(wire, PortTxMode::Dmp);
    // Only what went out to the modem on the line tells of it: the restart that answers its reset is
    // its own, and a keying may leave it transmitting after its line is lost.
    if ((unitAddress <= 0 || nvx) && port.GetSendFailures() == failures) {
        ModemSessions& sessions = port.ModemSessionsOnLine();
        if (IsStationReset(text)) sessions.resetAsked();
        // Anything that begins with TXON counts as a keying, but only the exact text TXOFF ends
        // it.
        if (text.rfind("TXON", 0) == 0) sessions.keyingSent(true);
        if (text == "TXOFF") sessions.keyingSent(false);
    }
    return true;
}

constexpr int kDeckBufferBytes = 129;

std::string deckHeaderText(const TuneParms& tune) {
    std::array<int16_t, kDeckBufferBytes> buffer{};
    const int16_t count = BuildDeckHeader(buffer, tune);
    return IntArrayToHexText(buffer, count);
}

// Unlike the header text, this also depends on engineeringFlag, which is not among the arguments.
std::string deckSynthText(const TuneParms& tune, bool powerByteOff) {
    std::array<int16_t, kDeckBufferBytes> buffer{};
    const int16_t count = BuildDeckSynth(buffer, tune, true, powerByteOff, engineeringFlag);
    return IntArrayToHexText(buffer, count);
}

bool validTableBlock(int16_t blockNumber) {
    return blockNumber >= 0 && blockNumber < kTableBlocks;
}

}  // namespace

// Widened before negation because the lowest int has no positive counterpart in int. The sign is
// added after the padding and does not count as a digit: 7 gives "007", -5 gives "-005", 1234
// stays "1234".
std::string ParmNumberText(int value) {
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

bool SendDmpCommand(classComm& port, const std::string& command, double unitAddress, int16_t opcode) {
    return sendCommandText(port, command, unitAddress, opcode);
}

// Writes two upper-case digits, high one first: 26 gives 26 / 16 = 1 and 26 & 15 = 10, so "1A".
bool SendDmpHexByte(classComm& port, const std::string& command, int16_t value, double unitAddress,
                    int16_t opcode) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = command;
    text += digits[(value / 16) & 15];
    text += digits[value & 15];
    return sendCommandText(port, text, unitAddress, opcode);
}

// The type and range are checked first, so TunePoint is asked only about pairs that passed. One
// point without a positive receive frequency rules out the whole image.
bool DeckImageBuildable(int32_t deckType, int32_t range) {
    if (!IsDeckType(deckType) || !IsRange(range)) return false;
    for (int p = 0; p < kTunePointCount; ++p)
        if (synthplan::TunePoint(deckType, range, p).rxFrequency <= 0) return false;
    return true;
}

bool SendDmpDeckHeader(classComm& port, const std::string& command, const TuneParms& tune,
                       double unitAddress) {
    if (!DeckImageBuildable(tune.RadioType, tune.RadioRange)) return false;
    return sendCommandText(port, command + deckHeaderText(tune), unitAddress, kTextOpcode);
}

bool SendDmpDeckSynth(classComm& port, const std::string& command, const TuneParms& tune, double unitAddress,
                      bool powerByteOff) {
    if (!DeckImageBuildable(tune.RadioType, tune.RadioRange)) return false;
    return sendCommandText(port, command + deckSynthText(tune, powerByteOff), unitAddress, kTextOpcode);
}

bool SendDmpParmsDeckHeader(classComm& port, const std::string& command, const RadioParms& parms,
                            double unitAddress) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    return SendDmpDeckHeader(port, command, tune, unitAddress);
}

// The index counts from 0 but blocks count from 1, as block 0 is the header: index 15 is sent as
// block 16, "10" in hex.
bool SendDmpParmsChannelSynth(classComm& port, const std::string& command, const RadioParms& parms,
                              int16_t channelIndex, double unitAddress, bool powerByteOff) {
    // A block number outside the sixteen channels would program a block the deck does not have.
    if (channelIndex < 0 || channelIndex >= kChannelCount) return false;
    TuneParms tune;
    ParmsToTune(tune, parms, channelIndex);
    // Checked here because the block number must stand between command and hex, so this sender
    // does not go through SendDmpDeckSynth and its check.
    if (!DeckImageBuildable(tune.RadioType, tune.RadioRange)) return false;
    return sendCommandText(
        port,
        command + ByteToHex(static_cast<int16_t>(channelIndex + 1)) + ":" + deckSynthText(tune, powerByteOff),
        unitAddress, kTextOpcode);
}

// The number is already a block number, with no shift by one. A longer span is accepted, but only
// its first kDeckBlockBytes entries are sent.
bool SendDmpDeckBlock(classComm& port, const std::string& command, int16_t blockNumber, ConstByteSpan block,
                      double unitAddress) {
    if (blockNumber < 0 || blockNumber >= kDeckImageBlocks ||
        block.size() < static_cast<size_t>(kDeckBlockBytes))
        return false;
    return sendCommandText(port,
                           command + ByteToHex(blockNumber) + ":" + IntArrayToHexText(block, kDeckBlockBytes),
                           unitAddress, kTextOpcode);
}

// Parameter 5 with value -12 is sent as "005:-012" after the command.
bool SendDmpParmValue(classComm& port, const std::string& command, int16_t parmNumber, int16_t value,
                      double unitAddress) {
    return sendCommandText(port, command + ParmNumberText(parmNumber) + ":" + ParmNumberText(value),
                           unitAddress, kTextOpcode);
}

// The modem is given the block's byte offset, not its number: block 3 asks for offset 96, hex 60.
bool SendDmpTableGet(classComm& port, const std::string& command, int16_t blockNumber, double unitAddress) {
    if (!validTableBlock(blockNumber)) return false;
    return sendCommandText(port, command + WordToHex(blockNumber * kTableBlockBytes), unitAddress,
                           kTextOpcode);
}

// The span must hold the whole table even when a low block is sent, since blocks are cut from it
// by absolute offset.
bool SendDmpTableSet(classComm& port, const std::string& command, ConstByteSpan tableImage,
                     int16_t blockNumber, double unitAddress) {
    if (!validTableBlock(blockNumber) || tableImage.size() < static_cast<size_t>(kTableImageBytes))
        return false;
    const int first = blockNumber * kTableBlockBytes;
    std::string text = command + WordToHex(first);
    // The second bound shortens the last block: block 24 starts at 768 and ends at 778, so it
    // carries 11 bytes instead of 32.
    for (int a = first; a < first + kTableBlockBytes && a < kTableImageBytes; ++a)
        text += ByteToHex(tableImage[a]);
    return sendCommandText(port, text, unitAddress, kTextOpcode);
}

}  // namespace tgx
