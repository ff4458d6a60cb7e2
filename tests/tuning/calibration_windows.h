// The four calibration windows as the window tests take them in turn: each by its name, its window
// and what a test needs of it.
#pragma once

#include <QPushButton>
#include <ostream>

#include "testmode/testmodeframe.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "windowbase/toolwindow.h"

namespace tgx::test {

// What a test needs of a calibration window.
struct CalibrationView {
    TestModeProtocol* protocol = nullptr;
    QPushButton* ok = nullptr;
};

template <typename Entry>
CalibrationView ViewOf(ToolWindow* tool) {
    auto* entry = static_cast<Entry*>(tool);
    if (!entry || !entry->window()) return {};
    return {&entry->window()->logic.protocol, entry->window()->buttonOk};
}

struct CalibrationWindow {
    const char* name;
    WindowId id;
    CalibrationView (*view)(ToolWindow*);
};
inline void PrintTo(const CalibrationWindow& c, std::ostream* os) {
    *os << c.name;
}

inline const CalibrationWindow kCalibrationWindows[] = {
    {"Power", WindowId::formProgPwr, &ViewOf<ProgPwrWindow>},
    {"Rssi", WindowId::formProgRssi, &ViewOf<ProgRssiWindow>},
    {"RxGain", WindowId::formRxGain, &ViewOf<RxGainWindow>},
    {"TempComp", WindowId::formTempComp, &ViewOf<TempCompWindow>},
};

}  // namespace tgx::test
