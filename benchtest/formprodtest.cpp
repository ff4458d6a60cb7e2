/*
 * Tests and aligns one modem at the fixed frequencies of the radio plan, chosen by deck type,
 * range and a LOW, MID or HIGH point. Each point has its own front end, modulation and power
 * values: fillTuneRecord loads them from the Adj arrays into the working Set values, and
 * storePointValues puts them back, which must happen before another point is loaded. Function keys
 * open the calibration windows with the chosen offsets. Saving gathers the working values into the
 * parameter block and hands it to the transfer window. While controlsReady is false, retunes set
 * off by filling the controls are dropped.
 */
#include "benchtest/formprodtest.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "benchtest/benchkeys.h"
#include "controls/numfield/spinval.h"
#include "core/dacdefaults.h"
#include "core/modes.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "deck/synth.h"
#include "deck/tuneconv.h"
#include "platform/msgbox.h"
#include "util/numtext.h"
#include "windowbase/comboboxes.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Data of the blank entries at both ends of the pair list, kept apart from points 0 to 2 of LOW,
// MID and HIGH.
constexpr int32_t kBlankPair = 255;
constexpr int kWideBandEntry = 1;  // "12.5khz": the wide decks use their own settings elsewhere

// Builds 17 entries, 0 and then minus before plus at each multiple of 75 kHz up to 600. For k = 2
// that is -150 kHz at index 3 and +150 kHz at index 4, with -150000 and 150000 Hz as data.
// loadControls uses the offsets in testParms as indexes into this list, so the order must stay.
void fillOffsets(QComboBox* box) {
    box->addItem("0 kHz", 0);
    for (int k = 1; k <= 8; ++k) {
        const int khz = 75 * k;
        box->addItem(QString("-%1 kHz").arg(khz), -1000 * khz);
        box->addItem(QString("+%1 kHz").arg(khz), 1000 * khz);
    }
}

// The radio plan point of the production record, when type, range and point are in the table.
const RadioSpecPoint* specPoint(int32_t type, int32_t range, int32_t point) {
    // All three are checked before the index is computed, since a bad one could reach another
    // entry or leave the table. On null the callers keep the frequencies already in the record.
    if (type < 0 || type >= kDeckTypeCount || range < 0 || range >= kRangeCount || point < 0 ||
        point >= kTunePointCount)
        return nullptr;
    return &testParms.RadioSpecs[static_cast<size_t>(RadioSpecIndex(type, range, point))];
}

}  // namespace

