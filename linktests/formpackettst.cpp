/*
 * Window side of a packet test between a host end and a remote end, run over the primary port
 * alone or over both ports. Start and Resume take the lines, copy the controls into the engine and
 * set it going; port callbacks and the ticks of three timers are then passed to the engine, which
 * works back through this window's methods for timers, counts, percentages and button states. A
 * fourth timer blinks the receive lamps from the ports' byte counts, independent of the engine.
 * The settings object is shared: the handlers for size and delay write to it as the controls
 * change, and unloading writes the rest. Loading must come before activation, because activation
 * does nothing in a window that is not loaded.
 */
#include "linktests/formpackettst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/reportfile.h"
#include "linktests/windowparts.h"
#include "windowbase/editops.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx {

namespace {

QString countText(double value) {
    return QString::fromLatin1(FixedText(value, 0));
}

// Three decimals, so 3 of 4 reads 75.000 %. A whole of zero, as before the first packet, gives
// 0.000 % instead of a division by zero.
QString percentText(double part, double whole) {
    return QString::fromLatin1(FixedText(whole != 0 ? part / whole * 100.0 : 0.0, 3) + " %");
}

// The test sends sync/escape frames under the handshaking the port is set for.
PortTxMode testMode(PortTxMode txModeValue) {
    using M = PortTxMode;
    // Both modes of a pair fold into the sync/escape one: BufferedFlowControl (5) becomes
    // SyncEscFlowControl (4), and BufferedRtsCts (3) becomes SyncEscRtsCts (2).
    if (txModeValue == M::SyncEscFlowControl || txModeValue == M::BufferedFlowControl)
        return M::SyncEscFlowControl;
    if (txModeValue == M::SyncEscRtsCts || txModeValue == M::BufferedRtsCts) return M::SyncEscRtsCts;
    // Everything else lands here, including Nvx and the modes only windows choose, so those run
    // the test without handshaking.
    return M::SyncEscNoHandshake;
}

}  // namespace

