/*
 * Carries a radio parameter record between editParms and the editor's control state, in both
 * directions. ShowParameters asks the firmware support tests which controls apply, fills lists
 * before choosing from them, and sets most controls through the selection methods, whose handling
 * can change other controls, so its order of steps matters. ReadParameters goes the other way and
 * overwrites the record in place, leaving a value alone where its control has no selection, no
 * readable number or no firmware support. The two share multiChannelRows and shownTopChannelRow,
 * which the first sets so that the second stores the frequency rows in the channels they were
 * shown for.
 */
#include "editors/radioparms_map.h"

#include <algorithm>
#include <cmath>

#include "core/features.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "core/specialfreqs.h"
#include "deck/freqvalidate.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "link/portfeatures.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "util/cp1252.h"
#include "util/numtext.h"
#include "util/radioid.h"

#include "editors/radioparms_map_internal.h"

namespace tgx {

namespace nf = numfield;

namespace {

// A label's text as a whole number, as the 16-bit field takes it.
std::optional<int16_t> LabelNumber(const QString& text) {
    // Text that is no number gives an empty result, which the callers take as a sign to leave the
    // record's value as it was.
    auto v = TextToInt32(text.toLatin1().toStdString());
    if (!v) return std::nullopt;
    return static_cast<int16_t>(*v);
}

// Empty when the text does not parse, so that a blank or half-typed frequency leaves the channel
// unchanged.
std::optional<double> TextNumber(const QString& text) {
    return TextToDouble(text.toLatin1().toStdString());
}

}  // namespace

// ---- Record to controls -----------------------------------------------------------------------

void RadioParmsEditor::ShowParameters(bool updateDependents) {
    RadioParms& p = editParms;
    // p refers to editParms itself, the same object the control handling works on. Type and range
    // are therefore copied out before the first selection, and the lists further down are set from
    // these copies whatever has happened to the record by then.
    const int32_t keptType = p.RadioInfo.radioType;
    const int32_t keptRange = p.RadioInfo.radioRange;
    const VersionInfo& v = p.VersionInfo;
    const Device0Parms& d0 = p.Device0Parms;
    const PortParms& d1 = p.Device1Parms.port;

    // Must come before the compatibility list below, which looks at the modem type in the control
    // and not in the record.
    selectByData(Cb::ModemType, v.modemTypeCode, true);
    setFieldNumVal(Fd::ModemBoardRev, v.boardRev);
    // Adjusts the field's largest value and length to this modem before the ID is put into it.
    SetupIdField(field(Fd::ShortID), v);
    setFieldNumVal(Fd::ShortID, d0.originAddress);
    // The step through 64 bits turns a negative serial number into its unsigned 32-bit form, so -1
    // is shown as 4294967295.
    const auto serial = static_cast<uint32_t>(static_cast<int64_t>(v.serialNumber));
    c.serNum = QString::number(serial) + " - " + QString::fromLatin1(IdToAlpha(serial).c_str());
    c.comment = QString::fromStdU16String(Cp1252ToUtf16(v.comment)).left(24);
    // Modem type 1 forces row 1 whatever the record says; for other types the record's flag
    // decides.
    selectCombo(Cb::TalvoraGCompatibility,
                combo(Cb::ModemType).data() == 1 || p.Device0Parms.talvoraGCompatibility ? 1 : 0);
    selectCombo(Cb::DataDelivery, p.Device0Parms.selectiveDataDelivery ? 1 : 0);
    check(Ck::TxOnlineDiag).checked = p.Device0Parms.txDiagnostics;
    selectOption(p.Device0Parms.masterMode ? Op::Master : Op::Remote);

    // Where the firmware has no station ID the controls are emptied and disabled. ReadParameters
    // makes the same test and skips them, so the emptied controls do not wipe the record's
    // interval and text.
    if (PrimarySupportsCwid(v)) {
        slider(Sl::CwidInterval).enabled = true;
        clampSlider(Sl::CwidInterval, p.CwidInfo.interval);
        setFieldTextByCode(Fd::Cwid, QString::fromLatin1(p.CwidInfo.string.c_str()));
        // An interval of 0 means no station ID is sent, so the text can be edited only from 1 up.
        // The slider is tested after clamping, not the record's raw value.
        field(Fd::Cwid).enabled = slider(Sl::CwidInterval).value >= 1;
    } else {
        slider(Sl::CwidInterval).enabled = false;
        setSlider(Sl::CwidInterval, 0);
        field(Fd::Cwid).enabled = false;
        field(Fd::Cwid).text.clear();
    }
    // The slider counts in units of 5 and ReadParameters multiplies back. The division drops any
    // remainder: 12 shows as step 2 and would be read back as 10.
    clampSlider(Sl::ExtTxTurnOn, p.Device0Parms.extendedTxTurnOn / 5);

    // The record has no sleep flag of its own here: an activity timeout of 0 selects row 1, any
    // other value row 0. The mode is chosen before the two sliders are set, so they end on the
    // record's values even if the mode's handling touches them.
    if (p.Device0Parms.activityTimeout != 0) {
        selectCombo(Cb::SleepMode, 0);
        clampSlider(Sl::SuspendPeriod, p.Device0Parms.suspendPeriod);
        clampSlider(Sl::ActivityTimeout, p.Device0Parms.activityTimeout);
    } else {
        selectCombo(Cb::SleepMode, 1);
    }

    selectOption(p.Device1Parms.doxMode ? Op::DOX : Op::RTS);
    selectOption(d1.dcdSwitched ? Op::DcdSwitched : Op::DcdActive);
    selectByData(Cb::DteBaudRate, d1.dteBaudRate, true);
    selectCombo(Cb::DataFormat, DataFormatIndex(d1.parityBits, d1.stopBits, d1.dataBits));
    // The list has two rows for a numeric timer: 10 and above is row 0, below that row 1.
    // ReadParameters writes back 15 or 5, so a stored 12 becomes 15.
    selectCombo(Cb::DataFwdTimerFast, d1.dataForwardTimer >= 10 ? 0 : 1);
    selectCombo(Cb::TxBreak, d1.txBreakCharacter ? 1 : 0);

    if (SupportsDeferredDelivery(v)) {
        slider(Sl::DeferredDelivery).enabled = true;
        clampSlider(Sl::DeferredDelivery, d1.deferredDataDelivery);
    } else {
        slider(Sl::DeferredDelivery).enabled = false;
        setSlider(Sl::DeferredDelivery, 0);
    }
    clampSlider(Sl::TxFanCtrlValue, d0.txControlledFanValue);
    option(Op::Ext1FanCtrl).caption = SupportsFanControl(v) ? "Tx Controlled Fan *" : "Temp Controlled Fan *";

    // External I/O lines.
    const int io = d0.externalIo;
    const bool sixteen = SupportsSixteenChannels(v);
    if (v.modemTypeCode != 1) {
        const bool outputs = SupportsExtOutputSelect(v);
        option(Op::Ext1Output).enabled = option(Op::Ext2Output).enabled = outputs;
        option(Op::Ext1FanCtrl).enabled = option(Op::Ext2AntCtrl).enabled = true;
        option(Op::Ext1ChanSelect).enabled = option(Op::Ext2ChanSelect).enabled = sixteen;
        // Several bits may be set, but one option per line can be chosen, so the tests run in
        // order of priority and a bit the firmware does not support falls through. With 0x50, a
        // sixteen-channel modem gets channel select; one with only selectable outputs gets the
        // output; one with neither gets the input.
        if ((io & 0x40) && sixteen)
            selectOption(Op::Ext1ChanSelect);
        else if ((io & 0x10) && outputs)
            selectOption(Op::Ext1Output);
        else if (io & 0x0A)
            selectOption(Op::Ext1FanCtrl);
        else
            selectOption(Op::Ext1Input);
        // The second line works the same way on its own bits: 0x24 selects the output where
        // outputs are supported, else antenna control.
        if ((io & 0x80) && sixteen)
            selectOption(Op::Ext2ChanSelect);
        else if ((io & 0x20) && outputs)
            selectOption(Op::Ext2Output);
        else if (io & 0x04)
            selectOption(Op::Ext2AntCtrl);
        else if (io & 0x01)
            selectOption(Op::Ext2RxTpOutput);
        else
            selectOption(Op::Ext2Input);
    } else {
        // For modem type 1 only bit 0x01 counts. The first line is always an input, and the second
        // is either an input or the 0x01 output.
        for (Op id : {Op::Ext1Output, Op::Ext2Output, Op::Ext1FanCtrl, Op::Ext2AntCtrl, Op::Ext1ChanSelect,
                      Op::Ext2ChanSelect})
            option(id).enabled = false;
        selectOption(Op::Ext1Input);
        selectOption(io & 0x01 ? Op::Ext2RxTpOutput : Op::Ext2Input);
    }

    selectByData(Cb::RadioType, keptType, true);
    if (combo(Cb::RadioRange).index < 0) {
        // A range list that has never had a selection is still the one for the first deck type.
        EditorComboList ranges(*this, Cb::RadioRange);
        // Uses the type just selected in the control, so the radio type has to be set first.
        // Filling through the adapter only changes the items; the range is chosen afterwards.
        FillRangeCombo(ranges, combo(Cb::RadioType).data());
    }
    selectByData(Cb::RadioRange, keptRange, true);

    const int32_t deck = p.RadioInfo.radioType;
    if (deck == 3 || deck == 4) {
        combo(Cb::ChanBandwidth).enabled = true;
        // Both flags are needed for the half and quarter pair; with just one of them the list
        // offers full and half.
        if (p.RadioInfo.q6x7Bw6p25kAvailable && p.RadioInfo.q6x7Bw12p5kAvailable)
            setItems(Cb::ChanBandwidth, {{"Half (12.50 kHz)", 1}, {"Quarter (6.25 kHz)", 2}});
        else
            setItems(Cb::ChanBandwidth, {{"Full (25.00 kHz)", 0}, {"Half (12.50 kHz)", 1}});
    } else {
        combo(Cb::ChanBandwidth).enabled = productionFlag;
        setItems(Cb::ChanBandwidth,
                 {{"Full (25.00 kHz)", 0}, {"Half (12.50 kHz)", 1}, {"Quarter (6.25 kHz)", 2}});
    }
    // Selected by code because the row differs between lists: code 1 is row 0 in the half and
    // quarter list but row 1 in the other two.
    selectByData(Cb::ChanBandwidth, p.RadioInfo.channelBandwidth, false);
    selectOption(p.RadioInfo.sa7026Synth ? Op::Sa7026Synth : Op::Sa7025Synth);

    // Events are switched on just for the refill, and the caller's setting is put back afterwards.
    // The refill follows the bandwidth and compatibility selections because the speed list depends
    // on both.
    const bool keptEvents = eventsEnabled;
    eventsEnabled = true;
    FillNetworkSpeeds(false);
    eventsEnabled = keptEvents;
    selectByData(Cb::NetBaudRate, p.Device0Parms.netBaudRate, combo(Cb::ChanBandwidth).data() != 2);

    const bool csma = SupportsCsmaModes(v);
    // Without CSMA support the choice shows as disabled whatever the record holds; ReadParameters
    // then leaves both flags untouched.
    c.frames[static_cast<int>(Fr::CsmaMode)] = csma;
    for (Op id : {Op::CsmaDisabled, Op::CsmaBuffer, Op::CsmaDiscard}) option(id).enabled = csma;
    if (csma && p.Device0Parms.csmaMode)
        selectOption(p.Device0Parms.csmaDiscardMode ? Op::CsmaDiscard : Op::CsmaBuffer);
    else
        selectOption(Op::CsmaDisabled);

    // Modem type 1 is always shown as a transceiver. For the others transmit-only wins if both
    // flags are set.
    if (v.modemTypeCode == 1)
        selectOption(Op::Transceiver);
    else if (p.Device0Parms.txOnly)
        selectOption(Op::TxOnly);
    else if (p.Device0Parms.rxOnly)
        selectOption(Op::RxOnly);
    else
        selectOption(Op::Transceiver);
    check(Ck::InvertData).checked = p.Device0Parms.invertData;
    selectOption(p.RadioInfo.highBand ? Op::HiRxBand : Op::LoRxBand);
    clampSlider(Sl::RssiThreshold, p.RadioInfo.rssiThreshold);
    clampSlider(Sl::TxTimeout, p.Device0Parms.txTimeout);

    // Runs once the controls above hold the record's values, so the rules see the complete state
    // and not a half-loaded one.
    if (updateDependents) dependentUpdates();

    // The first channel's warp stands for all of them in the one field.
    setFieldTextByCode(Fd::FreqWarp, QString::number(p.RadioInfo.channels[0].frequencyWarp));

    multiChannelRows = SupportsSixteenChannels(p.VersionInfo);
    c.extraRowsVisible = multiChannelRows;
    for (int r = 1; r < kFreqRows; ++r)
        for (Fd id : {RxFreq(r), TxFreq(r), PwrSetting(r)})
            field(id).enabled = field(id).visible = multiChannelRows;
    SliderState& rows = slider(Sl::FreqChannels);
    rows.visible = rows.enabled = multiChannelRows;
    if (multiChannelRows) {
        c.multiChanCaption = "Multi Channel:";
        // This is the highest top row: with four rows shown, 12 + 3 reaches index 15, the
        // sixteenth channel.
        rows.max = 12;
        rows.largeStep = 3;
    } else {
        c.multiChanCaption = "Single Channel:";
        rows.max = 0;
        rows.largeStep = 0;
        // One row shows channel 1 whatever was scrolled before.
        rows.value = 0;
        topChannelRow = 0;
    }
    const int shownRows = multiChannelRows ? kFreqRows : 1;
    for (int r = 0; r < shownRows; ++r) {
        const int ch = topChannelRow + r;
        if (ch < 0 || ch >= kChannelCount) continue;
        const ChannelParms& chan = p.RadioInfo.channels[ch];
        setFieldNumVal(RxFreq(r), chan.rxFrequency);
        setFieldNumVal(TxFreq(r), chan.txFrequency);
        setFieldTextByCode(PwrSetting(r), QString::number(chan.userPowerSet));
        const int n = ch + 1;
        // The ampersand marks the last digit as the shortcut key: channel 9 gives "&9:", channel
        // 10 "1&0:" and channel 16 "1&6:".
        c.rowLabels[r] = n < 10 ? QString("&%1:").arg(n) : QString("%1&%2:").arg(n / 10).arg(n % 10);
    }
    // The rows now show these channels; reading them back must go to the same ones.
    shownTopChannelRow = topChannelRow;
}

// ---- Controls to record -----------------------------------------------------------------------

void RadioParmsEditor::ReadParameters() {
    // Nothing is rolled back: if the short ID is refused, the remaining controls are still read
    // into the record, and the caller has to check shortIdRejected.
    RadioParms& p = editParms;
    Device0Parms& d0 = p.Device0Parms;
    PortParms& d1 = p.Device1Parms.port;

    shortIdRejected = false;
    {
        const FieldState& f = field(Fd::ShortID);
        const auto id = RoundToInt<int16_t>(nf::ParseNumber(f.text, f.settings, true));
        // Firmware with extended IDs takes up to 1023, other firmware up to 254.
        const int16_t limit = SupportsExtendedShortId(p.VersionInfo) ? 1023 : 254;
        // An ID that does not even fit 16 bits is refused like any other the modem cannot take.
        if (ValidateShortId(id.value_or(0), limit, true)) {
            // The ID is held in two places that must agree; ShowParameters displays originAddress.
            // Reading *id here relies on 0, the substitute for a missing number, being refused
            // above.
            p.VersionInfo.shortId = *id;
            d0.originAddress = *id;
        } else {
            shortIdRejected = true;
        }
    }
    p.VersionInfo.comment = Utf16ToCp1252(c.comment.left(24).toStdU16String());
    // Comparing with > 0 treats a list without a selection (-1) like row 0, that is, as off.
    d0.talvoraGCompatibility = combo(Cb::TalvoraGCompatibility).index > 0;
    d0.selectiveDataDelivery = combo(Cb::DataDelivery).index > 0;
    // data() gives -1 when nothing is selected; the test keeps that from being stored as a speed.
    if (combo(Cb::NetBaudRate).index >= 0)
        d0.netBaudRate = static_cast<int16_t>(combo(Cb::NetBaudRate).data());
    d0.txDiagnostics = check(Ck::TxOnlineDiag).checked;
    d0.masterMode = selected(Op::Master);

    // Without station ID in the firmware its controls stand empty and carry nothing.
    if (PrimarySupportsCwid(p.VersionInfo)) {
        // The interval comes from the text beside the slider, not from its position. Position 0 is
        // stored as 0 without looking at that text.
        if (slider(Sl::CwidInterval).value > 0) {
            if (auto n = LabelNumber(slider(Sl::CwidInterval).label)) p.CwidInfo.interval = *n;
        } else {
            p.CwidInfo.interval = 0;
        }
        p.CwidInfo.string = field(Fd::Cwid).text.toLatin1().toStdString();
    }
    d0.extendedTxTurnOn = static_cast<int16_t>(slider(Sl::ExtTxTurnOn).value * 5);
    // The label shows the period in units 50 times finer than the record's, so a label of 500 is
    // stored as 10.
    if (auto n = LabelNumber(slider(Sl::SuspendPeriod).label))
        d0.suspendPeriod = static_cast<int16_t>(*n / 50);
    // The sleep mode list is not read itself. It is carried by this timeout, since ShowParameters
    // takes 0 to mean that sleep is off.
    if (auto n = LabelNumber(slider(Sl::ActivityTimeout).label)) d0.activityTimeout = *n;
    d1.dcdSwitched = selected(Op::DcdSwitched);
    p.Device1Parms.doxMode = selected(Op::DOX);
    if (combo(Cb::DteBaudRate).index >= 0)
        d1.dteBaudRate = static_cast<int16_t>(combo(Cb::DteBaudRate).data());
    if (const int f = combo(Cb::DataFormat).index; f >= 0 && f < static_cast<int>(kDataFormats.size())) {
        d1.parityBits = kDataFormats[f].parity;
        d1.stopBits = kDataFormats[f].stop;
        d1.dataBits = kDataFormats[f].data;
    }
    d1.dataForwardTimer = combo(Cb::DataFwdTimerFast).index > 0 ? 5 : 15;
    d1.txBreakCharacter = combo(Cb::TxBreak).index > 0;
    if (SupportsDeferredDelivery(p.VersionInfo))
        d1.deferredDataDelivery = static_cast<int16_t>(slider(Sl::DeferredDelivery).value);

    // Built up from zero, so bits of options no longer selected disappear. The two input options
    // are not in the list because an input is the absence of the other bits.
    int16_t io = 0;
    for (Op id : {Op::Ext1ChanSelect, Op::Ext1Output, Op::Ext1FanCtrl, Op::Ext2ChanSelect, Op::Ext2Output,
                  Op::Ext2AntCtrl, Op::Ext2RxTpOutput})
        if (selected(id)) io = static_cast<int16_t>(io | ExternalIoBits(id));
    d0.externalIo = io;
    // An empty result keeps the record's fan value; the scan time and select voltage further down
    // work the same way.
    if (auto n = carriedFanTimeout()) d0.txControlledFanValue = *n;

    if (combo(Cb::RadioType).index >= 0) p.RadioInfo.radioType = combo(Cb::RadioType).data();
    if (combo(Cb::RadioRange).index >= 0) p.RadioInfo.radioRange = combo(Cb::RadioRange).data();
    if (combo(Cb::ChanBandwidth).index >= 0) p.RadioInfo.channelBandwidth = combo(Cb::ChanBandwidth).data();
    // Works on the whole record, so it comes after the type, range and bandwidth have been stored.
    SetBandwidthSelection(p);

    if (SupportsCsmaModes(p.VersionInfo)) {
        d0.csmaMode = !selected(Op::CsmaDisabled);
        d0.csmaDiscardMode = selected(Op::CsmaDiscard);
    }
    d0.txOnly = selected(Op::TxOnly);
    // Keeps the two flags from ever both being set; a transceiver has neither.
    d0.rxOnly = !d0.txOnly && selected(Op::RxOnly);
    d0.invertData = check(Ck::InvertData).checked;
    p.RadioInfo.highBand = selected(Op::HiRxBand);
    p.RadioInfo.rssiThreshold = static_cast<int16_t>(slider(Sl::RssiThreshold).value);
    d0.txTimeout = static_cast<int16_t>(slider(Sl::TxTimeout).value);
    p.RadioInfo.sa7026Synth = selected(Op::Sa7026Synth);
    // A disabled channel list leaves the stored channel as it was.
    if (combo(Cb::SelectedChan).enabled)
        d0.selectedChannelIndex = static_cast<int16_t>(combo(Cb::SelectedChan).index);
    if (auto v = carriedScanTime()) d0.channelScanTimeValue = *v;
    if (auto v = carriedSelectVoltage()) d0.channelSelectVoltageValue = *v;

    const int rows = multiChannelRows ? kFreqRows : 1;
    for (int r = 0; r < rows; ++r) {
        // Uses the top row that was last displayed, not topChannelRow, which may already have
        // moved. If channels 1 to 4 are on screen and the top row has just become 4, the second
        // row still belongs to index 1, not 5.
        const int ch = shownTopChannelRow + r;
        if (ch < 0 || ch >= kChannelCount) continue;
        ChannelParms& chan = p.RadioInfo.channels[ch];
        // The field holds MHz and the record whole Hz: 450.0125 becomes 450012500. Rounding
        // absorbs the floating-point error of the product, and a result too large for 32 bits
        // leaves the channel's frequency unchanged.
        if (auto mhz = TextNumber(field(RxFreq(r)).text))
            if (auto hz = RoundToInt<int32_t>(*mhz * 1e6)) chan.rxFrequency = *hz;
        if (auto mhz = TextNumber(field(TxFreq(r)).text))
            if (auto hz = RoundToInt<int32_t>(*mhz * 1e6)) chan.txFrequency = *hz;
        if (auto pwr = TextToInt16(field(PwrSetting(r)).text.toLatin1().toStdString()))
            chan.userPowerSet = *pwr;
    }
    // One warp value is written to every channel, or to the first alone on a single-channel modem.
    // With the box clear the stored warps stay as they are, and only freqWarpEnabled, which is
    // kept outside the record, changes.
    if (check(Ck::EnableFreqWarp).checked) {
        freqWarpEnabled = true;
        if (auto warp = TextToInt16(field(Fd::FreqWarp).text.toLatin1().toStdString())) {
            const int channels = multiChannelRows ? kChannelCount : 1;
            for (int ch = 0; ch < channels; ++ch) p.RadioInfo.channels[ch].frequencyWarp = *warp;
        }
    } else {
        freqWarpEnabled = false;
    }
}

}  // namespace tgx
