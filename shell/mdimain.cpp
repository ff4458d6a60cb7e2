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
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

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
#include "platform/endsignals.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/ini.h"
#include "platform/latin1.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "platform/userfile.h"
#include "shell/accesskeys.h"
#include "shell/arrange.h"
#include "shell/formabout.h"
#include "shell/identity.h"
#include "shell/mdimain_internal.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "shell/version.h"
#include "tuning/tunelevels.h"
#include "util/bytes.h"
#include "util/crc32.h"
#include "windowbase/editops.h"
#include "windowbase/frontwindow.h"

namespace tgx {

ModeFlags CurrentFlags() {
    return {engineeringFlag, productionFlag, debugFlag};
}

bool Taken(const FileLoadResult& result, std::string_view kind, const std::string& name) {
    if (result.refused())
        MsgBoxNamingFiles(FileRefusedText(kind, name, result), MsgButtons::Ok, MsgIcon::Critical,
                          kProgramTitle);
    if (!result.unread.empty())
        MsgBoxNamingFiles(UnreadValuesText(kind, name, result.unread), MsgButtons::Ok, MsgIcon::Exclamation,
                          kProgramTitle);
    return static_cast<bool>(result);
}

namespace {

// Placement used when the settings file has none, in pixels.
constexpr int kDesignLeft = 40, kDesignTop = 40, kDesignWidth = 1000, kDesignHeight = 720;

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

// A settings file that is no settings file (garbage, a link to some other file) or cannot be read
// is told now, once, and left as it is: the run goes on with the default settings.
void TellRefusedSettingsFile(const std::string& settingsFile) {
    const FileLoadResult result = CheckSettingsFile(settingsFile, SettingsSections());
    if (!result.refused()) return;
    MsgBoxNamingFiles(FileRefusedText("settings file", settingsFile, result) +
                          "\r\nThe program runs with its default settings and leaves the file as it is.",
                      MsgButtons::Ok, MsgIcon::Exclamation, kProgramTitle);
}

// A picture made when it is first drawn. The style makes its pictures from image files of several
// sizes and decodes them all at once, and so does the program's icon: made at once, they cost the
// start-up the decoding of pictures nobody has drawn yet. Drawn, it is the picture the maker gives.
class LazyIconEngine : public QIconEngine {
  public:
    explicit LazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // The sizes asked for here are in device pixels already: the made icon is asked at ratio 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // The pictures are pixmaps: the size one is drawn at is the size of its pixmap.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

  private:
    LazyIconEngine(const LazyIconEngine&) = default;
    const QIcon& icon() {
        if (make_) {
            icon_ = make_();
            make_ = nullptr;
        }
        return icon_;
    }

    std::function<QIcon()> make_;
    QIcon icon_;
};

// While the program asks whether it may close (the offer to save the document, a run's question of
// what to leave the modem holding), the answer is what ends it. The title bar's close a second time,
// the program's quit (and the quit the last window's close asks for) and a session's end that come
// meanwhile would end the program under the question unanswered, the changes unsaved: they are
// refused until it is answered. The window is already closing, so the toolkit takes a second close of
// it as done and never asks it again.
class ClosingQuestion : public QObject {
  public:
    ClosingQuestion(QWidget* window, bool& open) : window_(window), open_(open) {
        open_ = true;
        qApp->installEventFilter(this);
    }
    ~ClosingQuestion() override {
        qApp->removeEventFilter(this);
        open_ = false;
    }
    ClosingQuestion(const ClosingQuestion&) = delete;
    ClosingQuestion& operator=(const ClosingQuestion&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool quit = event->type() == QEvent::Quit && watched == qApp;
        const bool close = event->type() == QEvent::Close && window_ &&
                           (watched == window_ || watched == window_->windowHandle());
        if (!quit && !close) return false;
        event->ignore();
        return true;
    }

