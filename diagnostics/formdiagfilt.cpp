/*
 * Runs the window that edits the diagnostic IDs and alarm limits, and keeps its settings.
 * Form_Load fills `logic` from the program's tables, the ID handlers change that copy, and
 * showIdList puts it back on the screen. Typed limits stay in their fields until writeFile reads
 * them, commits list and limits to the tables and writes the file. A user's close passes through
 * closeEvent and queryUnload, while Cancel unloads directly. DiagFiltWindow holds the file name
 * and place beyond the life of one form, and loads the tables even if no form is ever shown.
 */
#include "diagnostics/formdiagfilt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "diagnostics/diafile.h"
#include "platform/filedialog.h"
#include "platform/ini.h"
#include "platform/latin1.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "platform/userfile.h"
#include "util/numtext.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

constexpr const char* kFilter = "Data Files (*.dia)|*.dia|All Files (*.*)|*.*";

struct LimitField {
    const char* caption;
    int type;
    const char* format;
    double min, max;
    int length;
    double step, page;
    float DiagAlarmLimits::*member;
};

// The position here is the index in alarmFields and also the place in the grid, two fields to a
// row, so each low limit must be followed by its high one. Entry 5, the high battery limit, lands
// in row 2 with its label in column 2 and its field in column 3.
const std::array<LimitField, 8> kLimitFields{{
    {"&Low RSSI:", numfield::SignedUserDecimal, "0", -140, -30, 4, 1, 10, &DiagAlarmLimits::lowRssi},
    {"&High RSSI:", numfield::SignedUserDecimal, "0", -140, -30, 4, 1, 10, &DiagAlarmLimits::highRssi},
    {"&Low Temp:", numfield::SignedUserDecimal, "0", -80, 180, 3, 1, 10, &DiagAlarmLimits::lowTemperature},
    {"&High Temp:", numfield::SignedUserDecimal, "0", -80, 180, 3, 1, 10, &DiagAlarmLimits::highTemperature},
    {"&Low Batt:", numfield::UserFloat, "0.0", 3, 24, 4, 0.1, 1, &DiagAlarmLimits::lowBattery},
    {"&High Batt:", numfield::UserFloat, "0.0", 3, 24, 4, 0.1, 1, &DiagAlarmLimits::highBattery},
    {"&Low Fwd Pwr:", numfield::UserFloat, "0.0", 0, 8, 3, 0.1, 1, &DiagAlarmLimits::lowFwdPower},
    {"&High Fwd Pwr:", numfield::UserFloat, "0.0", 0, 8, 3, 0.1, 1, &DiagAlarmLimits::highFwdPower},
}};

bool FileExists(const std::string& path) {
    return platform::CheckUserFile(path).status == platform::FileStatus::Regular;
}

// Reads the alarm and filter file into the shared tables; one that is refused is told and changes
// nothing.
bool ReadDiaFileTelling(const std::string& path) {
    const FileLoadResult result = readDiaFile(path, diagIdList, diagAlarmLimits);
    if (result.refused())
        MsgBoxNamingFiles(FileRefusedText("alarm/filter file", path, result), MsgButtons::Ok,
                          MsgIcon::Exclamation, formDiagFilt::kCaption);
    return !result.refused();
}

}  // namespace

