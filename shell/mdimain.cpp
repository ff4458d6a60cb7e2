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
#include "core/util/bytes.h"
#include "core/util/crc32.h"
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
#include "shell/formabout.h"
#include "shell/identity.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "shell/version.h"
#include "transfer/editops.h"

namespace tgx {

namespace {

// Placement used when the settings file has none, in pixels.
constexpr int kDesignLeft = 40, kDesignTop = 40, kDesignWidth = 1000, kDesignHeight = 720;

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
std::string FromLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}

bool FileMissing(const std::string& name) {
    return platform::CheckUserFile(name).status != platform::FileStatus::Regular;
}

ModeFlags CurrentFlags() {
    return {engineeringFlag, productionFlag, debugFlag};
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
    std::string chosen = ShowFileDialog(r);
    if (chosen.empty()) return {};
    if (GetFileNamePart(chosen).find('.') == std::string::npos) chosen += std::string(".") + extension;
    return chosen;
}

std::string AskFile(bool save, const char* title, const char* ownFilter, const char* extension,
                    const std::string& current) {
    return AskFile(save, title, ownFilter, extension, GetFolderPart(current), GetFileNamePart(current));
}

constexpr const char* kDataFilter = "Data Files (*.dat)|*.dat";
constexpr const char* kTalvoraFilter = "Data Files (*.tvr)|*.tvr";
constexpr const char* kTestFilter = "Test Files (*.tst)|*.tst";
constexpr const char* kCodeFilter = "Program Files (*.bin)|*.bin";

// A file that is there but could not be taken is told; a missing one passes silently, as before.
bool Taken(const FileLoadResult& result, std::string_view kind, const std::string& name) {
    if (result.refused())
        MsgBox(FileRefusedText(kind, name, result), MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
    return static_cast<bool>(result);
}

// A record start the firmware does not share makes every calibration table and serial number
// programmed from here one the modem refuses, so a start that could not be taken is told.
void TellRefusedRecordCrcStart(const std::string& settingsFile) {
    std::string refused;
    if (LoadRecordCrcStart(settingsFile, &refused)) return;
    MsgBox(std::string("Settings file, section \"") + kChecksumsSection + "\": \"" + kRecordCrcStartKey +
               "=" + refused +
               "\" is no CRC start value (a decimal number, or 0x and up to eight hexadecimal digits, below "
               "0xFFFFFFFF).\r\nThe built-in value 0x" +
               DWordToHex(RecordCrcStart()) +
               " is used instead: a modem whose firmware starts from another value refuses the calibration "
               "tables and serial numbers programmed now.",
           MsgButtons::Ok, MsgIcon::Exclamation, kProgramTitle);
}

// A picture of the style's own, made when it is first drawn. The style makes one from image files of
// several sizes and decodes them all at once, which would cost the start-up more than the rest of
// the toolbar; drawn, it is the style's picture as ever.
class StyleIconEngine : public QIconEngine {
  public:
    StyleIconEngine(const QWidget* owner, QStyle::StandardPixmap which) : owner_(owner), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // The sizes asked for here are in device pixels already: the style's icon is asked at ratio 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // The style's pictures are pixmaps: the size one is drawn at is the size of its pixmap.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new StyleIconEngine(*this); }

  private:
    StyleIconEngine(const StyleIconEngine&) = default;
    const QIcon& icon() {
        if (!made_) {
            made_ = true;
            icon_ = (owner_ ? owner_->style() : QApplication::style())->standardIcon(which_, nullptr, owner_);
        }
        return icon_;
    }

    QPointer<const QWidget> owner_;
    QStyle::StandardPixmap which_;
    bool made_ = false;
    QIcon icon_;
};

}  // namespace

PortControls RealPortControls(const std::string& settingsFile) {
    PortControls c;
    c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
    c.commSecondary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
    c.tcpPrimary = std::make_unique<platform::NetSocket>();
    c.tcpSecondary = std::make_unique<platform::NetSocket>();
    c.udpPrimary = std::make_unique<platform::NetSocket>();
    c.udpSecondary = std::make_unique<platform::NetSocket>();
    c.icmpPrimary = std::make_unique<platform::NetSocket>();
    c.icmpSecondary = std::make_unique<platform::NetSocket>();
    return c;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const char* size : {"16", "32", "64"})
        icon.addFile(QString(":/icons/talvoragx-%1.png").arg(QLatin1String(size)));
    return icon;
}

