// Bench test windows: the engineering, production, user, LED and array tests.
// The shell learns of this folder's windows and menu commands through RegisterBenchTestWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterBenchTestWindows(WindowRegistry& registry);

}  // namespace tgx
