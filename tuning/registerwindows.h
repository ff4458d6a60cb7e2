// Factory tuning and calibration: the guided tuning procedure and the power, RSSI, receive-gain and
// RSSI temperature-compensation calibrations.
// The shell learns of this folder's windows and menu commands through RegisterTuningWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterTuningWindows(WindowRegistry& registry);

}  // namespace tgx
