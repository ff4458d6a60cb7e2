#include "shell/mdimain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QIconEngine>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "controls/framesizer/framefit.h"
#include "core/datafile.h"
#include "core/defaults.h"
#include "core/filenames.h"
#include "core/importtvr.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/radiospecfile.h"
#include "core/testfile.h"
#include "core/transceiver.h"
#include "deck/deckmodels.h"
#include "deck/radiotables.h"
#include "link/classcomm.h"
#include "link/portswap.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "platform/userfile.h"
#include "programming/flashimage.h"
#include "shell/arrange.h"
#include "shell/formabout.h"
#include "shell/identity.h"
#include "shell/mdimain_internal.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "shell/version.h"
#include "util/bytes.h"
#include "util/crc32.h"
#include "windowbase/editops.h"
#include "windowbase/frontwindow.h"

namespace tgx {

namespace {

bool FileMissing(const std::string& name) {
    return platform::CheckUserFile(name).status != platform::FileStatus::Regular;
}

// The common file dialog: the file type's own filter first, opened on the current file.
std::string AskFile(bool save, const char* title, const char* ownFilter, const char* extension,
                    const std::string& folder, const std::string& name) {
    FileDialogRequest r;
    r.save = save;
    r.title = title;
    r.filter = std::string(ownFilter) + "|All Files (*.*)|*.*";
    r.initialPath = folder + "/" + name;
    r.confirmOverwrite = save;
    r.openExistingOnly = false;  // the extension is added below, and a name not there is told below
    const std::string chosen = ShowFileDialog(r);
    if (chosen.empty()) return {};
    const bool dotted = GetFileNamePart(chosen).find('.') != std::string::npos;
    const std::string withExtension = dotted ? chosen : chosen + "." + extension;
    if (save) return withExtension;
    // A file named without an extension is opened by its own name where the name with the
    // extension is not there; a reader would say nothing of a file that is not there at all.
    const auto there = [](const std::string& path) {
        return platform::CheckUserFile(path).status != platform::FileStatus::Missing;
    };
    if (there(withExtension)) return withExtension;
    if (!dotted && there(chosen)) return chosen;
    MsgBoxNamingFiles(dotted ? "The file " + chosen + " was not found."
                             : "Neither " + withExtension + " nor " + chosen + " was found.",
                      MsgButtons::Ok, MsgIcon::Exclamation, title);
    return {};
}

std::string AskFile(bool save, const char* title, const char* ownFilter, const char* extension,
                    const std::string& current) {
    return AskFile(save, title, ownFilter, extension, GetFolderPart(current), GetFileNamePart(current));
}

constexpr const char* kDataFilter = "Data Files (*.dat)|*.dat";
constexpr const char* kTalvoraFilter = "Data Files (*.tvr)|*.tvr";
constexpr const char* kTestFilter = "Test Files (*.tst)|*.tst";
constexpr const char* kCodeFilter = "Program Files (*.bin)|*.bin";

}  // namespace

// ---- menus

void MDIMain::buildMenus() {
    for (const MenuEntry& e : MenuTable()) {
        QMenu* parent = *e.parent ? menus_.at(e.parent) : nullptr;
        switch (e.kind) {
            case MenuKind::Menu: {
                QMenu* m = menuBar()->addMenu(e.caption);
                m->setObjectName(e.name);
                menus_[e.name] = m;
                break;
            }
            case MenuKind::Submenu: {
                QMenu* m = parent->addMenu(e.caption);
                m->setObjectName(e.name);
                menus_[e.name] = m;
                break;
            }
            case MenuKind::Separator:
                parent->addSeparator();
                break;
            case MenuKind::Item: {
                QAction* a = parent->addAction(e.caption);
                a->setObjectName(e.name);
                if (*e.shortcut) a->setShortcut(QKeySequence(e.shortcut));
                const std::string name = e.name;
                connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
                actions_[name] = a;
                break;
            }
        }
    }
    action("menuUtilsToolBar")->setCheckable(true);
    action("menuUtilsToolBar")->setChecked(true);
    connect(menus_.at("menuWindow"), &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });

    using W = WindowId;
    auto show = [this](W id) { return [this, id] { book_.showOrFocus(id); }; };
    commands_ = {
        {"menuFileOpen", [this] { openDataFile(); }},
        {"menuFileOpenTalvora", [this] { openTalvoraFile(); }},
        {"menuFileSave", [this] { saveDataFile(); }},
        {"menuFileSaveAs", [this] { SaveFileAs(); }},
        {"menuFileExit", [this] { close(); }},
        {"menuEditSetup",
         [this] {
             if (book_.loaded(W::formRadioParms)) {
                 book_.get(W::formRadioParms)->focus();
             } else if (book_.showOrFocus(W::formRadioParms)) {
                 dataChanged = true;
             }
         }},
        {"menuEditVersion",
         [this] {
             WindowOptions o;
             o.autoStart = true;
             book_.showOrFocus(W::formVerReqst, o);
         }},
        {"menuEditListInfo", show(W::formListRequest)},
        {"menuEditTalvoraReset",
         [this] { OpenParmsWindow(ParmsRdWrMode::TalvoraReset, false, true, false); }},
        {"menuEditProgCommentID", show(W::formProgCommentID)},
        {"menuEditProgram", [this] { OpenParmsWindow(ParmsRdWrMode::Program, false, true, true); }},
        {"menuEditReadParms",
         [this] { dataChanged = OpenParmsWindow(ParmsRdWrMode::Read, false, true, true) || dataChanged; }},
        {"menuEditCopyParms", [this] { OpenParmsWindow(ParmsRdWrMode::Copy, false, true, true); }},
        {"menuEditReadAll",
         [this] { dataChanged = OpenParmsWindow(ParmsRdWrMode::ReadAll, false, true, true) || dataChanged; }},
        {"menuEditCopyAll", [this] { OpenParmsWindow(ParmsRdWrMode::CopyAll, false, true, true); }},
        {"menuEditCopyNvxParms", [this] { OpenParmsWindow(ParmsRdWrMode::CopyNvx, false, true, true); }},
        {"menuEditCut",
         [this] {
             if (auto* sub = mdiArea_->activeSubWindow()) EditCut(sub->widget());
         }},
        {"menuEditCopy",
         [this] {
             if (auto* sub = mdiArea_->activeSubWindow()) EditCopy(sub->widget());
         }},
        {"menuEditPaste",
         [this] {
             if (auto* sub = mdiArea_->activeSubWindow()) EditPaste(sub->widget());
         }},
        {"Parms", [this] { RunCommand("menuEditSetup"); }},
        {"Read",
         [this] { dataChanged = OpenParmsWindow(ParmsRdWrMode::Read, true, true, true) || dataChanged; }},
        {"Program", [this] { RunCommand("menuEditProgram"); }},
        // Refused while a window's run works with a port (each port's one question of a change).
        {"menuUtilsSwapPorts", [] { SwapPorts(); }},
        {"menuUtilsToolBar", [this] { setToolBarEnabled(action("menuUtilsToolBar")->isChecked()); }},
        {"menuUtilsPort", show(W::formPortSettings)},
        {"menuUtilsPortStats", show(W::formComStats)},
        {"menuUtilsLinkTst", show(W::formLinkTst)},
        {"menuUtilsOffLineDiags", show(W::formOffLine)},
        {"menuUtilsOnLineDiags", show(W::formOnLine)},
        {"menuUtilsDiagFilter", show(W::formDiagFilt)},
        {"menuUtilsUserTest", show(W::formUserTest)},
        {"menuUtilsPacketTest", show(W::formPacketTst)},
        {"menuUtilsArrayTest", show(W::formTstArray)},
        {"menuUtilsPingTest", show(W::formPingTest)},
        {"menuUtilsTextPrimary", show(W::terminalTextPrimary)},
        {"menuUtilsTextSecondary", show(W::terminalTextSecondary)},
        {"menuUtilsTextTcp", show(W::terminalTextTcp)},
        {"menuUtilsTextUdp", show(W::terminalTextUdp)},
        {"menuUtilsHexPrimary", show(W::terminalHexPrimary)},
        {"menuUtilsHexSecondary", show(W::terminalHexSecondary)},
        {"menuUtilsHexTcp", show(W::terminalHexTcp)},
        {"menuUtilsHexUdp", show(W::terminalHexUdp)},
        {"menuProgramFirmware", [this] { programFirmware(); }},
        {"menuProgramBootCode", [this] { programBootCode(); }},
        {"menuProgramReadBootCodeVer",
         [this] {
             FlashJob job;
             job.readBootCodeVerOnly = true;
             if (!flashBusyToFront()) openFlash(job);
         }},
        {"menuProgramSelectFirmware", [this] { selectFirmwareFile(); }},
        {"menuProgramSelectBoot", [this] { selectBootFile(); }},
        {"menuProgramUpgradeBootcode", [this] { upgradeBootCode(); }},
        {"menuTestSelect", show(W::formProdTest)},
        {"menuTestEdit", show(W::formProdFreqs)},
        {"menuTestTune", show(W::formTune)},
        {"menuTestReadParms",
         [this] {
             if (OpenParmsWindow(ParmsRdWrMode::ReadProduction, false, true, true)) testFileInUse = false;
         }},
        {"menuTestWriteParms", [this] { OpenParmsWindow(ParmsRdWrMode::CopyProduction, false, true, true); }},
        {"menuTestPacketTest", show(W::formPacketTst)},
        {"menuTestOpen", [this] { openTestFile(); }},
        {"menuTestSave", [this] { saveTestFile(); }},
        {"menuTestSaveAs", [this] { saveTestFileAs(); }},
        {"menuTestLEDs", show(W::formTestLEDs)},
        {"menuTestProgSN", show(W::formProgSN)},
        {"menuEngTest", show(W::formEngTest)},
        {"menuEngTempComp", show(W::formTempComp)},
        {"menuEngUtils", [] {}},
        {"menuEngReadMem", show(W::formMemRead)},
        {"menuEngGetCurrent",
         [this] {
             WindowOptions o;
             o.currentParmsSet = CurrentParmsSet::WithTables;
             o.dstID = 0;
             book_.showOrFocus(W::formParmsGetCurrent, o);
         }},
        {"menuEngEraseParameters",
         [this] {
             FlashJob job;
             job.progEraseParms = true;
             if (!flashBusyToFront()) openFlash(job);
         }},
        {"menuEngPacketTest", show(W::formPacketTst)},
        {"menuEngArrayTest", show(W::formTstArray)},
        {"menuEngDiagTest", show(W::formDiagTst)},
        {"menuEngPortTest", show(W::formPortTest)},
        {"menuEngMicroScada", show(W::formMicroScada)},
        {"menuWindowArrange0", [this] { arrangeWindows(0); }},
        {"menuWindowArrange1", [this] { arrangeWindows(1); }},
        {"menuWindowArrange2", [this] { arrangeWindows(2); }},
        {"menuWindowArrange3", [this] { arrangeWindows(3); }},
        {"menuHelpContents", [this] { helpContents(); }},
        {"menuHelpAbout", [this] { formAboutMorl::Open(this, false); }},
    };
    // A window folder's own command for an item takes the place of the shell's.
    for (const MenuEntry& e : MenuTable())
        if (e.kind == MenuKind::Item)
            if (const MenuCommand* command = RegisteredMenuCommand(e.name))
                commands_[e.name] = [this, run = *command] { run(*this); };
}

