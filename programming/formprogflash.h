// The flash programming window: maps ProgFlashLogic to its labels, progress panel, buttons and
// timers, and to the primary port object, the Parms windows and the main window.
#pragma once

#include <functional>
#include <memory>

#include "link/classcomm.h"
#include "programming/progflash_logic.h"
#include "transfer/formparmsrdwr.h"
#include "windowbase/modemform.h"
#include "windowbase/registrations.h"
#include "windowbase/shellhost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QMdiSubWindow;

namespace tgx {

class formProgFlash : public ModemForm<FlashHost>, public ParmsReceiver, public ProgCompleteReceiver {
  public:
    static constexpr const char* kCaption = "Program Flash";
    // The caption while a question of the run waits for the window to come forward: the Window list
    // shows it.
    static constexpr const char* kWaitingCaption = "Program Flash - Question Waiting";
    formProgFlash(ShellHost& shell, const FlashJob& job, classComm& port = portPrimary());

    QLabel* labelBootInfo = nullptr;
    QLabel* labelProgram = nullptr;
    QProgressBar* panelPercent = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = nullptr;

    ProgFlashLogic logic{*this, port()};

    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    // The program quits under the run: the run stops, and a modem in its boot loader is left alone
    // from now on.
    void quitting();
    // The program's end was cancelled: a question of the run that waited is asked, its window in front.
    void endCancelled();
    // The person's questions about the run (ProgFlashLogic::askWhetherToQuit, askWhetherToStopRun),
    // the window showing the run as their answers leave it.
    bool askWhetherToQuit(bool documentOffered, const std::function<void()>& comeForward);
    bool askWhetherToStopRun(const std::function<void()>& comeForward);
    void buttonOk_Click();
    void buttonCancel_Click();
    void timerResponse_Timer();
    // Where the window stands at Load, and where it stood when it unloaded (told to keepPosition).
    WindowPlace formPlace;
    std::function<void(const WindowPlace&)> keepPosition;

    // LoadedWindow
    void activate() override;
    // From the read of the modem's parameters to the run's end.
    bool portRunUnderWay() const override { return logic.flashState() != FlashState::Idle; }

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
    bool openPortForRun() override;
    void setLoaderLine() override;
    void setDmpLine() override;
    void listenToLoader() override;
    void stopDsr() override;
    void listenToModem() override;
    void deRegisterAll() override;
    bool isActiveChild() const override { return loaded_ && ModemForm::isActiveChild(); }
    bool personWithRun() const override;
    bool lineLostInRun() const override;
    void beginAttempt() override;
    void endRunSteps() override;
    void showQuestionWaiting(bool waiting) override;
    bool runGoesOn() const override { return loaded_ && timeRuns(false); }
    void continueSoon() override;
    void startSettleDelay(int ms) override;
    void setLabelProgram(const std::string& text) override;
    void setLabelBootInfo(const std::string& text) override;
    void setPercent(int percent) override;
    void setOkEnabled(bool enabled) override;
    void readCurrentParameters(CurrentParmsSet parmSet) override;
    void openParmsRdWr(ParmsRdWrMode mode) override;
    bool saveFileAs() override { return shell_.SaveFileAs(); }
    void displayFilenames() override { shell_.DisplayFilenames(); }
    void showRadioIdentity(const RadioParms& parms, bool tablesRead) override {
        shell_.ShowRadioIdentity(parms.VersionInfo, parms.TableParms, tablesRead);
    }
    void emptyPrimaryTerminals() override {
        for (WindowId id : {WindowId::terminalTextPrimary, WindowId::terminalHexPrimary})
            if (ToolWindow* t = shell_.toolWindow(id); t && t->loaded()) t->ClearRxData();
    }

  protected:
    // The close box in the middle of writing asks first, and the run goes on unless the user stops it.
    bool closeBoxWaits() override { return !logic.askToStopMidWrite(); }

  private:
    // Whether `who` is a window the run reads or programs the modem through now.
    bool runWorksThrough(const QObject* who) const;
    // A run that ends with the modem still in its boot loader: nothing more goes to the modem.
    void leaveLoaderAlone();
    void unloading() override;
    void unloaded() override;
    // Hands an event to the run, then shows the run as it leaves it (showRunState).
    void step(const std::function<void()>& event);
    // Cancel enabled where it stops the run; a run that has ended gives its line back.
    void showRunState();

    FlashJob job_;
    // The line the run took for itself, from its reopen to its end (or the window's), whatever road
    // the run leaves by.
    LineHold runHold_;
    int32_t lossesAtRun_ = 0;  // the port's line losses counted as the run's attempt began
    // Lives with the window: the port tells the run of a lost line while it does.
    std::shared_ptr<char> lineWatch_ = std::make_shared<char>();
};

// The tool-window entry: the window exists while loaded; its position lasts the whole run.
class ProgFlashWindow : public FormEntry<formProgFlash> {
  public:
    explicit ProgFlashWindow(ShellHost& shell) : FormEntry(shell) {}
    ~ProgFlashWindow() override;
    void show(const WindowOptions& options) override;
    bool busy() const override { return window_ && window_->loaded() && window_->logic.writing(); }
    void quitting(bool) override {
        if (window_ && window_->loaded()) window_->quitting();
    }
    void endCancelled() override {
        if (window_ && window_->loaded()) window_->endCancelled();
    }
    // The window comes to the front where its run asks what stopping it leaves: the user sees the
    // run the question is about. The offer to save the parameters leaves the front where it is: the
    // window the run programs them back through goes on there.
    bool askWhetherToQuit(bool documentOffered) override {
        if (!(window_ && window_->loaded())) return true;
        return window_->askWhetherToQuit(documentOffered, [this] { focus(); });
    }
    // Program Firmware (or another flash command) chosen while the run goes on: the window comes to the
    // front and asks whether to stop its run.
    bool askWhetherToOpenAfresh() override {
        if (!(window_ && window_->loaded()) || window_->logic.flashState() == FlashState::Idle) return true;
        return window_->askWhetherToStopRun([this] { focus(); });
    }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;
    // From OK to the run's end the flash holds its line; the Parms windows it opens work on it for it.
    bool runHoldsLine(const classComm& port) const override {
        return loaded() && window_->logic.flashState() != FlashState::Idle &&
               port.LineOwner() == window_.data();
    }
    bool runWorksThrough(WindowId id) const override { return loaded() && window_->logic.worksThrough(id); }

  private:
    WindowPlace place_;
};

}  // namespace tgx
