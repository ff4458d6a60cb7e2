// The window base of the windows that work in the modem's test mode: a modem window on the primary
// port whose test holds the line while the modem is in test mode or keyed, whose response and poll
// ticks act while it holds the line or is the main window's active child (and, for some, while no
// connection is being waited for), which fetches the modem's parameters through the
// current-settings window and hands its logic the replies, the DSR line and the parameters.
#pragma once

#include <QTimer>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "transfer/formparmsgetcurrent.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx {

template <typename Host>
class TestModeForm : public ModemForm<Host>, public ParmsReceiver {
    using Base = ModemForm<Host>;

  public:
    explicit TestModeForm(ShellHost& shell) : Base(shell) {
        timerDiagnostics = new QTimer(this);
        timerDiagnostics->setTimerType(Qt::PreciseTimer);
        timerDiagnostics->setInterval(kFirstPollIntervalMs);
        QObject::connect(Base::timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
        QObject::connect(timerDiagnostics, &QTimer::timeout, this, [this] { timerDiagnostics_Timer(); });
    }

    QTimer* timerDiagnostics = nullptr;

    void Form_Activate() {
        if (!Base::loaded()) return;
        Base::Form_Activate();
        timerDiagnostics->setInterval(kPollIntervalMs);
        activated();
    }
    void timerResponse_Timer() {
        Base::onTime([this] { responseTimeout(); }, waitForConnect);
    }
    void timerDiagnostics_Timer() {
        Base::onTime([this] { diagnosticsTick(); }, false);
    }

    // CommCallbacks
    void RxDmpData(int rxDmpIndex) override {
        if (auto message = StoredDmpMessage(rxDmpIndex)) received(*message);
    }
    void RxDsrChange(bool& dsrFlag) override { dsrChanged(dsrFlag); }
    // ParmsReceiver
    void UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/) override {
        if (Base::loaded()) parmsArrived(parmsWereFound);
    }

    // TestModeHost
    // The run's readings wait while a window it opened for itself is open (a calibration, the
    // programming of a result, a settings fetch): that window works on the line for the run, and a
    // reading sent between its requests would be taken for their answer.
    bool runGoesOn() const override { return Base::timeRuns(false) && !WindowOpenForRun(Base::shell_, this); }
    void fetchCurrentParms(CurrentParmsSet parmSet) override {
        FetchCurrentSettings(Base::shell_, this, parmSet, 0);
    }
    bool lineHeldByWindowOfRun() const override {
        const QObject* holder = Base::port_ ? Base::port_->LineOwner() : nullptr;
        return holder && holder != this && OpenedForRun(holder, this);
    }
    bool frontHandedBack() const override { return HandingFrontBack::now(); }
    bool parmsRdWrOpen() const override {
        ToolWindow* rdwr = Base::shell_.toolWindow(WindowId::formParmsRdWr);
        return rdwr && rdwr->loaded();
    }

  protected:
    static constexpr int kFirstPollIntervalMs = 1000;
    static constexpr int kPollIntervalMs = kTestPollIntervalMs;

    // Registers for the replies (and the DSR line) and starts the poll.
    void loadTest(QMdiSubWindow* sub, bool dsrEvents) {
        Base::loadBase(sub);
        // A test the modem is held in, keyed or not, is this window's run on the line, from the hold
        // its protocol takes as the test begins: another window's activation would move the line's
        // rate under it, its program would reset the modem halfway through a calibration, and the
        // TXOFF that ends a keying would go unread. Only the windows the run opened for itself (its
        // settings fetch, the programming of a result, the calibrations and DAC values of a bench
        // test) act on the line with it.
        if (dsrEvents && Base::port_) Base::port_->RegisterForDsrChange(this, false);
        Base::timerResponse->stop();
        timerDiagnostics->setInterval(kFirstPollIntervalMs);
        timerDiagnostics->start();
    }
    // Time-outs also wait while a connection is being made (the calibration windows that say so).
    bool waitForConnect = false;
    void unloading() override { timerDiagnostics->stop(); }

    // The protocol the window's logic keys the transmitter through.
    virtual const TestModeProtocol& testProtocol() const = 0;

    virtual void activated() = 0;
    virtual void responseTimeout() = 0;
    virtual void diagnosticsTick() {}
    virtual void received(const DmpMessage& message) = 0;
    virtual void dsrChanged(bool /*dsr*/) {}
    virtual void parmsArrived(bool found) = 0;
};

}  // namespace tgx
