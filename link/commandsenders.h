// The text commands the windows send to a modem on a port object, in Tx mode 8: a plain line ended
// by CR LF for unit address -1 (and on an NVX port), otherwise a device-management frame to that
// unit. Each returns whether it handed a command to the port: a command whose text cannot be built
// whole, or a plain line whose text would split into two lines, is not sent.
#pragma once

#include <cstdint>
#include <string>

#include "core/radioparms.h"
#include "core/tuneparms.h"
#include "util/bytes.h"

namespace tgx {

class classComm;

// The opcodes of the text commands and of the modem's text replies.
inline constexpr int16_t kTextOpcode = 's';
inline constexpr int16_t kOtherTextOpcode = 't';
// The message a modem sends as it restarts after a reset.
inline constexpr int16_t kRestartOpcode = 'r';

// The calibration-table image moves in 32-byte blocks 0 to 24; only its first 779 bytes exist.
inline constexpr int kTableImageBytes = 779;
inline constexpr int kTableBlockBytes = 32;
inline constexpr int kTableBlocks = 25;

bool SendDmpCommand(classComm& port, const std::string& command, double unitAddress, int16_t opcode);
bool SendDmpHexByte(classComm& port, const std::string& command, int16_t value, double unitAddress,
                    int16_t opcode);

// A deck image exists only for a deck type 0..4 and a range of that deck's plan (all three tune
// points known); for any other the blocks would be built from an all-zero plan.
bool DeckImageBuildable(int32_t deckType, int32_t range);
// The deck image as hex text after the command: the header block, or a synthesizer block (power
// byte 255 with `powerByteOff`). The parameter-record forms build the tune record of channel 0 for
// the header, or of channel 0..15 for its block, numbered "01".."10" before a ":". None sends
// anything for a deck image that is not buildable.
bool SendDmpDeckHeader(classComm& port, const std::string& command, const TuneParms& tune,
                       double unitAddress);
bool SendDmpDeckSynth(classComm& port, const std::string& command, const TuneParms& tune, double unitAddress,
                      bool powerByteOff);
bool SendDmpParmsDeckHeader(classComm& port, const std::string& command, const RadioParms& parms,
                            double unitAddress);
bool SendDmpParmsChannelSynth(classComm& port, const std::string& command, const RadioParms& parms,
                              int16_t channelIndex, double unitAddress, bool powerByteOff);
// One 40-byte block of a deck image exactly as given, numbered 0 (the header) to 16 like the blocks
// above: "DECK00NOVSET " + "00".."10" + ":" + its hex.
bool SendDmpDeckBlock(classComm& port, const std::string& command, int16_t blockNumber, ConstByteSpan block,
                      double unitAddress);
bool SendDmpParmValue(classComm& port, const std::string& command, int16_t parmNumber, int16_t value,
                      double unitAddress);
bool SendDmpTableGet(classComm& port, const std::string& command, int16_t blockNumber, double unitAddress);
bool SendDmpTableSet(classComm& port, const std::string& command, ConstByteSpan tableImage,
                     int16_t blockNumber, double unitAddress);

// The number as the parameter commands write it: at least three digits, "-" in front when negative.
std::string ParmNumberText(int value);

}  // namespace tgx
