#include "benchtest/formengtest.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "benchtest/benchkeys.h"
#include "benchtest/remotecommands.h"
#include "controls/numfield/numengine.h"
#include "controls/numfield/spinval.h"
#include "core/util/numtext.h"
#include "deck/synth.h"
#include "diagnostics/diagconv.h"

namespace tgx {

namespace {

constexpr int kNoModifier = 256;
constexpr int kRssiThresholdMax = 90;

Spinval* frequencyField(QWidget* parent) {
    auto* f = new Spinval(parent);
    f->setNumType(numfield::RadioFrequency);
    f->setNumFormat("0.000000");
    f->setNumMin(100);
    f->setNumMax(999);
    f->setMaxLength(10);
    f->setNumIncUpDn(0.01);
    f->setNumIncPageUpDn(0.1);
    f->setNumIncCtrlUpDn(1.0);
    f->setNumIncCtrlPageUpDn(10.0);
    return f;
}

int32_t wholeHz(double hz) {
    return RoundToInt<int32_t>(hz).value_or(0);
}

}  // namespace

formEngTest::formEngTest(ShellHost& shell, const WindowOptions&) : TestForm(shell) {
    setWindowTitle("Engineer Test");
    auto* grid = new QGridLayout(this);
    comboRadioType = new QComboBox(this);
    FillBenchRadioTypes(comboRadioType);
    comboRadioType->setCurrentIndex(-1);
    comboRadioRange = new QComboBox(this);
    for (int32_t r = 0; r <= 9; ++r) comboRadioRange->addItem(QString::number(r), r);
    comboRadioRange->setCurrentIndex(-1);
    textRxFreq = frequencyField(this);
    textTxFreq = frequencyField(this);
    auto* synth = new QGroupBox("Synthesi&zer", this);
    auto* synthLayout = new QHBoxLayout(synth);
    optionSa7025Synth = new QRadioButton("SA7025", synth);
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", synth);
    optionSa7025Synth->setChecked(true);
    synthLayout->addWidget(optionSa7025Synth);
    synthLayout->addWidget(optionSa7026Synth);
    scrollRssiThreshold = new QScrollBar(Qt::Horizontal, this);
    scrollRssiThreshold->setRange(0, kRssiThresholdMax);
    scrollRssiThreshold->setSingleStep(1);
    scrollRssiThreshold->setPageStep(10);
    labelRssiThreshold = new QLabel("-130 dBm", this);
    comboTransmitMode = new QComboBox(this);
    FillTransmitModes(comboTransmitMode);
    textDirectDac = new Spinval(this);
    textDirectDac->setNumType(numfield::SignedUserDecimal);
    textDirectDac->setNumMin(-128);
    textDirectDac->setNumMax(255);
    textDirectDac->setMaxLength(4);
    textDirectDac->setNumIncUpDn(1);
    textDirectDac->setNumIncPageUpDn(10);
    buttonDirectDac = new QPushButton("&Send", this);
    buttonClose = new QPushButton("&Close", this);
    checkTest = new QCheckBox("Test&1", this);
    checkTest->setChecked(true);
    checkDiagEn = new QCheckBox("Dia&g En:", this);
    checkDiagEn->setChecked(true);
    checkPeakAndRevPwr = new QCheckBox("&Vpp", this);
    checkDbmPwr = new QCheckBox("Power in d&Bm:", this);
    checkDdeEnable = new QCheckBox("&DDE En:", this);
    labelDdeSrc = new QLabel("Source", this);
    labelDdeDst = new QLabel("Destination", this);
    labelTest = new QLabel(this);

    int row = 0;
    auto addRow = [&](const char* caption, QWidget* w) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow("Radio:", comboRadioType);
    addRow("Range:", comboRadioRange);
    addRow("&Rx Freq:", textRxFreq);
    addRow("&Tx Freq:", textTxFreq);
    grid->addWidget(synth, row++, 0, 1, 2);
    addRow("Carr&ier:", scrollRssiThreshold);
    grid->addWidget(labelRssiThreshold, row++, 1);
    addRow("Tx Mo&de:", comboTransmitMode);
    grid->addWidget(adjust.build(this), row++, 0, 1, 2);
    addRow("&Direct Adjust:", textDirectDac);
    grid->addWidget(buttonDirectDac, row++, 1);
    grid->addWidget(diags.build(this), 0, 2, 8, 1);
    grid->addWidget(level.build(this), 8, 2, 2, 1);
    grid->addWidget(diags.labelXcvrStatus, 10, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{checkTest, checkDiagEn, checkPeakAndRevPwr, checkDbmPwr,
                                                      checkDdeEnable})
        grid->addWidget(w, row++, 0);
    grid->addWidget(new QLabel("Pg Up/Dn: Adj Up/Dn x 1   Ctrl Pg Up/Dn: Adj Up/Dn x 10", this), row++, 0, 1,
                    3);
    grid->addWidget(new QLabel("F5: Tx on Tx Freq   F6: Rx on Rx Freq   F8: Send Freqs", this), row++, 0, 1,
                    3);
    grid->addWidget(buttonClose, row++, 2);
    grid->addWidget(labelDdeSrc, row, 0);
    grid->addWidget(labelDdeDst, row, 1);
    grid->addWidget(labelTest, row, 2);

    connect(buttonDirectDac, &QPushButton::clicked, this, [this] { buttonDirectDac_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(optionSa7025Synth, &QRadioButton::clicked, this, [this] { optionSa7025Synth_Click(); });
    connect(optionSa7026Synth, &QRadioButton::clicked, this, [this] { optionSa7026Synth_Click(); });
    connect(comboTransmitMode, &QComboBox::activated, this, [this] { comboTransmitMode_Click(); });
    connect(scrollRssiThreshold, &QScrollBar::valueChanged, this, [this](int value) {
        SetLabelText(labelRssiThreshold, FormatRssiDbm(static_cast<int16_t>(value)));
    });
    connect(checkTest, &QCheckBox::clicked, this, [this](bool on) {
        if (port_) port_->SetDtrSignal(on);
    });
    connect(checkPeakAndRevPwr, &QCheckBox::clicked, this, [this] { showTransmitter(engine.txOn()); });
    connect(checkDdeEnable, &QCheckBox::clicked, this, [this] { checkDdeEnable_Click(); });
    link.onCommands = [this](const std::string& text) { remoteCommands(text); };
    link.onChanged = [this] { showLink(); };
    link.onUnchecked = [this] { checkDdeEnable->setChecked(false); };
}

formEngTest::~formEngTest() {
    qApp->removeEventFilter(this);
}

void formEngTest::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, true);
    engine.frame.lastPortNumber = lastPortNumber;
    engine.load();
    comboTransmitMode->setCurrentIndex(0);
    textRxFreq->setNumVal(engTestRxFreq);
    textTxFreq->setNumVal(engTestTxFreq);
    link.ddeApp.clear();
    link.ddeTopic.clear();
    link.ddeItem.clear();
    showTransmitter(false);
    link.offer();
    qApp->installEventFilter(this);
}

void formEngTest::unloading() {
    qApp->removeEventFilter(this);
    lastPortNumber = engine.frame.lastPortNumber;
    engTestRxFreq = wholeHz(textRxFreq->NumVal());
    engTestTxFreq = wholeHz(textTxFreq->NumVal());
    link.setEnabled(false);
    engine.unload();
    TestForm::unloading();
}

// Closing from the window's close box ends the test first; the engine closes the window when the
// reset is done.
bool formEngTest::closeBoxEndsWorkFirst() {
    engine.sendStationReset();
    return true;
}

bool formEngTest::eventFilter(QObject* watched, QEvent* event) {
    if (!loaded_) return false;
    return RouteBenchKey(*this, *textDirectDac, watched, event,
                         {[this] { buttonClose_Click(); }, [this] { buttonDirectDac_Click(); },
                          [this](int code, int shift) { return Form_KeyDown(code, shift); }});
}

bool formEngTest::Form_KeyDown(int keyCode, int shift) {
    if (const auto step = AdjustKeyStep(keyCode, shift)) {
        stepSelected(*step);
        return true;
    }
    if ((shift & kShiftMask) != 0) return false;
    const bool loopback = checkDdeEnable->isChecked() && link.linked();
    switch (keyCode) {
        case kKeyF5:
            if (loopback) {
                showTransmitter(true);
                link.answer(TxOnText(transmitMode()));
            } else {
                engine.sendTxOn();
            }
            return true;
        case kKeyF6:
            if (loopback) {
                showTransmitter(false);
                link.answer(kTxOffCommand);
            } else {
                engine.sendTxOff();
            }
            return true;
        case kKeyF8:
            if (loopback)
                link.answer("Freq=" + textRxFreq->Text().toStdString());
            else
                engine.retuneChannel(false);
            return true;
        case kKeyF9:
            engine.fetchCurrentParms();
            return true;
        default:
            return false;
    }
}

void formEngTest::stepSelected(int16_t step) {
    const AdjustOption option = adjust.selected();
    int16_t& value = EngAdjustValue(engine.tuneRecord(), option);
    value = SteppedSetting(option, value, step);
    adjustSent(option);
    showAdjustValues();
}

void formEngTest::adjustSent(AdjustOption option) {
    const AdjustSend send = AdjustSendFor(option);
    if (send.retune)
        engine.retuneChannel(false);
    else
        engine.sendParameterBlock(send.command);
}

void formEngTest::buttonDirectDac_Click() {
    const AdjustOption option = adjust.selected();
    const int16_t value = ClampedSetting(option, textDirectDac->NumVal());
    EngAdjustValue(engine.tuneRecord(), option) = value;
    adjustSent(option);
    textDirectDac->setNumVal(value);
}

void formEngTest::optionSa7025Synth_Click() {
    if (adjust.optionCnFcAdjSelect->isChecked()) adjust.optionAdjSelect[0]->setChecked(true);
    adjust.optionCnFcAdjSelect->setEnabled(false);
    engine.retuneChannel(false);
}

void formEngTest::optionSa7026Synth_Click() {
    adjust.optionCnFcAdjSelect->setEnabled(true);
    engine.retuneChannel(false);
}

void formEngTest::comboTransmitMode_Click() {
    if (engine.txOn()) engine.retuneChannel(false);
}

void formEngTest::checkDdeEnable_Click() {
    link.setEnabled(checkDdeEnable->isChecked());
}

void formEngTest::showLink() {
    SetLabelText(labelDdeSrc, link.sourceText);
    SetLabelText(labelDdeDst, link.destinationText);
    SetLabelText(labelTest, link.statusText);
}

void formEngTest::fillTuneRecord(TuneParms& tune, bool newDacValues) {
    tune.RadioType = SelectedItemData(comboRadioType, tune.RadioType);
    tune.RadioRange = SelectedItemData(comboRadioRange, tune.RadioRange);
    tune.RssiThresh = static_cast<int16_t>(scrollRssiThreshold->value());
    tune.RxFreq = wholeHz(textRxFreq->NumVal());
    tune.TxFreq = wholeHz(textTxFreq->NumVal());
    textRxFreq->setNumVal(tune.RxFreq);
    textTxFreq->setNumVal(tune.TxFreq);
    if (newDacValues) {
        tune.FrontSet = InterpolateDac(tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.FrontAdj);
        tune.ModSet = InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.ModAdj);
        tune.PwrSet = InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.PwrAdj);
    }
    tune.UserPwrSet = 255;
    tune.PwrMeter = 0;
    tune.Sa7026Synth = optionSa7026Synth->isChecked();
    tune.TxSelected = engine.txOn();
    std::string caption;
    SetFcCaptions(tune, &caption, false, false, 0);
    adjust.optionCnFcAdjSelect->setText(QString::fromLatin1(caption.c_str()));
}

