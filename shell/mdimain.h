// The application shell: the main window that starts and ends the program, holds every tool window,
// offers the menus, toolbar and status bar, and keeps the program's settings.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/radioparms.h"
#include "link/portswap.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "shell/cmdline.h"
#include "shell/formabout.h"
#include "shell/toolwindows.h"

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

namespace tgx {

class controlFramefit;

// The controls the two port objects are bound to.
struct PortControls {
    std::unique_ptr<platform::SerialPort> commPrimary, commSecondary;
    std::unique_ptr<platform::Socket> tcpPrimary, tcpSecondary, udpPrimary, udpSecondary, icmpPrimary,
        icmpSecondary;
};
using PortControlsFactory = std::function<PortControls(const std::string& settingsFile)>;
PortControls RealPortControls(const std::string& settingsFile);

inline constexpr int kMinTrackWidthTwips = 9400;
inline constexpr int kMinTrackHeightTwips = 7560;
inline constexpr int kUnloadDelayMs = 250;

// The program's icon, drawn for it, in the sizes a title bar, a task bar and a switcher show.
QIcon ProgramIcon();

class MDIMain : public QMainWindow, public ParmsReceiver, public ShellHost {
  public:
    // Runs the whole start-up; the window is ready to be shown afterwards.
    explicit MDIMain(std::string commandLine, PortControlsFactory portControls = RealPortControls);
    ~MDIMain() override;
    MDIMain(const MDIMain&) = delete;
    MDIMain& operator=(const MDIMain&) = delete;

    // Document state.
    bool dataChanged = false;
    bool dataFileOpened = false;
    bool testFileInUse = false;
    bool atsRun = false;
    std::string atsFileName;

    // What the windows ask of the main window.
    QWidget* mainWindow() override { return this; }
    QMdiArea* mdiArea() const override { return mdiArea_; }
    ToolWindow* toolWindow(WindowId id) const override { return book_.get(id); }
    bool showOrFocus(WindowId id, const WindowOptions& options) override {
        return book_.showOrFocus(id, options);
    }
    bool userDataChanged() const override { return dataChanged; }
    void setUserDataChanged(bool changed) override { dataChanged = changed; }
    void IncrementTestNumber(bool flag) override;
    void DisplayFilenames() override;
    void ShowRadioIdentity(const VersionInfo& version, const TableParms& tables, bool showTables) override;
    bool closingDown() const override { return closingDown_; }
    bool openingRefused(const ToolWindow& window) override;

    void DisplayComPorts() override;
    void ShowRunWaiting(const std::string& text) override;
    bool SaveFileAs() override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;

    // Runs once, on the first activation: the splash, then the primary port is opened for good.
    void Form_Activate();
    // An end asked from outside the program (a signal, the session manager going away) takes File >
    // Exit's road, asking its questions; under a box or dialog, once it is answered, as Exit can be
    // chosen only then. Under a question of closing already asked, that question's answer decides.
    void EndAsExit();
    // Sets the menus' visible and enabled states from the mode flags.
    void ApplyMenuGating();
    // Every command, by its menu control's name ("menuFileOpen") or toolbar key ("Read").
    void RunCommand(const std::string& name);

    // Edit commands that open the transfer window. False when it did not open.
    bool OpenParmsWindow(ParmsRdWrMode mode, bool autoStart, bool autoReset, bool copyWorkingParms);