// The body only builds and wires the controls. The values come from load(), and the port modes
// from Form_Activate().
formPacketTst::formPacketTst(ShellHost& shell, PacketSettings& settings)
    : LoadedForm(shell),
      engine(*this, primaryPort_, secondaryPort_),
      settings_(settings),
      primary_(&portPrimary()),
      secondary_(&portSecondary()),
      primaryPort_(portPrimary(), this),
      secondaryPort_(portSecondary(), this) {
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    const char* captions[] = {"Host Packets Tx'ed:",
                              "Remote Packets Rx'ed:",
                              "Host To Remote %:",
                              "Remote Packets Tx'ed:",
                              "Host Packets Rx'ed:",
                              "Remote To Host %:",
                              "Overall %:",
                              "# of Pac&kets to Send:",
                              "&Bytes of Data / Packet:",
                              "ComPort / Network &Ratio:",
                              "Packet &Delay (s):"};
    // The index of a caption is also its grid row: 0 to 6 stand beside the result labels, 7 to 10
    // belong to the input controls and get those as buddies, so that the Alt key in the caption
    // moves the keyboard there.
    QLabel* labelGeneral[11];
    for (int i = 0; i < 11; ++i) {
        labelGeneral[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        grid->addWidget(labelGeneral[i], i, 0);
    }
    auto value = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };
    labelHostPacketsTxed = value("0");
    labelRemotePacketsRxed = value("0");
    labelHostToRemotePercent = value("0.000 %");
    labelRemotePacketsTxed = value("0");
    labelHostPacketsRxed = value("0");
    labelRemoteToHostPercent = value("0.000 %");
    labelOverallPercent = value("0.000 %");
    QLabel* values[] = {labelHostPacketsTxed,   labelRemotePacketsRxed, labelHostToRemotePercent,
                        labelRemotePacketsTxed, labelHostPacketsRxed,   labelRemoteToHostPercent,
                        labelOverallPercent};
    for (int i = 0; i < 7; ++i) grid->addWidget(values[i], i, 1);
    auto shape = [this] {
        auto* f = new QFrame(this);
        f->setFixedSize(10, 10);
        f->setAutoFillBackground(true);
        return f;
    };
    shapeRemoteRx = shape();
    shapeHostRx = shape();
    grid->addWidget(shapeRemoteRx, 1, 2);
    grid->addWidget(shapeHostRx, 4, 2);

    textNbrOfPackets = NewSendCountField(this);
    labelGeneral[7]->setBuddy(textNbrOfPackets->textDigits());
    grid->addWidget(textNbrOfPackets, 7, 1);
    comboNumDataBytes = new QComboBox(this);
    // These sizes only stand in until the first FillDataBytesList() replaces them. The number is
    // stored as item data as well as text, and the handlers read the data.
    for (int v : {4, 8, 16, 32, 64, 128, 256}) comboNumDataBytes->addItem(QString::number(v), v);
    labelGeneral[8]->setBuddy(comboNumDataBytes);
    grid->addWidget(comboNumDataBytes, 8, 1);
    comboRateRatio = new QComboBox(this);
    for (int v : {1, 2, 4, 8, 16}) comboRateRatio->addItem(QString::number(v), v);
    labelGeneral[9]->setBuddy(comboRateRatio);
    grid->addWidget(comboRateRatio, 9, 1);
    scrollPacketDelay = new QScrollBar(Qt::Horizontal, this);
    // One step is a quarter of a second, so 40 is 10.00 S and a page step of 10 is 2.50 S. load()
    // clamps the saved delay to the same range.
    scrollPacketDelay->setRange(0, 40);
    scrollPacketDelay->setSingleStep(1);
    scrollPacketDelay->setPageStep(10);
    labelGeneral[10]->setBuddy(scrollPacketDelay);
    // The bar goes in the row below its own caption, with the value text beside it.
    grid->addWidget(scrollPacketDelay, 11, 0);
    labelPacketDelay = value("0.00 S");
    grid->addWidget(labelPacketDelay, 11, 1);

    frameHostRemote = new QGroupBox("H&ost / Remote:", this);
    auto* hostRemote = new QVBoxLayout(frameHostRemote);
    // Radio buttons exclude one another within one parent widget, so the box must be the parent:
    // with the window as parent, choosing a test type would uncheck the host/remote choice.
    auto option = [](QGroupBox* box, QVBoxLayout* layout, const char* text) {
        auto* o = new QRadioButton(QString::fromLatin1(text), box);
        layout->addWidget(o);
        return o;
    };
    optionHost = option(frameHostRemote, hostRemote, "Host (Primary Port)");
    optionRemote = option(frameHostRemote, hostRemote, "Remote (Primary Port)");
    optionHostRemote1Port = option(frameHostRemote, hostRemote, "Host / Remote (1 Port Using Y-Cable) ");
    optionHostRemote2Ports = option(frameHostRemote, hostRemote, "Host / Remote (1 Computer / 2 Ports)");
    optionHostRemote1Way = option(frameHostRemote, hostRemote, "Host to Remote (1 Way Only / 2 Ports)");
    optionHost->setChecked(true);
    grid->addWidget(frameHostRemote, 12, 0, 1, 2);

    auto* column = new QVBoxLayout;
    auto button = [this, column](const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        column->addWidget(b);
        return b;
    };
    buttonClear = button("C&lear");
    buttonStart = button("&Start");
    buttonPause = button("P&ause");
    buttonResume = button("&Resume");
    buttonSave = button("Sa&ve");
    buttonClose = button("&Close");
    buttonStart->setDefault(true);
    AddDefaultButtons(this, buttonStart, buttonClose);
    buttonPause->setEnabled(false);
    buttonResume->setEnabled(false);
    frameTestType = new QGroupBox("Test Type", this);
    auto* testType = new QVBoxLayout(frameTestType);
    optionSingleTest = option(frameTestType, testType, "Single");
    optionMultipleTest = option(frameTestType, testType, "Multiple");
    optionSingleTest->setChecked(true);
    column->addWidget(frameTestType);
    frameStartStop = new QGroupBox("Start/Stop", this);
    auto* startStop = new QVBoxLayout(frameStartStop);
    optionStart = option(frameStartStop, startStop, "Start");
    optionStop = option(frameStartStop, startStop, "Stop");
    // buttonStart_Click() and buttonResume_Click() check this one in a multiple test. With neither
    // Start nor Stop checked, the size and delay handlers have no limit to store into.
    optionTesting = option(frameStartStop, startStop, "Testing");
    optionStart->setChecked(true);
    // Shown by optionTestType_Click() once Multiple is chosen.
    frameStartStop->setVisible(false);
    frameStartStop->setEnabled(false);
    column->addWidget(frameStartStop);
    checkAsciiMode = new QCheckBox("ASCII Mode", this);
    checkTurnAroundTest = new QCheckBox("Turn Around Test", this);
    column->addWidget(checkAsciiMode);
    column->addWidget(checkTurnAroundTest);
    labelCtsFailuresLabel = value("CTS Failures:");
    labelCtsFailures = value("0");
    column->addWidget(labelCtsFailuresLabel);
    column->addWidget(labelCtsFailures);
    labelTestTotalTime = value("0");
    labelTestTotalTicks = value("0");
    labelTestHostTicks = value("0");
    labelTestCalculatedTicks = value("0");
    for (QLabel* l : {labelTestTotalTime, labelTestTotalTicks, labelTestHostTicks, labelTestCalculatedTicks})
        column->addWidget(l);
    column->addStretch();
    grid->addLayout(column, 0, 3, 13, 1);

    auto timer = [this](int interval) {
        auto* t = new QTimer(this);
        // Qt's default coarse timers may drift by about 5 % of the interval; the precise type
        // keeps to the millisecond where the system can.
        t->setTimerType(Qt::PreciseTimer);
        t->setInterval(interval);
        return t;
    };
    timerTestTx = timer(kPacketTickMs);
    timerResponse = timer(kPacketTickMs);
    timerTestRx = timer(kPacketTickMs);
    timerLED = timer(kPacketTickMs);
    connect(timerTestTx, &QTimer::timeout, this, [this] { engine.onTick(PacketTimer::TestTx); });
    connect(timerResponse, &QTimer::timeout, this, [this] { engine.onTick(PacketTimer::Response); });
    connect(timerTestRx, &QTimer::timeout, this, [this] { engine.onTick(PacketTimer::TestRx); });
    connect(timerLED, &QTimer::timeout, this, [this] { timerLED_Timer(); });

    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonPause, &QPushButton::clicked, this, [this] { buttonPause_Click(); });
    connect(buttonResume, &QPushButton::clicked, this, [this] { buttonResume_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    // The activated signal comes only from a person's choice, not from setCurrentIndex(), which is
    // why selectDataBytes() calls the handler itself.
    connect(comboNumDataBytes, &QComboBox::activated, this, [this] { comboNumDataBytes_Click(); });
    // Unlike the combo box signal this one also fires when code moves the bar, but only if the
    // value really changes. Code that needs the handler to run regardless has to call it.
    connect(scrollPacketDelay, &QScrollBar::valueChanged, this, [this] { scrollPacketDelay_Change(); });
    for (QRadioButton* o : {optionStart, optionStop})
        connect(o, &QRadioButton::clicked, this, [this] { optionStartStop_Click(); });
    for (QRadioButton* o : {optionSingleTest, optionMultipleTest})
        connect(o, &QRadioButton::clicked, this, [this] { optionTestType_Click(); });
    for (QRadioButton* o :
         {optionHost, optionRemote, optionHostRemote2Ports, optionHostRemote1Port, optionHostRemote1Way})
        connect(o, &QRadioButton::clicked, this, [this] { FillDataBytesList(); });
}

// The engine is closed first so that it is no longer running when the ports are left. A window
// that is no longer loaded has already left them in unloaded().
formPacketTst::~formPacketTst() {
    engine.close();
    if (loaded_) leavePorts();
}

void formPacketTst::leavePorts() {
    releaseLines();
    // Either pointer can be null here, so each is tested before the line is released and the
    // registrations are dropped.
    for (classComm* port : {primary_.data(), secondary_.data()})
        if (port) {
            port->ReleaseLineForRun(this);
            port->DeRegisterForAll(this);
        }
}

bool formPacketTst::isActiveChild() const {
    return IsActiveChild(shell_, sub_);
}

bool formPacketTst::timeRuns() const {
    // Asking about the primary line is enough: holdLines() takes it for every configuration, and
    // takes the secondary only in addition.
    return loaded_ && WindowTimeRuns(this, isActiveChild(), RunHoldsLine(primary_, this));
}

// ---- load, activation, unload

void formPacketTst::load() {
    engine.engineering = engineeringFlag;
    engine.debug = debugFlag;
    engine.timeFactor = settings_.timeFactor;
    engine.runState = 0;
    engine.resultsValid = false;
    // Until this is set again further down, FillDataBytesList() returns without touching the list.
    listReady_ = false;
    lastListSingle_ = false;
    // No real maximum is 0, the smallest being 32 for 5 data bits, so the first fill after loading
    // cannot match and rebuilds the list.
    lastListMaximum_ = 0;
    engine.Clear();
    // Only the primary port is registered with here; the secondary follows in prepareSecondary().
    if (primary_) {
        primary_->RegisterForDecodedData(this, false);
        primary_->RegisterForCtsChange(this, false);
        primary_->RegisterForCtsTimeout(this, false);
    }
    textNbrOfPackets->setNumVal(settings_.packets);
    // A saved index may lie outside the list: with five ratios, 9 becomes 4 and -1 becomes 0.
    comboRateRatio->setCurrentIndex(std::clamp<int>(settings_.ratioIndex, 0, comboRateRatio->count() - 1));
    const int delay = std::clamp<int>(settings_.packetDelay, 0, 40);
    scrollPacketDelay->setValue(delay);
    // A new bar already stands at 0, so setting a saved delay of 0 raises no signal. The direct
    // call makes sure the label and the engine get the value.
    scrollPacketDelay_Change();
    // The number is the one unloaded() stored from selectedConfig(). Any number without a case of
    // its own checks Host.
    switch (settings_.mode) {
        case 2:
            optionRemote->setChecked(true);
            break;
        case 5:
            optionHostRemote1Port->setChecked(true);
            break;
        case 7:
            optionHostRemote2Ports->setChecked(true);
            break;
        case 9:
            optionHostRemote1Way->setChecked(true);
            break;
        default:
            optionHost->setChecked(true);
            break;
    }
    // The ASCII box, the test type and the CTS failures need the engineering flag alone; the
    // turn-around box and the timing labels need the debug flag as well. setSettingsEnabled()
    // keeps to the same split.
    const bool eng = engineeringFlag, engDebug = engineeringFlag && debugFlag;
    for (QWidget* w :
         {static_cast<QWidget*>(checkAsciiMode), static_cast<QWidget*>(frameTestType),
          static_cast<QWidget*>(labelCtsFailuresLabel), static_cast<QWidget*>(labelCtsFailures)}) {
        w->setVisible(eng);
        w->setEnabled(eng);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(checkTurnAroundTest), static_cast<QWidget*>(labelTestCalculatedTicks),
          static_cast<QWidget*>(labelTestHostTicks), static_cast<QWidget*>(labelTestTotalTime),
          static_cast<QWidget*>(labelTestTotalTicks)}) {
        w->setVisible(engDebug);
        w->setEnabled(engDebug);
    }
    listReady_ = true;
    // Starting counts for timerLED_Timer(), which looks for a change since its previous tick and
    // not at the totals.
    lastHostRxBytes_ = primary_ ? primary_->GetRxBytes() : 0;
    lastRemoteRxBytes_ = secondary_ ? secondary_->GetRxBytes() : 0;
    setLed(shapeHostRx, hostLed_, kLedBlack);
    setLed(shapeRemoteRx, remoteLed_, kLedBlack);
    timerLED->start();
}

