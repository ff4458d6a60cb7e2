// What the tuning window keeps from one run of the program to the next: the levels, targets and
// tolerances of "tune.ini" that its step screens show, and its own settings section (the tests
// selected and the receive and transmit offsets chosen).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tgx {

inline constexpr int kTuneTestCount = 16;
inline constexpr char kTuneLevelsFileName[] = "tune.ini";

// The keys of "tune.ini". The three signal-generator levels are held as raw levels (dBm + 130).
// Values marked "kept" are read and written back but shown nowhere.
struct TuneLevels {
    int16_t tcxoToleranceHz = 200;
    float tcxoDcVoltage = 2.5f;     // kept
    float tcxoDcToleranceV = 0.5f;  // kept
    int16_t freqWarpToleranceHz = 100;
    float powerCalToleranceW = 0.01f;
    float powerLevelW = 5.0f;
    float powerToleranceW = 0.1f;
    float modBalanceLevelDb = -0.55f;     // kept
    float modBalanceToleranceDb = 0.05f;  // kept
    float deviationLevelWideKhz = 4.0f;
    float deviationLevelNarrowKhz = 2.3f;
    int16_t deviationToleranceWideHz = 100;  // the key says kHz; the screens show whole Hz
    int16_t deviationToleranceNarrowHz = 50;
    int16_t frontEndLevelRaw = 40;  // -90 dBm
    int16_t fcLevelRaw = 80;        // -50 dBm
    int16_t gainLevelRaw = 80;      // -50 dBm
    float gainDevLevelWideKhz = 4.0f;
    float gainDevLevelNarrowKhz = 2.3f;
    float gainToneKhz = 1.0f;
    float testPointRev0Vpp = 2.0f;
    float testPointRev1Vpp = 3.0f;
    float finishedDiffVpp = 0.05f;  // kept
    float voltageFactor = 64.0f;    // kept
    int16_t verifyRssiToleranceDbm = 3;
    float verifyPowerLevelW = 5.0f;
    float verifyPowerToleranceW = 0.2f;
    int16_t verifyPowerToleranceHz = 100;  // kept
    bool operator==(const TuneLevels&) const = default;
};

// The tuning window's own section of the settings file (besides its position).
struct TuneSelection {
    std::array<int16_t, kTuneTestCount> testEnabled{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int16_t rxOffsetIndex = 0;
    int16_t txOffsetIndex = 0;
    bool operator==(const TuneSelection&) const = default;
};

// The program folder's "tune.ini".
std::string TuneLevelsPath();

// Reads every key over `levels`: a missing key gives its default, a key that is not a number keeps
// the value `levels` held.
void ReadTuneLevels(const std::string& path, TuneLevels& levels);
// Writes every key, in the file's order; false when the file could not be written.
bool WriteTuneLevels(const std::string& path, const TuneLevels& levels);

// "Test_00" .. "Test_15", "Rx Freq Offset Index", "Tx Freq Offset Index".
void ReadTuneSelection(const std::string& fileName, const std::string& section, TuneSelection& selection);
void WriteTuneSelection(const std::string& fileName, const std::string& section,
                        const TuneSelection& selection);

// The offset lists: "0 kHz", "-75 kHz", "+75 kHz" … "+600 kHz", with their offsets in Hz.
inline constexpr int kTuneOffsetCount = 17;
std::string TuneOffsetText(int index);
int32_t TuneOffsetHz(int index);

}  // namespace tgx
