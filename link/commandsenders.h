// The text commands the windows send to a modem, always on the primary port in Tx mode 8: a plain
// line ended by CR LF for unit address -1 (and on an NVX port), otherwise a device-management
// frame to that unit. Each returns whether it handed a command to the port: a command whose text
// cannot be built whole, or a plain line whose text would split into two lines, is not sent.
#pragma once

#include <cstdint>
#include <string>

#include "core/radioparms.h"
#include "core/tuneparms.h"
#include "core/util/bytes.h"

namespace tgx {

// The calibration-table image moves in 32-byte blocks 0 to 24; only its first 779 bytes exist.
inline constexpr int kTableImageBytes = 779;
inline constexpr int kTableBlockBytes = 32;
inline constexpr int kTableBlocks = 25;

bool SendDmpCommand(const std::string& command, double unitAddress, int16_t opcode);
bool SendDmpHexByte(const std::string& command, int16_t value, double unitAddress, int16_t opcode);
// The deck image as hex text after the command: the header block, or a synthesizer block (power
// byte 255 with `powerByteOff`). The parameter-record forms build the tune record of channel 0 for
// the header, or of channel 0..15 for its block, numbered "01".."10" before a ":".
bool SendDmpDeckHeader(const std::string& command, const TuneParms& tune, double unitAddress);
bool SendDmpDeckSynth(const std::string& command, const TuneParms& tune, double unitAddress,
                      bool powerByteOff);
bool SendDmpParmsDeckHeader(const std::string& command, const RadioParms& parms, double unitAddress);
bool SendDmpParmsChannelSynth(const std::string& command, const RadioParms& parms, int16_t channelIndex,
                              double unitAddress, bool powerByteOff);
bool SendDmpParmValue(const std::string& command, int16_t parmNumber, int16_t value, double unitAddress);
bool SendDmpTableGet(const std::string& command, int16_t blockNumber, double unitAddress);
bool SendDmpTableSet(const std::string& command, ConstByteSpan tableImage, int16_t blockNumber,
                     double unitAddress);

// The number as the parameter commands write it: at least three digits, "-" in front when negative.
std::string ParmNumberText(int value);

}  // namespace tgx