void formPacketTst::Form_Activate() {
    // Both ports must exist even for a test that uses one, since the modes of both are read next.
    if (!loaded_ || !primary_ || !secondary_) return;
    engine.hostTxMode = testMode(primary_->txModeValue);
    engine.remoteTxMode = testMode(secondary_->txModeValue);
    primary_->OverrideHandshaking(engine.hostTxMode, false, false);
    if (secondary_) secondary_->OverrideHandshaking(engine.remoteTxMode, false, false);
    if (primary_) primary_->RestoreSettings(engineeringFlag);
    if (secondary_) secondary_->RestoreSettings(engineeringFlag);
    // The sizes depend on the ports' data bits, which can have changed while the window was in the
    // background. An unchanged list is left as it is.
    FillDataBytesList();
}

void formPacketTst::unloaded() {
    // Nothing more goes out once the window closes: every timer stops with it.
    engine.close();
    timerLED->stop();
    leavePorts();
    // Only the packet count, ratio and configuration are stored here. Data sizes and delays were
    // already stored by their handlers at the moment they changed.
    settings_.packets = textNbrOfPackets->NumVal();
    settings_.ratioIndex = static_cast<int16_t>(comboRateRatio->currentIndex());
    settings_.mode = static_cast<int16_t>(selectedConfig());
}

