/*
 * Shows the diagnostics of the local modem or of remote units, switches their external outputs,
 * keys the transmitter from F5 and F6 and saves the readings as a report. The form holds the
 * widgets and timers, while `logic` holds the units' records and decides what to send and show.
 * Most handlers first call syncInputs(), which copies the widgets into the logic's fields, and
 * then call the logic, which answers through display methods such as showUnit() and setProgress().
 * Form_Load() needs an open port and starts the periodic tick last; unloading() stops that tick
 * first. OfflineWindow outlives the form and keeps its place and report file name.
 */
#include "diagnostics/formoffline.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <climits>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagreports.h"
#include "platform/latin1.h"
#include "platform/progdir.h"
#include "transfer/formparmsgetcurrent.h"
#include "util/numtext.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

constexpr int kOfflineRowSpacing = 2;  // pixels

// Adds one row, caption in column 0 and value in column 1, and returns the value label so that
// later readings can be written into it. The parent owns both labels; the caption is never
// changed, so no pointer to it is kept.
QLabel* Reading(QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* text) {
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* label = new QLabel(text, parent);
    grid->addWidget(label, row, 1);
    return label;
}

}  // namespace

// Builds and connects the widgets but starts no timer here. The local or remote choice is also
// left open: Form_Load() makes it and then brings the dependent widgets into line.
formOffLine::formOffLine(ShellHost& shell, OfflineWindow& entry) : ModemForm(shell), entry_(entry) {
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);

    auto* frameSource = new QGroupBox("Modem Select", this);
    auto* source = new QGridLayout(frameSource);
    optionLocal = new QRadioButton("&Local ID:", frameSource);
    textLocalId = new Spinval(frameSource);
    textLocalId->setNumMin(1);
    textLocalId->setNumMax(254);
    textLocalId->setMaxLength(3);
    textLocalId->setLocked(true);
    textLocalId->setNumVal(1);
    // It takes no drop (it shows the modem's own ID), but drags off to another window's field.
    FieldDragCopy::addSource(textLocalId);
    optionRemote = new QRadioButton("&Remote ID:", frameSource);
    comboRemoteIDs = new QComboBox(frameSource);
    comboRemoteIDs->setEnabled(false);
    source->addWidget(optionLocal, 0, 0);
    source->addWidget(textLocalId, 0, 1);
    source->addWidget(optionRemote, 1, 0);
    source->addWidget(comboRemoteIDs, 1, 1);
    // The second pair of radio buttons needs a parent of its own. Qt makes radio buttons exclusive
    // among those with the same parent, so in frameSource itself all four would form one group and
    // choosing "All Remotes in List" would clear "Remote ID".
    auto* frameRemoteSelection = new QGroupBox("Diagnostic Select:", frameSource);
    auto* sel = new QVBoxLayout(frameRemoteSelection);
    optionRemoteSelected = new QRadioButton("Selected Remote ID", frameRemoteSelection);
    optionRemoteList = new QRadioButton("All Remotes in List", frameRemoteSelection);
    optionRemoteSelected->setChecked(true);
    sel->addWidget(optionRemoteSelected);
    sel->addWidget(optionRemoteList);
    source->addWidget(frameRemoteSelection, 2, 0, 1, 2);
    grid->addWidget(frameSource, 0, 0);

    auto* frameDiags = new QGroupBox("Diagnostics:", this);
    auto* diags = new QGridLayout(frameDiags);
    labelUnitId = Reading(frameDiags, diags, 0, "Unit ID:", "0");
    labelRssiLevel = Reading(frameDiags, diags, 1, "RSSI Level:", "-130 dBm");
    labelBatteryVoltage = Reading(frameDiags, diags, 2, "Battery Voltage:", "0.0 V");
    labelTemperature = Reading(frameDiags, diags, 3, "Temperature:", "0 C");
    labelFwdPwr = Reading(frameDiags, diags, 4, "Forward Power:", "0.0 W");
    labelRevPwr = Reading(frameDiags, diags, 5, "Reverse Power:", "0.0 W");
    labelPreambleGood = Reading(frameDiags, diags, 6, "Preamble Good:", "0");
    labelPreambleTotal = Reading(frameDiags, diags, 7, "Preamble Total:", "0");
    labelXcvrStatus = Reading(frameDiags, diags, 8, "XCVR Status:", "Rx'ing");
    // The status reads "Rx'ing" as the window opens, but the window holds the longest it shows from
    // the start: the warning that the transmitter may still be keyed, with the key that unkeys it, is
    // never cut, however the window was sized or arranged when it comes.
    labelXcvrStatus->setMinimumWidth(TextRoomNeeded(labelXcvrStatus, Latin1Text(kTxMayBeKeyedText)).width());
    labelTxTimeout = Reading(frameDiags, diags, 9, "Tx Timeout:", "0 S");
    labelExt1 = Reading(frameDiags, diags, 10, "External I/O 1:", "0.0 V");
    labelExt2 = Reading(frameDiags, diags, 11, "External I/O 2:", "0.0 V");
    checkExt1OutputOn = new QCheckBox("External I/O 1 ON (Grounded):", frameDiags);
    checkExt2OutputOn = new QCheckBox("External I/O 2 ON (Grounded):", frameDiags);
    diags->addWidget(checkExt1OutputOn, 12, 0, 1, 2);
    diags->addWidget(checkExt2OutputOn, 13, 0, 1, 2);
    grid->addWidget(frameDiags, 0, 1, 3, 1);

    auto* level = new QGridLayout;
    labelTitleLevel = new QLabel("RSSI", this);
    labelCurrentLevel = new QLabel("---- dBm", this);
    panelCurrentLevel = new QProgressBar(this);
    panelCurrentLevel->setRange(0, 100);
    panelCurrentLevel->setValue(0);
    checkDbmPwr = new QCheckBox("Power in d&Bm", this);
    checkPeakAndRevPwr = new QCheckBox("&Vpp", this);
    // Has to follow the level labels, bar and boxes above: taken earlier, the form would not hold
    // them yet.
    level_ = LevelDisplayOf(*this);
    checkDiagEn = new QCheckBox("Diag", this);
    checkDiagEn->setChecked(true);
    labelTxMode = new QLabel("Tx Mo&de:", this);
    comboTransmitMode = new QComboBox(this);
    labelTxMode->setBuddy(comboTransmitMode);
    // Each entry carries its mode number as item data, and syncInputs() reads that number rather
    // than the row. The two differ: "Mod Balance" stands in row 1 but gives 3. Entries can be
    // reordered without changing the modes, though Form_Load() selects whatever stands in row 0,
    // now "Tone" with mode 1.
    for (const auto& [text, data] : std::initializer_list<std::pair<const char*, int>>{
             {"Tone", 1}, {"Mod Balance", 3}, {"Random Data", 4}, {"No Modulation", 5}})
        comboTransmitMode->addItem(text, data);
    labelHelpF5 = new QLabel("F5: Tx on Tx Freq", this);
    labelHelpF6 = new QLabel("F6: Rx on Rx Freq", this);
    level->addWidget(labelTitleLevel, 0, 0);
    level->addWidget(labelCurrentLevel, 0, 1);
    level->addWidget(panelCurrentLevel, 1, 0, 1, 2);
    level->addWidget(checkDbmPwr, 2, 0);
    level->addWidget(checkPeakAndRevPwr, 2, 1);
    level->addWidget(checkDiagEn, 3, 0);
    level->addWidget(labelTxMode, 4, 0);
    level->addWidget(comboTransmitMode, 4, 1);
    level->addWidget(labelHelpF5, 5, 0);
    level->addWidget(labelHelpF6, 5, 1);
    grid->addLayout(level, 1, 0);

    auto* buttons = new QHBoxLayout;
    buttonDiagsRead = new QPushButton("Get &Diags", this);
    buttonDiagsStop = new QPushButton("St&op", this);
    buttonSave = new QPushButton("Sa&ve", this);
    buttonClose = new QPushButton("&Close", this);
    for (QPushButton* b : {buttonDiagsRead, buttonDiagsStop, buttonSave, buttonClose}) buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The rows stand close, as the readings of one list: at the style's spacing the window needs more
    // height than a 1024 x 768 screen at the largest font leaves it, and its foot (the keying legend,
    // the output switches) would open scrolled away.
    for (QGridLayout* rows : {source, diags, level}) rows->setVerticalSpacing(kOfflineRowSpacing);
    sel->setSpacing(kOfflineRowSpacing);
    grid->addWidget(new QLabel("Progress:", this), 4, 0);
    panelProgress = new QProgressBar(this);
    panelProgress->setRange(0, 100);
    grid->addWidget(panelProgress, 4, 1);

    timerResponse->setInterval(kOfflineResponseMs);
    timerDiagnostics = new QTimer(this);
    // Qt's default coarse timer may be off by 5 percent, about 62 ms in 1250; the precise type
    // keeps the tick to the millisecond where the system can.
    timerDiagnostics->setTimerType(Qt::PreciseTimer);
    timerDiagnostics->setInterval(1250);
    // Gets no interval here, because startTxDisplayTimer() supplies one at each start.
    timerTxDisplay = new QTimer(this);

    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    // The inputs are copied inside the onTime() call, so they are fresh for exactly those ticks
    // that reach the logic.
    connect(timerDiagnostics, &QTimer::timeout, this, [this] {
        onTime([this] {
            syncInputs();
            logic.diagnosticsTick();
        });
    });
    connect(timerTxDisplay, &QTimer::timeout, this, [this] { logic.txDisplayTick(); });
    connect(optionLocal, &QRadioButton::clicked, this, [this] { optionsChanged(); });
    connect(optionRemote, &QRadioButton::clicked, this, [this] { optionsChanged(); });
    connect(optionRemoteSelected, &QRadioButton::clicked, this, [this] { syncInputs(); });
    connect(optionRemoteList, &QRadioButton::clicked, this, [this] { syncInputs(); });
    // activated comes only from a person's choice, so the logic can refill the list or move its
    // selection without ending up here.
    connect(comboRemoteIDs, &QComboBox::activated, this, [this] {
        syncInputs();
        logic.showCurrentUnit();
    });
    connect(checkDbmPwr, &QCheckBox::clicked, this, [this] {
        syncInputs();
        logic.showCurrentUnit();
    });
    connect(checkPeakAndRevPwr, &QCheckBox::clicked, this, [this] {
        syncInputs();
        resetLevelDisplay(logic.txDisplayOn());
    });
    connect(checkExt1OutputOn, &QCheckBox::clicked, this,
            [this] { extClicked(checkExt1OutputOn, &OfflineLogic::ext1Clicked); });
    connect(checkExt2OutputOn, &QCheckBox::clicked, this,
            [this] { extClicked(checkExt2OutputOn, &OfflineLogic::ext2Clicked); });
    // The fields are copied before the request is made, since getDiags() works from them: local or
    // remote, one unit or the whole list.
    connect(buttonDiagsRead, &QPushButton::clicked, this, [this] {
        syncInputs();
        asPersonAsked([this] { logic.getDiags(); });
    });
    connect(buttonDiagsStop, &QPushButton::clicked, this, [this] { logic.stopPoll(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    // Close goes through the logic instead of unloading directly, so that a running test is ended
    // first. closeBoxWaits() takes the same path for the window's own close box.
    connect(buttonClose, &QPushButton::clicked, this, [this] { logic.endTestAndClose(); });
    AddDefaultButtons(this, buttonDiagsRead, buttonClose);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key works only while the focus is in this window or one of its children, so F5 pressed
    // in another window doesn't key the transmitter. F6 below is bound the same way.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        syncInputs();
        keyF5();
    });
    auto* f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    f6->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f6, &QShortcut::activated, this, [this] {
        syncInputs();
        keyF6();
    });
}