formProdTest::formProdTest(ShellHost& shell, BenchTestMemory& memory) : BenchTestForm(shell, memory, false) {
    setWindowTitle(kCaption);
    // Taller than the client area at the main window's first size: the page scrolls there.
    auto* grid = new QGridLayout(ScrollingPage(this));
    comboRadioType = new QComboBox(this);
    comboRadioRange = new QComboBox(this);
    comboFreqPair = new QComboBox(this);
    // The blanks at either end let the arrow keys run past LOW or HIGH; comboFreqPair_Click turns
    // them into a wrap to the other end.
    for (auto [text, data] : {std::pair{"  ", kBlankPair}, std::pair{"LOW", 0}, std::pair{"MID", 1},
                              std::pair{"HIGH", 2}, std::pair{"  ", kBlankPair}})
        comboFreqPair->addItem(text, data);
    comboBandwidth = new QComboBox(this);
    comboBandwidth->addItem("25.0khz", 0);
    comboBandwidth->addItem("12.5khz", 1);
    comboBandwidth->addItem("6.25khz", 2);
    comboRxOffset = new QComboBox(this);
    comboTxOffset = new QComboBox(this);
    fillOffsets(comboRxOffset);
    fillOffsets(comboTxOffset);

    int row = 0;
    AddBenchRow(this, grid, row, "Ra&dio:", comboRadioType);
    AddBenchRow(this, grid, row, "R&ange:", comboRadioRange);
    AddBenchRow(this, grid, row, "Fre&q Pair:", comboFreqPair);
    AddBenchRow(this, grid, row, "Bandw:", comboBandwidth);
    AddBenchRow(this, grid, row, "&Rx Offset:", comboRxOffset);
    AddBenchRow(this, grid, row, "&Tx Offset:", comboTxOffset);
    BenchPanelSetup setup;
    setup.txModeCaption = "T&x Mode:";
    setup.directDacCaption = "D&irect Adjust:";
    setup.keyHelp[0] =
        "Pg Up/Dn: Adj Up/Dn x 1   Ctrl Pg Up/Dn: Adj Up/Dn x 10   F2: Edit DAC Values   "
        "F4: Auto Rx Gain Adjust   F5: Tx On Tx Frequency   F6: Goto Rx Frequency";
    setup.keyHelp[1] =
        "F7: Calibrate RSSI Table   F8: Calibrate Power Table   F9: Get Eeprom Settings   "
        "F10: Save Tune Settings";
    buildPanel(grid, row, setup);
    // The remote-control labels below the Close button, shown in engineering mode only.
    ddeStrip = new QWidget(this);
    auto* strip = new QHBoxLayout(ddeStrip);
    strip->addWidget(new QLabel("Source", ddeStrip));
    strip->addWidget(new QLabel("Destination", ddeStrip));
    grid->addWidget(ddeStrip, row, 0, 1, 3);

    // activated fires for the user's choices and not for setCurrentIndex, so the lists can be set
    // from code without running these handlers.
    connect(comboFreqPair, &QComboBox::activated, this, [this] { comboFreqPair_Click(); });
    connect(comboRadioType, &QComboBox::activated, this, [this] { comboRadioType_Click(); });
    connect(comboRadioRange, &QComboBox::activated, this, [this] { comboRadioRange_Click(); });
    connect(comboRxOffset, &QComboBox::activated, this, [this] { comboRxOffset_Click(); });
    connect(comboTxOffset, &QComboBox::activated, this, [this] { comboTxOffset_Click(); });
    // After the panel's own: the label shows the new threshold first.
    connect(scrollRssiThreshold, &QScrollBar::valueChanged, this, [this] { retune(); });
}

void formProdTest::loadControls() {
    controlsReady = false;
    showTransmitter(false);
    // Entry 2 is MID, because a blank comes first. pairIndex must match it from the start, as the
    // first change of pair stores the working values under pairIndex.
    comboFreqPair->setCurrentIndex(2);
    pairIndex = static_cast<int16_t>(selectedPoint());
    // The stored offset is a list position, not a frequency. A position outside the list is
    // brought to its nearest end: 40 becomes 16, and -1 becomes 0.
    comboRxOffset->setCurrentIndex(std::clamp<int>(testParms.rxOffset, 0, comboRxOffset->count() - 1));
    comboTxOffset->setCurrentIndex(std::clamp<int>(testParms.txOffset, 0, comboTxOffset->count() - 1));
    // Read by hand because setting the index above does not run the offset handlers.
    rxOffsetHz = SelectedItemData(comboRxOffset, 0);
    txOffsetHz = SelectedItemData(comboTxOffset, 0);
    (testParms.sa7026Synth ? optionSa7026Synth : optionSa7025Synth)->setChecked(true);
    comboTransmitMode->setCurrentIndex(0);
    controlsReady = true;
    QComboBoxList types(*comboRadioType);
    FillRadioTypeCombo(types);
    QComboBoxList ranges(*comboRadioRange);
    // The ranges depend on the deck type, so the type list must be filled first.
    FillRangeCombo(ranges, SelectedItemData(comboRadioType, 0));
    ddeStrip->setVisible(engineeringFlag);
}

