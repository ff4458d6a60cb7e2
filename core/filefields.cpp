#include "core/filefields.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/freqtext.h"
#include "core/rssiconv.h"
#include "core/transceiver.h"
#include "core/util/bytes.h"
#include "platform/ini.h"

namespace tgx::filefields {

void ReadFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t& hz) {
    if (auto mhz = ReadIniNumber(file, section, key, hz / 1000000.0))
        if (auto v = RoundToInt<int32_t>(*mhz * 1000000.0)) hz = *v;
}

void WriteFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t hz) {
    WriteBatchedValue(file, section, key, std::string_view(FormatFreqHz(hz)));
}

void WriteSingle(const std::string& file, std::string_view section, std::string_view key, float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    WriteBatchedValue(file, section, key, std::string_view(FormatNumber(std::strtod(buf, nullptr))));
}

std::string RowKey(int row) {
    return "Row" + ByteToHex(static_cast<int16_t>(row));
}

namespace {

// A row's text as stored; a missing key gives the row's own text as the default, cut as a stored
// value would be, and only then is that text made.
template <typename Join>
std::string rowText(const std::string& file, std::string_view section, std::string_view key,
                    std::span<int16_t> row, Join join) {
    if (auto text = ini::GetProfileString(file, section, key)) return std::move(*text);
    return ReadIniValue(file, section, key, join(row, static_cast<int>(row.size()), 0, ','));
}

}  // namespace

void ReadHexRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row) {
    SplitHexToArray(row, rowText(file, section, key, row, JoinHexArray), 0);
}

void WriteHexRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row) {
    WriteBatchedValue(file, section, key,
                      std::string_view(JoinHexArray(row, static_cast<int>(row.size()), 0)));
}

void ReadIntRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row) {
    SplitToIntArray(row, rowText(file, section, key, row, JoinIntArray), 0);
}

void WriteIntRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row) {
    WriteBatchedValue(file, section, key,
                      std::string_view(JoinIntArray(row, static_cast<int>(row.size()), 0)));
}

void ReadDeckType(const std::string& file, std::string_view section, std::string_view key,
                  int32_t& deckType) {
    int32_t value = deckType;
    ReadIniField(file, section, key, value);
    if (IsDeckType(value)) deckType = value;
}

void ReadRange(const std::string& file, std::string_view section, std::string_view key, int32_t& range) {
    int32_t value = range;
    ReadIniField(file, section, key, value);
    if (IsRange(value)) range = value;
}

void ReadRssiThreshold(const std::string& file, std::string_view section, std::string_view key,
                       int16_t& raw) {
    int16_t shown = RssiFromRaw(raw);
    ReadIniField(file, section, key, shown);
    raw = RssiToRaw(shown);
}

void WriteRssiThreshold(const std::string& file, std::string_view section, std::string_view key,
                        int16_t raw) {
    WriteBatchedValue(file, section, key, RssiFromRaw(raw));
}

}  // namespace tgx::filefields