  private:
    QPointer<QWidget> window_;
    bool& open_;
};

// A picture of the style's own, made when first drawn.
QIcon StyleIcon(const QWidget* owner, QStyle::StandardPixmap which) {
    return QIcon(new LazyIconEngine([owner = QPointer<const QWidget>(owner), which] {
        return (owner ? owner->style() : QApplication::style())->standardIcon(which, nullptr, owner);
    }));
}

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
    return QIcon(new LazyIconEngine([] {
        QIcon icon;
        for (const char* size : {"16", "32", "64"})
            icon.addFile(QString(":/icons/talvoragx-%1.png").arg(QLatin1String(size)));
        return icon;
    }));
}

MDIMain::MDIMain(std::string commandLine, PortControlsFactory portControls)
    : portControlsFactory_(std::move(portControls)) {
    setObjectName("MDIMain");
    // Every window of the program, its boxes and dialogs included, carries the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setBackground(QColor(0x80, 0x80, 0x80));
    // Windows whose least sizes the client area cannot hold side by side are arranged past its end,
    // where it scrolls to them.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    KeepFrontByActivationHistory(mdiArea_);
    KeepSelectionsUnderMenuBar(this);
    // Ctrl+F6 goes on to the next child window a person can work in, with Shift back to the one
    // before, coming back with the keyboard where it was; Ctrl+Tab does the same (ChildAccessKeys).
    for (const auto& [key, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_F6), 1},
                                    std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), -1}}) {
        auto* next = new QAction(this);
        next->setShortcut(key);
        connect(next, &QAction::triggered, this,
                [mdi = mdiArea_, step = step] { BringToFront(NextWorkingWindow(mdi, step)); });
        addAction(next);
    }
    // A window that opens or comes to the front takes the keyboard, once its own activation (which
    // may enable or lock its controls) has run. One that comes to the front while this window is not
    // active (a box has just closed, and the window system gives the activation back later) takes it
    // at once as well: this window hands the keyboard to that control when it is active again, and so
    // the window in front keeps the front; otherwise the window that had the keyboard before the box
    // would take it back, and with it the front.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!sub) return;
        if (!isActiveWindow()) TakeKeyboardFocus(sub);
        QTimer::singleShot(0, sub, [this, sub] {
            if (mdiArea_->activeSubWindow() == sub) TakeKeyboardFocus(sub);
        });
    });
    // A session that ends while the program asks whether to close is asked to wait for the answer.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
            if (closingQuestionOpen_) session.cancel();
        });
    timerUnload_ = new QTimer(this);
    timerUnload_->setSingleShot(true);
    timerUnload_->setInterval(kUnloadDelayMs);
    connect(timerUnload_, &QTimer::timeout, this, [this] {
        timerUnload_->stop();
        if (atsRun) close();
    });
    // The ports count their line time-outs in these ticks.
    timerPrimaryPolling_ = new QTimer(this);
    timerPrimaryPolling_->setTimerType(Qt::PreciseTimer);
    timerSecondaryPolling_ = new QTimer(this);
    timerSecondaryPolling_->setTimerType(Qt::PreciseTimer);
    sizerControl_ = new controlFramefit(this);
    sizerControl_->setMinTrackWidth(kMinTrackWidthTwips);
    sizerControl_->setMinTrackHeight(kMinTrackHeightTwips);
    setGeometry(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);
    buildMenus();
    new ChildAccessKeys(mdiArea_);
    buildToolbar();
    buildStatusBar();
    Form_Load(commandLine);
}

