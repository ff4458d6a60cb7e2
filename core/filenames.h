// The program's four file names: the user data file (the document, workingParms), the test file
// (testParms), the firmware image and the boot code image; a full path or a bare name. The shell
// sets their defaults and keeps them in the settings file; windows that read or program a modem
// rename the document and the test file.
#pragma once

#include <string>

namespace tgx {

inline std::string dataFileName;
inline std::string testFileName;
inline std::string firmwareFileName;
inline std::string bootFileName;

}  // namespace tgx
