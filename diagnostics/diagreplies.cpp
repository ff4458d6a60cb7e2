#include "diagnostics/diagreplies.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "core/replies.h"
#include "diagnostics/wirenumber.h"
#include "util/bytes.h"

namespace tgx {

namespace {

constexpr auto npos = std::string::npos;

// The reply's lines from the unit number before its first ":" on, closed by `terminator` so that
// the last value has an end mark too, in upper case.
std::string upperSection(std::string_view reply, std::string_view terminator) {
    std::string s = ExtractReplySection(reply, ":", terminator, 2);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The text from the end of `key` (found at `at`) up to the first `endMark` after it.
std::optional<std::string_view> between(std::string_view s, size_t at, std::string_view key,
                                        std::string_view endMark) {
    const size_t from = at + key.size();
    const size_t to = s.find(endMark, from);
    if (to == npos) return std::nullopt;
    return s.substr(from, to - from);
}

float wireSingle(std::optional<std::string_view> text) {
    if (!text) return -1;
    const auto v = WireNumber(*text);
    if (!v) return -1;
    const auto single = static_cast<float>(*v);
    return std::isfinite(single) ? single : -1;
}

int16_t rawByteAfter(std::string_view reply, std::string_view key, int16_t missing) {
    const std::string s = upperSection(reply, " ");
    const size_t k = s.find(key);
    if (k == npos) return missing;
    // One blank stands between the key and the two hex digits.
    const size_t from = k + key.size() + 1;
    return static_cast<int16_t>(
        HexToByte(from < s.size() ? std::string_view(s).substr(from) : std::string_view{}));
}

// The value of "KEY=" up to the next comma, when both are there.
std::optional<std::string_view> diagField(std::string_view s, std::string_view key) {
    const size_t k = s.find(key);
    if (k == npos) return std::nullopt;
    return between(s, k, key, ",");
}

void readLeading(std::string_view s, std::string_view key, int16_t& field) {
    if (const auto text = diagField(s, key))
        if (const auto v = RoundToInt<int16_t>(LeadingWireNumber(*text))) field = *v;
}

void readTenths(std::string_view s, std::string_view key, int16_t& field) {
    if (const auto text = diagField(s, key))
        if (const auto v = WireTenths(*text)) field = *v;
}

}  // namespace

int16_t ParseRssiReply(std::string_view reply) {
    const std::string s = upperSection(reply, " ");
    const size_t k = s.find("RSSI:");
    if (k == npos) return 0;
    const auto text = between(s, k, "RSSI:", "DBM");
    if (!text) return 0;
    return WireInteger<int16_t>(*text).value_or(-130);
}

int16_t ParseRawRssiReply(std::string_view reply) {
    return rawByteAfter(reply, "RAW_RSSI:", -1);
}

int16_t ParseRawPowerReply(std::string_view reply) {
    return rawByteAfter(reply, "RAW_FORWARD POWER:", -1);
}

int16_t ParseRawTempReply(std::string_view reply) {
    return rawByteAfter(reply, "RAW_TEMPERATURE:", -1000);
}

float ParsePowerReply(std::string_view reply) {
    const std::string s = upperSection(reply, " ");
    // A forward key decides alone, even when its unit is missing and a reverse value follows.
    for (std::string_view key : {"FORWARD POWER:", "REVERSE POWER:"})
        if (const size_t k = s.find(key); k != npos) return wireSingle(between(s, k, key, "WATTS"));
    return -1;
}

float ParsePeakReply(std::string_view reply) {
    const std::string s = upperSection(reply, " ");
    const size_t k = s.find("PEAK:");
    return k == npos ? -1 : wireSingle(between(s, k, "PEAK:", "VOLTS"));
}

int16_t ParseMemReadReply(int32_t& address, std::string_view reply) {
    const std::string s = upperSection(reply, " ");
    const size_t colon = s.find(':');
    if (colon == npos) return 0;
    const size_t blank = s.find(' ', colon + 1);
    if (blank == npos) return 0;
    address = HexToWord(std::string_view(s).substr(colon + 1, blank - colon - 1));
    const auto byte = between(s, blank, " ", " ");
    return byte ? static_cast<int16_t>(HexToByte(*byte)) : int16_t{0};
}

bool ParseDiagUnitReply(DiagValues& values, std::string_view reply) {
    const std::string s = upperSection(reply, ",");
    // Every key must be there, in this order (":UNIT ID=" answers the first two).
    static constexpr std::array<std::string_view, 12> kOrder{
        ":UNIT ", " ID=",   ",FPWR=", ",RPWR=", ",RSSI=", ",TEMP=",
        ",SWB+=", ",PEAK=", ",EXT1=", ",EXT2=", ",GOOD=", ",TOTAL="};
    size_t from = 0;
    for (std::string_view key : kOrder) {
        const size_t at = s.find(key, from);
        if (at == npos) return false;
        from = at + 1;
    }

    values = DiagValues{};
    readLeading(s, "TOTAL=", values.totalCount);
    readLeading(s, "GOOD=", values.goodCount);
    readTenths(s, "EXT2=", values.ext2);
    readTenths(s, "EXT1=", values.ext1);
    readTenths(s, "PEAK=", values.peak);
    readTenths(s, "SWB+=", values.supply);
    readLeading(s, "TEMP=", values.temperature);
    readLeading(s, "REMOTE RSSI=", values.remoteRssi);
    // The first "RSSI=" is the unit's own: it comes before "Remote RSSI=" in the reply.
    readLeading(s, "RSSI=", values.rssi);
    readTenths(s, "RPWR=", values.revPower);
    readTenths(s, "FPWR=", values.fwdPower);
    if (const auto text = diagField(s, "UNIT ID="))
        if (const auto id = RoundToInt<int32_t>(LeadingWireNumber(*text))) values.unitId = *id & 1023;
    return true;
}

}  // namespace tgx
