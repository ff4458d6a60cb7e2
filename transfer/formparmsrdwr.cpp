/*
 * Puts one modem transfer on screen and gives ParmsRdWrLogic what it asks for. The constructor
 * copies the options into the logic, Form_Load prepares the window for the mode, and OK or the
 * auto-start timer calls logic.ok(). The host methods here then serve the logic: status text, the
 * checks and saves of the open editors, and the short ID, comment and unit type. When the window
 * unloads, unloaded() passes the results to the registered windows and may bring one of them
 * forward.
 */
#include "transfer/formparmsrdwr.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "core/features.h"
#include "core/modes.h"
#include "deck/freqvalidate.h"
#include "link/classcomm.h"
#include "platform/help.h"
#include "platform/latin1.h"
#include "util/cp1252.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

constexpr char kIdleCaption[] = "Connect Serial Cable to Setup Port and Supply Power";
constexpr int kResetHelpContext = kHelpTalvoraReset;

}  // namespace

formParmsRdWr::formParmsRdWr(ShellHost& shell, const WindowOptions& options) : TransferForm(shell) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The mode must be in place before the fields are built, as it decides below which of them
    // show.
    logic.autoStart = options.autoStart;
    logic.autoReset = options.autoReset;
    logic.promptProgChans = options.promptProgChans;
    logic.check4ParmChanges = options.check4ParmChanges;
    logic.parmMode = options.parmMode;
    logic.dstID = options.dstID;
    logic.nvxShortID = options.nvxShortID;

    auto* layout = new QVBoxLayout(this);
    labelRdWr = new QLabel(kIdleCaption, this);
    labelRdWr->setWordWrap(true);
    layout->addWidget(labelRdWr);
    layout->addWidget(makePercentPanel());

    auto* fields = new QHBoxLayout;
    auto* labelShortID = new QLabel("Short I&D:", this);
    textShortID = new Spinval(this);
    textShortID->setNumType(numfield::UserDecimal);
    textShortID->setNumFormat("0");
    textShortID->setNumMin(1);
    textShortID->setNumMax(254);
    textShortID->setMaxLength(3);
    textShortID->setNumIncUpDn(1);
    textShortID->setNumIncPageUpDn(10);
    textShortID->setText("1");
    (new FieldDragCopy(this))->add(textShortID);
    labelShortID->setBuddy(textShortID);
    auto* labelComment = new QLabel("Commen&t:", this);
    textComment = new QLineEdit(this);
    SelectAllOnFocus(textComment);
    labelComment->setBuddy(textComment);
    frameUnitType = new QGroupBox("Unit T&ype:", this);
    optionMaster = new QRadioButton("Master", frameUnitType);
    optionRemote = new QRadioButton("Remote", frameUnitType);
    auto* unitLayout = new QHBoxLayout(frameUnitType);
    unitLayout->addWidget(optionMaster);
    unitLayout->addWidget(optionRemote);
    fields->addWidget(labelShortID);
    fields->addWidget(textShortID);
    fields->addWidget(labelComment);
    fields->addWidget(textComment);
    fields->addWidget(frameUnitType);
    layout->addLayout(fields);
    // Short ID, comment and unit type are offered for programming alone; the other modes hide and
    // disable them.
    const bool programFields = logic.parmMode == ParmsRdWrMode::Program;
    for (QWidget* w : std::initializer_list<QWidget*>{labelShortID, textShortID, labelComment, textComment,
                                                      frameUnitType}) {
        w->setVisible(programFields);
        w->setEnabled(programFields);
    }

    auto* buttons = new QHBoxLayout;
    buttonOk = new QPushButton("&OK", this);
    buttonCancel = new QPushButton("&Cancel", this);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    // OK starts the read, the program or the copy, so Return does; Escape cancels.
    AddDefaultButtons(this, buttonOk, buttonCancel);
    SetFirstFocus(this, buttonOk);
}

void formParmsRdWr::Form_Load(QMdiSubWindow* sub) {
    loadTransfer(sub);
    idleCaption_ = kIdleCaption;
    // Widens the limit of 254 and three digits set at construction, so that an address such as
    // 1000 fits.
    textShortID->setNumMax(1023);
    textShortID->setMaxLength(4);
    const ParmsRdWrMode mode = logic.parmMode;
    // Without a mode there is nothing to run; the return keeps the rest of the load from working
    // on a window already unloaded.
    if (mode == ParmsRdWrMode::None) {
        ShowTransferError("Invalid Mode!!!");
        Unload();
        return;
    }
    setWindowTitle(Latin1Text(ParmsRdWrLogic::ModeCaption(mode)));
    if (mode == ParmsRdWrMode::TalvoraReset) setProperty("HelpContextID", kResetHelpContext);
    if (mode == ParmsRdWrMode::Program) {
        textShortID->setNumVal(workingParms.Device0Parms.originAddress);
        // The record holds the comment in code page 1252; commentField converts the edited text
        // back.
        textComment->setText(QString::fromStdU16String(Cp1252ToUtf16(workingParms.VersionInfo.comment)));
        (workingParms.Device0Parms.masterMode ? optionMaster : optionRemote)->setChecked(true);
    }
    // The window keeps no position: it is centred over the main window at every load, at the size
    // its mode gives it.
    sub->adjustSize();
    CenterForm(shell_.mainWindow(), this);
    // With the port refused the window stays open but does not start by itself.
    if (logic.autoStart && !portRefusedAtLoad()) restartAutoStart();
}

