// Parsers of a modem's answers to its measurement commands ("GETRSSI", "GETRawRSSI",
// "GETRawTEMP", "GETFWPOWER", "GETRVPOWER", "GETRawFWPOWER", "GETPEAK", "MEM " and "DIAG"). Each
// takes the data text of one received message and is tolerant: a reply without the expected keys
// gives the parser's value for a missing answer, never an error. Letter case does not matter, and
// decimals are read with "." whatever the user's locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace tgx {

// One answer to "DIAG"; tenths and dBm as the modem encodes them (see diagconv.h).
struct DiagValues {
    int32_t unitId = 0;  // 0..1023
    int16_t fwdPower = 0;
    int16_t revPower = 0;
    int16_t rssi = 0;        // dBm
    int16_t remoteRssi = 0;  // dBm; 0 when the reply has none
    int16_t temperature = 0;
    int16_t supply = 0;
    int16_t peak = 0;
    int16_t ext1 = 0;
    int16_t ext2 = 0;
    int16_t goodCount = 0;
    int16_t totalCount = 0;
    bool operator==(const DiagValues&) const = default;
};

// "005:RSSI: -85 Dbm" → -85; 0 without "RSSI:" ... "DBM"; -130 when the text between is no number.
int16_t ParseRssiReply(std::string_view reply);
// The two hex digits after the key: 0..255; -1 without "Raw_RSSI:" / "Raw_Forward Power:".
int16_t ParseRawRssiReply(std::string_view reply);
int16_t ParseRawPowerReply(std::string_view reply);
// The same for "Raw_Temperature:"; -1000 without it.
int16_t ParseRawTempReply(std::string_view reply);
// "Forward Power: 4.5 Watts" (or, only when that key is absent, "Reverse Power: ... Watts") → 4.5;
// -1 when the keys are missing or the number cannot be read.
float ParsePowerReply(std::string_view reply);
// "Peak: 01.2 Volts" → 1.2; -1 as above.
float ParsePeakReply(std::string_view reply);
// ":1A2B 3C": the byte (0 when absent) and the address 0..65535 (left as it is when absent).
int16_t ParseMemReadReply(int32_t& address, std::string_view reply);
// Fills `values` and returns true for a complete diagnostics reply; otherwise leaves it alone.
bool ParseDiagUnitReply(DiagValues& values, std::string_view reply);

}  // namespace tgx
