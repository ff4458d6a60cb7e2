// What the two parameter windows (Read/Write and current settings) share over the modem window base:
// their logic, progress panel, auto-start timer, Cancel that undoes a baud-rate search, and the list
// of windows that hear whether the parameters were read.
#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "transfer/parmsread.h"
#include "transfer/querywindow.h"

namespace tgx {

template <typename Host, typename Logic>
class TransferForm : public ModemForm<Host> {
    using Base = ModemForm<Host>;

  public:
    explicit TransferForm(ShellHost& shell, classComm& port = portPrimary()) : Base(shell, port) {
        timerAutoStart = new QTimer(this);
        timerAutoStart->setTimerType(Qt::PreciseTimer);
        timerAutoStart->setInterval(kAutoStartIntervalMs);
        QObject::connect(timerAutoStart, &QTimer::timeout, this, [this] { timerAutoStart_Timer(); });
        QObject::connect(this->timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    }

    Logic logic{*this, this->port()};

    QProgressBar* panelPercent = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = nullptr;

    void buttonCancel_Click() {
        if (logic.running() && this->port_) this->port_->SetDmpBaudRate(savedDmpBaudRate_);
        logic.cancel();
        timerAutoStart->stop();
        this->Unload();
    }
    virtual void timerAutoStart_Timer() = 0;
    void timerResponse_Timer() {
        this->onTime([this] { logic.onResponseTimeout(); });
    }

    bool RegisterForParms(ParmsReceiver* frm) { return parmsForms_.add(frm); }
    bool DeRegisterForParms(ParmsReceiver* frm) { return parmsForms_.remove(frm); }

    void RxDmpData(int rxDmpIndex) override {
        if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
    }
    void setPercent(int percent) override { panelPercent->setValue(percent); }
    // From the first request of the operation to its end.
    bool portRunUnderWay() const override { return logic.running() || Base::portRunUnderWay(); }

  protected:
    // The progress panel, 0 to 100, for the derived layout.
    QProgressBar* makePercentPanel() {
        panelPercent = new QProgressBar(this);
        panelPercent->setRange(0, 100);
        return panelPercent;
    }
    // Load after the base's: a new operation, and the baud rate Cancel puts back.
    void loadTransfer(QMdiSubWindow* sub) {
        this->loadBase(sub);
        logic.reset();
        savedDmpBaudRate_ = this->port().dmpBaudRate;
    }
    void restartAutoStart() {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
    void unloading() override {
        logic.cancel();
        timerAutoStart->stop();
    }

    int32_t savedDmpBaudRate_ = 0;
    Registrations<ParmsReceiver> parmsForms_;
};

}  // namespace tgx