formDiagFilt::formDiagFilt(ShellHost& shell, DiagFiltWindow& entry) : shell_(shell), entry_(entry) {
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    auto* frameAlarms = new QGroupBox("Alarms for Online Diagnostics", this);
    auto* alarms = new QGridLayout(frameAlarms);
    auto* drag = new FieldDragCopy(this);
    for (size_t i = 0; i < kLimitFields.size(); ++i) {
        const LimitField& f = kLimitFields[i];
        auto* field = new Spinval(frameAlarms);
        field->setNumType(f.type);
        field->setNumFormat(f.format);
        field->setNumMin(f.min);
        field->setNumMax(f.max);
        field->setMaxLength(f.length);
        field->setNumIncUpDn(f.step);
        field->setNumIncPageUpDn(f.page);
        alarmFields[i] = field;
        auto* label = new QLabel(f.caption, frameAlarms);
        label->setBuddy(field->textDigits());
        alarms->addWidget(label, static_cast<int>(i / 2), static_cast<int>(i % 2) * 2);
        alarms->addWidget(field, static_cast<int>(i / 2), static_cast<int>(i % 2) * 2 + 1);
        drag->add(field);
    }
    grid->addWidget(frameAlarms, 0, 0, 1, 2);

    auto* frameIds = new QGroupBox("ID Entry and List", this);
    auto* ids = new QGridLayout(frameIds);
    textFilterID = new Spinval(frameIds);
    textFilterID->setNumType(numfield::UserDecimal);
    textFilterID->setNumMin(1);
    textFilterID->setNumMax(1023);
    textFilterID->setMaxLength(4);
    textFilterID->setToolTip("Enter ID to be Added to List");
    textNvxAddr = new Spinval(frameIds);
    textNvxAddr->setNumType(numfield::IpAddress);
    textNvxAddr->setNumFormat("0.0.0.0");
    textNvxAddr->setNumMin(16777216);
    textNvxAddr->setNumMax(4294967295.0);
    textNvxAddr->setMaxLength(15);
    textNvxAddr->setNumIncUpDn(1);
    textNvxAddr->setNumIncPageUpDn(256);
    textNvxAddr->setNumIncCtrlUpDn(65536);
    textNvxAddr->setNumIncCtrlPageUpDn(16777216);
    textNvxAddr->setText("127.0.0.1");
    drag->add(textFilterID);
    drag->add(textNvxAddr);
    comboFilterIDs = new QComboBox(frameIds);
    comboFilterIDs->setToolTip("Select ID from List to be Deleted");
    optionDefault = new QRadioButton("Default", frameIds);
    optionDefault->setAutoExclusive(false);
    auto* labelId = new QLabel("ID En&try:", frameIds);
    labelId->setBuddy(textFilterID->textDigits());
    auto* labelIpAddr = new QLabel("I&P Address:", frameIds);
    labelIpAddr->setBuddy(textNvxAddr->textDigits());
    auto* labelList = new QLabel("&ID List:", frameIds);
    labelList->setBuddy(comboFilterIDs);
    ids->addWidget(labelId, 0, 0);
    ids->addWidget(textFilterID, 0, 1);
    ids->addWidget(labelIpAddr, 1, 0);
    ids->addWidget(textNvxAddr, 1, 1);
    ids->addWidget(labelList, 2, 0);
    ids->addWidget(comboFilterIDs, 2, 1);
    ids->addWidget(optionDefault, 3, 1);
    buttonAdd = new QPushButton("&Add ID", frameIds);
    buttonAdd->setToolTip("Add the ID to the List");
    buttonDelete = new QPushButton("&Delete ID", frameIds);
    buttonDelete->setToolTip("Delete the ID from the List");
    ids->addWidget(buttonAdd, 0, 2);
    ids->addWidget(buttonDelete, 2, 2);
    grid->addWidget(frameIds, 1, 0, 1, 2);

    buttonOpen = new QPushButton("O&pen", this);
    buttonOpen->setToolTip("Open a File Containing Diagnostic Info");
    buttonSave = new QPushButton("&Save", this);
    buttonSave->setToolTip("Save a File Containing Diagnostic Info");
    buttonSaveAs = new QPushButton("Sa&ve As", this);
    buttonSaveAs->setToolTip("Save a File Containing Diagnostic Info");
    buttonOk = new QPushButton("&OK", this);
    buttonOk->setToolTip("Close the Window and Save the Data");
    buttonCancel = new QPushButton("&Cancel", this);
    buttonCancel->setToolTip("Close the Window and Do NOT Save the Data");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {buttonOpen, buttonSave, buttonSaveAs, buttonOk, buttonCancel})
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(new QLabel("File:", this), 3, 0);
    labelFilename = new QLabel(this);
    grid->addWidget(labelFilename, 3, 1);

    connect(buttonAdd, &QPushButton::clicked, this, [this] { buttonAdd_Click(); });
    connect(buttonDelete, &QPushButton::clicked, this, [this] { buttonDelete_Click(); });
    connect(buttonOpen, &QPushButton::clicked, this, [this] { buttonOpen_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonSaveAs, &QPushButton::clicked, this, [this] { buttonSaveAs_Click(); });
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    AddDefaultButtons(this, buttonOk, buttonCancel);
    connect(optionDefault, &QRadioButton::clicked, this, [this] { optionDefault_Click(); });
    connect(comboFilterIDs, &QComboBox::activated, this, [this](int i) { comboFilterIDs_Click(i); });
    for (Spinval* f : {textFilterID, textNvxAddr})
        f->KeyPress = [this](int& keyAscii) {
            if (keyAscii == 13) {
                keyAscii = 0;
                buttonAdd_Click();
            }
        };
}

void formDiagFilt::activate() {
    if (sub_) shell_.mdiArea()->setActiveSubWindow(sub_);
}