// Serves both outputs, the member pointer choosing which logic method runs. The inputs are copied
// only once the request is allowed. On a refusal the logic has therefore never seen the flipped
// box, and flipping it back leaves widget and logic in agreement.
void formOffLine::extClicked(QCheckBox* box, void (OfflineLogic::*clicked)()) {
    const bool asked = asPersonAsked([&] {
        syncInputs();
        (logic.*clicked)();
    });
    // Refused, nothing was sent: the box shows the output as it was.
    if (!asked) box->setChecked(!box->isChecked());
}

// Copies one way, from the widgets to the logic. The logic works from these fields, so a handler
// that skips this call makes it act on the previous choices. With an empty remote list
// selectedIndex becomes -1, and with no transmit mode selected txMode becomes 0.
void formOffLine::syncInputs() {
    logic.localSelected = optionLocal->isChecked();
    logic.listAll = optionRemoteList->isChecked();
    logic.selectedIndex = comboRemoteIDs->currentIndex();
    logic.txMode = comboTransmitMode->currentData().toInt();
    logic.dbmPwr = checkDbmPwr->isChecked();
    logic.peakAndRevPwr = checkPeakAndRevPwr->isChecked();
    logic.ext1On = checkExt1OutputOn->isChecked();
    logic.ext2On = checkExt2OutputOn->isChecked();
    logic.diagEn = checkDiagEn->isChecked();
}

