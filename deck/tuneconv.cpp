/*
 * Converts between the full radio record, the flat record used while tuning one channel, and the
 * test record. Reading into the tune record interpolates settings for one channel; writing back
 * stores the adjusts and recalculates the settings of all channels from their own frequencies.
 * Merging the modem's newer values reads two radio records the same way and compares them field by
 * field with the run's record. In both directions the radio type, range and adjusts must be copied
 * before anything is interpolated, because the later steps read them from the destination.
 */
#include "deck/tuneconv.h"

#include <algorithm>

#include "core/specialfreqs.h"
#include "core/transceiver.h"
#include "deck/caltables.h"
#include "deck/synth.h"
#include "util/numtext.h"

namespace tgx {

namespace {

// The share of the full-power DAC value that a user power setting 0..255 asks for.
int16_t powerSet(int16_t userPower, int16_t fullPowerDac) {
    // Dividing by 255.0 keeps the fraction that integer division would lose: power 128 of a full
    // value of 200 gives 100, and 255 gives the full value.
    return static_cast<int16_t>(RoundHalfEven(userPower / 255.0 * fullPowerDac));
}

// The frequency warp of the special frequency among the two, the receive one first.
const SpecialFreq* specialOf(int32_t rx, int32_t tx, const RadioInfo& radio) {
    // The lookup also depends on type, range and bandwidth, so those must be set in `radio`
    // beforehand. The result points into the shared table, or is null when neither frequency is
    // listed.
    int16_t found = FindSpecialFreq(rx, radio.radioType, radio.radioRange, radio.channelBandwidth);
    if (found < 0) found = FindSpecialFreq(tx, radio.radioType, radio.radioRange, radio.channelBandwidth);
    return found < 0 ? nullptr : &specialFreqs[found];
}

}  // namespace

// Frequencies and user power come from the requested channel, while gain, deviation, power meter
// and warp come from channel 0; TuneToParms writes those same values to all channels.
void ParmsToTune(TuneParms& tune, const RadioParms& parms, int16_t channelIndex) {
    const RadioInfo& radio = parms.RadioInfo;
    // An index outside the channel list is pulled to its nearest end, so -1 reads channel 0.
    const ChannelParms& ch = radio.channels[std::clamp<int>(channelIndex, 0, kChannelCount - 1)];
    const ChannelParms& ch0 = radio.channels[0];

    // These copies come first because the interpolations further down take type, range and adjusts
    // from `tune`, not from `radio`.
    tune.RadioType = radio.radioType;
    tune.RadioRange = radio.radioRange;
    tune.ChanBW = radio.channelBandwidth;
    tune.HiBand = radio.highBand;
    tune.Sa7026Synth = radio.sa7026Synth;
    tune.RssiCalAdj = radio.rssiCal;
    tune.PwrCalAdj = radio.powerCal;
    tune.TxSelected = false;
    tune.FrontAdj = radio.frontEndAdj;
    tune.ModAdj = radio.modAdj;
    tune.PwrAdj = radio.powerAdj;
    tune.fcAdjust = radio.fcAdjust;

    // On other decks the bandwidth flags are forced to false, whatever the radio record holds.
    const bool wide = IsWideBandDeck(radio.radioType);
    tune.bwInfoQ65725kAvail = wide && radio.q6x7Bw25kAvailable;
    tune.bwInfoQ65712p5kAvail = wide && radio.q6x7Bw12p5kAvailable;
    tune.bwInfoQ6576p25kAvail = wide && radio.q6x7Bw6p25kAvailable;
    tune.AltDevSet = radio.q657AltDevSet;
    tune.AltGainSet = radio.q657AltGainSet;
    tune.RssiThresh = radio.rssiThreshold;
    tune.SpecialChanFreqWarp = radio.specialChanFreqWarp;

    tune.RxFreq = ch.rxFrequency;
    tune.FrontSet = InterpolateDac(tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.FrontAdj);
    tune.GainSet = ch0.rxGainSet;
    tune.TxFreq = ch.txFrequency;
    tune.ModSet = InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.ModAdj);
    tune.UserPwrSet = ch.userPowerSet;
    // PwrAdj describes full power, so it is interpolated to the transmit frequency first and then
    // scaled by the user setting.
    tune.PwrSet = powerSet(tune.UserPwrSet,
                           InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.PwrAdj));
    tune.PwrMeter = ch0.powerMeter;

    // Takes out the special-channel warp stored with the radio and adds that of the frequency now
    // in use. A stored 20 with a special part of 5 gives 23 if the table says 8, and 15 if neither
    // frequency is in the table. The sum is held to -128..127.
    int32_t warp = int32_t{ch0.frequencyWarp} - radio.specialChanFreqWarp;
    if (const SpecialFreq* special = specialOf(tune.RxFreq, tune.TxFreq, radio)) warp += special->freqWarp;
    tune.FreqWarpAdj = static_cast<int16_t>(std::clamp(warp, -128, 127));

    tune.DevSet = ch0.deviationSet;
    tune.DevAdj = ch0.deviationAdjust;
    tune.GainAdj = ch0.rxGainAdjust;
    // Both FC values are filled in even for a radio without the SA7026.
    tune.RxFcSet = InterpolateSA7026Fc(tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.fcAdjust);
    tune.TxFcSet = InterpolateSA7026Fc(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.fcAdjust);
}

