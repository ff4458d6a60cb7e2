// "radspecs.cfg": the frequency plan in use (the RadioSpecs of workingRadioSpecs), one section per
// deck type and range, so that a site can keep a plan of its own.
#pragma once

#include <string>

#include "core/fileload.h"
#include "core/transceiver.h"

namespace tgx {

// The program folder's "radspecs.cfg".
std::string RadioSpecsFileName();

// Overlays workingRadioSpecs from the file; nothing changes when it is missing or refused (it
// cannot be read, is far larger than the plan, or holds none of its sections).
FileLoadResult LoadRadioSpecs();
// Writes all 150 points of workingRadioSpecs, updating keys in place.
bool SaveRadioSpecs();

// The same on any record and file.
FileLoadResult LoadRadioSpecs(TransceiverParms& specs, const std::string& fileName);
bool SaveRadioSpecs(const std::string& fileName, const TransceiverParms& specs);

}  // namespace tgx