void formEngTest::takeParms(TuneParms& tune, const RadioParms&) {
    tune.TxFreq = wholeHz(textTxFreq->NumVal());
    tune.RxFreq = wholeHz(textRxFreq->NumVal());
    scrollRssiThreshold->setValue(std::clamp<int>(tune.RssiThresh, 0, kRssiThresholdMax));
    if (tune.Sa7026Synth)
        optionSa7026Synth->setChecked(true);
    else
        optionSa7025Synth->setChecked(true);
    showAdjustValues();
}

void formEngTest::showAdjustValues() {
    TuneParms& t = engine.tuneRecord();
    for (AdjustOption o :
         {AdjustOption::Power, AdjustOption::PowerCal, AdjustOption::ModFlatness, AdjustOption::Deviation,
          AdjustOption::RxGain, AdjustOption::RssiCal, AdjustOption::FrontEnd, AdjustOption::FreqWarp})
        adjust.setValue(o, EngAdjustValue(t, o));
    int cnFc = 0;
    if (optionSa7026Synth->isChecked())
        cnFc = engine.txOn() ? t.TxFcSet : t.RxFcSet;
    else if (DeckImageBuildable(t.RadioType, t.RadioRange))
        cnFc = engine.txOn() ? InterpolateSA7025Cn(t.TxFreq, t.RadioType, t.RadioRange, true)
                             : InterpolateSA7025Cn(t.RxFreq, t.RadioType, t.RadioRange, false);
    adjust.setValue(AdjustOption::CnFc, cnFc);
    SelectItemData(comboRadioType, t.RadioType);
    SelectItemData(comboRadioRange, t.RadioRange);
}