// Spreads one tune record over all channels. Channel frequencies, user power, the RSSI threshold
// and the bandwidth flags are not written back, so `parms` must already hold them.
void TuneToParms(RadioParms& parms, const TuneParms& tune) {
    RadioInfo& radio = parms.RadioInfo;
    radio.radioType = tune.RadioType;
    radio.radioRange = tune.RadioRange;
    radio.channelBandwidth = tune.ChanBW;
    radio.highBand = tune.HiBand;
    radio.sa7026Synth = tune.Sa7026Synth;
    radio.rssiCal = tune.RssiCalAdj;
    radio.powerCal = tune.PwrCalAdj;
    radio.frontEndAdj = tune.FrontAdj;
    radio.modAdj = tune.ModAdj;
    radio.powerAdj = tune.PwrAdj;
    radio.fcAdjust = tune.fcAdjust;

    // Channel 0 alone decides which special warp is stored; with no match the old one stays.
    // Storing it beside the full warp lets ParmsToTune separate them again: 23 with a special part
    // of 8 reads back as 23 - 8 + 8.
    if (const SpecialFreq* special =
            specialOf(radio.channels[0].rxFrequency, radio.channels[0].txFrequency, radio))
        radio.specialChanFreqWarp = special->freqWarp;
    radio.q657AltDevSet = tune.AltDevSet;
    radio.q657AltGainSet = tune.AltGainSet;

    // Front end, modulation and power differ per channel because each is interpolated at that
    // channel's frequency; the remaining values are the same for all.
    for (ChannelParms& ch : radio.channels) {
        ch.frontEndSet =
            InterpolateDac(ch.rxFrequency, radio.radioType, radio.radioRange, false, radio.frontEndAdj);
        ch.rxGainSet = tune.GainSet;
        ch.modulationSet =
            InterpolateDac(ch.txFrequency, radio.radioType, radio.radioRange, true, radio.modAdj);
        ch.powerSet = powerSet(ch.userPowerSet, InterpolateDac(ch.txFrequency, radio.radioType,
                                                               radio.radioRange, true, radio.powerAdj));
        ch.powerMeter = tune.PwrMeter;
        ch.frequencyWarp = tune.FreqWarpAdj;
        ch.deviationSet = tune.DevSet;
        ch.deviationAdjust = tune.DevAdj;
        ch.rxGainAdjust = tune.GainAdj;
    }
}

namespace {

// The run's own change stays only where the modem still holds what the run read: a value another
// window wrote since (a calibration's result) is what the modem holds, and what the run writes next.
template <typename T>
void keepOrTake(T& mine, const T& was, const T& now) {
    // If the run read 10 and now has 12, it keeps 12 while the modem still holds 10, but takes 11
    // if the modem has moved to 11. A value the run left at 10 follows the modem.
    if (mine == was || now != was) mine = now;
}

template <size_t N>
void keepOrTake(std::array<int16_t, N>& mine, const std::array<int16_t, N>& was,
                const std::array<int16_t, N>& now) {
    // Each element is settled separately, so a newer modem value at one tune point does not
    // discard the run's change at another.
    for (size_t i = 0; i < N; ++i) keepOrTake(mine[i], was[i], now[i]);
}

}  // namespace

