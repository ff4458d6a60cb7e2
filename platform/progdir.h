// Where the program keeps its settings and default files: the folder that holds the executable,
// or $XDG_CONFIG_HOME/talvoragx (created on first use) where that folder is not writable.
#pragma once

#include <string>

namespace tgx::platform {

std::string ProgramFolder();
std::string ProgramName();  // the executable's name without folder or extension

// Tests point the program folder somewhere of their own; an empty text restores the real one.
void SetProgramFolderForTests(const std::string& folder, const std::string& name = "talvoragx");

}  // namespace tgx::platform