void formEngTest::showTransmitter(bool txOn) {
    level.reset(txOn, checkPeakAndRevPwr, checkDbmPwr, diags.labelXcvrStatus);
}

void formEngTest::readingTaken(Reading reading, float shown, const std::string&) {
    if (link.enabled() || !link.linked()) return;
    if (reading == Reading::Rssi)
        link.answer("ddeRSSI=" + std::to_string(static_cast<int>(shown)));
    else
        link.answer("ddePower=" + FormatNumber(shown));
}

bool formEngTest::pollThroughLink(const char* command) {
    if (!link.linked()) return false;
    if (checkDdeEnable->isChecked()) link.answer(command);
    return true;
}

void formEngTest::remoteCommands(const std::string& text) {
    const RemoteCommands c = ParseRemoteCommands(text);
    // The transmit mode is chosen before the other commands act.
    if (c.txMode) SelectItemData(comboTransmitMode, *c.txMode);
    if (c.freqHz) {
        textTxFreq->setNumVal(*c.freqHz);
        textRxFreq->setNumVal(*c.freqHz);
        engine.retuneChannel(true);
        link.answer("OK Freq");
    }
    if (c.adjustOption) {
        EngAdjustValue(engine.tuneRecord(), *c.adjustOption) = c.adjustValue;
        adjustSent(*c.adjustOption);
        link.answer("OK Adjust");
    }
    if (c.txMode) {
        Form_KeyDown(kKeyF5, kNoModifier);
        link.answer("OK Tx");
    }
    if (c.txOff) {
        Form_KeyDown(kKeyF6, kNoModifier);
        link.answer("OK Rx");
    }
    if (c.reading) engine.remoteReading(*c.reading);
}

void EngTestWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    QueryWindow::RestoreFormParameters(fileName, sectionName);
    if (auto v = TextToInt32(ReadIniValue(fileName, sectionName, "Rx Freq", formEngTest::engTestRxFreq)))
        formEngTest::engTestRxFreq = *v;
    if (auto v = TextToInt32(ReadIniValue(fileName, sectionName, "Tx Freq", formEngTest::engTestTxFreq)))
        formEngTest::engTestTxFreq = *v;
}

void EngTestWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    QueryWindow::SaveFormParameters(fileName, sectionName);
    // Like the position, written only when the window was opened in this run.
    if (!shown_) return;
    WriteSetting(fileName, sectionName, "Rx Freq", formEngTest::engTestRxFreq);
    WriteSetting(fileName, sectionName, "Tx Freq", formEngTest::engTestTxFreq);
}

}  // namespace tgx
