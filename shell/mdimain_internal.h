// What the main window's start-up (shell/mdimain.cpp) and its menus (shell/mdimain_menus.cpp) both
// use.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/fileload.h"
#include "platform/latin1.h"
#include "shell/cmdline.h"

namespace tgx {

ModeFlags CurrentFlags();
// A file that is there but could not be taken is told, and so are the values of a file taken that
// could not be read; a missing one passes silently, as before.
bool Taken(const FileLoadResult& result, std::string_view kind, const std::string& name);

}  // namespace tgx