// ---- run control

PacketConfig formPacketTst::selectedConfig() const {
    if (optionHostRemote1Port->isChecked()) return PacketConfig::OnePort;
    if (optionHostRemote2Ports->isChecked()) return PacketConfig::TwoPorts;
    if (optionHost->isChecked()) return PacketConfig::Host;
    if (optionHostRemote1Way->isChecked()) return PacketConfig::OneWay;
    // Remote is what remains when none of the other four is checked.
    return PacketConfig::Remote;
}

// A run holds the lines its packets cross, the secondary one where the remote end works on it:
// another window's bytes would be counted as lost packets, and the run goes on wherever the window
// stands. A lost line ends the run as a failed send would.
bool formPacketTst::holdLines(PacketConfig config) {
    // The Y-cable configuration plays both ends on the primary port, so it needs no second line.
    const bool both = config == PacketConfig::TwoPorts || config == PacketConfig::OneWay;
    QPointer<formPacketTst> self(this);
    auto lost = [self] {
        // The callback belongs to the hold and may come when the window is gone, unloaded or
        // between runs, hence the three tests before the engine is touched.
        if (self && self->loaded_ && !self->engine.idle()) self->engine.pause();
    };
    for (auto [port, hold] :
         {std::pair{primary_.data(), &primaryHold_}, std::pair{secondary_.data(), &secondaryHold_}}) {
        // The secondary pair is the last in the list, so leaving the loop here skips nothing else.
        if (hold == &secondaryHold_ && !both) break;
        // A line still held is kept, not taken a second time.
        if (hold->held()) continue;
        if (port) *hold = port->TakeHold(this, true, lost);
        if (!hold->held()) {
            // All or nothing: if the secondary line is refused, the primary taken a moment ago is
            // given back, so a run that does not start blocks nobody.
            releaseLines();
            return false;
        }
    }
    return true;
}

