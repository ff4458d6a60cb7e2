// Shared by the data, test and radio-spec file code: reading and writing record fields key by
// key, with a field's present value as the default so that an absent key leaves it unchanged.
// The writes are made inside the writer's ini::WriteBatch, whose commit says whether the file was
// stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/inifile.h"
#include "core/transceiver.h"

namespace tgx::filefields {

// Frequencies: MHz with six decimals in the user's format; read back to the nearest Hz.
void ReadFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t& hz);
void WriteFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t hz);

// Single-precision values: up to seven significant digits in the user's format.
void WriteSingle(const std::string& file, std::string_view section, std::string_view key, float value);

// "Row" and the row number as two upper-case hex digits: Row00 .. Row0F.
std::string RowKey(int row);

// A row of byte values as two-digit hex joined by ","; reading replaces the entries the text
// gives, in order, and keeps the rest. A text that is no such list (an entry of other than one or
// two hex digits, more entries than the row has) keeps the whole row and is noted as unread.
void ReadHexRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row);
void WriteHexRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row);

// The same for decimal rows, whose entries are 16-bit whole numbers.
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

// How a key's text stands for its field. Plain is the file's own text for the field's type
// (numbers in the user's format, Booleans as "True"/"False"); the others are the functions above.
enum class Format { Plain, Frequency, Single, RssiThreshold, DeckType, Range };

// A key of a section and the member of record type S it holds, in the section's table: the one
// list that both the reader and the writer of a section walk, in the order the file is written.
// A key whose text is not just its field's (an older layout read as well, a value made from more
// than one field) names its own reader or writer, or both; an absent key leaves the field as it
// was unless such a reader says otherwise.
template <typename S>
struct Key {
    using Read = void (*)(const std::string& file, std::string_view section, const char* key, S& record);
    using Write = void (*)(const std::string& file, std::string_view section, const char* key,
                           const S& record);

    const char* key;
    std::variant<std::monostate, int16_t S::*, int32_t S::*, bool S::*, double S::*, float S::*,
                 std::string S::*>
        field;
    Format format = Format::Plain;
    Read read = nullptr;
    Write write = nullptr;
};

// Whether every key's format suits its field's type, for a table to be checked as it compiles; a
// key without a field has its own reader and writer.
template <typename S, std::size_t N>
constexpr bool FormatsFit(const Key<S> (&keys)[N]) {
    for (const Key<S>& k : keys) {
        const bool fits = std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                    return k.read != nullptr && k.write != nullptr;
                } else {
                    using T = std::remove_cvref_t<decltype(std::declval<S&>().*member)>;
                    switch (k.format) {
                        case Format::Plain:
                            return true;
                        case Format::Frequency:
                        case Format::DeckType:
                        case Format::Range:
                            return std::is_same_v<T, int32_t>;
                        case Format::Single:
                            return std::is_same_v<T, float>;
                        case Format::RssiThreshold:
                            return std::is_same_v<T, int16_t>;
                    }
                    return false;
                }
            },
            k.field);
        if (!fits) return false;
    }
    return true;
}

template <typename S>
void ReadKey(const std::string& file, std::string_view section, const Key<S>& k, S& record) {
    if (k.read) return k.read(file, section, k.key, record);
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                auto& field = record.*member;
                using T = std::remove_cvref_t<decltype(field)>;
                if constexpr (std::is_same_v<T, int32_t>) {
                    if (k.format == Format::Frequency) return ReadFrequency(file, section, k.key, field);
                    if (k.format == Format::DeckType) return ReadDeckType(file, section, k.key, field);
                    if (k.format == Format::Range) return ReadRange(file, section, k.key, field);
                } else if constexpr (std::is_same_v<T, int16_t>) {
                    if (k.format == Format::RssiThreshold)
                        return ReadRssiThreshold(file, section, k.key, field);
                }
                ReadIniField(file, section, k.key, field);
            }
        },
        k.field);
}

