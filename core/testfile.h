// The test file ("*.tst"): one production test record (TransceiverParms) as an INI file. The plan
// keeps only its frequencies there; the CN and FC values stay those of the record read into.
#pragma once

#include <string>

#include "core/fileload.h"
#include "core/transceiver.h"

namespace tgx {

// Writes the record, updating keys in place; nothing else in the file changes.
// False when the file could not be written (the file is stored once, whole, at the end).
bool SaveTestFile(const std::string& fileName, const TransceiverParms& record);

// Reads the file over the record. Missing when there is no such file; Refused when it cannot be
// read, is far larger than a test file can be, or holds none of a test file's sections. Either
// way the record is untouched.
FileLoadResult LoadTestFile(TransceiverParms& record, const std::string& fileName);

}  // namespace tgx
