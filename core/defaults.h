// The built-in parameter record of a new modem, with the deck values taken from the radio-spec
// table in use.
#pragma once

#include "core/radioparms.h"

namespace tgx {

// Fills the record with the defaults. The caller sets "Radio Type" and "Radio Range" first; they
// are kept and the deck values looked up by them. With fullDefaults False the identity, the radio
// part with its channels and "Origin Address" keep their values.
void BuildDefaultParameters(RadioParms& parms, bool fullDefaults);

}  // namespace tgx