template <typename S>
void WriteKey(const std::string& file, std::string_view section, const Key<S>& k, const S& record) {
    if (k.write) return k.write(file, section, k.key, record);
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                const auto& value = record.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    return WriteBatchedValue(file, section, k.key, std::string_view(value));
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    if (k.format == Format::Frequency) return WriteFrequency(file, section, k.key, value);
                } else if constexpr (std::is_same_v<T, int16_t>) {
                    if (k.format == Format::RssiThreshold)
                        return WriteRssiThreshold(file, section, k.key, value);
                } else if constexpr (std::is_same_v<T, float>) {
                    if (k.format == Format::Single) return WriteSingle(file, section, k.key, value);
                }
                WriteBatchedValue(file, section, k.key, value);
            }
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

// The key a 16-bit field is stored under in a table; empty for a field the table does not hold.
template <typename S>
std::string KeyOf(std::span<const Key<S>> keys, int16_t S::*field) {
    for (const Key<S>& k : keys)
        if (const auto* member = std::get_if<int16_t S::*>(&k.field); member && *member == field)
            return k.key;
    return {};
}

// The two directions one description of a section is walked in, for the sections whose keys are
// the entries of arrays rather than a table's fields: `Record` is const for Writing. A description
// is a function template of the side and the record, so the same keys come in the same order.
struct Reading {
    static constexpr bool writes = false;
    const std::string& file;

    template <typename S, std::size_t N>
    void keys(std::string_view section, const Key<S> (&table)[N], S& record) const {
        ReadKeys(file, section, std::span<const Key<S>>(table), record);
    }
    template <typename T>
    void value(std::string_view section, std::string_view key, T& field) const {
        ReadIniField(file, section, key, field);
    }
    void single(std::string_view section, std::string_view key, float& field) const {
        ReadIniField(file, section, key, field);
    }
    void frequency(std::string_view section, std::string_view key, int32_t& hz) const {
        ReadFrequency(file, section, key, hz);
    }
    void intRow(std::string_view section, std::string_view key, std::span<int16_t> row) const {
        ReadIntRow(file, section, key, row);
    }
    void hexRow(std::string_view section, std::string_view key, std::span<int16_t> row) const {
        ReadHexRow(file, section, key, row);
    }
};

struct Writing {
    static constexpr bool writes = true;
    const std::string& file;

    template <typename S, std::size_t N>
    void keys(std::string_view section, const Key<S> (&table)[N], const S& record) const {
        WriteKeys(file, section, std::span<const Key<S>>(table), record);
    }
    template <typename T>
    void value(std::string_view section, std::string_view key, const T& field) const {
        WriteBatchedValue(file, section, key, field);
    }
    void single(std::string_view section, std::string_view key, float field) const {
        WriteSingle(file, section, key, field);
    }
    void frequency(std::string_view section, std::string_view key, int32_t hz) const {
        WriteFrequency(file, section, key, hz);
    }
    void intRow(std::string_view section, std::string_view key, std::span<const int16_t> row) const {
        WriteIntRow(file, section, key, row);
    }
    void hexRow(std::string_view section, std::string_view key, std::span<const int16_t> row) const {
        WriteHexRow(file, section, key, row);
    }
};

// A section of three values, one per tune point ("Low", "Mid", "High"): either a triple of the
// record's own or one of its FC adjust block's.
template <typename R>
struct TripleSection {
    const char* section;
    Triple R::*triple;
    Triple FcAdjustBlock::*fc;
};

template <typename Side, typename R, std::size_t N, typename Record>
void TripleSections(const Side& side, const TripleSection<R> (&sections)[N], Record& record) {
    for (const TripleSection<R>& t : sections) {
        auto& triple = t.triple ? record.*t.triple : record.fcAdjust.*t.fc;
        for (int p = 0; p < kTunePointCount; ++p)
            side.value(t.section, TunePointName(static_cast<int16_t>(p)), triple[p]);
    }
}

}  // namespace tgx::filefields
