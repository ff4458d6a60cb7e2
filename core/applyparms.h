// Applying a loaded parameter record (the document) onto the record read from a modem before
// programming: the modem keeps its hardware values, the document gives the user's configuration.
// Each variant returns the reasons the document does not fit the modem, one per line (CR LF),
// built before anything is copied; the copy is made in any case.
#pragma once

#include <string>

#include "core/radioparms.h"

namespace tgx {

// Copying the document into a modem that is not a Talvora-NVX.
std::string ApplyLoadedParms(RadioParms& target, const RadioParms& loaded);
// The modem keeps its identity and role (short ID, comment, master mode, origin address); a
// document of the other role gets its channel frequencies swapped.
std::string ApplyLoadedParmsKeepId(RadioParms& target, const RadioParms& loaded);
// Everything of ApplyLoadedParms plus the deck values, all channel values and the tables.
std::string ApplyLoadedParmsAll(RadioParms& target, const RadioParms& loaded);
// Talvora-NVX: fixed protocol values, "DCD Switched" off; the comment kept when asked.
std::string ApplyLoadedParmsNvx(RadioParms& target, const RadioParms& loaded, bool keepComment);

}  // namespace tgx
