/*
 * Moves the tuning levels and the operator's test selection between memory and INI text, and turns
 * offset list indexes into hertz and labels. One constant table ties each key of the levels file
 * to a TuneLevels field through a member pointer, and both the reader and the writer walk that
 * table, so a row added there is read and written alike. The selection functions build their
 * sixteen test keys from the index instead. Nothing is cached here: each call works on the path
 * and the record it is given.
 */
#include "tuning/tunelevels.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "core/inifile.h"
#include "core/rssiconv.h"
#include "diagnostics/diagconv.h"
#include "platform/progdir.h"
#include "util/numtext.h"

namespace tgx {

namespace {

// How a key of "tune.ini" is held: a whole number, a float, or a level in dBm held raw.
enum class LevelKind { Integer, Float, RawLevel };

// The kind decides which member pointer may be used: the reader and writer dereference it without
// a null check. Build rows through the three helpers below, which set the matching pointer and
// leave the other null.
struct LevelKey {
    const char* section;
    const char* key;
    LevelKind kind;
    int16_t TuneLevels::*integer = nullptr;  // Integer and RawLevel
    float TuneLevels::*real = nullptr;       // Float
};

constexpr LevelKey intKey(const char* section, const char* key, int16_t TuneLevels::*field) {
    return {section, key, LevelKind::Integer, field, nullptr};
}
constexpr LevelKey floatKey(const char* section, const char* key, float TuneLevels::*field) {
    return {section, key, LevelKind::Float, nullptr, field};
}
constexpr LevelKey rawKey(const char* section, const char* key, int16_t TuneLevels::*field) {
    return {section, key, LevelKind::RawLevel, field, nullptr};
}

// The file's order: it is read and rewritten in this order, so a file written here lists its
// sections as the factory's copies do.
constexpr LevelKey kLevelKeys[] = {
    intKey("TCXO", "Tolerance (Hz)", &TuneLevels::tcxoToleranceHz),
    floatKey("TCXO", "DC Voltage (V)", &TuneLevels::tcxoDcVoltage),
    floatKey("TCXO", "DC Tolerance (V)", &TuneLevels::tcxoDcToleranceV),
    intKey("TCXO", "Freq Warp Tolerance (Hz)", &TuneLevels::freqWarpToleranceHz),
    floatKey("Tx Power Cal", "Tolerance (W)", &TuneLevels::powerCalToleranceW),
    floatKey("Tx Power", "Level (W)", &TuneLevels::powerLevelW),
    floatKey("Tx Power", "Tolerance (W)", &TuneLevels::powerToleranceW),
    floatKey("Mod Balance", "Level (dB)", &TuneLevels::modBalanceLevelDb),
    floatKey("Mod Balance", "Tolerance (dB)", &TuneLevels::modBalanceToleranceDb),
    floatKey("Tx Deviation", "Level Wide (kHz)", &TuneLevels::deviationLevelWideKhz),
    floatKey("Tx Deviation", "Level Narrow (kHz)", &TuneLevels::deviationLevelNarrowKhz),
    intKey("Tx Deviation", "Tolerance Wide (kHz)", &TuneLevels::deviationToleranceWideHz),
    intKey("Tx Deviation", "Tolerance Narrow (kHz)", &TuneLevels::deviationToleranceNarrowHz),
    rawKey("Rx Front End", "Sig Gen Level (dBm)", &TuneLevels::frontEndLevelRaw),
    rawKey("Rx FC", "Rx FC Sig Gen Level (dBm)", &TuneLevels::fcLevelRaw),
    rawKey("Rx Gain", "Sig Gen Level (dBm)", &TuneLevels::gainLevelRaw),
    floatKey("Rx Gain", "Sig Gen Dev Level Wide (kHz)", &TuneLevels::gainDevLevelWideKhz),
    floatKey("Rx Gain", "Sig Gen Dev Level Narrow (kHz)", &TuneLevels::gainDevLevelNarrowKhz),
    floatKey("Rx Gain", "Sig Gen Dev Freq (kHz)", &TuneLevels::gainToneKhz),
    floatKey("Rx Gain", "Test Point Voltage Rev 0 (Vpp)", &TuneLevels::testPointRev0Vpp),
    floatKey("Rx Gain", "Test Point Voltage Rev 1 (Vpp)", &TuneLevels::testPointRev1Vpp),
    floatKey("Rx Gain", "Finished Diff Voltage (Vpp)", &TuneLevels::finishedDiffVpp),
    floatKey("Rx Gain", "Voltage Factor", &TuneLevels::voltageFactor),
    intKey("Verify RSSI", "Tolerance (dBm)", &TuneLevels::verifyRssiToleranceDbm),
    floatKey("Verify Pwr", "Level (W)", &TuneLevels::verifyPowerLevelW),
    floatKey("Verify Pwr", "Tolerance (W)", &TuneLevels::verifyPowerToleranceW),
    intKey("Verify Pwr", "Tolerance (Hz)", &TuneLevels::verifyPowerToleranceHz),
};

// The FC level's default has always been the text of its raw level rather than a number.
constexpr const char* kFcLevelKey = "Rx FC Sig Gen Level (dBm)";

// The shortest decimal that reads back as the same float, in the user's number format: the
// float's own digits, not the double's ("0.01", never "0.00999999977648258").
std::string floatText(float value) {
    // Shortest float text needs far fewer than 32 characters, sign and exponent included. to_chars
    // adds no terminating zero, so the text ends at written.ptr.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Holds the plainly widened value in case the conversion to text fails.
    double shortest = value;
    // Reading the short text back as a double drops the digits that widening exposes: 0.01f
    // becomes "0.01", then the double nearest 0.01, which formats as 0.01.
    if (written.ec == std::errc()) std::from_chars(buffer, written.ptr, shortest);
    return FormatNumber(shortest);
}

// Valid for 0 to 99 only: 7 gives "07" and 15 gives "15". A larger number would yield a tens
// character that is no digit.
std::string twoDigits(int i) {
    return std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10);
}

std::string testKey(int i) {
    return "Test_" + twoDigits(i);
}

}  // namespace