MDIMain::MDIMain(std::string commandLine, PortControlsFactory portControls)
    : portControlsFactory_(std::move(portControls)) {
    setObjectName("MDIMain");
    // Every window of the program, its boxes and dialogs included, carries the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(mdiArea_);
    // A window that opens or comes to the front takes the keyboard, once its own activation (which
    // may enable or lock its controls) has run.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!sub) return;
        QTimer::singleShot(0, sub, [this, sub] {
            if (mdiArea_->activeSubWindow() == sub && isActiveWindow()) TakeKeyboardFocus(sub);
        });
    });
    timerUnload_ = new QTimer(this);
    timerUnload_->setSingleShot(true);
    timerUnload_->setInterval(kUnloadDelayMs);
    connect(timerUnload_, &QTimer::timeout, this, [this] {
        timerUnload_->stop();
        if (atsRun) close();
    });
    timerPrimaryPolling_ = new QTimer(this);
    timerSecondaryPolling_ = new QTimer(this);
    sizerControl_ = new controlFramefit(this);
    sizerControl_->setMinTrackWidth(kMinTrackWidthTwips);
    sizerControl_->setMinTrackHeight(kMinTrackHeightTwips);
    setGeometry(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    Form_Load(commandLine);
}

MDIMain::~MDIMain() {
    // A splash still up goes with this window; its end is no start-up any more.
    if (splash_) splash_->disconnect(this);
    SetSwapPortsHooks({});
    // The port objects hold the controls by pointer; they go first.
    if (!unloaded_ && portsBound_) ReleaseCommPorts();
    book_.clear();
}

// ---- start-up

void MDIMain::Form_Load(const std::string& commandLine) {
    atsRun = false;
    InitHelp(this);
    setWindowTitle(kFileDescription);
    debugFlag = false;
    engineeringFlag = false;
    productionFlag = false;
    ModeFlags flags = CurrentFlags();
    const CommandLineResult cmd = ApplyCommandLine(commandLine, flags);
    engineeringFlag = flags.engineering;
    productionFlag = flags.production;
    debugFlag = flags.debug;
    if (cmd.atsRun) {
        atsRun = true;
        atsFileName = cmd.atsFileName;
    }
    freqWarpEnabled = false;
    ApplyMenuGating();
    programPartNumber = ProgramPartNumber(engineeringFlag, productionFlag);
    SetDefaultFileNames();
    book_.create(*this);
    const std::string ini = GetIniFileName();
    {
        // Every window reads its keys one by one, some of them from files that are not there: each
        // file is looked at once. No box can show in here.
        ini::ReadScope settingsReads;
        RestoreFormParameters(ini, kMainWindowSection);
        book_.restoreAll(ini);
        ReadFileNames(ini, productionFlag);
    }
    TellRefusedRecordCrcStart(ini);
    Taken(InitRadioTables(), "radio-spec file", RadioSpecsFileName());
    GetWorkingRadioSpecs(testParms);
    if (engineeringFlag) MarkAllDecksAvailable();
    workingParms.RadioInfo.radioType = workingRadioSpecs.radioType;
    workingParms.RadioInfo.radioRange = workingRadioSpecs.radioRange;
    BuildDefaultParameters(workingParms, true);
    testFileInUse = false;
    if (!Taken(LoadTestFile(testParms, testFileName), "test file", testFileName))
        testFileName = DefaultFileName("default.tst");
    dataFileOpened = false;
    if (!Taken(LoadDataFile(workingParms, dataFileName), "data file", dataFileName))
        dataFileName = DefaultFileName("default.dat");
    DisplayFilenames();
    bindPorts(ini, cmd.dmpBaudRate);
    DisplayComPorts();
    LoadQ610RssiTable(q610RssiTable);
    LoadQ620RssiTable(q620RssiTable);
    LoadQ690RssiTable(q690RssiTable);
    LoadQ657RssiTable(q657RssiTable);
    LoadQ647RssiTable(q647RssiTable);
    if (atsRun) {
        ToolWindow* current = book_.get(WindowId::formParmsGetCurrent);
        if (current) {
            WindowOptions o;
            o.parmMode = 2;
            o.dstID = 0;
            current->RegisterForParms(this);
            current->show(o);
        } else {
            // Without the window that reads the modem the job can only fail, and a job must end.
            bool found = false, mismatch = false;
            UpdateParms(found, mismatch);
        }
    }
}