// `before` must be the record the run started from, since it is the yardstick for changes on both
// sides. Frequencies and the Set values in `tune` are left alone, so a setting derived from a
// replaced adjust is not recalculated here.
void TakeModemValues(TuneParms& tune, const RadioParms& before, const RadioParms& now) {
    TuneParms was;
    TuneParms held;
    ParmsToTune(was, before, 0);
    ParmsToTune(held, now, 0);
    keepOrTake(tune.RadioType, was.RadioType, held.RadioType);
    keepOrTake(tune.RadioRange, was.RadioRange, held.RadioRange);
    keepOrTake(tune.ChanBW, was.ChanBW, held.ChanBW);
    keepOrTake(tune.HiBand, was.HiBand, held.HiBand);
    keepOrTake(tune.Sa7026Synth, was.Sa7026Synth, held.Sa7026Synth);
    keepOrTake(tune.RssiCalAdj, was.RssiCalAdj, held.RssiCalAdj);
    keepOrTake(tune.PwrCalAdj, was.PwrCalAdj, held.PwrCalAdj);
    keepOrTake(tune.FrontAdj, was.FrontAdj, held.FrontAdj);
    keepOrTake(tune.ModAdj, was.ModAdj, held.ModAdj);
    keepOrTake(tune.PwrAdj, was.PwrAdj, held.PwrAdj);
    keepOrTake(tune.fcAdjust.RxMod8, was.fcAdjust.RxMod8, held.fcAdjust.RxMod8);
    keepOrTake(tune.fcAdjust.RxMod5, was.fcAdjust.RxMod5, held.fcAdjust.RxMod5);
    keepOrTake(tune.fcAdjust.TxMod8, was.fcAdjust.TxMod8, held.fcAdjust.TxMod8);
    keepOrTake(tune.fcAdjust.TxMod5, was.fcAdjust.TxMod5, held.fcAdjust.TxMod5);
    // Both warps have passed through the special-channel correction in ParmsToTune, so they
    // compare on the same footing as the run's value.
    keepOrTake(tune.FreqWarpAdj, was.FreqWarpAdj, held.FreqWarpAdj);
    keepOrTake(tune.DevAdj, was.DevAdj, held.DevAdj);
    keepOrTake(tune.GainAdj, was.GainAdj, held.GainAdj);
    keepOrTake(tune.AltDevSet, was.AltDevSet, held.AltDevSet);
    keepOrTake(tune.AltGainSet, was.AltGainSet, held.AltGainSet);
}

// At a tune point the adjust is itself the setting, so it is copied without interpolation. With a
// point outside the range the front end, modulation and power settings keep their previous values,
// while the rest still change. FC values are not touched; SetFcCaptions can fill them for the same
// point.
void SetTuneFrequency(TuneParms& tune, int32_t rxFrequency, int32_t txFrequency, int16_t point) {
    const bool onPoint = point >= 0 && point < kTunePointCount;
    tune.RxFreq = rxFrequency;
    if (onPoint) tune.FrontSet = tune.FrontAdj[point];
    tune.GainSet = tune.GainAdj;
    tune.TxFreq = txFrequency;
    if (onPoint) tune.ModSet = tune.ModAdj[point];
    // Full user power matches PwrSet taken straight from the adjust, since powerSet at 255 returns
    // the DAC value unscaled.
    tune.UserPwrSet = 255;
    if (onPoint) tune.PwrSet = tune.PwrAdj[point];
    tune.PwrMeter = 0;
    tune.DevSet = tune.DevAdj;
}

void ParmsToTestRecord(TransceiverParms& test, const RadioParms& parms) {
    const RadioInfo& radio = parms.RadioInfo;
    test.radioType = radio.radioType;
    test.radioRange = radio.radioRange;
    test.sa7026Synth = radio.sa7026Synth;
    const bool wide = IsWideBandDeck(radio.radioType);
    test.bw25kAvail = wide && radio.q6x7Bw25kAvailable;
    test.bw12p5kAvail = wide && radio.q6x7Bw12p5kAvailable;
    test.bw6p25kAvail = wide && radio.q6x7Bw6p25kAvailable;
    test.altDevSet = radio.q657AltDevSet;
    test.altGainSet = radio.q657AltGainSet;
    test.frontEndDacAdj = radio.frontEndAdj;
    test.modDacAdj = radio.modAdj;
    test.powerDacAdj = radio.powerAdj;
    test.fcAdjust = radio.fcAdjust;
    // Channel 0 stands for the whole radio here, and its adjusts are taken, not its current
    // settings.
    test.rxGain = radio.channels[0].rxGainAdjust;
    test.txDev = radio.channels[0].deviationAdjust;
    test.rssiCal = radio.rssiCal;
    test.powerCal = radio.powerCal;
    // This is the stored warp as it stands, without the special-channel correction ParmsToTune
    // applies, so the two records can show different values for one radio.
    test.freqWarp = radio.channels[0].frequencyWarp;
    test.rssiThreshold = radio.rssiThreshold;
    PowerTableToTestRecord(test, parms.TableParms);
    RssiTableToTestRecord(test, parms.TableParms);
    RssiTempTableToTestRecord(test, parms.TableParms);
}

}  // namespace tgx