std::string TuneLevelsPath() {
    return platform::ProgramFolder() + "/" + kTuneLevelsFileName;
}

void ReadTuneLevels(const std::string& path, TuneLevels& levels) {
    // Fallbacks come from a fresh record, not from the caller's, so a key absent from the file
    // resets its field even if levels held something else.
    const TuneLevels defaults;
    for (const LevelKey& k : kLevelKeys) {
        switch (k.kind) {
            case LevelKind::Integer:
                if (auto v = TextToInt16(ReadIniValue(path, k.section, k.key, defaults.*k.integer)))
                    levels.*k.integer = *v;
                break;
            case LevelKind::Float:
                // The range test comes before the narrowing because converting a double beyond
                // float's range is undefined. A NaN fails the comparison too, so in both cases the
                // field keeps its value.
                if (auto v = TextToDouble(ReadIniValue(path, k.section, k.key, double{defaults.*k.real})))
                    if (std::fabs(*v) <= std::numeric_limits<float>::max())
                        levels.*k.real = static_cast<float>(*v);
                break;
            case LevelKind::RawLevel: {
                const int16_t raw = defaults.*k.integer;
                // The keys are compared by content, not by pointer. The other raw levels offer a
                // number as their default: raw 40 gives 40 - 130 = -90.
                const std::string text = std::string_view(k.key) == kFcLevelKey
                                             ? ReadIniValue(path, k.section, k.key, FormatRssiValue(raw))
                                             : ReadIniValue(path, k.section, k.key, int32_t{raw} - 130);
                // The file holds dBm while the field holds the raw level, so the parsed number is
                // converted before it is stored.
                if (auto v = TextToInt16(text)) levels.*k.integer = RssiToRaw(*v);
                break;
            }
        }
    }
}

bool WriteTuneLevels(const std::string& path, const TuneLevels& levels) {
    bool written = true;
    for (const LevelKey& k : kLevelKeys) {
        switch (k.kind) {
            case LevelKind::Integer:
                // The write stands left of && so that it runs even after an earlier failure.
                // Swapping the operands would skip the remaining keys once one had failed.
                written = WriteIniValue(path, k.section, k.key, levels.*k.integer) && written;
                break;
            case LevelKind::Float:
                written = WriteIniValue(path, k.section, k.key, floatText(levels.*k.real)) && written;
                break;
            case LevelKind::RawLevel:
                written =
                    WriteIniValue(path, k.section, k.key, FormatRssiValue(levels.*k.integer)) && written;
                break;
        }
    }
    return written;
}

void ReadTuneSelection(const std::string& fileName, const std::string& section, TuneSelection& selection) {
    for (int i = 0; i < kTuneTestCount; ++i) {
        int16_t& enabled = selection.testEnabled[static_cast<size_t>(i)];
        // Set before the read, so both a missing key and unreadable text leave the test selected,
        // whatever the caller's record held. The offset indexes below keep their earlier value
        // instead.
        enabled = 1;
        if (auto v = TextToInt16(ReadIniValue(fileName, section, testKey(i), enabled))) enabled = *v;
    }
    // An index the offset lists do not have would leave the list and the offset apart: the
    // previous choice stays.
    auto readIndex = [&](const char* key, int16_t& index) {
        // The current index doubles as the default, so a missing key changes nothing.
        if (auto v = TextToInt16(ReadIniValue(fileName, section, key, index)))
            if (*v >= 0 && *v < kTuneOffsetCount) index = *v;
    };
    readIndex("Rx Freq Offset Index", selection.rxOffsetIndex);
    readIndex("Tx Freq Offset Index", selection.txOffsetIndex);
}

void WriteTuneSelection(const std::string& fileName, const std::string& section,
                        const TuneSelection& selection) {
    for (int i = 0; i < kTuneTestCount; ++i)
        WriteSetting(fileName, section, testKey(i), selection.testEnabled[static_cast<size_t>(i)]);
    WriteSetting(fileName, section, "Rx Freq Offset Index", selection.rxOffsetIndex);
    WriteSetting(fileName, section, "Tx Freq Offset Index", selection.txOffsetIndex);
}

// Index 0 is no offset; then the steps of 75 kHz, below before above.
int32_t TuneOffsetHz(int index) {
    // An index outside the list counts as no offset, which also keeps the arithmetic below within
    // 75 to 600 kHz.
    if (index <= 0 || index >= kTuneOffsetCount) return 0;
    // Integer division pairs the indexes: 1 and 2 give 75000, 3 and 4 give 150000, and 15 and 16
    // give 600000.
    const int32_t magnitude = 75000 * ((index + 1) / 2);
    // Odd indexes lie below the channel and even ones above, so 3 is -150000 and 4 is +150000.
    return index % 2 == 1 ? -magnitude : magnitude;
}

std::string TuneOffsetText(int index) {
    // Unlike TuneOffsetHz, which returns 0 here, a bad index gets an empty text, so it cannot be
    // mistaken for the "0 kHz" entry.
    if (index < 0 || index >= kTuneOffsetCount) return "";
    const int32_t hz = TuneOffsetHz(index);
    if (hz == 0) return "0 kHz";
    // The sign is written separately, hence the absolute value: -75000 becomes "-" and "75". Every
    // offset is a multiple of 75000, so dividing by 1000 loses nothing.
    return (hz < 0 ? "-" : "+") + std::to_string(std::abs(hz) / 1000) + " kHz";
}

}  // namespace tgx