// Decides whether gain and deviation come from the Alt settings or the common ones. A UHF-DB deck
// at 25.0khz or 6.25khz uses AltGainSet and AltDevSet; at 12.5khz it uses GainAdj and DevAdj, as
// do the other deck types.
bool formProdTest::wide() const {
    const QString type = comboRadioType->currentText();
    return (type == "UHF-DB" || type == "VHF-DB") && comboBandwidth->currentIndex() != kWideBandEntry;
}

bool formProdTest::Form_KeyDown(int keyCode, int shift) {
    if (const auto step = AdjustKeyStep(keyCode, shift)) {
        const AdjustOption option = adjust.selected();
        TuneParms& t = engine.tuneRecord();
        // Null means the option has no value to change; the steps after it still run.
        if (int16_t* value = adjustValue(option)) {
            if (option == AdjustOption::CnFc)
                *value = WrapByteSetting((engine.txOn() ? t.TxFcSet : t.RxFcSet) + *step);
            else
                *value = SteppedSetting(option, *value, *step);
        }
        adjustSent(option);
        showAdjustValues();
        return true;
    }
    if ((shift & kShiftMask) != 0) return false;
    switch (keyCode) {
        case kKeyF2: {
            // Copied before the editor opens, so that it starts from the record's present values;
            // UpdateDacValues brings the edited ones back.
            dacDefaults = DacDefaultsFromTune(engine.tuneRecord());
            // The DAC values are an editor's, which works on no line: it is no window of the run's.
            shell_.showOrFocus(WindowId::formDacVals);
            return true;
        }
        case kKeyF8:
            // ForRun ties the calibration window to this one, so that ending the test closes it
            // first. The offsets are passed along so that calibration uses the same ones as this
            // window. F4 and F7 do likewise, F4 adding the receive gain level.
            ShowAfresh(shell_, WindowId::formProgPwr,
                       ForRun(CalibrationOptions(rxOffsetHz, txOffsetHz), this));
            return true;
        case kKeyF4:
            ShowAfresh(shell_, WindowId::formRxGain,
                       ForRun(CalibrationOptions(rxOffsetHz, txOffsetHz, testParms.rxGainVpp), this));
            return true;
        case kKeyF7:
            ShowAfresh(shell_, WindowId::formProgRssi,
                       ForRun(CalibrationOptions(rxOffsetHz, txOffsetHz), this));
            return true;
        case kKeyF5:
            engine.sendTxOn();
            return true;
        case kKeyF6:
            engine.sendTxOff();
            return true;
        case kKeyF9:
            engine.fetchCurrentParms();
            return true;
        case kKeyF10:
            saveTuneSettings();
            return true;
        default:
            return false;
    }
}

// The place of the value depends on the chosen point and on wide(), so a pointer must not be kept
// across a change of pair, deck or bandwidth.
int16_t* formProdTest::adjustValue(AdjustOption option) {
    return ProdAdjustValue(engine.tuneRecord(), option, selectedPoint(), wide());
}

// The reverse of the copy in fillTuneRecord: working values go into the point's entries. A point
// outside the table, such as a blank entry's, stores nothing.
void formProdTest::storePointValues(int point) {
    if (point < 0 || point >= kTunePointCount) return;
    TuneParms& t = engine.tuneRecord();
    const auto p = static_cast<size_t>(point);
    t.FrontAdj[p] = t.FrontSet;
    t.ModAdj[p] = t.ModSet;
    t.PwrAdj[p] = t.PwrSet;
}

void formProdTest::comboFreqPair_Click() {
    const int index = comboFreqPair->currentIndex();
    // The blank above LOW leads to HIGH (index 3) and the one below HIGH to LOW (4 - 3 = 1).
    // setCurrentIndex does not emit activated, hence the direct call; it ends after one level
    // because the new index is not a blank.
    if (index == 0) {
        comboFreqPair->setCurrentIndex(3);
        comboFreqPair_Click();
        return;
    }
    if (index == comboFreqPair->count() - 1) {
        comboFreqPair->setCurrentIndex(index - 3);
        comboFreqPair_Click();
        return;
    }
    // pairIndex still names the point being left. Its values must be stored first: fillTuneRecord
    // overwrites the Set values with those of the new point, and unsaved steps would be lost.
    storePointValues(pairIndex);
    pairIndex = static_cast<int16_t>(selectedPoint());
    retune();
}