void MDIMain::bindPorts(const std::string& settingsFile, int32_t dmpBaud) {
    controls_ = portControlsFactory_ ? portControlsFactory_(settingsFile) : PortControls{};
    classComm& p = portPrimary();
    classComm& s = portSecondary();
    portsBound_ = true;
    p.InitCommCtrl(controls_.commPrimary.get(), 0, 1, timerPrimaryPolling_);
    s.InitCommCtrl(controls_.commSecondary.get(), 1, 2, timerSecondaryPolling_);
    p.InitTcpCtrl(controls_.tcpPrimary.get());
    s.InitTcpCtrl(controls_.tcpSecondary.get());
    p.InitUdpCtrl(controls_.udpPrimary.get());
    s.InitUdpCtrl(controls_.udpSecondary.get());
    p.InitIcmpCtrl(controls_.icmpPrimary.get());
    s.InitIcmpCtrl(controls_.icmpSecondary.get());
    {
        ini::ReadScope settingsReads;
        p.RestoreClassParameters(settingsFile, kPrimaryPortSection);
        s.RestoreClassParameters(settingsFile, kSecondaryPortSection);
    }
    if (dmpBaud != 0) {
        p.dmpBaudRate = dmpBaud;
        s.dmpBaudRate = dmpBaud;
    }
    // What a swap of the two ports refreshes around it.
    SetSwapPortsHooks({
        [this] { return book_.loaded(WindowId::formPortSettings); },
        [this] {
            if (ToolWindow* w = book_.get(WindowId::formPortSettings)) w->UpdateChanges();
        },
        [this] { DisplayComPorts(); },
        [this] {
            if (QMdiSubWindow* sub = mdiArea_->activeSubWindow(); sub && sub->widget())
                QMetaObject::invokeMethod(sub->widget(), "Form_Activate");
        },
    });
}

namespace {

// The main window's place is that of its normal geometry, without the frame the window manager adds.
WindowPlace PlaceOfGeometry(const QRect& g) {
    return {PlacePixelsToTwips(g.x()), PlacePixelsToTwips(g.y()), PlacePixelsToTwips(g.width()),
            PlacePixelsToTwips(g.height())};
}

}  // namespace