MDIMain::~MDIMain() {
    // A splash still up goes with this window; its end is no start-up any more.
    if (splash_) splash_->disconnect(this);
    SetSwapPortsHooks({});
    SetLineRunHooks({});
    // The windows go before the ports they use: a window unloading hands the front to the one
    // beneath, whose activation still reaches its port object. The port objects hold the controls
    // by pointer; they go before the controls.
    book_.clear();
    if (!unloaded_ && portsBound_) ReleaseCommPorts();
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
    // On a shared machine the settings live in the user's folder: a first run there starts from the
    // files an installer put beside the program.
    platform::CopyInstalledFiles(
        {platform::ProgramName() + ".ini", GetFileNamePart(RadioSpecsFileName()), kTuneLevelsFileName},
        kSettingsFileMaxBytes);
    const std::string ini = GetIniFileName();
    TellRefusedSettingsFile(ini);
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
    dataFileOnDisk_ = dataFileName;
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
            o.currentParmsSet = CurrentParmsSet::WithTables;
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
    // What a change of the two ports asks first, and what a swap refreshes around it.
    SetSwapPortsHooks({
        [this] { return book_.loaded(WindowId::formPortSettings); },
        [this] {
            if (ToolWindow* w = book_.get(WindowId::formPortSettings)) w->UpdateChanges();
        },
        [this] { DisplayComPorts(); },
        [this] {
            if (QMdiSubWindow* sub = mdiArea_->activeSubWindow()) book_.runActivationOf(sub->widget());
        },
    });
    // Whose run a port's line is in is the port's to ask; the windows are the shell's to name.
    SetLineRunHooks({
        [this]() -> const QObject* {
            const QMdiSubWindow* sub = mdiArea_->currentSubWindow();
            return sub ? sub->widget() : nullptr;
        },
        [this](const QObject* owner, const QObject*, bool tell, bool forward) {
            refuseForRunOf(owner, tell, forward);
        },
        [this](const classComm* port) -> const QObject* {
            const ToolWindow* w = windowOfRun(port);
            return w ? dynamic_cast<const QObject*>(w->portCallbacks()) : nullptr;
        },
    });
}

namespace {

// The main window's Left and Top are those of the frame the window manager draws round it (where a
// window at the screen's top keeps its title bar), its Width and Height those of the window inside.
WindowPlace PlaceOf(const QPoint& frameTopLeft, const QSize& size) {
    return {PlacePixelsToTwips(frameTopLeft.x()), PlacePixelsToTwips(frameTopLeft.y()),
            PlacePixelsToTwips(size.width()), PlacePixelsToTwips(size.height())};
}

}  // namespace

void MDIMain::RestoreFormParameters(const std::string& fileName, const std::string&) {
    const MainWindowSettings current{false, PlaceOf(pos(), size()), action("menuUtilsToolBar")->isChecked()};
    const MainWindowSettings s = ReadMainWindowSettings(fileName, current);
    // The stored placement stands behind a window that opens maximised, so restoring it goes there.
    // It is applied only as far as it fits the screen there is now: a file from another display, or
    // one edited by hand, must not put the window out of reach or make it larger than any screen.
    const QRect stored(PlaceTwipsToPixels(s.place.left), PlaceTwipsToPixels(s.place.top),
                       PlaceTwipsToPixels(s.place.width), PlaceTwipsToPixels(s.place.height));
    QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize least(PlaceTwipsToPixels(kMinTrackWidthTwips), PlaceTwipsToPixels(kMinTrackHeightTwips));
    const QRect fitted = screen ? FitPlacement(stored, screen->availableGeometry(), least) : stored;
    // Placed by its frame: placed by the window inside, a window at the screen's top would have its title
    // bar above the screen, out of reach.
    resize(fitted.size());
    move(fitted.topLeft());
    placedSize_ = fitted.size();
    frameFitPending_ = true;
    if (s.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    action("menuUtilsToolBar")->setChecked(s.toolBar);
    setToolBarEnabled(s.toolBar);
}

void MDIMain::SaveFormParameters(const std::string& fileName, const std::string&) {
    const bool maximized = isMaximized();
    const QRect g = (maximized || isMinimized()) ? normalGeometry() : geometry();
    // The normal geometry is the window inside: its frame stands out from it as the frame does now.
    const QPoint frame = geometry().topLeft() - pos();
    WriteMainWindowSettings(fileName, {maximized, PlaceOf(g.topLeft() - frame, g.size()),
                                       action("menuUtilsToolBar")->isChecked()});
}

// ---- activation and shut-down

// Until the window is shown nobody knows the title bar and borders the window manager puts round
// it, so the placement could fit only the window inside: a window as tall as the screen had its
// frame run past the bottom. Once the frame is there (at the show, or when the window manager
// moves the window into it), the frame is fitted, once.
void MDIMain::fitFrame() {
    if (!frameFitPending_ || !isVisible()) return;
    if (size() != placedSize_ ||
        windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        frameFitPending_ = false;
        return;
    }
    const QRect frame = frameGeometry();
    if (frame == geometry()) return;  // no frame yet
    const QSize margins = frame.size() - size();
    frameFitPending_ = false;
    QScreen* shown = screen();
    if (!shown) return;
    const QSize least(PlaceTwipsToPixels(kMinTrackWidthTwips), PlaceTwipsToPixels(kMinTrackHeightTwips));
    const QRect fitted = FitPlacement(frame, shown->availableGeometry(), least + margins);
    if (fitted == frame) return;
    resize(fitted.size() - margins);
    move(fitted.topLeft());
}

void MDIMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitFrame();
}

void MDIMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, [this] { fitFrame(); });
    // Without a window manager the window may never be activated; its first picture on the screen
    // stands in, as a window manager activates a window once it is there. The splash is not made
    // before the main window is drawn, which it would hold up.
    if (activatedOnce_ || activateWhenExposed_) return;
    QWindow* window = windowHandle();
    if (!window || window->isExposed()) {
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
        return;
    }
    activateWhenExposed_ = true;
    window->installEventFilter(this);
}

bool MDIMain::eventFilter(QObject* watched, QEvent* event) {
    if (activateWhenExposed_ && event->type() == QEvent::Expose && watched == windowHandle()) {
        activateWhenExposed_ = false;
        watched->removeEventFilter(this);
        // Drawn while the expose is handled: the activation comes after.
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
    }
    return QMainWindow::eventFilter(watched, event);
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
    // The program's quit closes every window in one go, the splash before this one, so the opening
    // waits a turn of the event loop to see whether this window went with it.
    connect(splash_, &QDialog::finished, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (unloaded_ || !isVisible()) return;
            portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
        });
    });
}

void MDIMain::EndAsExit() {
    if (unloaded_ || closingQuestionOpen_) return;
    if (DialogOpen()) {
        endWaiting_ = true;
        return;
    }
    endWaiting_ = false;
    // Its questions are asked where a person sees them.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    close();
}

bool MDIMain::event(QEvent* event) {
    // The last box or dialog over the program has gone: an end that waited for it goes on, once the
    // call that showed it has returned.
    if (event->type() == QEvent::WindowUnblocked && endWaiting_)
        QTimer::singleShot(0, this, [this] {
            if (endWaiting_) EndAsExit();
        });
    return QMainWindow::event(event);
}

std::unique_ptr<QObject> TakeEndsFromOutside(MDIMain& window) {
    return std::make_unique<platform::EndSignals>([w = QPointer<MDIMain>(&window)](platform::EndCause) {
        if (w) w->EndAsExit();
    });
}