void formPacketTst::releaseLines() {
    primaryHold_.release();
    secondaryHold_.release();
}

void formPacketTst::buttonStart_Click() {
    // The idle test comes first, so a press during a run never reaches the lines. They are taken
    // before any engine field is written, and a refusal leaves the engine as it was.
    if (!engine.idle() || !holdLines(selectedConfig())) return;
    engine.multipleTest = optionMultipleTest->isChecked();
    if (engine.multipleTest) optionTesting->setChecked(true);
    engine.config = selectedConfig();
    engine.asciiMode = engineeringFlag && checkAsciiMode->isChecked();
    // The box counts only under the flags that make it visible, so a check mark in a hidden box
    // has no effect.
    engine.turnAround = engineeringFlag && debugFlag && checkTurnAroundTest->isChecked();
    // With nothing selected in the list the ratio is 1.
    engine.ratio = comboRateRatio->currentIndex() >= 0 ? comboRateRatio->currentData().toInt() : 1;
    engine.packetsField = textNbrOfPackets->NumVal();
    buttonResume->setEnabled(false);
    engine.start(settings_.dataBytes, settings_.packetDelay, settings_.dataBytesStart,
                 settings_.dataBytesStop, settings_.packetDelayStart, settings_.packetDelayStop);
}

// Takes over the test type, configuration and packet count afresh. The ASCII mode, turn-around
// choice and ratio are not read again and stay as the engine has them from the last Start.
void formPacketTst::buttonResume_Click() {
    if (!engine.idle() || !holdLines(selectedConfig())) return;
    engine.multipleTest = optionMultipleTest->isChecked();
    if (engine.multipleTest) optionTesting->setChecked(true);
    engine.config = selectedConfig();
    engine.packetsField = textNbrOfPackets->NumVal();
    // When the engine declines to resume, no run follows whose end would release the lines, so it
    // is done here.
    if (!engine.resume(settings_.dataBytes, settings_.packetDelay)) releaseLines();
}

void formPacketTst::buttonClear_Click() {
    engine.Clear();
    // With the counts cleared there is no earlier run left to continue.
    buttonResume->setEnabled(false);
}

void formPacketTst::setSettingsEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(textNbrOfPackets), static_cast<QWidget*>(comboNumDataBytes),
                       static_cast<QWidget*>(comboRateRatio), static_cast<QWidget*>(scrollPacketDelay),
                       static_cast<QWidget*>(frameHostRemote), static_cast<QWidget*>(buttonSave)})
        w->setEnabled(on);
    if (engineeringFlag) {
        checkAsciiMode->setEnabled(on);
        frameTestType->setEnabled(on);
        // The Start/Stop choice has a meaning only in a multiple test, so in a single one it is
        // left alone.
        if (optionMultipleTest->isChecked()) frameStartStop->setEnabled(on);
        if (debugFlag) checkTurnAroundTest->setEnabled(on);
    }
}