// The remote list and the choice between one unit and all count only for remote diagnostics, so
// they are disabled for the local modem. The new selection is copied before the unit is shown, or
// the display would still be that of the old one.
void formOffLine::optionsChanged() {
    const bool remote = optionRemote->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{comboRemoteIDs, optionRemoteSelected, optionRemoteList})
        w->setEnabled(remote);
    syncInputs();
    logic.showCurrentUnit();
}

// Opens the window only on an open port; otherwise it unloads at once and nothing below runs.
void formOffLine::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    // Set before the port check, so even an opening that ends there lets SaveFormParameters()
    // write the settings.
    entry_.openedThisRun = true;
    if (!port().GetCommPortOpen()) {
        Unload();
        return;
    }
    port().RegisterForDsrChange(this, false);
    // Acts only when the active flag goes from set to clear. Maximizing the active window, for
    // example, has the flag both before and after, and is passed over.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) Form_Deactivate();
            });
    comboTransmitMode->setCurrentIndex(0);
    // Without the engineering flag the box is hidden but keeps the checked state from the
    // constructor, so syncInputs() still hands diagEn over as true.
    checkDiagEn->setVisible(engineeringFlag);
    optionLocal->setChecked(true);
    // Called by hand because setChecked() emits no clicked signal. It also fills the logic's
    // fields before logic.load() runs, and the tick is started only after that.
    optionsChanged();
    logic.load();
    timerDiagnostics->start();
}