void formProdTest::comboRadioType_Click() {
    if (comboRadioRange->currentIndex() < 0) return;
    const int32_t type = SelectedItemData(comboRadioType, 0);
    QComboBoxList ranges(*comboRadioRange);
    // Refilled before the range is read, because the old selection belongs to the previous type.
    // Type and range are both in the record before the retune.
    FillRangeCombo(ranges, type);
    engine.tuneRecord().RadioRange = SelectedItemData(comboRadioRange, engine.tuneRecord().RadioRange);
    engine.tuneRecord().RadioType = type;
    retune();
}

void formProdTest::comboRadioRange_Click() {
    engine.tuneRecord().RadioRange = SelectedItemData(comboRadioRange, 0);
    retune();
}

void formProdTest::comboRxOffset_Click() {
    rxOffsetHz = SelectedItemData(comboRxOffset, 0);
    // A receive offset matters at once only while receiving. During transmission it is just kept,
    // and fillTuneRecord applies it the next time it runs. The transmit offset below mirrors this.
    if (!engine.txOn()) retune();
}

void formProdTest::comboTxOffset_Click() {
    txOffsetHz = SelectedItemData(comboTxOffset, 0);
    if (engine.txOn()) retune();
}

void formProdTest::UpdateDacValues() {
    TakeDacDefaults(engine.tuneRecord(), dacDefaults);
}

void formProdTest::saveTuneSettings() {
    ToolWindow* rdwr = shell_.toolWindow(WindowId::formParmsRdWr);
    // The transfer window is needed for the save itself, so one already open has to be closed by
    // the user first.
    if (rdwr && rdwr->loaded()) {
        MsgBox("Must close " + rdwr->caption() + " before performing this operation.", MsgButtons::Ok,
               MsgIcon::Critical);
        return;
    }
    // Nothing is programmed from a record the modem never sent, nor from one read before the modem
    // last left (it is read again first).
    if (!engine.readFirst()) return;
    TuneParms& t = engine.tuneRecord();
    const int32_t point = selectedPoint();
    // Steps made at the point on show are so far in the Set values alone; without this the save
    // would miss them.
    storePointValues(point);
    if (point >= 0 && point < kTunePointCount) {
        const auto p = static_cast<size_t>(point);
        // With the SA7026, the working FC value goes into the table for its side and mode at this
        // point. A mode other than 8 counts as 5: receiving with RxFcMode 5 at MID writes
        // RxMod5[1]. The side not selected keeps its stored value.
        if (t.Sa7026Synth) {
            FcAdjustBlock& fc = t.fcAdjust;
            if (t.TxSelected)
                (t.TxFcMode == 8 ? fc.TxMod8 : fc.TxMod5)[p] = t.TxFcSet;
            else
                (t.RxFcMode != 8 ? fc.RxMod5 : fc.RxMod8)[p] = t.RxFcSet;
        }
    }
    // The order matters: the record goes into the window's parameters, those into currentParms,
    // and then the transfer window opens in the mode that copies the current parameters.
    TuneToParms(engine.protocol.windowParms, t);
    currentParms = engine.protocol.windowParms;
    shell_.showOrFocus(WindowId::formParmsRdWr,
                       ForRun(UnattendedTransferOptions(ParmsRdWrMode::CopyCurrentProduction,
                                                        workingParms.Device0Parms.originAddress),
                              this));
}