void formPacketTst::runStarted() {
    // Writes the engine's packet count back, so that the field shows the number the run works
    // with.
    textNbrOfPackets->setNumVal(engine.packetsField);
    // Qt moves the keyboard away from a control that gets disabled. Naming Pause here makes the
    // focus land on the button that acts next instead of an arbitrary neighbour.
    ChangeControlsKeepingKeyboard(this, buttonPause, [this] {
        buttonStart->setEnabled(false);
        buttonPause->setEnabled(true);
        buttonResume->setEnabled(false);
        setSettingsEnabled(false);
    });
}

void formPacketTst::runStopped(bool resumable) {
    // What is left of a stopped run (the answer to its last packet) counts without holding the line.
    releaseLines();
    ChangeControlsKeepingKeyboard(this, resumable ? buttonResume : buttonStart, [this, resumable] {
        buttonStart->setEnabled(true);
        buttonPause->setEnabled(false);
        // Resume is only switched on here, never off: runStarted() has already disabled it, so
        // after a run that cannot be resumed it simply stays that way.
        if (resumable) buttonResume->setEnabled(true);
        setSettingsEnabled(true);
    });
}

// Registers for the second port's frames and CTS events, which then arrive in the same callbacks
// as the primary's until leavePorts(). The port's handshaking is changed only if forceSettings is
// set.
void formPacketTst::prepareSecondary(bool forceSettings) {
    if (!secondary_) return;
    secondary_->RegisterForDecodedData(this, false);
    secondary_->RegisterForCtsChange(this, false);
    secondary_->RegisterForCtsTimeout(this, false);
    if (!forceSettings) return;
    secondary_->OverrideHandshaking(engine.remoteTxMode, false, false);
    if (secondary_) secondary_->RestoreSettings(engineeringFlag);
}

void formPacketTst::showStep(int16_t delayStep, int16_t bytesIndex) {
    // If the bar already stands at the step's delay, setValue() would raise no signal and the
    // label and stored result would not be refreshed, so the handler is called directly.
    if (scrollPacketDelay->value() != delayStep)
        scrollPacketDelay->setValue(delayStep);
    else
        scrollPacketDelay_Change();
    selectDataBytes(bytesIndex);
}

// ---- settings controls

void formPacketTst::selectDataBytes(int index) {
    if (comboNumDataBytes->count() == 0) return;
    // The wanted index may come from a longer list, so it is fitted to the present count before
    // use.
    comboNumDataBytes->setCurrentIndex(SelectDataBytesIndex(index, comboNumDataBytes->count()));
    comboNumDataBytes_Click();
}

void formPacketTst::comboNumDataBytes_Click() {
    const int index = comboNumDataBytes->currentIndex();
    if (index < 0) return;
    engine.dataBytesPerPacket = static_cast<int16_t>(comboNumDataBytes->currentData().toInt());
    // Comes before the idle test on purpose: the steps of a running multiple test should show
    // their results too, but must not overwrite the saved settings below.
    ShowStoredResult();
    if (!engine.idle()) return;
    if (optionMultipleTest->isChecked()) {
        if (optionStart->isChecked())
            settings_.dataBytesStart = static_cast<int16_t>(index);
        else if (optionStop->isChecked())
            settings_.dataBytesStop = static_cast<int16_t>(index);
    } else {
        settings_.dataBytes = static_cast<int16_t>(index);
    }
}

void formPacketTst::scrollPacketDelay_Change() {
    const int v = scrollPacketDelay->value();
    engine.delaySetting = v;
    // A bar value of 7 reads 1.75 S.
    labelPacketDelay->setText(QString::fromLatin1(FixedText(0.25 * v, 2) + " S"));
    ShowStoredResult();
    if (!engine.idle()) return;
    if (optionMultipleTest->isChecked()) {
        if (optionStart->isChecked())
            settings_.packetDelayStart = static_cast<int16_t>(v);
        else if (optionStop->isChecked())
            settings_.packetDelayStop = static_cast<int16_t>(v);
    } else {
        settings_.packetDelay = static_cast<int16_t>(v);
    }
}

void formPacketTst::optionStartStop_Click() {
    const bool stop = optionStop->isChecked();
    // The radio button has changed over before its click arrives, so the handlers triggered by
    // these two settings store into the limit just chosen and not into the other one.
    selectDataBytes(stop ? settings_.dataBytesStop : settings_.dataBytesStart);
    scrollPacketDelay->setValue(stop ? settings_.packetDelayStop : settings_.packetDelayStart);
}

