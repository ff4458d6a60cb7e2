#include "link/commandsenders.h"

#include <array>

#include "core/modes.h"
#include "deck/deckimage.h"
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"

namespace tgx {

namespace {

constexpr int32_t kCommandTxMode = 8;
constexpr int16_t kTextOpcode = 's';

bool sendCommandText(const std::string& text, double unitAddress, int16_t opcode) {
    classComm& port = portPrimary();
    const bool nvx = port.GetWorkingTcpUseNvxPort();
    if (unitAddress == -1 || nvx) {
        // A line break inside the text would make the modem see two commands.
        if (text.find_first_of("\r\n") != std::string::npos) return false;
    }
    const std::string wire = unitAddress == -1 ? text + "\r\n" : MessDmp(text, unitAddress, opcode, 0, nvx);
    port.SendString(wire, kCommandTxMode);
    return true;
}

constexpr int kDeckBufferBytes = 129;

std::string deckHeaderText(const TuneParms& tune) {
    std::array<int16_t, kDeckBufferBytes> buffer{};
    const int16_t count = BuildDeckHeader(buffer, tune);
    return IntArrayToHexText(buffer, count);
}

std::string deckSynthText(const TuneParms& tune, bool powerByteOff) {
    std::array<int16_t, kDeckBufferBytes> buffer{};
    const int16_t count = BuildDeckSynth(buffer, tune, true, powerByteOff, engineeringFlag);
    return IntArrayToHexText(buffer, count);
}

bool validTableBlock(int16_t blockNumber) {
    return blockNumber >= 0 && blockNumber < kTableBlocks;
}

}  // namespace

std::string ParmNumberText(int value) {
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

bool SendDmpCommand(const std::string& command, double unitAddress, int16_t opcode) {
    return sendCommandText(command, unitAddress, opcode);
}

bool SendDmpHexByte(const std::string& command, int16_t value, double unitAddress, int16_t opcode) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = command;
    text += digits[(value / 16) & 15];
    text += digits[value & 15];
    return sendCommandText(text, unitAddress, opcode);
}

bool SendDmpDeckHeader(const std::string& command, const TuneParms& tune, double unitAddress) {
    return sendCommandText(command + deckHeaderText(tune), unitAddress, kTextOpcode);
}

bool SendDmpDeckSynth(const std::string& command, const TuneParms& tune, double unitAddress,
                      bool powerByteOff) {
    return sendCommandText(command + deckSynthText(tune, powerByteOff), unitAddress, kTextOpcode);
}

bool SendDmpParmsDeckHeader(const std::string& command, const RadioParms& parms, double unitAddress) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    return SendDmpDeckHeader(command, tune, unitAddress);
}

bool SendDmpParmsChannelSynth(const std::string& command, const RadioParms& parms, int16_t channelIndex,
                              double unitAddress, bool powerByteOff) {
    // A block number outside the sixteen channels would program a block the deck does not have.
    if (channelIndex < 0 || channelIndex >= kChannelCount) return false;
    TuneParms tune;
    ParmsToTune(tune, parms, channelIndex);
    return sendCommandText(
        command + ByteToHex(static_cast<int16_t>(channelIndex + 1)) + ":" + deckSynthText(tune, powerByteOff),
        unitAddress, kTextOpcode);
}

bool SendDmpParmValue(const std::string& command, int16_t parmNumber, int16_t value, double unitAddress) {
    return sendCommandText(command + ParmNumberText(parmNumber) + ":" + ParmNumberText(value), unitAddress,
                           kTextOpcode);
}

bool SendDmpTableGet(const std::string& command, int16_t blockNumber, double unitAddress) {
    if (!validTableBlock(blockNumber)) return false;
    return sendCommandText(command + WordToHex(blockNumber * kTableBlockBytes), unitAddress, kTextOpcode);
}

bool SendDmpTableSet(const std::string& command, ConstByteSpan tableImage, int16_t blockNumber,
                     double unitAddress) {
    if (!validTableBlock(blockNumber) || tableImage.size() < static_cast<size_t>(kTableImageBytes))
        return false;
    const int first = blockNumber * kTableBlockBytes;
    std::string text = command + WordToHex(first);
    for (int a = first; a < first + kTableBlockBytes && a < kTableImageBytes; ++a)
        text += ByteToHex(tableImage[a]);
    return sendCommandText(text, unitAddress, kTextOpcode);
}

}  // namespace tgx
