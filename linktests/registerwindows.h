// Link, packet and ping tests with their result files.
// The shell learns of this folder's windows and menu commands through RegisterLinkTestWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterLinkTestWindows(WindowRegistry& registry);

}  // namespace tgx
