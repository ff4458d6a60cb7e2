/*
 * Lets a person pick one of sixteen channels, key the transmitter with F5 and F6, and watch the
 * modem's level and diagnostic readings. A repeating timer has logic poll the modem; replies enter
 * through RxDmpData(), and logic shows the results through methods such as showDiagValues().
 * Choosing a channel, programming it and closing go through asPersonAsked(), which can refuse a
 * channel change. channelShown_ remembers the channel to return to then, and filling_ marks
 * changes the window makes to its own list.
 */
#include "benchtest/formusertest.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "benchtest/benchpanels.h"
#include "core/modes.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "platform/latin1.h"
#include "transfer/formparmsgetcurrent.h"
#include "windowbase/editops.h"

namespace tgx {

formUserTest::formUserTest(ShellHost& shell, UserTestMemory& memory) : ModemForm(shell), memory_(memory) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    comboSelectedChan = new QComboBox(this);
    // Channel numbers start at 1 and list positions at 0: channel 16 is index 15.
    for (int i = 1; i <= 16; ++i) comboSelectedChan->addItem(QString::number(i));
    textRxFreq = BenchFrequencyField(this, true, true);
    textTxFreq = BenchFrequencyField(this, true, true);
    // Taken before any frequency is set, so that showNoRecord() can put the fields back to their
    // first appearance.
    noFrequencyText_ = textRxFreq->Text();
    auto* drag = new FieldDragCopy(this);
    drag->add(textRxFreq);
    drag->add(textTxFreq);
    comboTransmitMode = new QComboBox(this);
    FillTransmitModes(comboTransmitMode);
    int row = 0;
    for (auto [caption, field] : {std::pair<const char*, QWidget*>{"Se&lected Channel:", comboSelectedChan},
                                  {"Rx Frequency:", textRxFreq},
                                  {"Tx Frequency:", textTxFreq},
                                  {"Tx Mo&de:", comboTransmitMode}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    layout->addLayout(grid);

    auto* level = new QGridLayout;
    checkDbmPwr = new QCheckBox("Power in d&Bm", this);
    checkPeakAndRevPwr = new QCheckBox("&Vpp", this);
    labelXcvrStatus = new QLabel("Rx'ing", this);
    labelTitleLevel = new QLabel("RSSI", this);
    labelCurrentLevel = new QLabel("---- dBm", this);
    panelCurrentLevel = new QProgressBar(this);
    panelCurrentLevel->setRange(0, 100);
    level_ = LevelDisplayOf(*this);
    level->addWidget(checkDbmPwr, 0, 0);
    level->addWidget(checkPeakAndRevPwr, 0, 1);
    level->addWidget(labelXcvrStatus, 1, 0);
    level->addWidget(labelTitleLevel, 1, 1);
    level->addWidget(labelCurrentLevel, 1, 2);
    level->addWidget(panelCurrentLevel, 2, 0, 1, 3);
    layout->addLayout(level);

    auto* frameDiags = new QGroupBox("Diagnostics:", this);
    auto* diags = new QGridLayout(frameDiags);
    // The table holds the addresses of the label members, so the loop can create each label and
    // store it in its member. The same pointer goes into diagReadings_, which showNoRecord() uses
    // to clear all readings; a new row needs room in that array.
    const std::pair<const char*, QLabel**> rows[] = {{"Unit ID:", &labelUnitId},
                                                     {"RSSI Level:", &labelRssiLevel},
                                                     {"Battery Voltage:", &labelBatteryVoltage},
                                                     {"Temperature:", &labelTemperature},
                                                     {"Forward Power:", &labelFwdPwr},
                                                     {"Reverse Power:", &labelRevPwr},
                                                     {"External I/O 1:", &labelAnalog1},
                                                     {"External I/O 2:", &labelAnalog2},
                                                     {"Preamble Good:", &labelPreambleGood},
                                                     {"Preamble Total:", &labelPreambleTotal}};
    row = 0;
    for (const auto& [caption, label] : rows) {
        diags->addWidget(new QLabel(caption, frameDiags), row, 0);
        *label = new QLabel(frameDiags);
        diagReadings_[static_cast<size_t>(row)] = *label;
        diags->addWidget(*label, row++, 1);
    }
    diags->addWidget(new QLabel("XCVR Status:", frameDiags), row, 0);
    layout->addWidget(frameDiags);
    layout->addWidget(new QLabel("F5: Tx on Tx Freq", this));
    layout->addWidget(new QLabel("F6: Rx on Rx Freq", this));
    auto* buttons = new QHBoxLayout;
    buttonProgSelectedChan = new QPushButton("&Program Selected Chan", this);
    buttonClose = new QPushButton("&Close", this);
    AddDefaultButtons(this, nullptr, buttonClose);
    buttons->addWidget(buttonProgSelectedChan);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);

    timerDiagnostics = new QTimer(this);
    // The first period only: Form_Activate() lengthens it to 1250 ms.
    timerDiagnostics->setInterval(1000);
    // A keyed transmitter holds the line: its readings and time-outs go on wherever the window stands.
    connect(timerDiagnostics, &QTimer::timeout, this, [this] { onTime([this] { logic.poll(); }, false); });
    connect(timerResponse, &QTimer::timeout, this,
            [this] { onTime([this] { logic.onResponseTimeout(); }, false); });
    connect(comboSelectedChan, &QComboBox::activated, this, [this](int index) {
        // Ignores a choice when the modem has no sixteen channels, or while showListedChannel() is
        // setting the list itself.
        if (!logic.sixteenChannels || filling_) return;
        const bool asked = asPersonAsked([&] {
            // Set only inside the request, so a refusal leaves the former index in place. With
            // channel 3 shown and channel 7 refused, channelShown_ is still 2 and the list goes
            // back to channel 3.
            channelShown_ = index;
            showFrequencies(index);
            logic.selectChannel();
        });
        // Refused, the list shows the channel it showed, which the modem is still on.
        if (!asked) showListedChannel(channelShown_);
    });
    connect(buttonProgSelectedChan, &QPushButton::clicked, this, [this] {
        if (logic.sixteenChannels) asPersonAsked([this] { logic.saveSelectedChannel(); });
    });
    // The button does not unload the window directly: endTest() lets logic finish with the modem
    // first.
    connect(buttonClose, &QPushButton::clicked, this, [this] { asPersonAsked([this] { logic.endTest(); }); });
    connect(checkPeakAndRevPwr, &QCheckBox::clicked, this, [this] { resetLevelDisplay(logic.txKeyed); });
    const std::pair<Qt::Key, std::function<void()>> keys[] = {
        {Qt::Key_F5, [this] { logic.transmitOn(); }},
        {Qt::Key_F6, [this] { logic.transmitOff(); }},
        {Qt::Key_F7,
         [this] {
             // F7 switches polling on and off in engineering mode only. The timer keeps ticking
             // either way, and logic holds the flag.
             if (engineeringFlag) logic.pollingEnabled = !logic.pollingEnabled;
         }},
        {Qt::Key_F9, [this] { logic.requestCurrentParms(); }},
    };
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The keys work only while the keyboard is inside this window, so F5 pressed in another
        // window does not key this transmitter.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

// The base is loaded before the window registers with the port and logic loads. The diagnostics
// timer starts last, so no poll comes before logic has been set up.
void formUserTest::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    port().RegisterForDsrChange(this, false);
    comboTransmitMode->setCurrentIndex(0);
    logic.load();
    timerResponse->stop();
    timerDiagnostics->start();
}

void formUserTest::Form_Activate() {
    if (!loaded()) return;
    ModemForm::Form_Activate();
    // Setting the interval of a running QTimer also restarts its period, so the next poll comes a
    // full 1250 ms after activation.
    timerDiagnostics->setInterval(1250);
    logic.activate();
}

void formUserTest::RxDmpData(int rxDmpIndex) {
    if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
}

void formUserTest::UpdateParms(bool& parmsWereFound, bool&) {
    // Activation is repeated only if logic asks for it and this is the active window; a window in
    // the background takes the new record without activating.
    if (logic.UpdateParms(parmsWereFound) && isActiveChild()) Form_Activate();
}

void formUserTest::fetchCurrentParms() {
    FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
}

void formUserTest::showListedChannel(int index) {
    // An index outside 0 to 15 becomes -1, which leaves the list without a selection.
    channelShown_ = index >= 0 && index < 16 ? index : -1;
    filling_ = true;
    comboSelectedChan->setCurrentIndex(channelShown_);
    filling_ = false;
}

// The frequencies come from logic.modemParms and not from parms, so logic must have stored the
// record before it calls this.
void formUserTest::showChannel(int index, const RadioParms& parms, bool sixteenChannels) {
    showListedChannel(index);
    showFrequencies(index);
    (void)parms;
    comboSelectedChan->setEnabled(sixteenChannels);
    buttonProgSelectedChan->setEnabled(sixteenChannels);
}

void formUserTest::showFrequencies(int index) {
    // For an index without a channel the fields keep what they show; showNoRecord() is what blanks
    // them.
    if (index < 0 || index >= 16) return;
    const auto& channel = logic.modemParms.RadioInfo.channels[static_cast<size_t>(index)];
    textTxFreq->setNumVal(channel.txFrequency);
    textRxFreq->setNumVal(channel.rxFrequency);
}

// Brings the window to its state without a record: no channel selected, channel controls disabled,
// frequencies and readings blank, and the level display reset for receiving. showChannel() enables
// the controls again.
void formUserTest::showNoRecord() {
    showListedChannel(-1);
    comboSelectedChan->setEnabled(false);
    buttonProgSelectedChan->setEnabled(false);
    textRxFreq->setText(noFrequencyText_);
    textTxFreq->setText(noFrequencyText_);
    resetLevelDisplay(false);
    for (QLabel* label : diagReadings_) label->clear();
}

void formUserTest::resetLevelDisplay(bool transmitting) {
    level_.reset(transmitting);
}

void formUserTest::showLevel(const std::string& reading, int16_t percent) {
    level_.show(reading, percent);
}

void formUserTest::showDiagValues(const DiagValues& v) {
    // Read at each call, and it affects only the two power readings; the RSSI is in dBm in either
    // case.
    const bool dbm = checkDbmPwr->isChecked();
    labelUnitId->setText(Latin1Text(FormatPattern(v.unitId, "0")));
    labelRssiLevel->setText(Latin1Text(FormatPattern(v.rssi, "0 dBm")));
    labelBatteryVoltage->setText(Latin1Text(FormatBatteryVolts(v.supply)));
    labelTemperature->setText(Latin1Text(FormatPattern(v.temperature, "0 C")));
    labelFwdPwr->setText(Latin1Text(dbm ? FormatPowerDbm(v.fwdPower) : FormatPowerWatts(v.fwdPower)));
    labelRevPwr->setText(Latin1Text(dbm ? FormatPowerDbm(v.revPower) : FormatPowerWatts(v.revPower)));
    labelAnalog1->setText(Latin1Text(FormatAnalogVolts(v.ext1)));
    labelAnalog2->setText(Latin1Text(FormatAnalogVolts(v.ext2)));
    labelPreambleGood->setText(QString::number(v.goodCount));
    labelPreambleTotal->setText(QString::number(v.totalCount));
}

// Clears the two power labels alone, so the other diagnostics stay readable until the next reply.
void formUserTest::forgetPowerReadings() {
    labelFwdPwr->clear();
    labelRevPwr->clear();
}

// Ends the test just as buttonClose does, after bringing the window forward. The result is true
// even when the request is refused.
bool formUserTest::closeBoxWaits() {
    activate();
    asPersonAsked([this] { logic.endTest(); });
    return true;
}

}  // namespace tgx
