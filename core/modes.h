// The program-wide mode flags. Start-up clears them and only the command-line switches of an
// engineering run change them, so a started program runs in field mode.
#pragma once

namespace tgx {

inline bool engineeringFlag = false;
inline bool productionFlag = false;
inline bool debugFlag = false;

// Set by the parameter editor's commit when the frequency-warp box is ticked; the record merge
// before programming reads it.
inline bool freqWarpEnabled = false;

}  // namespace tgx
