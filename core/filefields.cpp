#include "core/filefields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/freqtext.h"
#include "core/rssiconv.h"
#include "core/transceiver.h"
#include "platform/ini.h"
#include "util/bytes.h"

namespace tgx::filefields {

void ReadFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t& hz) {
    if (auto mhz = ReadIniNumber(file, section, key, hz / 1000000.0, true))
        if (auto v = RoundToInt<int32_t>(*mhz * 1000000.0)) {
            hz = *v;
            return;
        }
    NoteUnreadValue(file, section, key, FormatFreqHz(hz));
}

void WriteFrequency(const std::string& file, std::string_view section, std::string_view key, int32_t hz) {
    WriteBatchedValue(file, section, key, std::string_view(FormatFreqHz(hz)));
}

void WriteSingle(const std::string& file, std::string_view section, std::string_view key, float value) {
    WriteBatchedValue(file, section, key, std::string_view(FormatSingle(value)));
}

std::string RowKey(int row) {
    return "Row" + ByteToHex(static_cast<int16_t>(row));
}

namespace {

// A row reads its key's text; a missing key gives the row's own text as the default, cut as a
// stored value would be, and only then is that text made: not at all where `readsBack` says the
// row would read back from it as it is.
template <typename Join, typename Split>
void readRow(const std::string& file, std::string_view section, std::string_view key, std::span<int16_t> row,
             Join join, Split split, bool readsBack) {
    if (auto text = ini::GetProfileString(file, section, key))
        split(row, *text, 0, ',');
    else if (!readsBack)
        split(row, ReadIniValue(file, section, key, join(row, static_cast<int>(row.size()), 0, ',')), 0, ',');
}

// Whether a row's text, `width` characters an entry with the commas, is within what a value holds.
bool fitsAValue(std::span<const int16_t> row, size_t width) {
    return row.size() * width <= ini::kMaxValueLength + 1;
}

// Whether the text is a list of at most `size` entries, each of which `readable` takes: a row that
// the split reads as what it says. An empty text gives no entry and changes nothing.
template <typename Readable>
bool entriesRead(std::string_view text, size_t size, Readable readable) {
    if (text.empty()) return true;
    for (size_t entries = 1; entries <= size; ++entries) {
        const size_t comma = text.find(',');
        if (!readable(text.substr(0, comma))) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
    return false;
}

// A byte value in hex, one or two digits: what SplitHexToArray reads as it stands.
bool hexEntry(std::string_view entry) {
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    return !entry.empty() && entry.size() <= 2 && std::all_of(entry.begin(), entry.end(), hexDigit);
}

// A 16-bit whole number: what SplitToIntArray takes into an entry.
bool intEntry(std::string_view entry) {
    return TextToInt16(entry).has_value();
}

// A row read loosely would put zeros among a table's entries, take some of them and keep the
// others, or drop those past its end: one whose key is no such list keeps the whole row as it was,
// and is named.
template <typename Entry, typename Join>
bool rowUnread(const std::string& file, std::string_view section, std::string_view key,
               std::span<const int16_t> row, Entry entry, Join join) {
    const auto text = ini::GetProfileString(file, section, key);
    if (!text || entriesRead(*text, row.size(), entry)) return false;
    NoteUnreadValue(file, section, key, join(row, static_cast<int>(row.size()), 0, ','));
    return true;
}

}  // namespace

void ReadHexRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row) {
    if (rowUnread(file, section, key, row, hexEntry, JoinHexArray)) return;
    // Two hex digits give back a byte value, and nothing else.
    const bool bytes = std::all_of(row.begin(), row.end(), [](int16_t v) { return v >= 0 && v <= 255; });
    readRow(file, section, key, row, JoinHexArray, SplitHexToArray, bytes && fitsAValue(row, 3));
}

void WriteHexRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row) {
    WriteBatchedValue(file, section, key,
                      std::string_view(JoinHexArray(row, static_cast<int>(row.size()), 0)));
}

void ReadIntRow(const std::string& file, std::string_view section, std::string_view key,
                std::span<int16_t> row) {
    if (rowUnread(file, section, key, row, intEntry, JoinIntArray)) return;
    // Whole numbers read back as written where the negative sign is the "-" they are written with.
    readRow(file, section, key, row, JoinIntArray, SplitToIntArray,
            negativeSign == "-" && fitsAValue(row, 7));
}

void WriteIntRow(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const int16_t> row) {
    WriteBatchedValue(file, section, key,
                      std::string_view(JoinIntArray(row, static_cast<int>(row.size()), 0)));
}

void WriteRadioTypesLegend(const std::string& file) {
    static constexpr const char* kDeckNames[] = {"Q610", "Q620", "Q690", "Q657", "Q647"};
    for (int t = 0; t < kDeckTypeCount; ++t) WriteBatchedValue(file, "Radio Types", kDeckNames[t], t);
}

namespace {

// The deck type and range files hold are reduced to the codes there are (type 7 is type 2, range 12
// is range 2), as files written by earlier versions rely on. A negative value still names no deck
// and is not taken.
void readReduced(const std::string& file, std::string_view section, std::string_view key, int32_t& field,
                 int32_t codes) {
    int32_t value = field;
    ReadIniField(file, section, key, value);
    value %= codes;
    if (value >= 0)
        field = value;
    else
        NoteUnreadValue(file, section, key, std::to_string(field));
}

}  // namespace

void ReadDeckType(const std::string& file, std::string_view section, std::string_view key,
                  int32_t& deckType) {
    readReduced(file, section, key, deckType, kDeckTypeCount);
}

void ReadRange(const std::string& file, std::string_view section, std::string_view key, int32_t& range) {
    readReduced(file, section, key, range, kRangeCount);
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
