// "radspecs.cfg": the frequency plan in use (the RadioSpecs of workingRadioSpecs), one section per
// deck type and range, so that a site can keep a plan of its own.
#pragma once

#include <string>

#include "core/transceiver.h"

namespace tgx {

// The program folder's "radspecs.cfg".
std::string RadioSpecsFileName();

// Overlays workingRadioSpecs from the file; False (nothing changed) when there is no file.
bool LoadRadioSpecs();
// Writes all 150 points of workingRadioSpecs, updating keys in place.
bool SaveRadioSpecs();

// The same on any record and file.
bool LoadRadioSpecs(TransceiverParms& specs, const std::string& fileName);
bool SaveRadioSpecs(const std::string& fileName, const TransceiverParms& specs);

}  // namespace tgx
