// Where the program keeps its settings and default files: the folder that holds the executable,
// or $XDG_CONFIG_HOME/talvoragx (created on first use) where that folder is not writable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tgx::platform {

std::string ProgramFolder();
// The folder that holds the executable, where the files installed with the program (the help
// file) are found, whether or not the settings live there too.
std::string ExecutableFolder();
std::string ProgramName();  // the executable's name without folder or extension

// Where the program folder is the user's own (the executable's folder takes no writes), each named
// file that it does not hold yet is copied there from the executable's folder, so that the files
// an installer put beside the program (the settings with the serial device mapping, the radio
// tables) are where the program starts from on a user's first run. A name the user's folder holds
// (a file, or a link) is left as it is; a file larger than `limit` is not copied.
void CopyInstalledFiles(std::initializer_list<std::string> names, std::uintmax_t limit);

// Tests point the program folder somewhere of their own, the executable's folder with it; an empty
// text restores the real ones. A test of a program whose settings live elsewhere then moves the
// executable's folder on its own.
void SetProgramFolderForTests(const std::string& folder, const std::string& name = "talvoragx");
void SetExecutableFolderForTests(const std::string& folder);

}  // namespace tgx::platform
