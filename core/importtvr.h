// Import of the older setup program's export ("*.tvr", INI): one deck with one channel in the
// older key vocabulary, mapped onto a parameter record and spread over the sixteen channels.
#pragma once

#include <string>

#include "core/fileload.h"
#include "core/radioparms.h"

namespace tgx {

// Missing when the name is empty or names no file; Refused when the file cannot be read, is far
// larger than an export can be, or holds none of an export's sections. Either way the record is
// unchanged. Absent keys and values that do not convert leave their fields as they were.
FileLoadResult ImportSetupFile(RadioParms& parms, const std::string& fileName);

}  // namespace tgx