void formParmsRdWr::buttonOk_Click() {
    if (!onPort()) return;
    logic.ok();
}

void formParmsRdWr::timerAutoStart_Timer() {
    onTime([this] {
        // Stopped inside the callback: a tick that onTime holds back does not stop the timer, and
        // one that counts starts the transfer once. OK may have been pressed before it, hence the
        // check on running().
        timerAutoStart->stop();
        if (!logic.running()) logic.ok();
    });
}

void formParmsRdWr::setStatus(const std::string& text) {
    labelRdWr->setText(PathText(text.empty() ? idleCaption_ : text));
    // A status of more lines than the window was opened with would squeeze the fields under it: the
    // layout takes the new text at once, and the window grows to what it needs.
    if (layout()) layout()->activate();
    if (sub_) FitWindow(sub_);
}

// A loaded editor may hold edits not yet in workingParms, so the result of its own save decides.
// Otherwise the frequencies in workingParms are checked here; a bad one opens the editor, selects
// the frequency the code names and returns false.
bool formParmsRdWr::validateDocument() {
    ToolWindow* editor = shell_.toolWindow(WindowId::formRadioParms);
    if (editor && editor->loaded()) return editor->SaveChanges();
    const int16_t code = ValidateFrequencies(workingParms, true, engineeringFlag);
    if (code == kFrequenciesValid) return true;
    shell_.showOrFocus(WindowId::formRadioParms);
    // Looked up again after showing, since the earlier pointer may be null.
    if (ToolWindow* opened = shell_.toolWindow(WindowId::formRadioParms))
        opened->SelectFrequencyInError(code);
    return false;
}

void formParmsRdWr::commitProductionEditor() {
    ToolWindow* editor = shell_.toolWindow(WindowId::formProdFreqs);
    if (editor && editor->loaded()) editor->SaveChanges();
}

void formParmsRdWr::documentReplaced(bool testRecord) {
    // A test record concerns the production editor, any other the parameter editor. An editor that
    // is not loaded gets no refresh, but the filenames are shown anew either way.
    ToolWindow* editor = shell_.toolWindow(testRecord ? WindowId::formProdFreqs : WindowId::formRadioParms);
    if (editor && editor->loaded()) editor->UpdateChanges();
    shell_.DisplayFilenames();
}

int formParmsRdWr::shortIdField() const {
    return static_cast<int>(textShortID->NumVal());
}

void formParmsRdWr::setShortIdField(int value) {
    // 0 and 255 are shown as they are and refused when programming starts.
    textShortID->setNumVal(value);
}

std::string formParmsRdWr::commentField() const {
    // The code page the parameter editor and the comment window write the comment in.
    return Utf16ToCp1252(textComment->text().toStdU16String());
}

// False also when neither button is checked, as in the modes for which Form_Load checks none.
bool formParmsRdWr::masterSelected() const {
    return optionMaster->isChecked();
}

bool formParmsRdWr::RegisterForProgComplete(ProgCompleteReceiver* frm) {
    return progCompleteForms_.add(frm);
}

bool formParmsRdWr::DeRegisterForProgComplete(ProgCompleteReceiver* frm) {
    return progCompleteForms_.remove(frm);
}

void formParmsRdWr::unloaded() {
    // Copied because ProgrammingComplete takes a bool&: what one receiver writes reaches the next
    // one, but not the logic.
    bool programmingDone = logic.programmingDone;
    bool readSucceeded = logic.readSucceeded;
    bool mismatch = logic.modemTypeMismatch;
    // Cleared before the callbacks, so that one asking the window entry for its mode gets None.
    logic.parmMode = ParmsRdWrMode::None;
    logic.autoStart = false;
    // The window that goes to the front afterwards: the last of the first list that holds one.
    const bool progListed = !progCompleteForms_.empty();
    const auto lastProg = progCompleteForms_.last();
    const auto lastParms = parmsForms_.last();
    // Noted now, as the callbacks may bring another window to the front.
    const bool inFront = isActiveChild();
    progCompleteForms_.forEach([&](ProgCompleteReceiver* w) { w->ProgrammingComplete(programmingDone); });
    parmsForms_.forEach([&](ParmsReceiver* w) { w->UpdateParms(readSucceeded, mismatch); });
    if (readSucceeded)
        shell_.ShowRadioIdentity(logic.transferParms().VersionInfo, logic.transferParms().TableParms,
                                 logic.includeTables());
    parmsForms_.clear();
    progCompleteForms_.clear();
    // Asked afresh: a callback may have closed or destroyed it.
    if (progListed) {
        // With A in the programming list and B in the parameter list, A is the one considered for
        // the front; if A is gone, B is not tried.
        if (ProgCompleteReceiver* w = lastProg.get()) ActivateIfLoaded(w, inFront);
    } else if (ParmsReceiver* w = lastParms.get()) {
        ActivateIfLoaded(w, inFront);
    }
}

std::string ParmsRdWrWindow::caption() const {
    return window_ ? window_->windowTitle().toLatin1().toStdString() : std::string();
}

void ParmsRdWrWindow::RegisterForParms(ParmsReceiver* receiver) {
    // Without a window the registration is dropped, so show() must come first;
    // ParmsGetCurrentWindow keeps an early one for its next showing.
    if (window_) window_->RegisterForParms(receiver);
}

}  // namespace tgx