void formPacketTst::optionTestType_Click() {
    const bool multiple = optionMultipleTest->isChecked();
    frameStartStop->setVisible(multiple);
    frameStartStop->setEnabled(multiple);
    ShowStoredResult();
    // The list kind differs from the last one after a switch of type, so this rebuilds the list
    // and selects the size remembered for the new type.
    FillDataBytesList();
    if (multiple)
        scrollPacketDelay->setValue(optionStop->isChecked() ? settings_.packetDelayStop
                                                            : settings_.packetDelayStart);
    else
        scrollPacketDelay->setValue(settings_.packetDelay);
    buttonResume->setEnabled(false);
}

void formPacketTst::FillDataBytesList() {
    const bool single = optionSingleTest->isChecked();
    // The port with fewer data bits decides, and a missing port counts as 8.
    const int bits = std::clamp<int>(
        std::min(primary_ ? primary_->dataBits : 8, secondary_ ? secondary_->dataBits : 8), 5, 8);
    // Used only to notice a change; the sizes themselves come from DataBytesList(). With 8 bits it
    // is 256, or in engineering mode 65536 cut to 10000. Seven bits in engineering mode give
    // 16384, also cut to 10000, and so count as the same list.
    const int32_t maximum = std::min(1 << (engineeringFlag ? 2 * bits : bits), 10000);
    const int remembered = single                    ? settings_.dataBytes
                           : optionStop->isChecked() ? settings_.dataBytesStop
                                                     : settings_.dataBytesStart;
    if (!listReady_) return;
    // Returning here keeps the current selection when neither the test type nor the maximum has
    // changed.
    if (single == lastListSingle_ && maximum == lastListMaximum_) return;
    lastListSingle_ = single;
    lastListMaximum_ = maximum;
    // The engine and the combo box get the same sizes in the same order, so a list index means the
    // same size to both; storedResult() is called with that index.
    engine.sizes = DataBytesList(engineeringFlag, single, bits);
    comboNumDataBytes->clear();
    for (int32_t v : engine.sizes) comboNumDataBytes->addItem(QString::number(v), v);
    selectDataBytes(remembered);
}

void formPacketTst::ShowStoredResult() {
    // In a single test the labels keep the live counts, so moving the delay or size does not
    // replace them.
    if (!optionMultipleTest->isChecked()) return;
    const PacketStats record =
        engine.storedResult(scrollPacketDelay->value(), comboNumDataBytes->currentIndex());
    showCounts(record);
    showPercentages(record);
}

// ---- display

void formPacketTst::showCounts(const PacketStats& s) {
    labelHostPacketsTxed->setText(countText(s.hostTx));
    labelRemotePacketsRxed->setText(countText(s.remoteRx));
    labelRemotePacketsTxed->setText(countText(s.remoteTx));
    labelHostPacketsRxed->setText(countText(s.hostRx));
    labelCtsFailures->setText(countText(s.ctsFailures));
}

// If the host sends 100, the remote receives 90 and answers 90, and the host receives 81, the
// three read 90.000 %, 90.000 % and 81.000 %. The overall figure compares the host's own two
// counts and so covers the round trip.
void formPacketTst::showPercentages(const PacketStats& s) {
    labelHostToRemotePercent->setText(percentText(s.remoteRx, s.hostTx));
    labelRemoteToHostPercent->setText(percentText(s.hostRx, s.remoteTx));
    labelOverallPercent->setText(percentText(s.hostRx, s.hostTx));
}

void formPacketTst::showCalculatedTicks(double ticks) {
    labelTestCalculatedTicks->setText(countText(ticks));
}

void formPacketTst::showHostTicks(int32_t ticks) {
    labelTestHostTicks->setText(QString::number(ticks));
}

void formPacketTst::showReturnTime(double seconds) {
    labelTestTotalTime->setText(QString::fromLatin1(FixedText(seconds, 2)));
    // A tick is an eighth of a second: 1.30 s is 10.4 ticks and shows 10. In the default rounding
    // mode an exact half goes to the even number, so 2.5 ticks show 2.
    labelTestTotalTicks->setText(countText(std::nearbyint(seconds / 0.125)));
}

// The colour is kept in the caller's variable because blinking needs the previous state. Any value
// other than kLedGreen paints black, and the frame shows it because it fills its background from
// the palette's Window colour.
void formPacketTst::setLed(QFrame* shape, int& colour, int value) {
    colour = value;
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, value == kLedGreen ? QColor(0, 255, 0) : QColor(0, 0, 0));
    shape->setPalette(p);
}

