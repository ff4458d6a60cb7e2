/*
 * Runs the window in front of the modem emulator: it collects the test's settings, hands the
 * chosen port's messages and completed transmissions to `emulator`, and answers what the emulator
 * asks of its link. Start copies the fields into the emulator, locks them and takes the first
 * online step; the two timers and TxComplete bring on the later ones. An offline test starts no
 * timer and lives from received commands. The port in use is the one chosenPort_ points to. What
 * must outlive the form lies in DiagTstSettings, which unloaded fills and save writes.
 */
#include "diagnostics/formdiagtst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "controls/numfield/numengine.h"
#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/radioparms.h"
#include "link/classcomm.h"
#include "util/numtext.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

struct RangeFields {
    const char* startKey;
    const char* endKey;
    const char* startCaption;
    const char* endCaption;
};

// The rows must stay in the order of EmuRangeIndex, since one index picks the row here, the two
// fields, the kept values and the emulator's range. The first two texts are keys in the settings
// file, so changing one loses touch with values already stored.
constexpr std::array<RangeFields, kEmuRangeCount> kRangeFields{{
    {"Start ID", "End ID", "Start Rem I&D:", "End Rem I&D:"},
    {"Start RSSI", "End RSSI", "Start RSSI:", "End RSSI:"},
    {"Start Remote RSSI", "End Remote RSSI", "Start Rem RSSI:", "End Rem RSSI:"},
    {"Start Temp", "End Temp", "Start Temp:", "End Temp:"},
    {"Start Batt", "End Batt", "Start Batt:", "End Batt:"},
    {"Start Peak", "End Peak", "Start Peak:", "End Peak:"},
    {"Start EXT1", "End EXT1", "Start Ext1:", "End Ext1:"},
    {"Start EXT2", "End EXT2", "Start Ext2:", "End Ext2:"},
    {"Start Fwd Pwr", "End Fwd Pwr", "Start Fwd Pwr:", "End Fwd Pwr:"},
    {"Start Rev Pwr", "End Rev Pwr", "Start Rev Pwr:", "End Rev Pwr:"},
}};

Spinval* numField(QWidget* parent, int type, double min, double max, int length) {
    auto* f = new Spinval(parent);
    f->setNumType(type);
    f->setNumMin(min);
    f->setNumMax(max);
    f->setMaxLength(length);
    f->setNumIncUpDn(1);
    f->setNumIncPageUpDn(10);
    return f;
}

// A field's value as a 16-bit whole number (halves to even); what does not fit leaves `field`.
void readInt16(const Spinval* f, int16_t& field) {
    if (auto v = RoundToInt<int16_t>(f->NumVal())) field = *v;
}

}  // namespace

void DiagTstSettings::restore(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, place);
    // This is the position in the delay list, not a time, so another kPacketDelayStepMs would give
    // stored settings a different delay.
    ReadIniField(fileName, sectionName, "Packet Delay", packetDelayIndex);
    ReadIniField(fileName, sectionName, "Packets", packetsToSend);
    ReadIniField(fileName, sectionName, "Secondary Port", secondaryPortChosen);
    ReadIniField(fileName, sectionName, "Offline Test", offlineTestChosen);
    ReadIniField(fileName, sectionName, "Master ID", masterId);
    for (int i = 0; i < kEmuRangeCount; ++i) {
        ReadIniField(fileName, sectionName, kRangeFields[i].startKey, rangeStart[i]);
        ReadIniField(fileName, sectionName, kRangeFields[i].endKey, rangeEnd[i]);
    }
}

void DiagTstSettings::save(const std::string& fileName, const std::string& sectionName) const {
    // If the window was never opened in this run, the stored settings are left alone.
    if (!openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, place);
    WriteSetting(fileName, sectionName, "Packet Delay", packetDelayIndex);
    WriteSetting(fileName, sectionName, "Packets", packetsToSend);
    WriteSetting(fileName, sectionName, "Secondary Port", secondaryPortChosen);
    WriteSetting(fileName, sectionName, "Offline Test", offlineTestChosen);
    WriteSetting(fileName, sectionName, "Master ID", masterId);
    for (int i = 0; i < kEmuRangeCount; ++i) {
        WriteSetting(fileName, sectionName, kRangeFields[i].startKey, rangeStart[i]);
        WriteSetting(fileName, sectionName, kRangeFields[i].endKey, rangeEnd[i]);
    }
}

