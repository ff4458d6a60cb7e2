/*
 * Ties each tuning window's id to a factory in the shell's registry.
 */
#include "tuning/registerwindows.h"

#include <memory>

#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "tuning/formtune.h"
#include "windowbase/windowregistry.h"

namespace tgx {

// Registration itself builds no window: each lambda makes one when the registry calls it, and the
// unique_ptr hands ownership to the caller. A further window in this folder needs its own line
// here.
void RegisterTuningWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formTune, [](ShellHost& s) { return std::make_unique<TuneWindow>(s); });
    registry.addWindow(WindowId::formRxGain, [](ShellHost& s) { return std::make_unique<RxGainWindow>(s); });
    registry.addWindow(WindowId::formTempComp,
                       [](ShellHost& s) { return std::make_unique<TempCompWindow>(s); });
    registry.addWindow(WindowId::formProgRssi,
                       [](ShellHost& s) { return std::make_unique<ProgRssiWindow>(s); });
    registry.addWindow(WindowId::formProgPwr,
                       [](ShellHost& s) { return std::make_unique<ProgPwrWindow>(s); });
}

}  // namespace tgx