void MDIMain::RestoreFormParameters(const std::string& fileName, const std::string&) {
    const MainWindowSettings current{false, PlaceOfGeometry(geometry()),
                                     action("menuUtilsToolBar")->isChecked()};
    const MainWindowSettings s = ReadMainWindowSettings(fileName, current);
    // The stored placement stands behind a window that opens maximised, so restoring it goes there.
    // It is applied only as far as it fits the screen there is now: a file from another display, or
    // one edited by hand, must not put the window out of reach or make it larger than any screen.
    const QRect stored(PlaceTwipsToPixels(s.place.left), PlaceTwipsToPixels(s.place.top),
                       PlaceTwipsToPixels(s.place.width), PlaceTwipsToPixels(s.place.height));
    QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize least(PlaceTwipsToPixels(kMinTrackWidthTwips), PlaceTwipsToPixels(kMinTrackHeightTwips));
    setGeometry(screen ? FitPlacement(stored, screen->availableGeometry(), least) : stored);
    if (s.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    action("menuUtilsToolBar")->setChecked(s.toolBar);
    setToolBarEnabled(s.toolBar);
}

void MDIMain::SaveFormParameters(const std::string& fileName, const std::string&) {
    const bool maximized = isMaximized();
    const QRect g = (maximized || isMinimized()) ? normalGeometry() : geometry();
    WriteMainWindowSettings(fileName,
                            {maximized, PlaceOfGeometry(g), action("menuUtilsToolBar")->isChecked()});
}

// ---- activation and shut-down

void MDIMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager the window may never be activated; the first show stands in.
    QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void MDIMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void MDIMain::Form_Activate() {
    if (activatedOnce_ || atsRun || unloaded_ || !isVisible()) return;
    activatedOnce_ = true;
    splash_ = formAboutMorl::Open(this, true);
    // Opening the primary port belongs to start-up: a splash that ends because the program is
    // quitting opens nothing, lest a port held elsewhere put up a box that keeps the process alive.
    connect(splash_, &QDialog::finished, this, [this] {
        if (unloaded_ || !isVisible()) return;
        portPrimary().ForceCommPortOpen(8, 9600, 8, 1, "n");
    });
}

bool MDIMain::QueryUnload() {
    if (!dataChanged) return true;
    switch (MsgBox("Save Data before closing?", MsgButtons::YesNoCancel, MsgIcon::Question, "Save Data")) {
        case MsgResult::Cancel:
            return false;
        // A save that did not happen must not lose the changes on the way out.
        case MsgResult::Yes:
            return SaveFileAs();
        default:
            return true;
    }
}

void MDIMain::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    if (!QueryUnload()) {
        event->ignore();
        return;
    }
    closingDown_ = true;
    mdiArea_->closeAllSubWindows();
    for (const auto& entry : ToolWindowTable())
        if (ToolWindow* w = book_.get(entry.id); w && w->loaded()) w->unload();
    closingDown_ = false;
    bool anyOpen = !mdiArea_->subWindowList().isEmpty();
    for (const auto& entry : ToolWindowTable()) anyOpen = anyOpen || book_.loaded(entry.id);
    if (anyOpen) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void MDIMain::Form_Unload() {
    QuitHelp();
    const std::string ini = GetIniFileName();
    // Every section goes into one store of the file, and what could not be saved is told once, not
    // per window.
    SettingsSave save(ini);
    SaveFormParameters(ini, kMainWindowSection);
    book_.saveAll(ini);
    portPrimary().SaveClassParameters(ini, kPrimaryPortSection);
    portSecondary().SaveClassParameters(ini, kSecondaryPortSection);
    WriteFileNames(ini, dataFileOpened, testFileInUse);
    const std::vector<UnsavedFile> unsaved = save.finish();
    ReleaseCommPorts();
    unloaded_ = true;
    if (splash_) splash_->close();
    if (!unsaved.empty())
        MsgBox(UnsavedSettingsText(unsaved), MsgButtons::Ok, MsgIcon::Exclamation, kProgramTitle);
}

void MDIMain::UpdateParms(bool& parmsWereFound, bool&) {
    if (!atsRun) return;
    if (parmsWereFound) {
        workingParms = currentParms;
        SaveDataFile(atsFileName, workingParms);
    }
    timerUnload_->start();
}

// ---- menus, toolbar, status bar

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
        {"menuEditTalvoraReset", [this] { OpenParmsWindow(1, false, true, false); }},
        {"menuEditProgCommentID", show(W::formProgCommentID)},
        {"menuEditProgram", [this] { OpenParmsWindow(11, false, true, true); }},
        {"menuEditReadParms", [this] { dataChanged = OpenParmsWindow(3, false, true, true) || dataChanged; }},
        {"menuEditCopyParms", [this] { OpenParmsWindow(6, false, true, true); }},
        {"menuEditReadAll", [this] { dataChanged = OpenParmsWindow(4, false, true, true) || dataChanged; }},
        {"menuEditCopyAll", [this] { OpenParmsWindow(7, false, true, true); }},
        {"menuEditCopyNvxParms", [this] { OpenParmsWindow(12, false, true, true); }},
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
        {"Read", [this] { dataChanged = OpenParmsWindow(3, true, true, true) || dataChanged; }},
        {"Program", [this] { RunCommand("menuEditProgram"); }},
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
             if (OpenParmsWindow(5, false, true, true)) testFileInUse = false;
         }},
        {"menuTestWriteParms", [this] { OpenParmsWindow(9, false, true, true); }},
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
             o.parmMode = 2;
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
            const std::string key = FromLatin1(a->objectName());
            if (key == "Parms") a->setEnabled(ToolWindowBuilt(WindowId::formRadioParms));
            if (key == "Read" || key == "Program") a->setEnabled(ToolWindowBuilt(WindowId::formParmsRdWr));
        }
    }
}

