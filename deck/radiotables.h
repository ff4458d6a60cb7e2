// The radio tables built once at start-up (special, listed and restricted frequencies, power
// levels, the built-in and working plans), the deck-type selector and the tuning file names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/combolist.h"
#include "core/fileload.h"
#include "core/transceiver.h"

namespace tgx {

// Builds every table, defaultRadioSpecs with its calibration and temperature-compensation
// defaults and the five deck plans, copies it into workingRadioSpecs and overlays "radspecs.cfg".
// Returns what became of "radspecs.cfg": a refused file left the built-in plan in force.
FileLoadResult InitRadioTables();

// The rest of the default temperature compensation (the delta points and the RSSI temperature
// table) is derived from its grid once the grid is set: by DeriveDefaultTempComp of the
// calibration tables, or by the deriver installed here instead (tests use it to watch the order).
using TempCompDeriver = std::function<void(TransceiverParms&)>;
void SetTempCompDeriver(TempCompDeriver deriver);

// A whole copy of workingRadioSpecs.
void GetWorkingRadioSpecs(TransceiverParms& specs);

// Lists the available deck types ("UHF", "VHF", "900 MHz", "UHF-DB", "VHF-DB"), ascending, with
// the deck type as item data, and keeps the previous choice where it can; the first item is
// selected when there was no selection.
void FillRadioTypeCombo(ComboList& list);

// The per-unit result files of the tuning window: prefix, part number, range, channel-spacing
// digit ("x" for the test file), high-band digit, ".dat" or ".tst".
std::string TuneDataFileName(const std::string& prefix, int32_t deckType, int32_t range, int32_t bandwidth,
                             int16_t highBandDigit);
std::string TuneTestFileName(const std::string& prefix, int32_t deckType, int32_t range, int32_t bandwidth,
                             int16_t highBandDigit);

}  // namespace tgx