formDiagTst::formDiagTst(ShellHost& shell, DiagTstSettings& kept) : LoadedForm(shell), kept_(kept) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* frameComPort = new QGroupBox("Co&m Port:", this);
    // Qt makes radio buttons exclusive among those with the same parent, so port and test each
    // need a group box of their own to be chosen independently.
    auto* portBox = new QVBoxLayout(frameComPort);
    optionPrimaryComm = new QRadioButton("Primary", frameComPort);
    optionSecondaryComm = new QRadioButton("Secondary", frameComPort);
    optionPrimaryComm->setChecked(true);
    portBox->addWidget(optionPrimaryComm);
    portBox->addWidget(optionSecondaryComm);
    auto* frameTestSelect = new QGroupBox("&Test:", this);
    auto* testBox = new QVBoxLayout(frameTestSelect);
    optionOnlineStr = new QRadioButton("Online STR", frameTestSelect);
    optionOnlineDmp = new QRadioButton("Online DMP", frameTestSelect);
    optionOffline = new QRadioButton("Offline", frameTestSelect);
    optionOnlineStr->setChecked(true);
    testBox->addWidget(optionOnlineStr);
    testBox->addWidget(optionOnlineDmp);
    testBox->addWidget(optionOffline);
    top->addWidget(frameComPort);
    top->addWidget(frameTestSelect);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a label and its field side by side in the current row. `row` is captured by reference,
    // so the increments between the calls move later pairs down. For a Spinval the label's
    // shortcut has to lead to the inner edit box.
    auto addLabelled = [&](const char* caption, QWidget* field, int column) {
        auto* label = new QLabel(caption, this);
        if (auto* spin = qobject_cast<Spinval*>(field))
            label->setBuddy(spin->textDigits());
        else
            label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    };
    comboPacketDelay = new QComboBox(this);
    // Each item shows seconds but carries milliseconds as its data, which is what Start reads. The
    // first item, 0.000, means no timer: the next packet then follows each completed transmission.
    for (int i = 0; i < kPacketDelayItems; ++i)
        comboPacketDelay->addItem(QString::number(i * kPacketDelayStepMs / 1000.0, 'f', 3),
                                  i * kPacketDelayStepMs);
    addLabelled("Diag &Delay (s):", comboPacketDelay, 0);
    textNbrOfPackets = numField(this, numfield::DecimalLong, 0, 4294967295.0, 10);
    addLabelled("Pac&kets to Send:", textNbrOfPackets, 2);
    ++row;
    textMasterID = numField(this, numfield::DecimalInteger, 1, 1023, 4);
    addLabelled("Master I&D:", textMasterID, 0);
    ++row;
    for (int i = 0; i < kEmuRangeCount; ++i, ++row) {
        // Only the ID row holds 1 to 1023, in four digits; the other quantities are single bytes,
        // 0 to 255, in three.
        const bool id = i == kRemoteIdRange;
        textStart[i] = numField(this, id ? numfield::DecimalInteger : numfield::DecimalByte, id ? 1 : 0,
                                id ? 1023 : 255, id ? 4 : 3);
        textEnd[i] = numField(this, id ? numfield::DecimalInteger : numfield::DecimalByte, id ? 1 : 0,
                              id ? 1023 : 255, id ? 4 : 3);
        addLabelled(kRangeFields[i].startCaption, textStart[i], 0);
        addLabelled(kRangeFields[i].endCaption, textEnd[i], 2);
    }
    layout->addLayout(grid);

    auto* checks = new QHBoxLayout;
    checkPause = new QCheckBox("P&ause", this);
    checkExt1OutputOn = new QCheckBox("External I/O 1 ON", this);
    checkExt2OutputOn = new QCheckBox("External I/O 2 ON", this);
    checks->addWidget(checkPause);
    checks->addWidget(checkExt1OutputOn);
    checks->addWidget(checkExt2OutputOn);
    checks->addWidget(new QLabel("Packets Tx'ed:", this));
    labelPacketsTxed = new QLabel("0", this);
    checks->addWidget(labelPacketsTxed);
    layout->addLayout(checks);

    auto* buttons = new QHBoxLayout;
    buttonStart = new QPushButton("&Start", this);
    buttonStop = new QPushButton("St&op", this);
    buttonClear = new QPushButton("C&lear", this);
    buttonClose = new QPushButton("&Close", this);
    for (QPushButton* b : {buttonStart, buttonStop, buttonClear, buttonClose}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Qt's default timers may be off by some five percent to save wake-ups; the precise type keeps
    // the packet spacing close to the chosen delay.
    timerTestTx = new QTimer(this);
    timerTestTx->setTimerType(Qt::PreciseTimer);
    timerActive = new QTimer(this);
    timerActive->setTimerType(Qt::PreciseTimer);
    timerActive->setInterval(kActiveRetryMs);

    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonStop, &QPushButton::clicked, this, [this] { buttonStop_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    AddDefaultButtons(this, buttonStart, buttonClose);
    // A click, not a change made in code: Load's own selection moves the registration the same way.
    connect(optionPrimaryComm, &QRadioButton::clicked, this, [this] { optionPrimaryComm_Click(); });
    connect(optionSecondaryComm, &QRadioButton::clicked, this, [this] { optionSecondaryComm_Click(); });
    connect(timerTestTx, &QTimer::timeout, this, [this] { timerTestTx_Timer(); });
    connect(timerActive, &QTimer::timeout, this, [this] { timerActive_Timer(); });

    auto* drag = new FieldDragCopy(this);
    drag->add(textNbrOfPackets);
    drag->add(textMasterID);
    for (int i = 0; i < kEmuRangeCount; ++i) {
        drag->add(textStart[i]);
        drag->add(textEnd[i]);
    }
}

// Covers a form destroyed while still loaded. The ports were given this form's address, so both
// must let go of it before it disappears, whichever one was chosen.
formDiagTst::~formDiagTst() {
    if (loaded_) {
        portPrimary().DeRegisterForAll(this);
        portSecondary().DeRegisterForAll(this);
    }
}

// Begins on the primary port and moves to the secondary one afterwards if that was kept. The
// sample values go back into the new emulator, so their sequences continue from the last time the
// window was open.
void formDiagTst::load() {
    kept_.openedThisRun = true;
    buttonStop->setEnabled(false);
    chosenPort_ = &portPrimary();
    portPrimary().RegisterForTxComplete(this, false);
    portPrimary().RegisterForDmpData(this, false);
    emulator.lockToggle = kept_.lockToggle;
    emulator.heardSyncWord = kept_.heardSyncWord;
    emulator.heardSyncSample = kept_.heardSyncSample;
    emulator.spectrumSample = kept_.spectrumSample;
    emulator.memByte = kept_.memByte;
    showPacketsTxed(0);

    // The stored index may lie outside the list, for instance from an edited settings file; the
    // combo box then stays on its first item.
    if (kept_.packetDelayIndex >= 0 && kept_.packetDelayIndex < comboPacketDelay->count())
        comboPacketDelay->setCurrentIndex(kept_.packetDelayIndex);
    textNbrOfPackets->setNumVal(kept_.packetsToSend);
    textMasterID->setNumVal(kept_.masterId);
    for (int i = 0; i < kEmuRangeCount; ++i) {
        textStart[i]->setNumVal(kept_.rangeStart[i]);
        textEnd[i]->setNumVal(kept_.rangeEnd[i]);
    }
    if (kept_.secondaryPortChosen) {
        // setChecked does not send `clicked`, so the handler is called by hand; without it the
        // button would show Secondary while the form still listened to the primary port.
        optionSecondaryComm->setChecked(true);
        optionSecondaryComm_Click();
    }
    if (kept_.offlineTestChosen) optionOffline->setChecked(true);
}

// Taking the document's record anew at each activation lets changes made in other windows show in
// the emulated replies. Stopping and starting a running packet timer begins its interval again, so
// the next packet comes one full delay after the activation.
void formDiagTst::Form_Activate() {
    if (!loaded_) return;
    if (chosenPort_) chosenPort_->OverrideDmpSettings();
    emulator.emuUnit = workingParms;
    if (timerTestTx->isActive()) {
        timerTestTx->stop();
        timerTestTx->start();
    }
}

// The old port is released before the new one is taken, so the emulator does not hear both.
// chosenPort_ has to change along with the registration, since replies, packets and the
// secondary-port answer all follow it.
void formDiagTst::moveRegistration(classComm& from, classComm& to) {
    from.DeRegisterForAll(this);
    to.RegisterForTxComplete(this, false);
    to.RegisterForDmpData(this, false);
    chosenPort_ = &to;
}

void formDiagTst::optionPrimaryComm_Click() {
    moveRegistration(portSecondary(), portPrimary());
}

void formDiagTst::optionSecondaryComm_Click() {
    moveRegistration(portPrimary(), portSecondary());
}

void formDiagTst::readFields() {
    if (auto v = RoundToInt<uint32_t>(textNbrOfPackets->NumVal())) kept_.packetsToSend = *v;
    readInt16(textMasterID, kept_.masterId);
    for (int i = 0; i < kEmuRangeCount; ++i) {
        readInt16(textStart[i], kept_.rangeStart[i]);
        readInt16(textEnd[i], kept_.rangeEnd[i]);
    }
}

// Locks the settings during a test, because the emulator got its copy at Start and would not
// notice later edits. Pause, the two output boxes, Clear and Close are left alone and stay usable.
// The button passed first is the one that is enabled afterwards, so the keyboard has somewhere to
// go when the focused control is disabled.
void formDiagTst::setControlsForTest(bool running) {
    ChangeControlsKeepingKeyboard(this, running ? buttonStop : buttonStart, [this, running] {
        buttonStart->setEnabled(!running);
        comboPacketDelay->setEnabled(!running);
        textNbrOfPackets->setEnabled(!running);
        textMasterID->setEnabled(!running);
        for (int i = 0; i < kEmuRangeCount; ++i) {
            textStart[i]->setEnabled(!running);
            textEnd[i]->setEnabled(!running);
        }
        for (QRadioButton* o :
             {optionPrimaryComm, optionSecondaryComm, optionOnlineStr, optionOnlineDmp, optionOffline})
            o->setEnabled(!running);
        buttonStop->setEnabled(running);
    });
}

void formDiagTst::buttonStart_Click() {
    if (emulator.emuState != EmuTest::Stopped) return;
    // The press asks the line first: under another run's hold the person is told who holds it, and
    // nothing of the test starts.
    if (chosenPort_) {
        const classComm::UserSend asked(*chosenPort_);
        if (chosenPort_->Refuses(this, classComm::LineAct::Start)) return;
    }
    emulator.packetDelayMs = static_cast<int16_t>(comboPacketDelay->currentData().toInt());
    // A delay of 0 is set here too, but the timer is not started for it: it would fire without
    // pause.
    timerTestTx->setInterval(emulator.packetDelayMs);
    readFields();
    emulator.packetsToSend = kept_.packetsToSend;
    emulator.masterId = kept_.masterId;
    // Only the ends of each range are copied. `current` belongs to the emulator, so
    // emuResetGenerator is called once the new ends are in place.
    for (int i = 0; i < kEmuRangeCount; ++i) {
        emulator.ranges[i].start = kept_.rangeStart[i];
        emulator.ranges[i].end = kept_.rangeEnd[i];
    }
    emulator.onlineDmp = optionOnlineDmp->isChecked();
    emulator.emuResetGenerator();
    setControlsForTest(true);
    if (!optionOffline->isChecked()) {
        // The state must be Online before the first step. That step can already end the test
        // through the link's stopTest, so the state is looked at again before the timer starts;
        // otherwise the timer would go on running behind a stopped test.
        emulator.emuState = EmuTest::Online;
        emulator.emuOnlineTick(0);
        if (emulator.packetDelayMs != 0 && emulator.emuState != EmuTest::Stopped) timerTestTx->start();
    } else {
        emulator.emuState = EmuTest::Offline;
    }
}

// Does nothing when no test runs, so it may be called more than once. Both timers are stopped, as
// a held-back packet could still be waiting for its retry.
void formDiagTst::buttonStop_Click() {
    if (emulator.emuState == EmuTest::Stopped) return;
    emulator.emuState = EmuTest::Stopped;
    setControlsForTest(false);
    timerTestTx->stop();
    timerActive->stop();
}

// The port passes only an index into the message store; if the store has no message for it, the
// emulator is not called.
void formDiagTst::RxDmpData(int rxDmpIndex) {
    if (const auto message = StoredDmpMessage(rxDmpIndex)) emulator.RxDmpData(*message);
}

void formDiagTst::TxComplete() {
    emulator.TxComplete();
}

bool formDiagTst::onSecondaryPort() const {
    return chosenPort_ && chosenPort_ == &portSecondary();
}

bool formDiagTst::paused() const {
    return checkPause->isChecked();
}

// The test takes no hold of its line: its packets wait behind another window and under any dialog,
// as the person would see them go. Its answers to commands go out whenever the commands come.
bool formDiagTst::timeRuns() const {
    return WindowTimeRuns(this, IsActiveChild(shell_, sub_), false);
}

// The fixed format without decimals shows a large count in full, 4294967295 and not 4.29497e+09.
void formDiagTst::showPacketsTxed(double count) {
    labelPacketsTxed->setText(QString::number(count, 'f', 0));
}

void formDiagTst::setOutputBox(int line, bool on) {
    (line == 1 ? checkExt1OutputOn : checkExt2OutputOn)->setChecked(on);
}

void formDiagTst::startActiveTimer() {
    // Starting a QTimer that already runs begins its interval again, so without the test repeated
    // requests would keep pushing the retry away.
    if (!timerActive->isActive()) timerActive->start();
}

void formDiagTst::stopActiveTimer() {
    timerActive->stop();
}

// Takes everything worth keeping while the controls and the emulator still exist. Test and timers
// are stopped first, so nothing more is sent on the way out; the buttons need no update, as the
// window is going. Both ports are released at the end, whichever was in use.
void formDiagTst::unloaded() {
    TakeWindowPlace(sub_, kept_.place);
    emulator.emuState = EmuTest::Stopped;
    timerTestTx->stop();
    timerActive->stop();
    kept_.packetDelayIndex = static_cast<int16_t>(comboPacketDelay->currentIndex());
    readFields();
    kept_.secondaryPortChosen = optionSecondaryComm->isChecked();
    kept_.offlineTestChosen = optionOffline->isChecked();
    kept_.lockToggle = emulator.lockToggle;
    kept_.heardSyncWord = emulator.heardSyncWord;
    kept_.heardSyncSample = emulator.heardSyncSample;
    kept_.spectrumSample = emulator.spectrumSample;
    kept_.memByte = emulator.memByte;
    portPrimary().DeRegisterForAll(this);
    portSecondary().DeRegisterForAll(this);
}

// There is one form at a time: a loaded one gets the focus, and only without one is a new form
// made from the kept settings.
void DiagTstWindow::show(const WindowOptions&) {
    if (loaded()) {
        focus();
        return;
    }
    auto* form = new formDiagTst(shell_, settings);
    open(form, [this](QMdiSubWindow* sub) { PutWindowAtPlace(sub, settings.place); });
}

}  // namespace tgx
