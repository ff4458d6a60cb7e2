#include "tuning/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formTune, formRxGain, formProgRssi, formProgPwr, formTempComp.
void RegisterTuningWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