void MDIMain::ApplyMenuGating() {
    const ModeFlags flags = CurrentFlags();
    for (const MenuEntry& e : MenuTable()) {
        QAction* a = nullptr;
        if (e.kind == MenuKind::Item) a = actions_.at(e.name);
        if (e.kind == MenuKind::Menu || e.kind == MenuKind::Submenu) a = menus_.at(e.name)->menuAction();
        if (!a) continue;
        a->setVisible(MenuOffered(e.gate, flags));
        a->setEnabled(e.kind == MenuKind::Item ? MenuEnabled(e, flags) : MenuOffered(e.gate, flags));
    }
    if (toolbarTest_) {
        for (QAction* a : toolbarTest_->actions()) {
            const std::string key = Latin1Bytes(a->objectName());
            if (key == "Parms") a->setEnabled(ToolWindowBuilt(WindowId::formRadioParms));
            if (key == "Read" || key == "Program") a->setEnabled(ToolWindowBuilt(WindowId::formParmsRdWr));
        }
    }
}

QAction* MDIMain::action(const std::string& name) const {
    auto it = actions_.find(name);
    if (it != actions_.end()) return it->second;
    if (toolbarTest_)
        for (QAction* a : toolbarTest_->actions())
            if (a->objectName() == Latin1Text(name)) return a;
    return nullptr;
}

