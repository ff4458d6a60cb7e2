// Online diagnostics: the reports units send without being asked, as the eight-byte packet (the
// payload of a device-management message with opcode "g", or a UDP datagram from an NVX modem)
// or as a comma-separated text line, decoded into one record with its alarm word.
#pragma once

#include <cstdint>
#include <string_view>

#include "diagnostics/diagformat.h"
#include "diagnostics/diagtables.h"

namespace tgx {

// Bits of the alarm word: set when a value lies outside its limits (a value equal to a limit
// raises nothing).
enum DiagAlarmBit : uint16_t {
    kAlarmLowTemperature = 0x0001,
    kAlarmHighTemperature = 0x0002,
    kAlarmLowBattery = 0x0004,
    kAlarmHighBattery = 0x0008,
    kAlarmLowLocalRssi = 0x0010,
    kAlarmHighLocalRssi = 0x0020,
    kAlarmLowFwdPower = 0x0040,
    kAlarmHighFwdPower = 0x0080,
    kAlarmReserved = 0x0100,  // never set by the decoders; shown as a bad reverse power all the same
    kAlarmReversePower = 0x0200,
    kAlarmLowRemoteRssi = 0x0400,
    kAlarmHighRemoteRssi = 0x0800,
};

// The RSSI fields' mark for "no value".
inline constexpr int16_t kNoRssi = -1;

struct OnlineDiagRecord {
    int32_t unitId = 0;  // 0..1023
    int16_t temperature = 0;
    int16_t supply = 0;      // tenths of a volt
    int16_t remoteRssi = 0;  // dBm, or kNoRssi
    int16_t localRssi = 0;   // dBm, or kNoRssi
    int16_t fwdPower = 0;    // tenths of a watt
    int16_t goodCount = 0;
    int16_t totalCount = 0;
    uint16_t alarmBits = 0;
    DiagDateTime timeStamp = 0;  // local time the report was decoded
    bool operator==(const OnlineDiagRecord&) const = default;
};

// The alarm word of a record's values against the limits, with the unit's own reverse power alarm.
uint16_t DiagAlarmWord(const OnlineDiagRecord& record, bool reversePower, const DiagAlarmLimits& limits);

// The packet is the payload as it came, one character per byte: exactly eight bytes, or eight
// followed by a carriage return and whatever comes after it. The first eight bytes are the report
// whatever they hold, so a byte that happens to be 13 among them is data like any other.
//
// The line is one received text line: nine fields separated by ",", read from its end, so only the
// digits right before its first comma come before the unit ID (its last four characters at most).
// A line with fewer than eight commas is refused. A field that is no number reads as 0 (an RSSI as
// no value) and the line is still taken; an empty field reads so, and so does every field before it,
// the unit ID included: the scan from the end cannot tell which of them it left out.
//
// Both return whether the report decoded. A decoded record is stamped `now`; a refused one has
// every field cleared but keeps its time stamp.
bool DecodeDiagPacket(OnlineDiagRecord& record, std::string_view packet, const DiagAlarmLimits& limits,
                      DiagDateTime now);
bool DecodeDiagLine(OnlineDiagRecord& record, std::string_view line, const DiagAlarmLimits& limits,
                    DiagDateTime now);

// The same against the module's alarm limits, stamped with the time of day.
bool DecodeDiagPacket(OnlineDiagRecord& record, std::string_view packet);
bool DecodeDiagLine(OnlineDiagRecord& record, std::string_view line);

}  // namespace tgx
