// The Micro SCADA window: the two external I/O lines of the local modem or of a remote unit, each
// shown as a level in volts (an input) or as grounded or open (an output), with a box per output
// that switches it. The request cycle is microscada_logic.h.
#pragma once

#include <memory>

#include "diagnostics/microscada_logic.h"
#include "link/callbacks.h"
#include "link/classcomm.h"
#include "transfer/querywindow.h"
#include "windowbase/loadedform.h"
#include "windowbase/toolwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tgx {

class Spinval;
class QIdComboList;

class formMicroScada : public LoadedForm, public CommCallbacks, public MicroScadaHost, public ParmsReceiver {
  public:
    static constexpr const char* kCaption = "Micro SCADA";
    formMicroScada(ShellHost& shell, const WindowOptions& options);
    ~formMicroScada() override;

    MicroScadaLogic logic{*this, portPrimary()};

    QRadioButton* optionLocal = nullptr;
    Spinval* textLocalId = nullptr;
    QRadioButton* optionRemote = nullptr;
    QComboBox* comboRemoteIDs = nullptr;
    QLabel* labelUnitId = nullptr;
    QLabel* labelExt1 = nullptr;
    QLabel* labelExt2 = nullptr;
    QCheckBox* checkExt1OutputOn = nullptr;
    QCheckBox* checkExt2OutputOn = nullptr;
    QPushButton* buttonDiagsRead = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse = nullptr;

    void Form_Activate() override;
    void timerResponse_Timer();

    // CommCallbacks
    void RxDmpData(int rxDmpIndex) override;
    void RxDsrChange(bool& dsrFlag) override { logic.rxDsrChange(dsrFlag); }
    // ParmsReceiver
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;

    // MicroScadaHost
    void startResponseTimer(int intervalMs) override;
    void stopResponseTimer() override;
    bool isActiveChild() const override;
    void incrementTestNumber(bool advance) override { shell_.IncrementTestNumber(advance); }
    void requestCurrentSettings() override;
    void closeWindow() override { Unload(); }
    void activateAgain() override { Form_Activate(); }
    void setBusyPointer(bool busy) override;
    bool localSelected() const override;
    IdComboList& remoteIds() override;
    bool outputChecked(int line) const override;
    int32_t localIdField() const override;
    void showLocalId(const VersionInfo& version) override;
    void showUnitId(const std::string& text) override;
    void showExt(int line, const std::string& text) override;
    void setOutputBox(int line, bool checked, bool enabled) override;

    // A request awaits its answer (the response timer also counts the ticks after DSR came back,
    // before the settings are read again).
    bool portRunUnderWay() const { return loaded_ && timerResponse->isActive(); }

  protected:
    void load() override;
    void unloaded() override;

  private:
    void outputClicked(QCheckBox* box, int line);

    std::unique_ptr<QIdComboList> remoteList_;
};

using MicroScadaWindow = QueryWindow<formMicroScada>;

}  // namespace tgx
