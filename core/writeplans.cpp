/*
 * Completes a radio record in place and works out which modem registers to write by comparing it
 * with the record the modem holds. PrepareParmsForProgramming has to run before the lists are
 * built, because values it derives, such as txTurnOn and fastPeakDetectTime, are among the fields
 * compared. Fields sharing a register are tested as a group, and the value comes from the new
 * record. The test-mode list makes no comparison and has no end pair.
 */
#include "core/writeplans.h"

#include <algorithm>
#include <cmath>

#include "core/devicelists.h"
#include "core/features.h"
#include "core/specialfreqs.h"
#include "core/transceiver.h"
#include "util/numtext.h"

namespace tgx {

namespace {

// The fold stops at the first difference, and members may have different types because each is
// compared with its own counterpart.
template <typename S, typename... M>
bool differ(const S& a, const S& b, M... members) {
    return ((a.*members != b.*members) || ...);
}

bool isGxOrNvx(const RadioParms& r) {
    return r.VersionInfo.modemTypeCode == 2 || r.VersionInfo.modemTypeCode == 4;
}

// One call covers the fields packed into register reg. A register without a case counts as
// unchanged and would never be listed, so a new entry in kPortRegisters needs a case here too.
bool portFieldsDiffer(const RadioParms& n, const RadioParms& o, bool dev1, int16_t reg) {
    using P = PortParms;
    const P& a = dev1 ? n.Device1Parms.port : n.Device2Parms.port;
    const P& b = dev1 ? o.Device1Parms.port : o.Device2Parms.port;
    switch (reg) {
        // Compares Device1Parms whichever port is asked for, which is why buildPortChanges skips
        // register 1 for port 2.
        case 1:
            return n.Device1Parms.escapeCharacter != o.Device1Parms.escapeCharacter;
        case 2:
            return differ(a, b, &P::echoInput, &P::echoCommand, &P::echoEscapeCharacter);
        case 3:
            return differ(a, b, &P::crForwardControl);
        case 4:
            return differ(a, b, &P::dataForwardTimer);
        case 5:
            return differ(a, b, &P::txXonXoffFlowControl);
        case 7:
            return differ(a, b, &P::txBreakCharacter, &P::enterCommandModeWithBreakCharacter);
        case 8:
            return differ(a, b, &P::discardRxData);
        case 11:
            return differ(a, b, &P::dteBaudRate);
        case 12:
            return differ(a, b, &P::rxXonXoffFlowControl);
        case 13:
            return differ(a, b, &P::rxLfInsert, &P::txLfInsert, &P::echoLf);
        case 16:
            return differ(a, b, &P::backSpaceCharacter);
        case 17:
            return differ(a, b, &P::lineDeleteCharacter);
        case 120:
            return differ(a, b, &P::parityBits, &P::stopBits, &P::dataBits);
        case 121:
            return differ(a, b, &P::txForwardCharacter1);
        case 122:
            return differ(a, b, &P::txForwardCharacter2);
        case 125:
            return differ(a, b, &P::suspendOutput);
        case 130:
            return differ(a, b, &P::rxCurrentDestinationOnly, &P::identifyPacketSource, &P::dmpMode,
                          &P::narRequired);
        case 140:
            return differ(a, b, &P::breakDuration);
        case 141:
            return differ(a, b, &P::inputFlowControlWait);
        case 150:
            return differ(a, b, &P::inputXoffCharacter);
        case 151:
            return differ(a, b, &P::inputXonCharacter);
        case 152:
            return differ(a, b, &P::outputXoffCharacter);
        case 153:
            return differ(a, b, &P::outputXonCharacter);
        case 160:
            return differ(a, b, &P::destinationStationAddress);
        case 161:
            return differ(a, b, &P::destinationDeviceNumber);
        // On port 1 doxMode is tested here and under register 250, so changing it alone lists
        // both.
        case 175:
            return differ(a, b, &P::dcdSwitched) ||
                   (dev1 && n.Device1Parms.doxMode != o.Device1Parms.doxMode);
        case 177:
            return SupportsDeferredDelivery(n.VersionInfo) && differ(a, b, &P::deferredDataDelivery);
        case 200:
            return differ(a, b, &P::dataForwardLength);
        case 250:
            if (dev1) return n.Device1Parms.doxMode != o.Device1Parms.doxMode;
            return n.Device2Parms.nvxMode != o.Device2Parms.nvxMode ||
                   n.Device2Parms.longHeaderMode != o.Device2Parms.longHeaderMode;
        default:
            return false;
    }
}

constexpr int16_t kPortRegisters[] = {1,   2,   3,   4,   5,   7,   8,   11,  12,  13,
                                      16,  17,  120, 121, 122, 125, 130, 140, 141, 150,
                                      151, 152, 153, 160, 161, 175, 177, 200, 250};

// With dteBaudRate and dataForwardLength changed, the list holds registers 11, 200 and 255 and the
// result is 2; with no change it holds just the end pair and the result is 0.
int16_t buildPortChanges(ParmList& list, const RadioParms& n, const RadioParms& o, bool dev1) {
    list.clear();
    for (int16_t reg : kPortRegisters) {
        if (reg == 1 && !dev1) continue;
        if (portFieldsDiffer(n, o, dev1, reg))
            AddParmPair(list, reg, dev1 ? Dev1RegisterValue(n, reg) : Dev2RegisterValue(n, reg));
    }
    AddParmPair(list, 255, 0);
    return static_cast<int16_t>(list.size() - 1);
}

// value x factor in single precision, to the nearest whole number; unchanged when it does not fit.
int16_t scaled(int16_t value, float factor) {
    // 100 times 2/3 is about 66.67 and gives 67. 30000 doubled does not fit int16_t, so 30000
    // comes back and clampByte still has to limit it.
    const float product = static_cast<float>(value) * factor;
    if (auto r = RoundToInt<int16_t>(static_cast<double>(product))) return *r;
    return value;
}

int16_t clampByte(int16_t value) {
    return static_cast<int16_t>(std::clamp<int>(value, 0, 255));
}

}  // namespace

int16_t BuildDev0ChangeList(ParmList& list, const RadioParms& n, const RadioParms& o) {
    using D = Device0Parms;
    const D& a = n.Device0Parms;
    const D& b = o.Device0Parms;
    // A changed modem type alone lists register 15, and also 209 and 217 when isGxOrNvx holds for
    // the new record, even if their own fields match.
    const bool typeDiffers = n.VersionInfo.modemTypeCode != o.VersionInfo.modemTypeCode;
    list.clear();
    auto add = [&](int16_t reg, bool changed) {
        if (changed) AddParmPair(list, reg, Dev0RegisterValue(n, reg));
    };
    add(1, differ(a, b, &D::maxTxRetries));
    add(2, differ(a, b, &D::minTxRetries));
    add(3, differ(a, b, &D::loopBack));
    add(10, differ(a, b, &D::txTurnOn, &D::extendedTxTurnOn));
    add(11, differ(a, b, &D::txTurnOff));
    add(12, differ(a, b, &D::txTurnOnResolution));
    add(13, differ(a, b, &D::bwSelect25k, &D::bwSelect12p5k, &D::bwSelect6p25k, &D::txInhibit,
                   &D::txSenseActiveLow));
    add(14, differ(a, b, &D::fastPeakDetectTime));
    // Also follows a RadioInfo field: a new channel bandwidth lists this register even when
    // netBaudRate is equal.
    add(15, differ(a, b, &D::netBaudRate) || typeDiffers ||
                n.RadioInfo.channelBandwidth != o.RadioInfo.channelBandwidth);
    add(16, differ(a, b, &D::turnOnDebounce));
    add(19, differ(a, b, &D::scrambler, &D::inverter, &D::sendScrambledFlags));
    add(20, differ(a, b, &D::ackWaitTimerMin));
    add(21, differ(a, b, &D::ackWaitTimerRange));
    add(22, differ(a, b, &D::csmaTimerMin));
    add(23, differ(a, b, &D::csmaTimerRange));
    add(26, differ(a, b, &D::errorAlertDuration));
    add(31, differ(a, b, &D::txTimeout));
    add(33, differ(a, b, &D::beaconInterval));
    add(130, differ(a, b, &D::csmaMode, &D::csmaModeForAcks, &D::csmaDiscardMode, &D::masterMode,
                    &D::fullDuplex, &D::txDiagnostics, &D::selectiveDataDelivery));
    add(140, differ(a, b, &D::maxQueueLength));
    add(141, differ(a, b, &D::minQueueLength));
    add(142, differ(a, b, &D::minFreeQueueLength));
    // One address change lists 159 and then 160 where extended short IDs are supported, and just
    // 160 elsewhere.
    const bool origin = differ(a, b, &D::originAddress);
    add(159, origin && SupportsExtendedShortId(n.VersionInfo));
    add(160, origin);
    add(164, differ(a, b, &D::switchMode));
    add(165, differ(a, b, &D::broadcastRxAddress));
    add(200, differ(a, b, &D::packetLength));
    add(205, differ(a, b, &D::numberOfBuffers));
    add(209, isGxOrNvx(n) && (typeDiffers || differ(a, b, &D::temperatureCheckTimer)));
    add(210, differ(a, b, &D::suspendPeriod));
    add(211, differ(a, b, &D::sleepCount1));
    add(212, differ(a, b, &D::sleepCount2));
    add(213, differ(a, b, &D::sleepCount3));
    add(214, differ(a, b, &D::wakeupCount));
    add(215, differ(a, b, &D::activityTimeout));
    add(216, differ(a, b, &D::rtsCtsDelay));
    add(217, isGxOrNvx(n) && (typeDiffers || differ(a, b, &D::talvoraGCompatibility, &D::txOnly, &D::rxOnly,
                                                    &D::invertData)));
    add(218, differ(a, b, &D::diagnosticsPort));
    add(219, differ(a, b, &D::externalIo));
    add(220, SupportsFanControl(n.VersionInfo) && differ(a, b, &D::txControlledFanValue));
    const bool sixteen = SupportsSixteenChannels(n.VersionInfo);
    add(221, sixteen && differ(a, b, &D::selectedChannelIndex));
    add(222, sixteen && differ(a, b, &D::channelSelectVoltageValue));
    add(223, sixteen && differ(a, b, &D::channelScanTimeValue));
    AddParmPair(list, 255, 0);
    return static_cast<int16_t>(list.size() - 1);
}

int16_t BuildDev1ChangeList(ParmList& list, const RadioParms& newRecord, const RadioParms& oldRecord) {
    return buildPortChanges(list, newRecord, oldRecord, true);
}

int16_t BuildDev2ChangeList(ParmList& list, const RadioParms& newRecord, const RadioParms& oldRecord) {
    return buildPortChanges(list, newRecord, oldRecord, false);
}

// Without an end pair the result is the index of the last real pair, 1 for the two registers here,
// not a count as in the change lists.
int16_t BuildTestModeDevList(ParmList& list, RadioParms& record, const bool& keepSettings) {
    list.clear();
    if (!keepSettings) {
        record.Device0Parms.sendScrambledFlags = false;
        AddParmPair(list, 19, 0);
        record.Device0Parms.txTimeout = 0;
        AddParmPair(list, 31, 0);
    }
    return static_cast<int16_t>(static_cast<int>(list.size()) - 1);
}

void PrepareParmsForProgramming(RadioParms& record) {
    RadioInfo& radio = record.RadioInfo;
    Device0Parms& d0 = record.Device0Parms;
    VersionInfo& version = record.VersionInfo;
    // Fixed before the loop, which may change modemTypeCode; without sixteen-channel support just
    // channel 0 is derived.
    const int last = SupportsSixteenChannels(version) ? kChannelCount - 1 : 0;
    for (int n = 0; n <= last; ++n) {
        ChannelParms& ch = radio.channels[n];
        int16_t dev = ch.deviationAdjust;
        int16_t gain = ch.rxGainAdjust;
        // The alternate pair is shared by the channels and replaces their own adjust values; the
        // scaling below still applies to it.
        if (IsWideBandDeck(radio.radioType) && radio.channelBandwidth != 1) {
            dev = radio.q657AltDevSet;
            gain = radio.q657AltGainSet;
        }
        // Bandwidth code 2 overrides the modem: compatibility goes off, a type other than 4
        // becomes 2, and a baud code other than 3 becomes 1. These settle on the first channel, so
        // later ones take the same path. With baud code 3, a deviation of 90 becomes 60 and a gain
        // of 80 becomes 120.
        if (radio.channelBandwidth == 2) {
            d0.talvoraGCompatibility = false;
            if (version.modemTypeCode != 4) version.modemTypeCode = 2;
            if (d0.netBaudRate == 3) {
                dev = scaled(dev, 2.0f / 3.0f);
                gain = scaled(gain, 1.5f);
            } else {
                d0.netBaudRate = 1;
            }
        } else if (version.modemTypeCode == 1) {
            if (d0.netBaudRate == 3) {
                dev = scaled(dev, 4.0f / 3.0f);
                gain = scaled(gain, 5.0f / 7.0f);
            }
        } else if ((version.modemTypeCode == 2 || version.modemTypeCode == 4) && d0.talvoraGCompatibility) {
            if (d0.netBaudRate == 7) {
                dev = scaled(dev, 0.75f);
                gain = scaled(gain, 2.0f);
            }
        }
        // scaled guards only the int16_t range, so a gain of 150 doubled to 300 arrives here and
        // is stored as 255.
        ch.deviationSet = clampByte(dev);
        ch.rxGainSet = clampByte(gain);

        // The conditional binds looser than ||, so radio types 1 and 2 get false and others get
        // true for baud codes below 3. netBaudRate must be settled by now, as bandwidth code 2 may
        // have forced it to 1.
        d0.sendScrambledFlags = radio.radioType == 1 || radio.radioType == 2 ? false : d0.netBaudRate < 3;
        d0.txTurnOn = GetTxTurnOn(record);
        d0.txTurnOff = GetTxTurnOff(record);
        d0.fastPeakDetectTime = version.boardRev != 0 ? 6 : 4;

        const int16_t rxEntry =
            FindSpecialFreq(ch.rxFrequency, radio.radioType, radio.radioRange, radio.channelBandwidth);
        const int16_t txEntry =
            FindSpecialFreq(ch.txFrequency, radio.radioType, radio.radioRange, radio.channelBandwidth);
        // The receive entry wins when both frequencies have one. A negative index means no match,
        // so entry 0 is a valid one.
        const int16_t entry = rxEntry >= 0 ? rxEntry : txEntry;
        const int16_t warp = entry >= 0 ? specialFreqs[static_cast<size_t>(entry)].freqWarp : int16_t{0};
        if (n == 0) radio.specialChanFreqWarp = warp;
        // Summed in int before clamping: 120 plus a warp of 20 is 140, stored as 127. Unlike
        // deviationSet and rxGainSet, which come from separate adjust fields, this overwrites its
        // own input.
        ch.frequencyWarp = static_cast<int16_t>(std::clamp(ch.frequencyWarp + warp, -128, 127));
    }
}

// Tests the same bandwidth code 2 that makes PrepareParmsForProgramming override modem type and
// baud rate.
bool IsQuarterBandwidth(const RadioParms& record) {
    return record.RadioInfo.channelBandwidth == 2;
}

}  // namespace tgx
