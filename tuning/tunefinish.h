// The end of a tuning run and its start with default parameters, widget-free: the values of the
// completed tests merged into the modem's parameters, the power and RSSI tables built where they
// were measured, and the stored unit files (a test file and a parameter file per deck type, range
// and channel bandwidth) looked for beside the files in use and in the program folder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "core/tuneparms.h"
#include "tuning/tunelevels.h"

namespace tgx {

inline constexpr char kTuningCompleteQuestion[] = "Tuning Complete!  Do you want to Save the Parameters?";
inline constexpr char kSaveDefaultRssiQuestion[] = "Do you want to Save the Default RSSI Cal Tables?";
inline constexpr char kSaveDefaultPowerQuestion[] = "Do you want to Save the Default Power Cal Table?";

// What a tuning run leaves for its end.
struct TuneResults {
    std::array<bool, kTuneTestCount> testDone{};
    TuneParms tune;
    PowerCalPoints powerPoints;
    RssiCalPoints rssiPoints;
    bool q657Selected = false;  // the radio type list reads "Q657"
};

struct TuneModes {
    bool engineering = false;
    bool production = false;
};

using TuneQuestion = std::function<bool(const std::string& question)>;  // true for Yes

// The record to program at the end of a run, built from the window's copy of the modem's
// parameters; nothing when the operator does not save. `testRecord` gives the RSSI temperature
// table in production mode.
std::optional<RadioParms> FinishTuningRecord(const TuneQuestion& ask, RadioParms windowParms,
                                             const TuneResults& results, TuneModes modes,
                                             const TransceiverParms& testRecord);

// The stored unit files: the candidates in the order they are looked for, then the name in use.
struct TuneFileSearch {
    std::string testFile;  // the chosen name (the first candidate that exists, else the name in use)
    std::string dataFile;
};
// `exists` tells whether a name is an existing file (tests replace it); without one the file
// system is asked.
TuneFileSearch FindTuneFiles(int32_t deckType, int32_t range, int32_t bandwidth, bool highRxBand,
                             const std::string& testFileInUse, const std::string& dataFileInUse,
                             const std::function<bool(const std::string&)>& exists = {});

}  // namespace tgx
