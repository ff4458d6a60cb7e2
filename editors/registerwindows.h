// Parameter and production-data editors: the modem and radio parameter editor, the production test
// record and default DAC value editors, and the radio-spec editor.
// The shell learns of this folder's windows and menu commands through RegisterEditorWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

// The command that shows the radio-spec editor; the About window runs it on its key chord.
inline constexpr const char* kRadioSpecsCommand = "formRadSpecs";

void RegisterEditorWindows(WindowRegistry& registry);

}  // namespace tgx