void MDIMain::buildToolbar() {
    toolbarTest_ = new QToolBar("toolbarTest", this);
    toolbarTest_->setObjectName("toolbarTest");
    toolbarTest_->setMovable(false);
    toolbarTest_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, toolbarTest_);
    struct Button {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    for (const Button& b :
         {Button{"Parms", "Setup Modem/Radio Parameters", QStyle::SP_FileDialogDetailedView},
          Button{"Read", "Read Programmable Parameters", QStyle::SP_ArrowDown},
          Button{"Program", "Program Parameters", QStyle::SP_ArrowUp}}) {
        QAction* a = toolbarTest_->addAction(QIcon(new StyleIconEngine(this, b.icon)), b.key);
        a->setObjectName(b.key);
        a->setToolTip(b.tip);
        const std::string key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { RunCommand(key); });
    }
    toolbarTest_->addSeparator();
    frameVersion_ = new QFrame(toolbarTest_);
    frameVersion_->setObjectName("frameVersion");
    frameVersion_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frameVersion_);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    const char* captions[] = {"Firmware:", "Serial No:", "Board Rev:", "Short ID:"};
    const char* values[] = {"labelVersion", "labelSerNum", "labelBoardRev", "labelShortID"};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(captions[i], frameVersion_);
        auto* value = new QLabel(frameVersion_);
        value->setObjectName(values[i]);
        value->setMinimumWidth(i == 0 ? 200 : 90);
        grid->addWidget(caption, i % 2, (i / 2) * 2);
        grid->addWidget(value, i % 2, (i / 2) * 2 + 1);
        identityLabels_[values[i]] = value;
    }
    auto* table = new QLabel(frameVersion_);
    table->setObjectName("labelTableInfo");
    grid->addWidget(table, 0, 4, 2, 1);
    identityLabels_["labelTableInfo"] = table;
    toolbarTest_->addWidget(frameVersion_);
}

void MDIMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBarInfo");
    bar->setSizeGripEnabled(true);
    const char* initial[] = {"", "Com1 / Com2", "default.dat"};
    const int widths[] = {60, 110, 0};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(initial[i], bar);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        if (widths[i]) panels_[i]->setMinimumWidth(widths[i]);
        bar->addPermanentWidget(panels_[i], i == 2 ? 1 : 0);
    }
}

void MDIMain::setToolBarEnabled(bool on) {
    toolbarTest_->setVisible(on);
    toolbarTest_->setEnabled(on);
}

QAction* MDIMain::action(const std::string& name) const {
    auto it = actions_.find(name);
    if (it != actions_.end()) return it->second;
    if (toolbarTest_)
        for (QAction* a : toolbarTest_->actions())
            if (a->objectName() == Latin1(name)) return a;
    return nullptr;
}