QMenu* MDIMain::menu(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void MDIMain::RunCommand(const std::string& name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return;
    // A menu item or a toolbar button is the person's own choice: what it meets on either line (a
    // window it opens refused, that window's first request) is told, once.
    const classComm::UserSend onPrimary(portPrimary());
    const classComm::UserSend onSecondary(portSecondary());
    it->second();
}

// ---- transfer window

bool MDIMain::OpenParmsWindow(ParmsRdWrMode mode, bool autoStart, bool autoReset, bool copyWorkingParms) {
    ToolWindow* w = book_.get(WindowId::formParmsRdWr);
    if (!w) return false;
    // The user's transfer is no run's: while any run holds the line (a flash with the modem in its
    // boot loader, a keyed calibration) it would go into that run's modem. Told each time, a command.
    {
        const classComm::UserSend person(portPrimary());
        if (portPrimary().Refuses(nullptr, classComm::LineAct::Send)) return false;
    }
    if (w->loaded()) {
        if (w->parmMode() != mode)
            MsgBox(RunRefusalText(w->caption()), MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
        w->focus();
        return false;
    }
    // Only a transfer that really starts may take the document as the modem's set.
    if (copyWorkingParms) currentParms = workingParms;
    // As another window's opening, but the user's command may wait for OK or ask before the reset,
    // and it commits or checks the document first.
    WindowOptions o = UnattendedTransferOptions(mode, workingParms.Device0Parms.originAddress);
    o.autoStart = autoStart;
    o.autoReset = autoReset;
    o.check4ParmChanges = true;
    w->show(o);
    return true;
}

// ---- data and test files

bool MDIMain::commitEditor() {
    ToolWindow* editor = book_.get(WindowId::formRadioParms);
    return !(editor && editor->loaded()) || editor->SaveChanges();
}

// A write that failed is told with the reason the settings layer gives, and changes no name or mark:
// the document still differs from every file.
void MDIMain::tellWriteFailure(const char* kind, const std::string& name) {
    std::string text = std::string("The ") + kind + " file " + name + " could not be written.";
    if (const std::string& reason = ini::LastWriteError(); !reason.empty()) text += "\r\n" + reason;
    MsgBoxNamingFiles(text, MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
}

// An editor that refuses its values (a frequency that fails its checks) lets nothing be written.
bool MDIMain::writeDataFile(const std::string& name) {
    if (!commitEditor()) return false;
    if (!SaveDataFile(name, workingParms)) {
        tellWriteFailure("data", name);
        return false;
    }
    dataFileName = name;
    dataFileOnDisk_ = name;
    DisplayFilenames();
    dataChanged = false;
    return true;
}

bool MDIMain::saveDataFile() {
    if (FileMissing(dataFileName)) return SaveFileAs();
    return writeDataFile(dataFileName);
}

bool MDIMain::SaveFileAs() {
    const std::string name = AskFile(true, "Save User Data File As", kDataFilter, "dat", dataFileName);
    return !name.empty() && writeDataFile(name);
}

bool MDIMain::askToSaveBeforeReplacing() {
    if (!dataChanged) return true;
    switch (MsgBox("Save Data before opening another file?", MsgButtons::YesNoCancel, MsgIcon::Question,
                   "Save Data")) {
        case MsgResult::Cancel:
            return false;
        case MsgResult::Yes:
            return saveDataFile();
        default:
            return true;
    }
}

void MDIMain::openDataFile() {
    if (!askToSaveBeforeReplacing()) return;
    const std::string name = AskFile(false, "Open User Data File", kDataFilter, "dat", dataFileName);
    if (name.empty() || !Taken(LoadDataFile(workingParms, name), "data file", name)) return;
    dataFileName = name;
    dataFileOnDisk_ = name;
    DisplayFilenames();
    if (ToolWindow* editor = book_.get(WindowId::formRadioParms)) editor->UpdateChanges();
    dataFileOpened = true;
    // The document now is the file just read; what was unsaved was saved or given up above.
    dataChanged = false;
}

void MDIMain::openTalvoraFile() {
    if (!askToSaveBeforeReplacing()) return;
    const std::string start = GetFolderPart(dataFileName) + "/" + ChangeFileExtension(dataFileName, "tvr");
    const std::string name = AskFile(false, "Open User Talvora Data File", kTalvoraFilter, "tvr", start);
    if (name.empty() || !Taken(ImportSetupFile(workingParms, name), "Talvora data file", name)) return;
    // The document keeps the export's folder, so a later Save writes beside it rather than into
    // whatever the current folder happens to be.
    dataFileName = GetFolderPart(name) + "/" + ChangeFileExtension(name, "dat");
    DisplayFilenames();
    if (ToolWindow* editor = book_.get(WindowId::formRadioParms)) editor->UpdateChanges();
    // Imported values exist in no data file yet: closing must offer to save them.
    dataChanged = true;
}

void MDIMain::openTestFile() {
    const std::string name = AskFile(false, "Open Test File", kTestFilter, "tst", testFileName);
    if (name.empty() || !Taken(LoadTestFile(testParms, name), "test file", name)) return;
    testFileName = name;
    DisplayFilenames();
    if (ToolWindow* editor = book_.get(WindowId::formProdFreqs)) editor->UpdateChanges();
    testFileInUse = true;
}

void MDIMain::saveTestFile() {
    if (FileMissing(testFileName)) return saveTestFileAs();
    writeTestFile(testFileName);
}

void MDIMain::saveTestFileAs() {
    const std::string name = AskFile(true, "Save Test File As", kTestFilter, "tst", testFileName);
    if (!name.empty()) writeTestFile(name);
}

// Only a test file that was written becomes the one in use, to be named at shut-down.
void MDIMain::writeTestFile(const std::string& name) {
    if (ToolWindow* editor = book_.get(WindowId::formProdFreqs)) editor->SaveChanges();
    if (!SaveTestFile(name, testParms)) {
        tellWriteFailure("test", name);
        return;
    }
    testFileName = name;
    DisplayFilenames();
    testFileInUse = true;
}

// ---- ports

// The runs are the ports' to ask about (classComm::Refuses, the one question); the windows are the
// shell's to name and bring forward.
ToolWindow* MDIMain::windowOfRun(const classComm* port) const {
    // A window on no port's line (a ping over the network) or on the other port's is no run of this
    // one's; one whose run holds the line by itself is, registered or not.
    const auto onPort = [port](const ToolWindow* w) {
        if (!port) return true;
        const CommCallbacks* callbacks = w->portCallbacks();
        return (callbacks && port->RegisteredOnLine(callbacks)) ||
               (port->LineOwner() && port->LineOwner() == dynamic_cast<const QObject*>(callbacks));
    };
    const auto running = [this, &onPort](const QWidget* widget) -> ToolWindow* {
        for (const auto& entry : ToolWindowTable()) {
            ToolWindow* w = book_.get(entry.id);
            if (w && w->loaded() && w->portRunUnderWay() && onPort(w) && (!widget || w->holdsWidget(widget)))
                return w;
        }
        return nullptr;
    };
    const QList<QMdiSubWindow*> history = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (ToolWindow* w = (*it)->widget() ? running((*it)->widget()) : nullptr) return w;
    return running(nullptr);
}

ToolWindow* MDIMain::windowOf(const QObject* identity) const {
    if (!identity) return nullptr;
    const auto* widget = qobject_cast<const QWidget*>(identity);
    for (const auto& entry : ToolWindowTable()) {
        ToolWindow* w = book_.get(entry.id);
        if (!(w && w->loaded())) continue;
        if (dynamic_cast<const QObject*>(w->portCallbacks()) == identity ||
            (widget && w->holdsWidget(widget)))
            return w;
    }
    return nullptr;
}

void MDIMain::refuseForRunOf(const QObject* owner, bool tell, bool forward) {
    ToolWindow* holder = windowOf(owner);
    if (tell)
        MsgBox(RunRefusalText(holder ? holder->caption() : std::string("another window's run")),
               MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
    if (forward) frontToRun(holder);
}

void MDIMain::frontToRun(ToolWindow* holder) {
    if (!holder || !holder->loaded()) return;
    ToolWindow* target = holder;
    for (const auto& entry : ToolWindowTable())
        if (ToolWindow* step = book_.get(entry.id);
            step && step->loaded() && holder->runWorksThrough(entry.id))
            target = step;
    // A minimised run goes on where it is: bringing it back would hand the front on again.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget() && target->holdsWidget(sub->widget()) && sub->isMinimized()) return;
    // A run that holds its line by itself (a flash) goes on in front with its step windows, and a
    // step's own start waits for its window to be in front: their activations run. Any other run is
    // shown, not run again: its activation would start its work over (a test mode entered afresh, a
    // keyed transmitter switched off).
    if (target != holder || holder->runHoldsLine(portPrimary()) || holder->runHoldsLine(portSecondary())) {
        target->focus();
        return;
    }
    const QuietFront quiet;
    target->focus();
}

bool MDIMain::openingRefused(const ToolWindow& window) {
    const CommCallbacks* callbacks = window.portCallbacks();
    if (!callbacks) return false;
    const auto* who = dynamic_cast<const QObject*>(callbacks);
    // Told where the person's own menu choice or press opened or brought forward the window (the
    // command says so where it is handled); a window a run or a reply opens (a settings fetch after a
    // restart), and one the front is handed on to, is refused in silence.
    for (classComm* port : {&portPrimary(), &portSecondary()})
        if (port->RegisteredOnLine(callbacks) && port->Refuses(who, classComm::LineAct::Open)) return true;
    return false;
}

// ---- program code

bool MDIMain::flashBusyToFront() {
    ToolWindow* w = book_.get(WindowId::formProgFlash);
    if (!(w && w->loaded() && w->busy())) return false;
    w->focus();
    return true;
}

void MDIMain::openFlash(const FlashJob& job) {
    WindowOptions o;
    o.flash = job;
    book_.openAfresh(WindowId::formProgFlash, o);
}

void MDIMain::programFirmware() {
    if (flashBusyToFront()) return;
    if (FileMissing(firmwareFileName)) return selectFirmwareFile();
    FlashJob job;
    job.progAppCode = true;
    job.checkExtTurnOn = true;
    openFlash(job);
}

void MDIMain::programBootCode() {
    if (flashBusyToFront()) return;
    if (MsgBox("Programming Boot Code requires ReProgramming the Firmware!\r\nMake sure both Files are "
               "Selected.\r\nDo you want to Continue?",
               MsgButtons::OkCancel, MsgIcon::None, "Program Boot Code / Firmware") != MsgResult::Ok)
        return;
    if (FileMissing(bootFileName)) return selectBootFile();
    if (FileMissing(firmwareFileName)) return selectFirmwareFile();
    FlashJob job;
    job.progBootCode = true;
    job.checkExtTurnOn = true;
    openFlash(job);
}

void MDIMain::upgradeBootCode() {
    if (flashBusyToFront()) return;
    // The boot code file comes with the program under its own letter case, which the name in the
    // settings need not share.
    if (const std::string found = platform::FindFileIgnoringCase(bootFileName); !found.empty())
        bootFileName = found;
    const std::string bootName = GetFileNamePart(bootFileName);
    MsgBoxRequest r;
    r.text =
        "Please contact Customer Service before proceeding further (see Help File - Contact Info).\r\n"
        "Improper completion of this Upgrade Process could result in a Non-Functioning Modem.\r\n\r\n"
        "Upgrading Requires the Firmware File and Boot Code File (" +
        bootName + ").\r\nThe " + bootName +
        " is included with the Installation of this Program.\r\n"
        "Make sure both Files are Available.\r\n"
        "Do you want to Continue?";
    r.title = "Upgrade Boot Code";
    r.icon = MsgIcon::Critical;
    r.buttons = MsgButtons::OkCancel;
    r.defaultButton = 2;
    r.helpContext = kHelpUpgrade;
    r.coding = MsgTextCoding::System;
    if (ShowMessageBox(r) != MsgResult::Ok) return;
    if (FileMissing(bootFileName)) {
        std::string text = "The Talvora Boot Code File, " + bootFileName + "\r\ncan NOT be found!";
        if (const std::string line = MissingImageLine(bootFileName); !line.empty()) text += "\r\n" + line;
        MsgBoxNamingFiles(text, MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
        return;
    }
    if (FileMissing(firmwareFileName)) return selectFirmwareFile();
    FlashJob job;
    job.progAppCode = true;
    job.checkExtTurnOn = true;
    job.upgradeBootCode = true;
    openFlash(job);
}

void MDIMain::selectFirmwareFile() {
    const std::string name = AskFile(false, "Select Firmware File", kCodeFilter, "bin", firmwareFileName);
    if (!name.empty()) firmwareFileName = name;
}

void MDIMain::selectBootFile() {
    const std::string name = AskFile(false, "Select Modem Boot File", kCodeFilter, "bin", bootFileName);
    if (!name.empty()) bootFileName = name;
}

// ---- windows and help

void MDIMain::arrangeWindows(int index) {
    switch (index) {
        case 0:
            CascadeWindows(mdiArea_);
            break;
        case 1:
            TileWindows(mdiArea_, Tiling::OneAboveTheOther);
            break;
        case 2:
            TileWindows(mdiArea_, Tiling::SideBySide);
            break;
        default:
            ArrangeIcons(mdiArea_);
            break;
    }
    // The menu bar, left holding the keyboard by a menu shut with Escape before this one, gives it
    // back to itself as the menu closes: the window in front takes it once that is done, on the
    // control that had it.
    QTimer::singleShot(0, this, [this] {
        QMdiSubWindow* sub = mdiArea_->activeSubWindow();
        if (!sub || !sub->widget() || sub->isMinimized()) return;
        if (QWidget* focus = QApplication::focusWidget(); focus && sub->isAncestorOf(focus)) return;
        if (QWidget* had = sub->widget()->focusWidget(); had && had->isEnabled() && had->isVisible())
            had->setFocus(Qt::OtherFocusReason);
        else
            TakeKeyboardFocus(sub);
    });
}

void MDIMain::fillWindowMenu() {
    QMenu* m = menus_.at("menuWindow");
    for (QAction* a : m->actions())
        if (a->property("windowListItem").toBool()) {
            m->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList();
    if (subs.isEmpty()) return;
    QAction* sep = m->addSeparator();
    sep->setProperty("windowListItem", true);
    int i = 1;
    for (QMdiSubWindow* s : subs) {
        QAction* a = m->addAction(WindowListText(i++, s->windowTitle()));
        a->setProperty("windowListItem", true);
        a->setCheckable(true);
        a->setChecked(s == mdiArea_->activeSubWindow());
        QPointer<QMdiSubWindow> target = s;
        connect(a, &QAction::triggered, this, [target] {
            if (target) BringToFront(target);
        });
    }
}

void MDIMain::helpContents() {
    QMdiSubWindow* sub = mdiArea_->activeSubWindow();
    if (!sub || !sub->widget()) {
        ShowHelpContents();
        return;
    }
    auto contextOf = [](const QWidget* w) { return w ? w->property("HelpContextID").toInt() : 0; };
    if (int id = contextOf(sub->widget()->focusWidget())) {
        ShowHelpContext(id);
    } else if (int wid = contextOf(sub->widget())) {
        ShowHelpContext(wid);
    } else {
        ShowHelpContents();
    }
}

}  // namespace tgx