// The second argument is unused: the DAC values come from the point's own entries on each call,
// not from interpolation.
void formProdTest::fillTuneRecord(TuneParms& tune, bool) {
    tune.RadioType = SelectedItemData(comboRadioType, tune.RadioType);
    tune.RadioRange = SelectedItemData(comboRadioRange, tune.RadioRange);
    const int32_t point = selectedPoint();
    tune.RssiThresh = static_cast<int16_t>(scrollRssiThreshold->value());
    if (const RadioSpecPoint* spec = specPoint(tune.RadioType, tune.RadioRange, point)) {
        tune.RxFreq = OffsetFrequency(spec->rxFrequency, rxOffsetHz);
        tune.TxFreq = OffsetFrequency(spec->txFrequency, txOffsetHz);
    }
    if (point >= 0 && point < kTunePointCount) {
        const auto p = static_cast<size_t>(point);
        tune.FrontSet = tune.FrontAdj[p];
        tune.ModSet = tune.ModAdj[p];
        tune.PwrSet = tune.PwrAdj[p];
    }
    tune.GainSet = wide() ? tune.AltGainSet : tune.GainAdj;
    tune.DevSet = wide() ? tune.AltDevSet : tune.DevAdj;
    // The fields follow the record here, since the frequencies come from the radio plan and are
    // not typed.
    textTxFreq->setNumVal(tune.TxFreq);
    textRxFreq->setNumVal(tune.RxFreq);
    // The point picks FC values from a table, so one outside 0 to 2, such as a blank entry's 255,
    // is passed as 0.
    finishTuneRecord(tune, true, static_cast<int16_t>(point >= 0 && point < 3 ? point : 0));
}

void formProdTest::takeParms(TuneParms& tune, const RadioParms&) {
    // Showing the threshold can move the scroll bar, whose valueChanged asks for a retune; with
    // this false the request is dropped while the record is half shown.
    controlsReady = false;
    const int32_t point = selectedPoint();
    // Looked up by the type and range in the record, as the lists still show the previous ones at
    // this point.
    if (const RadioSpecPoint* spec = specPoint(tune.RadioType, tune.RadioRange, point)) {
        tune.TxFreq = OffsetFrequency(spec->txFrequency, txOffsetHz);
        tune.RxFreq = OffsetFrequency(spec->rxFrequency, rxOffsetHz);
    }
    // The threshold from the test settings replaces the one in the record that arrived.
    tune.RssiThresh = testParms.rssiThreshold;
    showThreshold(tune.RssiThresh);
    SelectItemData(comboRadioType, tune.RadioType);
    QComboBoxList ranges(*comboRadioRange);
    // The type's own ranges must be in the list before the record's range can be selected.
    FillRangeCombo(ranges, tune.RadioType);
    SelectItemData(comboRadioRange, tune.RadioRange);
    SelectItemData(comboBandwidth, tune.ChanBW);
    const QString type = comboRadioType->currentText();
    // These two decks switch the option to SA7026 whatever the record says; for other types it
    // stays as it was.
    if (type == "UHF-DB" || type == "VHF-DB") optionSa7026Synth->setChecked(true);
    controlsReady = true;
}

// Front end, modulation and power show the working values of the current point. Gain and deviation
// follow wide(), the same choice fillTuneRecord makes, so the panel shows the settings in use.
void formProdTest::showAdjustValues() {
    const TuneParms& t = engine.tuneRecord();
    adjust.setValue(AdjustOption::Power, t.PwrSet);
    adjust.setValue(AdjustOption::PowerCal, t.PwrCalAdj);
    adjust.setValue(AdjustOption::ModFlatness, t.ModSet);
    adjust.setValue(AdjustOption::Deviation, wide() ? t.AltDevSet : t.DevAdj);
    adjust.setValue(AdjustOption::RxGain, wide() ? t.AltGainSet : t.GainAdj);
    adjust.setValue(AdjustOption::RssiCal, t.RssiCalAdj);
    adjust.setValue(AdjustOption::FrontEnd, t.FrontSet);
    adjust.setValue(AdjustOption::FreqWarp, t.FreqWarpAdj);
    adjust.setValue(AdjustOption::CnFc, shownCnFc());
}

}  // namespace tgx
