// The flash programming window: maps ProgFlashLogic to its labels, progress panel, buttons and
// timers, and to the primary port object, the Parms windows and the main window.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "programming/progflash_logic.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/modemform.h"
#include "transfer/registrations.h"
#include "transfer/shellhost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QMdiSubWindow;

namespace tgx {

class formProgFlash : public QWidget,
                      public CommCallbacks,
                      public FlashHost,
                      public ParmsReceiver,
                      public ProgCompleteReceiver,
                      public LoadedWindow {
  public:
    formProgFlash(ShellHost& shell, const FlashJob& job, classComm& port = portPrimary());
    ~formProgFlash() override;

    QLabel* labelBootInfo = nullptr;
    QLabel* labelProgram = nullptr;
    QProgressBar* panelPercent = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = nullptr;
    QTimer* timerResponse = nullptr;

    ProgFlashLogic logic{*this};

    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    void Unload();
    void buttonOk_Click();
    void buttonCancel_Click();
    // Where the window stands at Load, and where it stood when it unloaded (told to keepPosition).
    WindowPlace formPlace;
    std::function<void(const WindowPlace&)> keepPosition;

    // LoadedWindow
    bool loaded() const override { return loaded_; }
    void activate() override;

    // Port callbacks.
    void RxRawData(std::string& rxStr) override;
    void RxDsrChange(bool& dsrFlag) override;
    void RxDmpData(int rxDmpIndex) override;
    // The Parms windows' callbacks.
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    void ProgrammingComplete(bool& programCompleted) override;

    // FlashHost
    void sendToLoader(const std::string& bytes) override;
    bool dsr() const override;
    void openPortForRun() override;
    void setLoaderLine() override;
    void setDmpLine() override;
    void listenToLoader() override;
    void stopDsr() override;
    void listenToModem() override;
    void deRegisterAll() override;
    bool isActiveChild() const override;
    void startResponseTimer(int ms) override;
    void stopResponseTimer() override;
    void startSettleDelay(int ms) override;
    void setLabelProgram(const std::string& text) override;
    void setLabelBootInfo(const std::string& text) override;
    void setPercent(int percent) override;
    void setOkEnabled(bool enabled) override;
    void closeWindow() override { Unload(); }
    void incrementTestNumber(bool advance) override { shell_.IncrementTestNumber(advance); }
    void readCurrentParameters(int parmMode) override;
    void openParmsRdWr(int parmMode) override;
    void saveFileAs() override { shell_.SaveFileAs(); }
    void displayFilenames() override { shell_.DisplayFilenames(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ShellHost& shell_;
    QPointer<classComm> port_;
    QPointer<QMdiSubWindow> sub_;
    FlashJob job_;
    bool loaded_ = false;
};

// The tool-window entry: the window exists while loaded; its position lasts the whole run.
class ProgFlashWindow : public FormEntry<formProgFlash> {
  public:
    explicit ProgFlashWindow(ShellHost& shell) : FormEntry(shell) {}
    ~ProgFlashWindow() override;
    void show(const WindowOptions& options) override;
    bool busy() const override { return window_ && window_->loaded() && window_->logic.writing(); }
    std::string caption() const override { return "Program Flash"; }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

  private:
    WindowPlace place_;
    bool opened_ = false;
};

}  // namespace tgx