// Any one of three things counts as a run: periodic diagnostics switched on over a link that isn't
// NVX while the window's time runs, a run the logic reports itself, or whatever the base form
// counts. The first holds even between two ticks, when no request is out.
bool formOffLine::portRunUnderWay() const {
    return (checkDiagEn->isChecked() && !logic.nvxLink() && timeRuns()) || logic.runUnderWay() ||
           ModemForm::portRunUnderWay();
}

// The logic decides whether the activation goes on; if it returns false, the controls stay as they
// were. The link type is asked for only after that, and each activation sets the controls in both
// directions: hidden and disabled on an NVX link, shown and enabled on any other, so a change of
// link is followed.
void formOffLine::Form_Activate() {
    if (!loaded()) return;
    syncInputs();
    if (!logic.activate()) return;
    const bool nvx = logic.nvxLink();
    for (QWidget* w : std::initializer_list<QWidget*>{labelHelpF5, labelHelpF6, labelTxMode,
                                                      checkPeakAndRevPwr, comboTransmitMode}) {
        w->setVisible(!nvx);
        w->setEnabled(!nvx);
    }
}

void formOffLine::Form_Deactivate() {
    if (loaded()) logic.deactivate();
}

void formOffLine::timerResponse_Timer() {
    onTime([this] {
        syncInputs();
        logic.responseTimeout();
    });
}

// The port passes an index, and one with no stored message is ignored. The inputs are copied first
// because the logic may show the answer, and that depends on the current selection.
void formOffLine::RxDmpData(int rxDmpIndex) {
    if (auto m = StoredDmpMessage(rxDmpIndex)) {
        syncInputs();
        logic.rxDmpData(*m);
    }
}

