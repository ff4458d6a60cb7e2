// The window base of the engineering and production test windows: the bench panel, the engine that
// drives the modem in test mode, and what the two windows do alike with them. Each window adds its
// own rows and says which value an adjust changes and what the tune record takes from its fields.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include "benchtest/benchengine.h"
#include "benchtest/benchpanels.h"
#include "benchtest/benchwindow.h"
#include "testmode/testmodeform.h"
#include "windowbase/comboboxes.h"

class QGridLayout;

namespace tgx {

class BenchTestForm : public TestModeForm<BenchHost>, public BenchPanel {
  public:
    // `engineering`: the engine of the engineering window (BenchTestEngine).
    BenchTestForm(ShellHost& shell, BenchTestMemory& memory, bool engineering);
    ~BenchTestForm() override;

    BenchTestEngine engine;
    // False while the window fills its lists: a retune or an adjust asked for meanwhile is dropped.
    bool controlsReady = true;

    void Form_Load(QMdiSubWindow* sub);
    // The key handler that sees every key first; true when the key was consumed.
    virtual bool Form_KeyDown(int keyCode, int shift) = 0;
    void buttonDirectDac_Click();
    void buttonClose_Click() { endRun(); }
    // The modem is held in test mode for the test.
    bool portRunUnderWay() const override {
        return engine.protocol.testUnderWay() || TestModeForm::portRunUnderWay();
    }
    const TestModeProtocol& testProtocol() const override { return engine.protocol; }
    void optionSa7025Synth_Click();
    void optionSa7026Synth_Click();
    void comboTransmitMode_Click();

    // BenchHost
    void showTransmitter(bool txOn) override;
    void showDiagnostics(const DiagValues& diag) override { diags.show(diag, checkDbmPwr->isChecked()); }
    void forgetPowerReadings() override { diags.forgetPowers(); }
    void showLevel(const std::string& text, int16_t percent) override { level.show(text, percent); }
    bool diagEnabled() const override { return checkDiagEn->isChecked(); }
    bool peakAndRevPwr() const override { return checkPeakAndRevPwr->isChecked(); }
    bool dbmPwr() const override { return checkDbmPwr->isChecked(); }
    int32_t transmitMode() const override { return SelectedItemData(comboTransmitMode, 1); }

  protected:
    // The panel below the window's own rows (BenchPanel::build), with its buttons, options and
    // checks connected.
    void buildPanel(QGridLayout* grid, int& row, const BenchPanelSetup& setup);
    // Load, once the engine has loaded: the window's controls.
    virtual void loadControls() = 0;
    // The value an adjust option changes; nothing where it changes none.
    virtual int16_t* adjustValue(AdjustOption option) = 0;
    void retune();
    // What follows a changed adjust value: a retune or the adjust's parameter block.
    void adjustSent(AdjustOption option);
    // The CN (SA7025, from the frequency) or FC (SA7026) value of the side in use.
    int shownCnFc();
    // After the window's own values: what both windows put into the tune record, and the CN/FC
    // option's caption from it (`production`: the FC values of tune point `point`).
    void finishTuneRecord(TuneParms& tune, bool production, int16_t point);

    // Ending, the window starts nothing as it comes forward (the front handed back by a window of its
    // run that closed first): its station reset is what the modem hears of it.
    void activated() override {
        if (!ending_) engine.activate();
    }
    void responseTimeout() override { engine.onTimeout(); }
    void diagnosticsTick() override;
    void received(const DmpMessage& message) override { engine.onMessage(message); }
    void dsrChanged(bool dsr) override { engine.dsrChanged(dsr); }
    void parmsArrived(bool found) override { engine.updateParms(found); }
    void unloading() override;
    void endWorkOnQuit() override { engine.protocol.leaveOnQuit(); }
    bool closeBoxWaits() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The run's end (Close, the close box): the windows it opened for itself end first, the last
    // opened first, each with its own ending (a keyed calibration its TXOFF, a copy its writes and
    // saves); then the run's own, the station reset. A window that finishes its work before it closes
    // is waited for.
    void endRun();
    bool endWaits_ = false;
    bool ending_ = false;
    QPointer<QMdiSubWindow> waitingFor_;
    BenchTestMemory& memory_;
};

}  // namespace tgx