QMenu* MDIMain::menu(const std::string& name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void MDIMain::RunCommand(const std::string& name) {
    auto it = commands_.find(name);
    if (it != commands_.end()) it->second();
}

std::string MDIMain::statusPanel(int index) const {
    return FromLatin1(panels_[index - 1]->text());
}

std::string MDIMain::identityText(const char* labelName) const {
    return FromLatin1(identityLabels_.at(labelName)->text());
}

// ---- status bar and identity

void MDIMain::IncrementTestNumber(bool flag) {
    panels_[0]->setText(flag ? Latin1(NextTestNumberText(statusPanel(1))) : QString());
}

void MDIMain::DisplayComPorts() {
    panels_[1]->setText(Latin1(ComPortsText(portPrimary(), portSecondary())));
}

void MDIMain::DisplayFilenames() {
    panels_[2]->setText(Latin1(FilenamesText(dataFileName, testFileName, productionFlag)));
}

void MDIMain::ShowRadioIdentity(const VersionInfo& version, const TableParms& tables, bool showTables) {
    const IdentityTexts t = RadioIdentityTexts(version, tables, showTables, productionFlag);
    identityLabels_["labelVersion"]->setText(Latin1(t.version));
    identityLabels_["labelShortID"]->setText(Latin1(t.shortId));
    identityLabels_["labelSerNum"]->setText(Latin1(t.serialNumber));
    identityLabels_["labelBoardRev"]->setText(Latin1(t.boardRev));
    std::string table = t.tableInfo;
    if (auto p = table.find("\r\n"); p != std::string::npos) table.erase(p, 1);
    identityLabels_["labelTableInfo"]->setText(Latin1(table));
}

// ---- transfer window

bool MDIMain::OpenParmsWindow(int32_t mode, bool autoStart, bool autoReset, bool copyWorkingParms) {
    ToolWindow* w = book_.get(WindowId::formParmsRdWr);
    if (!w) return false;
    if (w->loaded()) {
        if (w->parmMode() != mode)
            MsgBox("Must close " + w->caption() + " before performing this operation.", MsgButtons::Ok,
                   MsgIcon::Critical, kProgramTitle);
        w->focus();
        return false;
    }
    // Only a transfer that really starts may take the document as the modem's set.
    if (copyWorkingParms) currentParms = workingParms;
    WindowOptions o;
    o.autoStart = autoStart;
    o.autoReset = autoReset;
    o.promptProgChans = false;
    o.check4ParmChanges = true;
    o.parmMode = mode;
    o.dstID = 0;
    o.nvxShortID = workingParms.Device0Parms.originAddress;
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
    MsgBox(text, MsgButtons::Ok, MsgIcon::Critical, kProgramTitle);
}

// An editor that refuses its values (a frequency that fails its checks) lets nothing be written.
bool MDIMain::writeDataFile(const std::string& name) {
    if (!commitEditor()) return false;
    if (!SaveDataFile(name, workingParms)) {
        tellWriteFailure("data", name);
        return false;
    }
    dataFileName = name;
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
    if (ShowMessageBox(r) != MsgResult::Ok) return;
    if (FileMissing(bootFileName)) {
        MsgBox("The Talvora Boot Code File, " + bootFileName + "\r\ncan NOT be found!", MsgButtons::Ok,
               MsgIcon::Critical, kProgramTitle);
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
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList();
    switch (index) {
        case 0:
            mdiArea_->cascadeSubWindows();
            break;
        case 1:
        case 2: {
            QList<QMdiSubWindow*> shown;
            for (QMdiSubWindow* s : subs)
                if (!s->isMinimized() && s->isVisible()) shown.append(s);
            if (shown.isEmpty()) break;
            const QRect area = mdiArea_->viewport()->rect();
            const int n = static_cast<int>(shown.size());
            for (int i = 0; i < n; ++i) {
                QRect r = index == 1 ? QRect(0, area.height() * i / n, area.width(), area.height() / n)
                                     : QRect(area.width() * i / n, 0, area.width() / n, area.height());
                shown[i]->showNormal();
                shown[i]->setGeometry(r);
            }
            break;
        }
        default:
            // Minimised windows keep their row along the bottom of the area by themselves.
            break;
    }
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
        QAction* a = m->addAction(QString("&%1 %2").arg(i++).arg(s->windowTitle()));
        a->setProperty("windowListItem", true);
        a->setCheckable(true);
        a->setChecked(s == mdiArea_->activeSubWindow());
        QPointer<QMdiSubWindow> target = s;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) mdiArea_->setActiveSubWindow(target);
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