void formOffLine::RxDsrChange(bool& dsrFlag) {
    logic.dsrChanged(dsrFlag);
}

// The settings may arrive after the window closed, hence the check. The logic must take them in
// first: the version data and localId used below are read back from it. The ID field is then set
// up for that version before the number is written.
void formOffLine::UpdateParms(bool& parmsWereFound, bool&) {
    if (!loaded()) return;
    syncInputs();
    logic.updateParms(parmsWereFound);
    SetupIdField(*textLocalId, logic.offlineParms().VersionInfo);
    textLocalId->setNumVal(logic.localId);
}

// QTimer takes an int, so longer waits are cut to INT_MAX, about 24.8 days. An interval of
// 3000000000 ms becomes 2147483647; a bare cast would turn it into -1294967296.
void formOffLine::startTxDisplayTimer(int64_t intervalMs) {
    timerTxDisplay->start(static_cast<int>(std::min<int64_t>(intervalMs, INT_MAX)));
}

void formOffLine::stopTxDisplayTimer() {
    timerTxDisplay->stop();
}

void formOffLine::fetchCurrentParms() {
    // Shown once this activation is over, so that the read window keeps the front and reads.
    FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
}

// Shows nothing until the logic has asked for the modem's settings. The transceiver status is not
// part of a unit's record and is written separately by setXcvrStatus().
void formOffLine::showUnit(const OfflineUnitRecord& record) {
    if (!logic.parmsRequested()) return;
    const OfflineUnitTexts t = OfflineUnitDisplay(record, checkDbmPwr->isChecked());
    // A unit without readings shows dashes throughout, its ID too.
    if (t.empty) {
        clearUnitDisplay();
        return;
    }
    labelUnitId->setText(Latin1Text(t.unitId));
    labelRssiLevel->setText(Latin1Text(t.rssi));
    labelBatteryVoltage->setText(Latin1Text(t.battery));
    labelTemperature->setText(Latin1Text(t.temperature));
    labelFwdPwr->setText(Latin1Text(t.fwdPower));
    labelRevPwr->setText(Latin1Text(t.revPower));
    labelPreambleGood->setText(Latin1Text(t.good));
    labelPreambleTotal->setText(Latin1Text(t.total));
    labelTxTimeout->setText(Latin1Text(t.txTimeout));
    labelExt1->setText(Latin1Text(t.ext1));
    labelExt2->setText(Latin1Text(t.ext2));
    // The output boxes follow the reading, both in state and in whether they can be clicked.
    // Setting them here emits no clicked signal, so showing a unit never switches its outputs.
    checkExt1OutputOn->setChecked(t.ext1Checked);
    checkExt1OutputOn->setEnabled(t.ext1Enabled);
    checkExt2OutputOn->setChecked(t.ext2Checked);
    checkExt2OutputOn->setEnabled(t.ext2Enabled);
    // Over NVX the level bar shows the RSSI of the unit on display; on other links this method
    // leaves the bar alone.
    if (logic.nvxLink()) showLevel(FormatPattern(record.diag.rssi, "0 dBm"), RssiPercent(record.diag.rssi));
}

