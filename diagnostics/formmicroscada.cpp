/*
 * Builds the window for a modem's two external I/O lines and joins it to the request logic.
 * Clicks, timer ticks and port messages go into `logic`, which answers by calling the host methods
 * here to write labels, set boxes and run the response timer. The widgets hold the selection and
 * the logic asks for it through methods such as localSelected() and outputChecked(), so no second
 * copy is kept here. Port callbacks are registered before the logic loads, and are withdrawn, with
 * the timer stopped, before it unloads.
 */
#include "diagnostics/formmicroscada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "controls/numfield/numengine.h"
#include "controls/numfield/spinval.h"
#include "core/shortid.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/querywindow.h"
#include "windowbase/comboboxes.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/modemform.h"

namespace tgx {

formMicroScada::formMicroScada(ShellHost& shell, const WindowOptions&) : LoadedForm(shell) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* frameRadioModemSource = new QGroupBox("Modem Select", this);
    auto* source = new QGridLayout(frameRadioModemSource);
    optionLocal = new QRadioButton("&Local ID:", frameRadioModemSource);
    optionLocal->setChecked(true);
    textLocalId = new Spinval(frameRadioModemSource);
    textLocalId->setNumType(numfield::DecimalInteger);
    textLocalId->setNumMin(1);
    textLocalId->setNumMax(254);
    textLocalId->setMaxLength(3);
    textLocalId->setNumIncUpDn(1);
    textLocalId->setNumIncPageUpDn(10);
    textLocalId->setText("1");
    // Locked against typing: the number is written by showLocalId() from the modem's version data,
    // and the 1 above only fills the field until then.
    textLocalId->setLocked(true);
    FieldDragCopy::addSource(textLocalId);
    optionRemote = new QRadioButton("&Remote ID:", frameRadioModemSource);
    comboRemoteIDs = new QComboBox(frameRadioModemSource);
    comboRemoteIDs->setEnabled(false);
    source->addWidget(optionLocal, 0, 0);
    source->addWidget(textLocalId, 0, 1);
    source->addWidget(optionRemote, 1, 0);
    source->addWidget(comboRemoteIDs, 1, 1);
    layout->addWidget(frameRadioModemSource);

    auto* frameDiags = new QGroupBox("Diagnostics:", this);
    auto* diags = new QGridLayout(frameDiags);
    labelUnitId = new QLabel("0", frameDiags);
    labelExt1 = new QLabel("0.0 V", frameDiags);
    labelExt2 = new QLabel("0.0 V", frameDiags);
    checkExt1OutputOn = new QCheckBox("External I/O 1 ON (Grounded)", frameDiags);
    checkExt2OutputOn = new QCheckBox("External I/O 2 ON (Grounded)", frameDiags);
    diags->addWidget(new QLabel("Unit ID:", frameDiags), 0, 0);
    diags->addWidget(labelUnitId, 0, 1);
    diags->addWidget(new QLabel("External I/O 1:", frameDiags), 1, 0);
    diags->addWidget(labelExt1, 1, 1);
    diags->addWidget(checkExt1OutputOn, 1, 2);
    diags->addWidget(new QLabel("External I/O 2:", frameDiags), 2, 0);
    diags->addWidget(labelExt2, 2, 1);
    diags->addWidget(checkExt2OutputOn, 2, 2);
    layout->addWidget(frameDiags);

