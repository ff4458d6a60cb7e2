/*
 * Merges a loaded record into a modem's record, writing only to the target. The public functions
 * share one sequence: compare the two records, settle how many channels to take, then copy group
 * by group through the helpers, with flags for what differs between the variants. The comparison
 * has to come first, because the copying overwrites fields that it looks at. ApplyLoadedParmsAll
 * runs ApplyLoadedParms and then lays the remaining radio values over the result.
 */
#include "core/applyparms.h"

#include "core/features.h"
#include "core/modes.h"
#include "core/specialfreqs.h"
#include "core/transceiver.h"

namespace tgx {

namespace {

// Collects one line for each mismatch, so several can appear together. Differing bandwidths are
// excused only when both radio types are 3 or higher: types 3 and 4 give just the radio type line,
// while types 2 and 3 give the bandwidth line as well.
std::string compatibilityMessages(const RadioParms& target, const RadioParms& loaded) {
    std::string text;
    const RadioInfo& t = target.RadioInfo;
    const RadioInfo& l = loaded.RadioInfo;
    if (t.channelBandwidth != l.channelBandwidth && !(t.radioType >= 3 && l.radioType >= 3))
        text += "Channel Bandwidth Settings are NOT Compatible.\r\n";
    if (t.radioType != l.radioType) text += "Radio Type Settings are NOT Compatible.\r\n";
    if (t.radioRange != l.radioRange) text += "Radio Range Settings are NOT Compatible.\r\n";
    // The limit follows the target's version, not the document's, since the target is what has to
    // hold the address. An address of 300 is reported for a limit of 254 but not for 1023.
    const int limit = SupportsExtendedShortId(target.VersionInfo) ? 1023 : 254;
    if (loaded.Device0Parms.originAddress > limit)
        text += "Short ID Setting is too large.  It will be truncated\r\n";
    return text;
}

// How many channels the document carries; with one, the target's others get default frequencies.
int channelsToCopy(RadioParms& target, const RadioParms& loaded) {
    if (SupportsSixteenChannels(loaded.VersionInfo)) return kChannelCount;
    // Must run before the channel loop: channel 0 is then overwritten from the document, and the
    // others keep the defaults.
    SetDefaultFrequencies(target);
    return 1;
}

// SwapOnRoleChange exchanges the frequencies only if the caller also finds that the roles differ;
// otherwise it copies just as Straight does.
enum class Frequencies { Straight, SwapOnRoleChange };

void copyChannelSettings(RadioParms& target, const RadioParms& loaded, int count, Frequencies mode,
                         bool rolesDiffer, bool copyWarp) {
    for (int c = 0; c < count; ++c) {
        ChannelParms& t = target.RadioInfo.channels[c];
        const ChannelParms& l = loaded.RadioInfo.channels[c];
        // The two ends of a link use mirrored pairs. If the document receives on 450 and transmits
        // on 455, a target of the other role gets receive 455 and transmit 450.
        if (mode == Frequencies::SwapOnRoleChange && rolesDiffer) {
            t.rxFrequency = l.txFrequency;
            t.txFrequency = l.rxFrequency;
        } else {
            t.rxFrequency = l.rxFrequency;
            t.txFrequency = l.txFrequency;
        }
        t.userPowerSet = l.userPowerSet;
        // Unless the caller asks for it, each channel keeps the target's own warp value.
        if (copyWarp) t.frequencyWarp = l.frequencyWarp;
    }
}

// An empty CWID text is sent as a blank, the form a modem's text is cleared with.
void copyCwid(RadioParms& target, const RadioParms& loaded) {
    target.CwidInfo.interval = loaded.CwidInfo.interval;
    target.CwidInfo.string = loaded.CwidInfo.string.empty() ? " " : loaded.CwidInfo.string;
}

// Copies field by field, so whatever is not listed keeps the target's value, and a field added to
// Device0Parms is not carried over until it is added here. With identity false, masterMode and
// originAddress also stay the target's.
void copyDevice0(Device0Parms& t, const Device0Parms& l, bool identity) {
    t.txTurnOn = l.txTurnOn;
    t.extendedTxTurnOn = l.extendedTxTurnOn;
    t.txTurnOff = l.txTurnOff;
    t.bwSelect25k = l.bwSelect25k;
    t.bwSelect12p5k = l.bwSelect12p5k;
    t.bwSelect6p25k = l.bwSelect6p25k;
    t.netBaudRate = l.netBaudRate;
    t.txTimeout = l.txTimeout;
    t.csmaMode = l.csmaMode;
    t.csmaDiscardMode = l.csmaDiscardMode;
    if (identity) {
        t.masterMode = l.masterMode;
        t.originAddress = l.originAddress;
    }
    t.txDiagnostics = l.txDiagnostics;
    t.selectiveDataDelivery = l.selectiveDataDelivery;
    t.suspendPeriod = l.suspendPeriod;
    t.activityTimeout = l.activityTimeout;
    t.talvoraGCompatibility = l.talvoraGCompatibility;
    t.txOnly = l.txOnly;
    t.rxOnly = l.rxOnly;
    t.invertData = l.invertData;
    t.externalIo = l.externalIo;
    t.txControlledFanValue = l.txControlledFanValue;
    t.selectedChannelIndex = l.selectedChannelIndex;
    t.channelSelectVoltageValue = l.channelSelectVoltageValue;
    t.channelScanTimeValue = l.channelScanTimeValue;
}

void copyDevice1(Device1Parms& t, const Device1Parms& l) {
    t.port.dataForwardTimer = l.port.dataForwardTimer;
    t.port.txBreakCharacter = l.port.txBreakCharacter;
    t.port.dteBaudRate = l.port.dteBaudRate;
    t.port.parityBits = l.port.parityBits;
    t.port.stopBits = l.port.stopBits;
    t.port.dataBits = l.port.dataBits;
    t.port.dcdSwitched = l.port.dcdSwitched;
    t.port.deferredDataDelivery = l.port.deferredDataDelivery;
    t.doxMode = l.doxMode;
}

}  // namespace

std::string ApplyLoadedParms(RadioParms& target, const RadioParms& loaded) {
    const std::string text = compatibilityMessages(target, loaded);
    const int count = channelsToCopy(target, loaded);
    target.VersionInfo.shortId = loaded.VersionInfo.shortId;
    target.VersionInfo.comment = loaded.VersionInfo.comment;
    copyCwid(target, loaded);
    // The test looks at the target's own radio type, which this function does not change. Other
    // decks keep the bandwidth they have.
    if (IsWideBandDeck(target.RadioInfo.radioType))
        target.RadioInfo.channelBandwidth = loaded.RadioInfo.channelBandwidth;
    target.RadioInfo.rssiThreshold = loaded.RadioInfo.rssiThreshold;
    target.RadioInfo.specialChanFreqWarp = loaded.RadioInfo.specialChanFreqWarp;
    copyChannelSettings(target, loaded, count, Frequencies::Straight, false, false);
    copyDevice0(target.Device0Parms, loaded.Device0Parms, true);
    copyDevice1(target.Device1Parms, loaded.Device1Parms);
    return text;
}

// VersionInfo is not written here, and copyDevice0 is told to leave the identity alone. The
// channel warp values are taken over only while freqWarpEnabled is set.
std::string ApplyLoadedParmsKeepId(RadioParms& target, const RadioParms& loaded) {
    const std::string text = compatibilityMessages(target, loaded);
    const int count = channelsToCopy(target, loaded);
    copyCwid(target, loaded);
    if (IsWideBandDeck(target.RadioInfo.radioType))
        target.RadioInfo.channelBandwidth = loaded.RadioInfo.channelBandwidth;
    target.RadioInfo.rssiThreshold = loaded.RadioInfo.rssiThreshold;
    target.RadioInfo.specialChanFreqWarp = loaded.RadioInfo.specialChanFreqWarp;
    const bool rolesDiffer = target.Device0Parms.masterMode != loaded.Device0Parms.masterMode;
    copyChannelSettings(target, loaded, count, Frequencies::SwapOnRoleChange, rolesDiffer, freqWarpEnabled);
    copyDevice0(target.Device0Parms, loaded.Device0Parms, false);
    copyDevice1(target.Device1Parms, loaded.Device1Parms);
    return text;
}

std::string ApplyLoadedParmsAll(RadioParms& target, const RadioParms& loaded) {
    // Has to run before the radio values below are copied: its messages compare the old type,
    // range and bandwidth, and its bandwidth test depends on the target's old type.
    const std::string text = ApplyLoadedParms(target, loaded);
    target.VersionInfo.modemType = loaded.VersionInfo.modemType;
    target.VersionInfo.modemTypeCode = loaded.VersionInfo.modemTypeCode;
    RadioInfo& t = target.RadioInfo;
    const RadioInfo& l = loaded.RadioInfo;
    t.radioType = l.radioType;
    t.radioRange = l.radioRange;
    // Unconditional here, unlike the copy in ApplyLoadedParms, because the radio type comes from
    // the document too.
    t.channelBandwidth = l.channelBandwidth;
    t.highBand = l.highBand;
    t.sa7026Synth = l.sa7026Synth;
    t.rssiCal = l.rssiCal;
    t.powerCal = l.powerCal;
    t.frontEndAdj = l.frontEndAdj;
    t.modAdj = l.modAdj;
    t.powerAdj = l.powerAdj;
    t.q6x7Bw25kAvailable = l.q6x7Bw25kAvailable;
    t.q6x7Bw12p5kAvailable = l.q6x7Bw12p5kAvailable;
    t.q6x7Bw6p25kAvailable = l.q6x7Bw6p25kAvailable;
    t.q657AltDevSet = l.q657AltDevSet;
    t.q657AltGainSet = l.q657AltGainSet;
    t.fcAdjust = l.fcAdjust;
    // Works out the count again without channelsToCopy, which would set the default frequencies a
    // second time.
    const int count = SupportsSixteenChannels(loaded.VersionInfo) ? kChannelCount : 1;
    // Assigns whole channel records, including the warp values that the first pass left alone.
    // With a count of 1, the other channels keep the defaults set in that pass.
    for (int c = 0; c < count; ++c) t.channels[c] = l.channels[c];
    target.TableParms = loaded.TableParms;
    return text;
}

// Differs from ApplyLoadedParms in that specialChanFreqWarp stays the target's, frequencies may be
// swapped, and a few fields are forced at the end.
std::string ApplyLoadedParmsNvx(RadioParms& target, const RadioParms& loaded, bool keepComment) {
    const std::string text = compatibilityMessages(target, loaded);
    const int count = channelsToCopy(target, loaded);
    target.VersionInfo.shortId = loaded.VersionInfo.shortId;
    if (!keepComment) target.VersionInfo.comment = loaded.VersionInfo.comment;
    copyCwid(target, loaded);
    if (IsWideBandDeck(target.RadioInfo.radioType))
        target.RadioInfo.channelBandwidth = loaded.RadioInfo.channelBandwidth;
    target.RadioInfo.rssiThreshold = loaded.RadioInfo.rssiThreshold;
    // Must be worked out before copyDevice0 takes over the document's masterMode; after that the
    // two would be equal and no swap would take place.
    const bool rolesDiffer = target.Device0Parms.masterMode != loaded.Device0Parms.masterMode;
    copyChannelSettings(target, loaded, count, Frequencies::SwapOnRoleChange, rolesDiffer, false);
    Device0Parms& d0 = target.Device0Parms;
    copyDevice0(d0, loaded.Device0Parms, true);
    copyDevice1(target.Device1Parms, loaded.Device1Parms);
    // Has to follow copyDevice1, which has just brought in the document's setting.
    target.Device1Parms.port.dcdSwitched = false;
    // These five fields are not among those copyDevice0 copies, so the constants replace the
    // target's own values and the document's are ignored.
    d0.ackWaitTimerMin = 3;
    d0.ackWaitTimerRange = 7;
    d0.broadcastRxAddress = 255;
    d0.packetLength = 192;
    d0.diagnosticsPort = 2;
    target.Device2Parms.port.dteBaudRate = 15;
    return text;
}

}  // namespace tgx