// The power texts follow the dBm box even when cleared. The list holds pointers into `t`, which
// must therefore outlive the loop.
void formOffLine::clearUnitDisplay() {
    const OfflineUnitTexts t = OfflineClearedDisplay(checkDbmPwr->isChecked());
    for (auto [label, text] :
         std::initializer_list<std::pair<QLabel*, const std::string*>>{{labelUnitId, &t.unitId},
                                                                       {labelRssiLevel, &t.rssi},
                                                                       {labelBatteryVoltage, &t.battery},
                                                                       {labelTemperature, &t.temperature},
                                                                       {labelFwdPwr, &t.fwdPower},
                                                                       {labelRevPwr, &t.revPower},
                                                                       {labelPreambleGood, &t.good},
                                                                       {labelPreambleTotal, &t.total},
                                                                       {labelTxTimeout, &t.txTimeout},
                                                                       {labelExt1, &t.ext1},
                                                                       {labelExt2, &t.ext2}})
        label->setText(Latin1Text(*text));
    // With no reading the state of the outputs is unknown, so the boxes are cleared and also
    // disabled: nobody can switch an output from a state that was never read.
    for (QCheckBox* c : {checkExt1OutputOn, checkExt2OutputOn}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    if (logic.nvxLink()) showLevel("---- dBm", 0);
}

void formOffLine::setProgress(int percent) {
    panelProgress->setValue(percent);
}

void formOffLine::setBusy(bool busy) {
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void formOffLine::setXcvrStatus(const std::string& text) {
    labelXcvrStatus->setText(Latin1Text(text));
}

void formOffLine::resetLevelDisplay(bool transmitting) {
    level_.reset(transmitting);
}

void formOffLine::showLevel(const std::string& reading, int percent) {
    level_.show(reading, percent);
}

// Rebuilds the list from the logic's IDs. Clearing and filling a combo box moves its current
// index, to -1 and then to 0 with the first item, so signals are blocked meanwhile. The logic's
// own selectedIndex stays untouched and is put back at the end; an index outside the new list
// leaves nothing selected.
void formOffLine::remoteListChanged() {
    const QSignalBlocker block(comboRemoteIDs);
    comboRemoteIDs->clear();
    for (int16_t id : logic.remoteIds()) comboRemoteIDs->addItem(QString::number(id), id);
    comboRemoteIDs->setCurrentIndex(logic.selectedIndex);
}

// Lets the logic move the selection itself; blocked signals keep the move from being announced as
// a change.
void formOffLine::selectRemote(int index) {
    const QSignalBlocker block(comboRemoteIDs);
    comboRemoteIDs->setCurrentIndex(index);
}

// If no file is chosen, only the progress bar is reset. The file name is kept in the entry, not in
// the form, so it is still there at the next opening and when the settings are saved.
void formOffLine::buttonSave_Click() {
    if (!ChooseReportFile(ReportKind::Offline, entry_.offlineFileName)) {
        panelProgress->setValue(0);
        return;
    }
    setBusy(true);
    WriteReportFile(ReportKind::Offline, entry_.offlineFileName,
                    OfflineReportText(logic.records(), CurrentDiagDateTime(), UserDateTimeSeparators()));
    // The window may have closed by the time the report is written, so its widgets are touched
    // only if it is still loaded. The pointer goes back to what the polling calls for: it stays
    // busy while pollMode() isn't 0.
    if (loaded()) {
        setBusy(logic.pollMode() != 0);
        panelProgress->setValue(0);
    }
}

// Returns true while the window is still loaded, meaning the close must wait for the logic to
// finish and close it later. False means it has closed already.
bool formOffLine::closeBoxWaits() {
    syncInputs();
    logic.endTestAndClose();  // closes the window itself, at once or once the reset is done
    return loaded();
}

// The tick stops first, so it can't reach the logic during the shutdown. The window's place is
// taken while the subwindow still exists. The port may already be gone, hence the check; if it is
// there, its NVX port choice is restored and the callbacks to this form are withdrawn.
void formOffLine::unloading() {
    timerDiagnostics->stop();
    logic.unloading();
    TakeWindowPlace(sub_, entry_.place);
    if (port_) {
        port_->RestoreTcpUseNvxPort();
        port_->DeRegisterForAll(this);
    }
}

// Only one form is open at a time: a second call brings the existing one to the front. A new form
// gets the place kept from the last closing or from the settings file.
void OfflineWindow::show(const WindowOptions&) {
    if (loaded()) {
        focus();
        return;
    }
    auto* form = new formOffLine(shell_, *this);
    open(form, [this](QMdiSubWindow* sub) { PutWindowAtPlace(sub, place); });
}

// Without a stored file name the report defaults to kDefaultOfflineReport in the program's folder.
void OfflineWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, place);
    offlineFileName = ReadIniValue(fileName, sectionName, "Offline Diagnostics File",
                                   platform::ProgramFolder() + "/" + kDefaultOfflineReport);
}

void OfflineWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    // If the window was not opened in this run, nothing can have changed, and the stored entries
    // are left as they are.
    if (!openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, place);
    WriteSetting(fileName, sectionName, "Offline Diagnostics File", offlineFileName);
}

}  // namespace tgx
