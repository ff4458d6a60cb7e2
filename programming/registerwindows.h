// Firmware and identity programming: flash programming of boot code, firmware and tables through
// the boot loader, and the short ID, comment and serial-number programming.
// The shell learns of this folder's windows and menu commands through RegisterProgrammingWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterProgrammingWindows(WindowRegistry& registry);

}  // namespace tgx