void formPacketTst::timerLED_Timer() {
    // Toggles the lamp on each tick that finds a new byte count and turns it black on a quiet one.
    // From a last count of 0 and a black lamp, readings of 40, 80 and 80 give green, black, black.
    auto blink = [this](classComm* port, double& last, QFrame* shape, int& colour) {
        const double now = port ? port->GetRxBytes() : 0;
        if (now != last) {
            last = now;
            setLed(shape, colour, colour == kLedBlack ? kLedGreen : kLedBlack);
        } else {
            setLed(shape, colour, kLedBlack);
        }
    };
    // Here the primary port plays the remote end, so its bytes drive the remote lamp and the
    // secondary port is not looked at.
    if (optionRemote->isChecked()) {
        blink(primary_, lastRemoteRxBytes_, shapeRemoteRx, remoteLed_);
        return;
    }
    blink(primary_, lastHostRxBytes_, shapeHostRx, hostLed_);
    blink(secondary_, lastRemoteRxBytes_, shapeRemoteRx, remoteLed_);
}

// ---- timers and port callbacks

QTimer* formPacketTst::timerOf(PacketTimer t) const {
    switch (t) {
        case PacketTimer::TestTx:
            return timerTestTx;
        case PacketTimer::Response:
            return timerResponse;
        case PacketTimer::TestRx:
            // TestRx leaves the switch for the return at the end, which gives the function a
            // result on every path. The lamp timer has no entry, so the engine cannot start or
            // stop it.
            break;
    }
    return timerTestRx;
}

void formPacketTst::startTimer(PacketTimer timer) {
    // Starting a timer that is already running begins its interval again.
    timerOf(timer)->start();
}

void formPacketTst::stopTimer(PacketTimer timer) {
    timerOf(timer)->stop();
}

// The frame comes without a sign of which port delivered it, although both may be registered; it
// goes to the engine unchanged.
void formPacketTst::RxDecodedData(int& rxOpCode, int& rxLength, std::vector<int16_t>& rxData) {
    engine.RxDecodedData(rxOpCode, rxLength, rxData);
}

void formPacketTst::RxCtsChange(bool& ctsFlag) {
    engine.RxCtsChange(ctsFlag);
}

void formPacketTst::TxCtsTimeout() {
    engine.TxCtsTimeout();
}

// ---- report

void formPacketTst::buttonSave_Click() {
    std::vector<std::string> lines;
    if (engineeringFlag) {
        auto line = [](const classComm* p) {
            PacketPortLine l;
            // A port that no longer exists is reported with the default values of an empty line.
            if (!p) return l;
            l.baudRate = p->baudRate;
            l.dataBits = p->dataBits;
            l.parityStr = p->parityStr;
            l.stopBits = p->stopBits;
            l.txModeValue = static_cast<int32_t>(p->txModeValue);
            return l;
        };
        lines = PacketReportHeader(ReportTime(), ReportDate(), line(primary_), line(secondary_));
    }
    lines.push_back(PacketReportColumns(engineeringFlag));
    if (optionMultipleTest->isChecked() && engine.resultsValid) {
        // The length of the first row is used for all of them, so the rows of the result table
        // must be equally long.
        const int indexes = engine.testResults.empty() ? 0 : static_cast<int>(engine.testResults[0].size());
        // Walks the size index outside and the rows inside, so the report groups the results by
        // size. Entries with zero data bytes hold no result and are skipped.
        for (int b = 0; b < indexes; ++b)
            for (const auto& row : engine.testResults)
                if (row[static_cast<size_t>(b)].dataBytes != 0)
                    lines.push_back(FormatResultLine(row[static_cast<size_t>(b)], engineeringFlag));
    } else {
        // A single test, or a multiple one without valid results, is reported as one line of the
        // current counts.
        lines.push_back(FormatResultLine(engine.currentStats, engineeringFlag));
    }
    // An empty line closes the report.
    lines.emplace_back();
    SaveReport("Save Packet Test File As", settings_.packetTestFile, lines);
}

// ---- tool-window entry

void PacketMemory::restore(const std::string& fileName, const std::string& section) {
    RestorePacketSettings(*this, fileName, section, engineeringFlag);
}

void PacketMemory::save(const std::string& fileName, const std::string& section) const {
    SavePacketSettings(*this, fileName, section, engineeringFlag);
}

}  // namespace tgx
