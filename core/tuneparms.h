// The tune record: the flat view of one channel that tuning, testing and deck programming work
// on — the deck-wide values of a RadioParms plus one channel's frequencies and settings.
#pragma once

#include <cstdint>

#include "core/transceiver.h"

namespace tgx {

struct TuneParms {
    int32_t RadioType = 0;
    int32_t RadioRange = 0;
    bool TxSelected = false;  // the tuning window works on the transmit side
    int32_t ChanBW = 0;
    bool HiBand = false;
    bool Sa7026Synth = false;
    int16_t TxFcMode = 0;  // fractional modulus 8 or 5, set by the FC caption routine
    int16_t RxFcMode = 0;
    int16_t RssiCalAdj = 0;
    int16_t PwrCalAdj = 0;
    Triple FrontAdj{};
    Triple ModAdj{};
    Triple PwrAdj{};
    int16_t RssiThresh = 0;  // raw RSSI scale
    int16_t SpecialChanFreqWarp = 0;
    FcAdjustBlock fcAdjust{};
    int32_t RxFreq = 0;  // Hz
    int16_t FrontSet = 0;
    int16_t GainSet = 0;
    int32_t TxFreq = 0;  // Hz
    int16_t ModSet = 0;
    int16_t UserPwrSet = 0;
    int16_t PwrSet = 0;
    int16_t PwrMeter = 0;
    int16_t FreqWarpAdj = 0;
    int16_t DevSet = 0;
    int16_t DevAdj = 0;
    int16_t GainAdj = 0;
    int16_t RxFcSet = 0;
    int16_t TxFcSet = 0;
    bool bwInfoQ65725kAvail = false;
    bool bwInfoQ65712p5kAvail = false;
    bool bwInfoQ6576p25kAvail = false;
    int16_t AltDevSet = 0;
    int16_t AltGainSet = 0;
    bool operator==(const TuneParms&) const = default;
};

}  // namespace tgx