// loaded_ must be set here, or closeEvent would skip its question and Unload would do nothing.
// Marking the entry as opened is what lets SaveFormParameters write anything for this run.
void formDiagFilt::Form_Load(QMdiSubWindow* sub) {
    sub_ = sub;
    loaded_ = true;
    entry_.openedThisRun = true;
    labelFilename->setText(PathText(entry_.diaFileName));
    logic = DiagFiltLogic{};
    logic.loadFromModule();
    showIdList();
    showLimits();
}

void formDiagFilt::showIdList() {
    updating_ = true;
    comboFilterIDs->clear();
    for (const DiagFiltEntry& e : logic.entries) comboFilterIDs->addItem(QString::number(e.id), e.id);
    comboFilterIDs->setCurrentIndex(logic.selected);
    updating_ = false;
    // The combo box sends `activated` only for the user's own choice, so the fields for the
    // selected entry are filled by this direct call. updating_ must be off by now, as the handler
    // returns at once while it is on.
    comboFilterIDs_Click(logic.selected);
}

void formDiagFilt::comboFilterIDs_Click(int index) {
    if (updating_) return;
    logic.select(index);
    if (logic.selected < 0) {
        optionDefault->setChecked(false);
        return;
    }
    const DiagFiltEntry& e = logic.entries[static_cast<size_t>(logic.selected)];
    textFilterID->setNumVal(e.id);
    // An entry without an address (-1) is shown as 127.0.0.1. That is display only: the entry
    // keeps -1 until Add stores what the field holds.
    textNvxAddr->setNumVal(e.address < 0 ? kLoopbackAddress : e.address);
    optionDefault->setChecked(logic.selectedIsDefault());
}

void formDiagFilt::showLimits() {
    for (size_t i = 0; i < kLimitFields.size(); ++i)
        alarmFields[i]->setNumVal(logic.limits.*kLimitFields[i].member);
}

// Gives the limits as typed, not yet clamped; applyEdits pulls them into range. The program's
// tables see none of them before writeFile calls this.
DiagAlarmLimits formDiagFilt::fieldLimits() const {
    DiagAlarmLimits l;
    for (size_t i = 0; i < kLimitFields.size(); ++i)
        l.*kLimitFields[i].member = static_cast<float>(alarmFields[i]->NumVal());
    return l;
}

void formDiagFilt::optionDefault_Click() {
    // The default can be moved, not switched off.
    logic.makeSelectedDefault();
    // A click on the button when it is on switches it off, so its state is read back from the
    // logic, which switches it on again.
    optionDefault->setChecked(logic.selectedIsDefault());
}

void formDiagFilt::buttonAdd_Click() {
    // The rounded value is held to plus or minus 1000000 before the cast, since converting a
    // double beyond the int32_t range is undefined. An ID that far out is still refused by add,
    // and the list is then left as shown.
    const double id = std::nearbyint(textFilterID->NumVal());
    if (logic.add(static_cast<int32_t>(std::clamp(id, -1e6, 1e6)), textNvxAddr->NumVal())) showIdList();
    textFilterID->textDigits()->setFocus();
}

void formDiagFilt::buttonDelete_Click() {
    // The ID comes from the list's text, so the entry shown there is removed, not the number
    // standing in the entry field.
    const auto id = TextToInt16(comboFilterIDs->currentText().toStdString());
    if (id) logic.remove(*id);
    logic.dataChanged = true;
    showIdList();
    comboFilterIDs->setFocus();
}

// Commits first and writes second, because the file is written from the program's tables. The
// tables therefore hold the edits even when the write fails; the false return lets callers keep
// the changed mark, the old file name or the open window.
bool formDiagFilt::writeFile() {
    logic.applyEdits(fieldLimits());
    showLimits();
    if (!writeDiaFile(entry_.diaFileName, diagIdList, diagAlarmLimits)) {
        std::string text = "Could not write " + entry_.diaFileName + "!";
        if (const std::string& reason = ini::LastWriteError(); !reason.empty()) text += "\r\n" + reason;
        MsgBoxNamingFiles(text, MsgButtons::Ok, MsgIcon::Exclamation, kCaption);
        return false;
    }
    labelFilename->setText(PathText(entry_.diaFileName));
    return true;
}

