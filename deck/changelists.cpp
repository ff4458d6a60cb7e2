/*
 * Compares two parameter records and appends a text line for each difference it looks for. Tuning
 * values are compared after ParmsToTune has turned both records into tune records, the deck-wide
 * values first and then channel by channel. Device registers work differently: fields of the
 * parameter structs decide whether a line is due, while the numbers printed come from the register
 * lists built from both records. The order of the calls to the local line and show lambdas is the
 * order of the text.
 */
#include "deck/changelists.h"

#include <cstdio>

#include "core/devicelists.h"
#include "core/features.h"
#include "core/parmlists.h"
#include "core/tuneparms.h"
#include "deck/tuneconv.h"

namespace tgx {

namespace {

// The fold compares one named member after another and stops at the first difference; with no
// members named it gives false. Members may differ in type, as each pointer has its own template
// parameter.
template <typename S, typename... M>
bool differ(const S& a, const S& b, M... members) {
    return ((a.*members != b.*members) || ...);
}

// Index 2 of "Tune:FrontAdj" gives "Tune:FrontAdj(2)"; the number is printed as the loops count
// it, from 0.
std::string indexed(const char* name, int index) {
    return std::string(name) + "(" + std::to_string(index) + ")";
}

// "DEV0:031 = 030 / 000": the register of both records' full lists, 256 when a list lacks it.
void deviceLine(std::string& text, const char* prefix, const ParmList& first, const ParmList& second,
                int16_t reg) {
    // Two ints take at most 11 characters each and the separator 3, so 40 leaves room for the
    // terminator.
    char values[40];
    std::snprintf(values, sizeof values, "%03d / %03d", FindParmPair(first, reg, 256),
                  FindParmPair(second, reg, 256));
    text += prefix;
    text += values;
    text += "\r\n";
}

}  // namespace

bool ListTuneChanges(const RadioParms& first, const RadioParms& second, std::string& text) {
    bool any = false;
    // The flag is set here and nowhere else, so the result is true exactly when a line has been
    // appended.
    auto line = [&](bool changed, const std::string& name) {
        if (!changed) return;
        text += name + "\r\n";
        any = true;
    };
    TuneParms a, b;
    // The channel loop refills these same two tune records, so the comparisons before it see the
    // channel 0 conversion.
    ParmsToTune(a, first, 0);
    ParmsToTune(b, second, 0);
    line(a.ChanBW != b.ChanBW, "Tune:ChanBW");
    line(a.HiBand != b.HiBand, "Tune:HiBand");
    line(a.Sa7026Synth != b.Sa7026Synth, "Tune:Sa7026Synth");
    line(a.RadioType != b.RadioType, "Tune:RadioType");
    line(a.RadioRange != b.RadioRange, "Tune:RadioRange");
    line(a.RssiCalAdj != b.RssiCalAdj, "Tune:RssiCalAdj");
    line(a.PwrCalAdj != b.PwrCalAdj, "Tune:PwrCalAdj");
    for (int p = 0; p < kTunePointCount; ++p) {
        line(a.FrontAdj[p] != b.FrontAdj[p], indexed("Tune:FrontAdj", p));
        line(a.ModAdj[p] != b.ModAdj[p], indexed("Tune:ModAdj", p));
        line(a.PwrAdj[p] != b.PwrAdj[p], indexed("Tune:PwrAdj", p));
        line(a.fcAdjust.RxMod8[p] != b.fcAdjust.RxMod8[p], indexed("Tune:RxMod8", p));
        line(a.fcAdjust.RxMod5[p] != b.fcAdjust.RxMod5[p], indexed("Tune:RxMod5", p));
        line(a.fcAdjust.TxMod8[p] != b.fcAdjust.TxMod8[p], indexed("Tune:TxMod8", p));
        line(a.fcAdjust.TxMod5[p] != b.fcAdjust.TxMod5[p], indexed("Tune:TxMod5", p));
    }
    line(a.RssiThresh != b.RssiThresh, "Tune:RssiThresh");
    line(a.SpecialChanFreqWarp != b.SpecialChanFreqWarp, "Tune:SpecialChanFreqWarp");

    // If either record lacks sixteen-channel support, last stays 0 and channel 0 alone is
    // compared; otherwise the loop runs up to and including kChannelCount - 1.
    const bool sixteen =
        SupportsSixteenChannels(first.VersionInfo) && SupportsSixteenChannels(second.VersionInfo);
    const int last = sixteen ? kChannelCount - 1 : 0;
    for (int n = 0; n <= last; ++n) {
        ParmsToTune(a, first, static_cast<int16_t>(n));
        ParmsToTune(b, second, static_cast<int16_t>(n));
        line(a.RxFreq != b.RxFreq, indexed("Freq:RxFreq", n));
        line(a.FrontSet != b.FrontSet, indexed("Freq:FrontSet", n));
        line(a.GainSet != b.GainSet, indexed("Freq:GainSet", n));
        line(a.TxFreq != b.TxFreq, indexed("Freq:TxFreq", n));
        line(a.ModSet != b.ModSet, indexed("Freq:ModSet", n));
        line(a.UserPwrSet != b.UserPwrSet, indexed("Freq:UserPwrSet", n));
        line(a.PwrSet != b.PwrSet, indexed("Freq:PwrSet", n));
        line(a.PwrMeter != b.PwrMeter, indexed("Freq:PwrMeter", n));
        line(a.FreqWarpAdj != b.FreqWarpAdj, indexed("Freq:FreqWarpAdj", n));
        line(a.DevSet != b.DevSet, indexed("Freq:DevSet", n));
        line(a.DevAdj != b.DevAdj, indexed("Freq:DevAdj", n));
        line(a.GainAdj != b.GainAdj, indexed("Freq:GainAdj", n));
        line(a.bwInfoQ65725kAvail != b.bwInfoQ65725kAvail, indexed("Freq:bwInfoQ65725kAvail", n));
        line(a.bwInfoQ65712p5kAvail != b.bwInfoQ65712p5kAvail, indexed("Freq:bwInfoQ65712p5kAvail", n));
        line(a.bwInfoQ6576p25kAvail != b.bwInfoQ6576p25kAvail, indexed("Freq:bwInfoQ6576p25kAvail", n));
    }
    return any;
}

// The result counts lines, not fields: records that differ in both csmaMode and masterMode add one
// line for register 130 and 1 to the count.
int16_t ListDev0Changes(const RadioParms& first, const RadioParms& second, std::string& text) {
    using D = Device0Parms;
    const D& a = first.Device0Parms;
    const D& b = second.Device0Parms;
    ParmList listA, listB;
    BuildDev0List(listA, first);
    BuildDev0List(listB, second);
    int16_t count = 0;
    auto show = [&](bool changed, const char* prefix, int16_t reg) {
        if (!changed) return;
        deviceLine(text, prefix, listA, listB, reg);
        ++count;
    };
    const bool typeDiffers = first.VersionInfo.modemTypeCode != second.VersionInfo.modemTypeCode;
    const int32_t firstType = first.VersionInfo.modemTypeCode;
    show(differ(a, b, &D::txTurnOn, &D::extendedTxTurnOn), "DEV0:010 = ", 10);
    // Register 15 is also listed when the modem type or the channel bandwidth differs, even if
    // netBaudRate is equal in both records.
    show(differ(a, b, &D::netBaudRate) || typeDiffers ||
             first.RadioInfo.channelBandwidth != second.RadioInfo.channelBandwidth,
         "DEV0:015 = ", 15);
    show(differ(a, b, &D::txTimeout), "DEV0:031 = ", 31);
    show(differ(a, b, &D::csmaMode, &D::csmaModeForAcks, &D::csmaDiscardMode, &D::masterMode, &D::fullDuplex,
                &D::txDiagnostics, &D::selectiveDataDelivery),
         "DEV0:130 = ", 130);
    show(differ(a, b, &D::originAddress), "DEV0:160 = ", 160);
    show(differ(a, b, &D::suspendPeriod), "DEV0:210 = ", 210);
    show(differ(a, b, &D::activityTimeout), "DEV0:215 = ", 215);
    // The first record's type opens this test. With first type 2 and second type 3 the line
    // appears through typeDiffers alone; with first type 3 it is left out whatever the fields
    // hold.
    show((firstType == 2 || firstType == 4) &&
             (typeDiffers || differ(a, b, &D::talvoraGCompatibility, &D::txOnly, &D::rxOnly, &D::invertData)),
         "DEV0:217 = ", 217);
    show(differ(a, b, &D::externalIo), "DEV0:219 = ", 219);
    show(SupportsFanControl(first.VersionInfo) && SupportsFanControl(second.VersionInfo) &&
             differ(a, b, &D::txControlledFanValue),
         "DEV0:220 = ", 220);
    const bool sixteen =
        SupportsSixteenChannels(first.VersionInfo) && SupportsSixteenChannels(second.VersionInfo);
    show(sixteen && differ(a, b, &D::selectedChannelIndex), "DEV0:221 = ", 221);
    show(sixteen && differ(a, b, &D::channelSelectVoltageValue), "DEV0:222 = ", 222);
    show(sixteen && differ(a, b, &D::channelScanTimeValue), "DEV0:223 = ", 223);
    return count;
}

int16_t ListDev1Changes(const RadioParms& first, const RadioParms& second, std::string& text) {
    using P = PortParms;
    const P& a = first.Device1Parms.port;
    const P& b = second.Device1Parms.port;
    // doxMode sits beside the port block, not in it, so differ on the port cannot cover it. A
    // change in it alone appends two lines, for registers 175 and 250, and adds 2 to the count.
    const bool doxDiffers = first.Device1Parms.doxMode != second.Device1Parms.doxMode;
    ParmList listA, listB;
    BuildDev1List(listA, first);
    BuildDev1List(listB, second);
    int16_t count = 0;
    auto show = [&](bool changed, const char* prefix, int16_t reg) {
        if (!changed) return;
        deviceLine(text, prefix, listA, listB, reg);
        ++count;
    };
    show(differ(a, b, &P::dataForwardTimer), "DEV1:004 = ", 4);
    show(differ(a, b, &P::txBreakCharacter, &P::enterCommandModeWithBreakCharacter), "DEV1:007 = ", 7);
    show(differ(a, b, &P::dteBaudRate), "DEV1:011 = ", 11);
    show(differ(a, b, &P::parityBits, &P::stopBits, &P::dataBits), "DEV1:120 = ", 120);
    show(differ(a, b, &P::dcdSwitched) || doxDiffers, "DEV1:175 = ", 175);
    show(SupportsDeferredDelivery(first.VersionInfo) && SupportsDeferredDelivery(second.VersionInfo) &&
             differ(a, b, &P::deferredDataDelivery),
         "DEV1:177 = ", 177);
    show(doxDiffers, "DEV1:250 = ", 250);
    return count;
}

// Leaves the text untouched and reports 0 lines, so it can be called and summed like the other two
// device routines.
int16_t ListDev2Changes(const RadioParms&, const RadioParms&, std::string&) {
    return 0;
}

}  // namespace tgx