    QAction* action(const std::string& name) const;
    QMenu* menu(const std::string& name) const;
    QToolBar* toolbar() const { return toolbarTest_; }
    std::string statusPanel(int index) const;  // 1 to 3
    // What the status bar says of a run's question waiting; empty while none waits.
    std::string runWaitingText() const;
    std::string identityText(const char* labelName) const;
    WindowBook& windows() { return book_; }
    formAboutMorl* splash() const { return splash_; }
    controlFramefit* sizerControl() const { return sizerControl_; }
    bool unloaded() const { return unloaded_; }
    // What the program returns when it ends: not 0 when the /ats job could not save what it read.
    int exitStatus() const { return exitStatus_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Form_Load(const std::string& commandLine);
    void Form_Unload();
    bool QueryUnload();
    // The end was cancelled: each window goes on with what it held back for the end's question.
    void endCancelled();
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void bindPorts(const std::string& settingsFile, int32_t dmpBaud);
    void setToolBarEnabled(bool on);

    // File commands.
    bool saveDataFile();
    bool writeDataFile(const std::string& name);
    void writeTestFile(const std::string& name);
    void tellWriteFailure(const char* kind, const std::string& name);
    void openDataFile();
    void openTalvoraFile();
    void openTestFile();
    void saveTestFile();
    void saveTestFileAs();
    bool askToSaveBeforeReplacing();
    bool commitEditor();
    // Program Code commands.
    bool flashBusyToFront();
    // The window whose run works on `port`'s line (null: with either port, on any channel), the one a
    // refused change names: of those windows, the one last in front (a calibration the production
    // test opened, rather than the production test).
    ToolWindow* windowOfRun(const classComm* port) const;
    // The loaded window the port knows as `identity` (what it registers); null where none is.
    ToolWindow* windowOf(const QObject* identity) const;
    // What a window would do on a line `owner`'s run holds was refused: with `tell` the run is named
    // in a box, and with `forward` the window that can act on the run comes to the front.
    void refuseForRunOf(const QObject* owner, bool tell, bool forward);
    // The front goes to the window the run of `holder` can act in: the window it works through for a
    // step now, else its own. A minimised one is left so: bringing it back would hand the front on
    // again, refused again; its run goes on where it is.
    void frontToRun(ToolWindow* holder);
    void openFlash(const FlashJob& job);
    void programFirmware();
    void programBootCode();
    void upgradeBootCode();
    void selectFirmwareFile();
    void selectBootFile();
    // Utilities and help.
    void helpContents();
    void arrangeWindows(int index);
    void fillWindowMenu();

    std::map<std::string, std::function<void()>> commands_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, QLabel*> identityLabels_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolbarTest_ = nullptr;
    QFrame* frameVersion_ = nullptr;
    QLabel* panels_[3] = {};
    QLabel* runWaiting_ = nullptr;
    QTimer* timerUnload_ = nullptr;
    QTimer* timerPrimaryPolling_ = nullptr;
    QTimer* timerSecondaryPolling_ = nullptr;
    controlFramefit* sizerControl_ = nullptr;
    QPointer<formAboutMorl> splash_;
    PortControlsFactory portControlsFactory_;
    PortControls controls_;
    WindowBook book_;
    bool activatedOnce_ = false;
    // Without a window manager the first activation waits for the window's first picture.
    bool activateWhenExposed_ = false;
    // The placement fitted the window inside to the screen at this size; its frame is fitted once it
    // is known, unless the window was sized otherwise meanwhile.
    QSize placedSize_;
    bool frameFitPending_ = false;
    void fitFrame();
    bool unloaded_ = false;
    // The data file last read or written. The windows that read a modem rename the document
    // (upload.dat, prgflash.dat) without writing it, so that a Save cannot overwrite the user's file
    // with the modem's values; the name to open at the next start stays the one that exists.
    std::string dataFileOnDisk_;
    bool closingDown_ = false;
    // From a close's first question to its end: no other close, quit or session end passes it.
    bool closingQuestionOpen_ = false;
    // An end asked from outside waits for the dialog standing over the program.
    bool endWaiting_ = false;
    bool portsBound_ = false;
    int exitStatus_ = 0;
};

// From now on, and for as long as the object returned lives, the ends asked from outside the program
// (SIGTERM, SIGHUP, SIGINT, the session manager going away) take `window`'s File > Exit road.
std::unique_ptr<QObject> TakeEndsFromOutside(MDIMain& window);

}  // namespace tgx