// Reading puts the file straight into the program's tables, so an opened file counts from here on,
// not only after a Save. The limits are clamped in the tables too, then the window takes a new
// copy, which drops its earlier edits and the changed mark. A cancelled dialog or a refused file
// leaves everything as it was.
void formDiagFilt::buttonOpen_Click() {
    FileDialogRequest r;
    r.title = "Open Alarm/Filter File";
    r.filter = kFilter;
    r.initialPath = entry_.diaFileName;
    const std::string chosen = ShowFileDialog(r);
    if (chosen.empty() || !ReadDiaFileTelling(chosen)) return;
    entry_.diaFileName = chosen;
    labelFilename->setText(PathText(chosen));
    diagAlarmLimits = ClampAlarmLimits(diagAlarmLimits);
    logic.loadFromModule();
    showIdList();
    showLimits();
    logic.dataChanged = false;
}

// Save clears the changed mark once the edits are written. A Save As it falls back to that is
// cancelled or fails has written nothing, so the mark stays and closing still asks about the edits.
// Save As by itself leaves the mark as it was.
bool formDiagFilt::buttonSave_Click() {
    const bool written = FileExists(entry_.diaFileName) ? writeFile() : buttonSaveAs_Click();
    if (written) logic.dataChanged = false;
    return written;
}

bool formDiagFilt::buttonSaveAs_Click() {
    FileDialogRequest r;
    r.save = true;
    r.title = "Save Alarm/Filter File";
    r.filter = kFilter;
    r.initialPath = entry_.diaFileName;
    const std::string chosen = ShowFileDialog(r);
    if (chosen.empty()) return false;
    // The window stays on its file until the new one is written.
    const std::string previous = entry_.diaFileName;
    // writeFile takes its path from entry_.diaFileName, so the new name has to go in before the
    // call and the old one comes back if the write fails.
    entry_.diaFileName = chosen;
    if (writeFile()) return true;
    entry_.diaFileName = previous;
    return false;
}

// Takes the same way as the user's own close, so unsaved changes are asked about. Closing the
// sub-window makes Qt close this form too, which brings the question up in closeEvent.
void formDiagFilt::buttonOk_Click() {
    closingByCode_ = true;
    if (sub_) {
        sub_->close();
    } else {
        close();
    }
    closingByCode_ = false;
}

// With the mark cleared and the form unloaded directly, no question comes up. Only uncommitted
// edits are dropped: what a Save or an Open put into the tables stays.
void formDiagFilt::buttonCancel_Click() {
    logic.dataChanged = false;
    Unload();
}

// An unchanged list, or a program that is closing down, lets the window go without a question. Yes
// writes to the current file name at once, without the Save As dialog that the Save button can
// fall back to.
bool formDiagFilt::queryUnload() {
    if (!logic.dataChanged || shell_.closingDown()) return true;
    const MsgResult answer =
        MsgBox("Save Data before closing?", MsgButtons::YesNoCancel, MsgIcon::None, kCaption);
    if (answer == MsgResult::Cancel) return false;
    // A save that fails keeps the window, and the edits, open.
    if (answer == MsgResult::Yes) return writeFile();
    return true;
}

void formDiagFilt::closeEvent(QCloseEvent* event) {
    if (!loaded_ || queryUnload()) {
        Unload();
        event->accept();
    } else {
        event->ignore();
    }
}

// The place is read while the sub-window still exists. loaded_ goes off before the deletion is
// requested, so a later close event or second call finds nothing left to do.
void formDiagFilt::Unload() {
    if (!loaded_) return;
    TakeWindowPlace(sub_, entry_.place);
    loaded_ = false;
    DeleteLaterOutsideModals(sub_);
}

void DiagFiltWindow::show(const WindowOptions&) {
    if (loaded()) {
        focus();
        return;
    }
    auto* form = new formDiagFilt(shell_, *this);
    open(form, [this](QMdiSubWindow* sub) { PutWindowAtPlace(sub, place); });
}

// This runs for the settings, not for an open window. Without a stored name the default file in
// the program folder is taken; if the file is refused the tables stay as they are, yet its name is
// kept.
void DiagFiltWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, place);
    diaFileName = ReadIniValue(fileName, sectionName, "Alarm/Filter Filename",
                               platform::ProgramFolder() + "/" + kDefaultDiaFileName);
    ReadDiaFileTelling(diaFileName);
}

void DiagFiltWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    // A run in which the window was never opened leaves its settings and the data file untouched.
    if (!openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, place);
    WriteSetting(fileName, sectionName, "Alarm/Filter Filename", diaFileName);
    // The table's edits would be lost with a failed write: it is told with the settings'.
    if (!writeDiaFile(diaFileName, diagIdList, diagAlarmLimits)) NoteUnsavedFile(diaFileName);
}

}  // namespace tgx
