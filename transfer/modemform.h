// The base every modem window builds on: the window that owns its response timer and the gate that
// lets the timer act only while the window is in front, the registration lists of the windows that
// want to hear back, and the tool-window entry that puts a window into the main window's client area
// while it is loaded.
#pragma once

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "transfer/parmsread.h"
#include "transfer/shellhost.h"
#include "transfer/toolwindow.h"

namespace tgx {

// A copy of a received message: a handler may show a box while the port stores the next message in
// the same slot.
std::optional<DmpMessage> StoredDmpMessage(int rxDmpIndex);
// Timers and the connect-wait dialog: a window's timers act only while it is at the front and no
// connection is being waited for.
bool ConnectWaitOpen();
// Registration lists: a window is in a list once, and callbacks go in registration order.
template <typename T>
bool RegisterOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    return !list.empty();
}

template <typename T>
bool DeRegisterFirst(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// The window base: `Host` is what the window's request logic asks of it.
template <typename Host>
class ModemForm : public QWidget, public CommCallbacks, public Host {
  public:
    explicit ModemForm(ShellHost& shell) : shell_(shell) {
        timerResponse = new QTimer(this);
        timerResponse->setInterval(kResponseTimeoutMs);
    }
    ~ModemForm() override {
        if (loaded_) portPrimary().DeRegisterForAll(this);
    }

    QTimer* timerResponse = nullptr;

    bool loaded() const { return loaded_; }
    // Runs when the window unloads, with the window still in place.
    std::function<void()> onUnload;

    void Form_Activate() {
        timerResponse->setInterval(ResponseIntervalMs());
        portPrimary().OverrideDmpSettings();
    }
    void Unload() {
        if (!loaded_) return;
        if (onUnload) onUnload();
        loaded_ = false;
        timerResponse->stop();
        unloading();
        portPrimary().DeRegisterForAll(this);
        unloaded();
        if (sub_) sub_->deleteLater();
    }

    void startResponseTimer() override { timerResponse->start(); }
    void stopResponseTimer() override { timerResponse->stop(); }
    void incrementTestNumber(bool advance) override { shell_.IncrementTestNumber(advance); }
    void closeWindow() override { Unload(); }
    bool isActiveChild() const override { return sub_ && shell_.mdiArea()->activeSubWindow() == sub_; }

  protected:
    // Registers with the primary port; the derived Load runs after it.
    void loadBase(QMdiSubWindow* sub) {
        sub_ = sub;
        loaded_ = true;
        portPrimary().RegisterForDmpData(this, false);
    }
    bool gateOpen() const { return isActiveChild() && !ConnectWaitOpen(); }
    // Unload: before the window leaves the port, and after.
    virtual void unloading() {}
    virtual void unloaded() {}
    void closeEvent(QCloseEvent* event) override {
        Unload();
        event->accept();
    }

    ShellHost& shell_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
};

// The tool-window entry of a window that exists only while it is loaded.
template <typename Form>
class FormEntry : public ToolWindow {
  public:
    explicit FormEntry(ShellHost& shell) : shell_(shell) {}
    ~FormEntry() override {
        if (window_) window_->Unload();
    }
    bool loaded() const override { return window_ && window_->loaded(); }
    void focus() override {
        if (!window_) return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
            shell_.mdiArea()->setActiveSubWindow(sub);
    }
    void unload() override {
        if (window_) window_->Unload();
    }
    Form* window() const { return window_; }

  protected:
    // Puts the new window into the client area, calls it on each activation, loads it and, when
    // Load kept it, shows it in front; `placed` runs between the sub-window's creation and Load.
    void open(Form* form, const std::function<void(QMdiSubWindow*)>& placed = {}) {
        QMdiSubWindow* sub = shell_.mdiArea()->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window_ = form;
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, form,
                         [form](Qt::WindowStates, Qt::WindowStates now) {
                             if (now & Qt::WindowActive) form->Form_Activate();
                         });
        if (placed) placed(sub);
        form->Form_Load(sub);
        if (!form->loaded()) return;
        sub->show();
        shell_.mdiArea()->setActiveSubWindow(sub);
    }

    ShellHost& shell_;
    QPointer<Form> window_;
};

}  // namespace tgx
