// Import of the older setup program's export ("*.tvr", INI): one deck with one channel in the
// older key vocabulary, mapped onto a parameter record and spread over the sixteen channels.
#pragma once

#include <string>

#include "core/radioparms.h"

namespace tgx {

// False (the record unchanged) when the name is empty or names no file. Absent keys and values
// that do not convert leave their fields as they were.
bool ImportSetupFile(RadioParms& parms, const std::string& fileName);

}  // namespace tgx
