#include "diagnostics/onlinediag.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/replies.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/wirenumber.h"

namespace tgx {

namespace {

constexpr size_t kPacketLength = 8;
constexpr int kLineFields = 9;

// Bits for a value below `low` or, failing that, above `high`, compared in single precision.
uint16_t outside(float value, float low, float high, uint16_t lowBit, uint16_t highBit) {
    if (value < low) return lowBit;
    if (value > high) return highBit;
    return 0;
}

// A refused report leaves nothing of an earlier one behind, only its time stamp.
bool refuse(OnlineDiagRecord& record) {
    const DiagDateTime kept = record.timeStamp;
    record = OnlineDiagRecord{};
    record.timeStamp = kept;
    return false;
}

bool finish(OnlineDiagRecord& record, bool reversePower, const DiagAlarmLimits& limits, DiagDateTime now) {
    record.alarmBits = DiagAlarmWord(record, reversePower, limits);
    record.timeStamp = now;
    return true;
}

int16_t rssiOrNone(int value) {
    return value == 0 ? kNoRssi : static_cast<int16_t>(value);
}

// The nine fields of a line, taken from its end; nothing when the line has fewer than the eight
// commas between them. The scan walks back from comma to comma: an empty field leaves it on the
// comma that closed that field, so every field before it comes out empty too (read as unreadable)
// rather than shifted onto its neighbour's text.
std::optional<std::array<std::string_view, kLineFields>> lineFields(std::string_view work) {
    // The section's own closing comma is the ninth.
    if (std::count(work.begin(), work.end(), ',') < kLineFields) return std::nullopt;
    std::array<std::string_view, kLineFields> fields;
    size_t cursor = work.size() - 1;
    for (int f = kLineFields - 1; f >= 1; --f) {
        const size_t end = work.rfind(',', cursor);
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        const size_t before = work.rfind(',', end - 1);
        if (before == std::string_view::npos) return std::nullopt;
        fields[static_cast<size_t>(f)] = work.substr(before + 1, end - before - 1);
        cursor = before + 1;
    }
    // The unit ID: at most the four characters before its comma.
    const size_t end = work.rfind(',', cursor);
    if (end == std::string_view::npos) return std::nullopt;
    const size_t from = end >= 4 ? end - 4 : 0;
    fields[0] = work.substr(from, end - from);
    return fields;
}

}  // namespace

uint16_t DiagAlarmWord(const OnlineDiagRecord& r, bool reversePower, const DiagAlarmLimits& limits) {
    uint16_t bits = 0;
    bits |= outside(r.temperature, limits.lowTemperature, limits.highTemperature, kAlarmLowTemperature,
                    kAlarmHighTemperature);
    bits |= outside(BatteryVoltsFromRaw(r.supply), limits.lowBattery, limits.highBattery, kAlarmLowBattery,
                    kAlarmHighBattery);
    if (r.remoteRssi != kNoRssi)
        bits |=
            outside(r.remoteRssi, limits.lowRssi, limits.highRssi, kAlarmLowRemoteRssi, kAlarmHighRemoteRssi);
    if (r.localRssi != kNoRssi)
        bits |=
            outside(r.localRssi, limits.lowRssi, limits.highRssi, kAlarmLowLocalRssi, kAlarmHighLocalRssi);
    bits |= outside(PowerWattsFromRaw(r.fwdPower), limits.lowFwdPower, limits.highFwdPower, kAlarmLowFwdPower,
                    kAlarmHighFwdPower);
    if (reversePower) bits |= kAlarmReversePower;
    return bits;
}

bool DecodeDiagPacket(OnlineDiagRecord& record, std::string_view packet, const DiagAlarmLimits& limits,
                      DiagDateTime now) {
    // A sender may end the packet with a carriage return and more text; the eight bytes before
    // it are the report. A 13 among the eight is data, so the packet is never cut there.
    if (packet.size() > kPacketLength && packet[kPacketLength] == '\r')
        packet = packet.substr(0, kPacketLength);
    if (packet.size() != kPacketLength) return refuse(record);
    std::array<int, kPacketLength> b{};
    for (size_t i = 0; i < kPacketLength; ++i) b[i] = static_cast<unsigned char>(packet[i]);

    record = OnlineDiagRecord{};
    record.unitId = (b[0] * 256 + b[1]) & 1023;
    record.temperature = static_cast<int16_t>(TempFromByte(static_cast<int16_t>(b[2])));
    record.supply = static_cast<int16_t>(b[3]);
    record.remoteRssi = rssiOrNone(-b[4]);
    record.localRssi = rssiOrNone(-b[5]);
    record.fwdPower = static_cast<int16_t>(b[6] & 63);
    record.goodCount = static_cast<int16_t>(b[7] / 16 & 15);
    record.totalCount = static_cast<int16_t>(b[7] & 15);
    return finish(record, (b[6] & 64) != 0, limits, now);
}

bool DecodeDiagLine(OnlineDiagRecord& record, std::string_view line, const DiagAlarmLimits& limits,
                    DiagDateTime now) {
    const std::string work = ExtractReplySection(line, ",", ",", 0);
    const auto f = lineFields(work);
    if (!f) return refuse(record);

    // A field that is empty or no number reads as 0, and an RSSI of 0 as no value.
    const auto field = [&](int k) { return WireInteger<int16_t>((*f)[static_cast<size_t>(k)]).value_or(0); };
    record = OnlineDiagRecord{};
    record.unitId = WireInteger<int32_t>((*f)[0]).value_or(0) & 1023;
    record.temperature = field(1);
    record.supply = WireTenths((*f)[2]).value_or(0);
    record.remoteRssi = rssiOrNone(field(3));
    record.localRssi = rssiOrNone(field(4));
    record.fwdPower = WireTenths((*f)[5]).value_or(0);
    const bool reversePower = field(6) != 0;
    record.goodCount = field(7);
    record.totalCount = field(8);
    return finish(record, reversePower, limits, now);
}

bool DecodeDiagPacket(OnlineDiagRecord& record, std::string_view packet) {
    return DecodeDiagPacket(record, packet, diagAlarmLimits, CurrentDiagDateTime());
}

bool DecodeDiagLine(OnlineDiagRecord& record, std::string_view line) {
    return DecodeDiagLine(record, line, diagAlarmLimits, CurrentDiagDateTime());
}

}  // namespace tgx