// Once the end's question has closed: a window brought forward while it stood (for that question, or
// as a box before it handed the front on) asks what it held back for it.
void MDIMain::endCancelled() {
    QTimer::singleShot(0, this, [this] {
        if (unloaded_) return;
        for (const auto& entry : ToolWindowTable())
            if (ToolWindow* w = book_.get(entry.id); w && w->loaded()) w->endCancelled();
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
    const ClosingQuestion question(this, closingQuestionOpen_);
    // The question is asked only for a changed document; answered, it stands for every window's
    // offer to save that same document.
    const bool documentOffered = dataChanged;
    const auto windowsLetGo = [&] {
        for (const auto& entry : ToolWindowTable())
            if (ToolWindow* w = book_.get(entry.id);
                w && w->loaded() && !w->askWhetherToQuit(documentOffered))
                return false;
        return true;
    };
    // A run goes on under the document's question: where it has moved on meanwhile (a flash into its
    // blocks), what stopping it leaves now is asked before the program goes.
    if (!windowsLetGo() || !QueryUnload() || (documentOffered && !windowsLetGo())) {
        event->ignore();
        return endCancelled();
    }
    for (const auto& entry : ToolWindowTable())
        if (ToolWindow* w = book_.get(entry.id); w && w->loaded()) w->quitting(documentOffered);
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
    WriteFileNames(ini, dataFileOpened ? dataFileOnDisk_ : std::string(), testFileInUse);
    const std::vector<UnsavedFile> unsaved = save.finish();
    ReleaseCommPorts();
    unloaded_ = true;
    if (splash_) splash_->close();
    if (!unsaved.empty())
        MsgBoxNamingFiles(UnsavedSettingsText(unsaved), MsgButtons::Ok, MsgIcon::Exclamation, kProgramTitle);
}

void MDIMain::UpdateParms(bool& parmsWereFound, bool&) {
    if (!atsRun) return;
    if (parmsWereFound) {
        workingParms = currentParms;
        // Nobody watches the job: a file not written goes to standard error and the exit status,
        // or the parameters read would be lost without a trace.
        if (!SaveDataFile(atsFileName, workingParms)) {
            std::fprintf(stderr, "%s: the parameters read from the modem could not be saved in %s. %s\n",
                         kProductName, atsFileName.c_str(), ini::LastWriteError().c_str());
            exitStatus_ = 1;
        }
    }
    timerUnload_->start();
}

// ---- toolbar and status bar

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
        QAction* a = toolbarTest_->addAction(StyleIcon(this, b.icon), b.key);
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
    auto panel = [bar](const char* text) {
        auto* label = new QLabel(text, bar);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        return label;
    };
    for (int i = 0; i < 3; ++i) {
        panels_[i] = panel(initial[i]);
        if (widths[i]) panels_[i]->setMinimumWidth(widths[i]);
        bar->addPermanentWidget(panels_[i], i == 2 ? 1 : 0);
    }
    // A run's question waiting behind another window is told in the files' place, which it takes
    // whole while it waits: the names may be as long as a path, and the question must be read whole.
    runWaiting_ = panel("");
    runWaiting_->setObjectName("panelRunWaiting");
    runWaiting_->hide();
    bar->addPermanentWidget(runWaiting_, 1);
}

void MDIMain::setToolBarEnabled(bool on) {
    toolbarTest_->setVisible(on);
    toolbarTest_->setEnabled(on);
}

std::string MDIMain::statusPanel(int index) const {
    // Digits, port names and file names: the names come back as the files they name.
    return PathBytes(panels_[index - 1]->text());
}

std::string MDIMain::identityText(const char* labelName) const {
    return Latin1Bytes(identityLabels_.at(labelName)->text());
}

// ---- status bar and identity

void MDIMain::IncrementTestNumber(bool flag) {
    panels_[0]->setText(flag ? Latin1Text(NextTestNumberText(statusPanel(1))) : QString());
}

void MDIMain::DisplayComPorts() {
    panels_[1]->setText(Latin1Text(ComPortsText(portPrimary(), portSecondary())));
}

void MDIMain::ShowRunWaiting(const std::string& text) {
    runWaiting_->setText(Latin1Text(text));
    runWaiting_->setVisible(!text.empty());
    panels_[2]->setVisible(text.empty());
}

std::string MDIMain::runWaitingText() const {
    return runWaiting_->isVisible() ? Latin1Bytes(runWaiting_->text()) : std::string();
}

void MDIMain::DisplayFilenames() {
    panels_[2]->setText(PathText(FilenamesText(dataFileName, testFileName, productionFlag)));
}

void MDIMain::ShowRadioIdentity(const VersionInfo& version, const TableParms& tables, bool showTables) {
    const IdentityTexts t = RadioIdentityTexts(version, tables, showTables, productionFlag);
    identityLabels_["labelVersion"]->setText(Latin1Text(t.version));
    identityLabels_["labelShortID"]->setText(Latin1Text(t.shortId));
    identityLabels_["labelSerNum"]->setText(Latin1Text(t.serialNumber));
    identityLabels_["labelBoardRev"]->setText(Latin1Text(t.boardRev));
    std::string table = t.tableInfo;
    if (auto p = table.find("\r\n"); p != std::string::npos) table.erase(p, 1);
    identityLabels_["labelTableInfo"]->setText(Latin1Text(table));
}

}  // namespace tgx