    auto* buttons = new QHBoxLayout;
    buttonDiagsRead = new QPushButton("Get &Diags", this);
    buttonClose = new QPushButton("&Close", this);
    buttons->addWidget(buttonDiagsRead);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);

    timerResponse = new QTimer(this);
    timerResponse->setTimerType(Qt::PreciseTimer);
    timerResponse->setInterval(kScadaResponseMs);
    // Wraps the combo box for the logic, which reaches it through remoteIds(). That method
    // dereferences the pointer unchecked, so the wrapper has to exist before the window loads.
    remoteList_ = std::make_unique<QIdComboList>(*comboRemoteIDs);

    connect(buttonDiagsRead, &QPushButton::clicked, this, [this] {
        // Refused, the reading shown stays: the display is cleared only for a reading that goes out.
        AsPersonAsked(portPrimary(), this, [this] { logic.requestDiags(true); });
    });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    AddDefaultButtons(this, buttonDiagsRead, buttonClose);
    // These handlers hang on clicked and activated, which Qt emits for a person's action but not
    // for setChecked() or setCurrentIndex(). The logic can therefore set the widgets without
    // setting off a request or another display update.
    connect(optionLocal, &QRadioButton::clicked, this, [this] {
        comboRemoteIDs->setEnabled(false);
        logic.showSelectedUnit();
    });
    connect(optionRemote, &QRadioButton::clicked, this, [this] {
        comboRemoteIDs->setEnabled(true);
        logic.showSelectedUnit();
    });
    connect(comboRemoteIDs, &QComboBox::activated, this, [this] { logic.showSelectedUnit(); });
    connect(checkExt1OutputOn, &QCheckBox::clicked, this, [this] { outputClicked(checkExt1OutputOn, 1); });
    connect(checkExt2OutputOn, &QCheckBox::clicked, this, [this] { outputClicked(checkExt2OutputOn, 2); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

// Covers a form destroyed while still loaded: the port would otherwise keep a callback pointer to
// a dead object. After a normal close loaded_ is false and unloaded() has already deregistered.
formMicroScada::~formMicroScada() {
    if (loaded_) portPrimary().DeRegisterForAll(this);
}

// Registration comes first, so that an answer or a DSR change prompted by logic.load() already
// finds its receiver.
void formMicroScada::load() {
    portPrimary().RegisterForDmpData(this, false);
    portPrimary().RegisterForDsrChange(this, false);
    logic.load();
}

void formMicroScada::Form_Activate() {
    if (loaded_) logic.activate();
}

// The timer and the port are silenced before the logic unloads, so neither a timeout nor a message
// can reach it afterwards.
void formMicroScada::unloaded() {
    timerResponse->stop();
    portPrimary().DeRegisterForAll(this);
    logic.unload();
}

void formMicroScada::timerResponse_Timer() {
    // In the background, under a dialog, or while a connection is awaited, no resend is used up.
    if (!WindowTimeRuns(this, isActiveChild(), false)) return;
    logic.responseTimeout();
}

// The port passes only an index. If no stored message belongs to it, the call ends here and the
// logic sees nothing.
void formMicroScada::RxDmpData(int rxDmpIndex) {
    if (const auto message = StoredDmpMessage(rxDmpIndex)) logic.rxDmpData(*message);
}

void formMicroScada::UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/) {
    // The current-settings window may report after this window closed: nothing is left to update.
    if (loaded_) logic.updateParms(parmsWereFound);
}

// Replaces the interval set in the constructor, and starting a running QTimer begins its wait
// anew. The timer repeats, so timeouts go on until stopResponseTimer() is called.
void formMicroScada::startResponseTimer(int intervalMs) {
    timerResponse->setInterval(intervalMs);
    timerResponse->start();
}

void formMicroScada::stopResponseTimer() {
    timerResponse->stop();
}

bool formMicroScada::isActiveChild() const {
    return IsActiveChild(shell_, sub_);
}

// The settings come back later through UpdateParms(), not as a result of this call, and the window
// may have closed by then.
void formMicroScada::requestCurrentSettings() {
    FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
}

void formMicroScada::setBusyPointer(bool busy) {
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool formMicroScada::localSelected() const {
    return optionLocal->isChecked();
}

IdComboList& formMicroScada::remoteIds() {
    return *remoteList_;
}

bool formMicroScada::outputChecked(int line) const {
    return (line == 1 ? checkExt1OutputOn : checkExt2OutputOn)->isChecked();
}

// Gives 0 when the field's value can't be turned into an int32_t. The constructor's range starts
// at 1, so 0 can't be mistaken for an ID from that range.
int32_t formMicroScada::localIdField() const {
    return RoundToInt<int32_t>(textLocalId->NumVal()).value_or(0);
}

// The field is set up for this modem's version before the ID goes in, so the value meets the
// limits that belong to it.
void formMicroScada::showLocalId(const VersionInfo& version) {
    SetupIdField(*textLocalId, version);
    textLocalId->setNumVal(version.shortId);
}

void formMicroScada::showUnitId(const std::string& text) {
    SetLatin1Text(labelUnitId, text);
}

void formMicroScada::showExt(int line, const std::string& text) {
    SetLatin1Text(line == 1 ? labelExt1 : labelExt2, text);
}

// Qt has already flipped the box when the click arrives, so the logic reads the wanted state from
// outputChecked(). On a refusal the second flip restores it: off, clicked to on, refused, off
// again. setChecked() emits no clicked signal, so this doesn't call itself.
void formMicroScada::outputClicked(QCheckBox* box, int line) {
    // Refused, nothing was sent: the box shows the output as it was.
    if (!AsPersonAsked(portPrimary(), this, [&] { logic.outputClicked(line); }))
        box->setChecked(!box->isChecked());
}

// Shows a reading only: setting the box from code emits no clicked signal, so no switching command
// follows from it.
void formMicroScada::setOutputBox(int line, bool checked, bool enabled) {
    QCheckBox* box = line == 1 ? checkExt1OutputOn : checkExt2OutputOn;
    box->setChecked(checked);
    box->setEnabled(enabled);
}

}  // namespace tgx
