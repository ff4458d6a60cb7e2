// Shared by the data, test and radio-spec file code: reading and writing record fields key by
// key, with a field's present value as the default so that an absent key leaves it unchanged.
// The writes are made inside the writer's ini::WriteBatch, whose commit says whether the file was
// stored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "core/inifile.h"

namespace tgx::filefields {

// A key of a section and the member of record type S it holds.
template <typename S>
struct Key {
    const char* key;
    std::variant<int16_t S::*, int32_t S::*, bool S::*, double S::*, std::string S::*> field;
};

template <typename S>
void ReadKey(const std::string& file, std::string_view section, const Key<S>& k, S& record) {
    std::visit([&](auto member) { ReadIniField(file, section, k.key, record.*member); }, k.field);
}

template <typename S>
void WriteKey(const std::string& file, std::string_view section, const Key<S>& k, const S& record) {
    std::visit(
        [&](auto member) {
            const auto& value = record.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                WriteBatchedValue(file, section, k.key, std::string_view(value));
            else
                WriteBatchedValue(file, section, k.key, value);
        },
        k.field);
}

template <typename S>
void ReadKeys(const std::string& file, std::string_view section, std::span<const Key<S>> keys, S& record) {
    for (const Key<S>& k : keys) ReadKey(file, section, k, record);
}

template <typename S>
void WriteKeys(const std::string& file, std::string_view section, std::span<const Key<S>> keys,
               const S& record) {
    for (const Key<S>& k : keys) WriteKey(file, section, k, record);
}

// Frequencies: MHz with six decimals in the user's format; read back to the nearest Hz.
void ReadFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t& hz);
void WriteFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t hz);

// Single-precision values: up to seven significant digits in the user's format.
void WriteSingle(const std::string& file, std::string_view section, std::string_view key, float value);

// "Row" and the row number as two upper-case hex digits: Row00 .. Row0F.
std::string RowKey(int row);

// A row of byte values as two-digit hex joined by ","; reading replaces the entries the text
// gives, in order, and keeps the rest.
void ReadHexRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row);
void WriteHexRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row);

// The same for decimal rows.
void ReadIntRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row);
void WriteIntRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row);

// The "Radio Types" section, a legend of the deck names and the numbers the files hold for them;
// it is written only, for a person reading the file.
void WriteRadioTypesLegend(const std::string& file);

// The deck type and range as a file holds them: a value outside 0..4 or 0..9 (or one that does
// not convert) leaves the field as it was, so no plan index is ever formed from it.
void ReadDeckType(const std::string& file, std::string_view section, std::string_view key, int32_t& deckType);
void ReadRange(const std::string& file, std::string_view section, std::string_view key, int32_t& range);

// An RSSI threshold: the file holds 130 - raw; a negative value is taken as a level in dBm.
void ReadRssiThreshold(const std::string& file, std::string_view section, std::string_view key, int16_t& raw);
void WriteRssiThreshold(const std::string& file, std::string_view section, std::string_view key, int16_t raw);

}  // namespace tgx::filefields
