// The base every modem window builds on: the window that talks to a modem on one port object and owns
// the response and poll timers of its request engine, which act only while the window's time runs;
// the rules of when a window's time runs and when a dialog holds it back, which every window asks;
// and the tool-window entry that puts a window into the main window's client area while it is loaded.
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
#include <type_traits>
#include <utility>
#include <vector>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "link/requestengine.h"
#include "platform/modal.h"
#include "windowbase/frontwindow.h"
#include "windowbase/registrations.h"
#include "windowbase/shellhost.h"
#include "windowbase/textfit.h"
#include "windowbase/toolwindow.h"
#include "windowbase/windowplace.h"

namespace tgx {

// A copy of a received message: a handler may show a box while the port stores the next message in
// the same slot.
std::optional<DmpMessage> StoredDmpMessage(int rxDmpIndex);
// The connect-wait dialog is open: a connection is being made.
bool ConnectWaitOpen();
// While one lives, a call of `who`'s own is under way: a box opened inside it holds `who`'s time
// back (`ModalOpenInsideCallOf`), since its loop would run `who`'s timers underneath the call.
class OwnCall {
  public:
    explicit OwnCall(const QObject* who);
    ~OwnCall();
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;
};
// A box that opens asks `port` whose call is under way on it (`classComm::CallUnderWay`), as it asks
// the windows' own calls (`OwnCall`): each port a window works on is asked from then on.
void BoxesAskCallsOn(classComm& port);
// Whether `window`'s run holds `port`'s line: the window holds it, or acts under the hold of the run
// that opened it for itself (a step window, a calibration's settings fetch).
bool RunHoldsLine(const classComm* port, const QObject* window);
// The one rule of when a dialog holds a window's time back. A dialog opened inside a call of
// `window`'s own (its step, its send, its handling of a reply) holds it back until answered: a
// time-out would enter the window again underneath that call. Any other dialog (a box, About, a file
// dialog, the connection dialog: `DialogOpen`) holds back a window whose run holds nothing, never
// one whose run holds its line (`runHolds`). And while a connection is being made, no window that
// waits for it (`waitsForConnect`) counts its time.
bool DialogHoldsTimeBack(const QObject* window, bool runHolds, bool waitsForConnect = true);
// The one rule of when a window's time runs (its timers act, its run goes on by itself): in front, or
// wherever it stands (behind another window, minimised) while its run holds its line, so that the run
// ends by itself and frees the line; and only while no dialog holds it back (`DialogHoldsTimeBack`).
bool WindowTimeRuns(const QObject* window, bool inFront, bool runHolds, bool waitsForConnect = true);
// Whether `sub` is the main window's active child, the window in front; every window asks this one.
bool IsActiveChild(const ShellHost& shell, const QMdiSubWindow* sub);

// A press of the person's (a button, a key, a box's tick) that starts `who`'s work on `port`'s line:
// asked of the line first, and where another run holds it the person is told in one box naming that
// run, each time, and the press changes nothing (`f` does not run). False where it was refused: a
// control that changed under the press (a list's pick, a box's tick) is put back by its window.
template <typename F>
bool AsPersonAsked(classComm& port, const QObject* who, F&& f) {
    const classComm::UserSend asked(port);
    if (port.Refuses(who, classComm::LineAct::Start)) return false;
    f();
    return true;
}

// The window base: `Host` is what the window's request logic asks of it (a RequestHost). The window
// works with one port object, the primary one unless its opener says otherwise.
template <typename Host>
class ModemForm : public QWidget, public CommCallbacks, public Host, public LoadedWindow {
  public:
    explicit ModemForm(ShellHost& shell, classComm& port = portPrimary()) : shell_(shell), port_(&port) {
        BoxesAskCallsOn(port);
        timerResponse = new QTimer(this);
        // The waits the windows are given are never cut short: Qt's default timer may end up to 5 %
        // early.
        timerResponse->setTimerType(Qt::PreciseTimer);
        timerResponse->setInterval(kResponseTimeoutMs);
    }
    ~ModemForm() override {
        if (loaded_ && port_) port_->DeRegisterForAll(this);
    }

    QTimer* timerResponse = nullptr;

    // The port object, held weakly: a window never reaches a port object that has ended.
    classComm& port() const { return *port_; }
    bool worksOnPort(const classComm& port) const { return port_.data() == &port; }
    bool loaded() const override { return loaded_; }
    void activate() override {
        if (sub_) shell_.mdiArea()->setActiveSubWindow(sub_);
        setFocus();
    }
    // Runs when the window unloads, with the window still in place.
    std::function<void()> onUnload;

    // What `f` does on the port is this window's doing, whichever window's callback or run it is
    // nested in (a step window that closes activates the run's window, which opens the next step).
    template <typename F>
    void actingAsSelf(F&& f) {
        if (!port_) return f();
        const classComm::ActingFor acting(*port_, this);
        f();
    }

    // A press of the person's that starts the window's work on its line (`AsPersonAsked`): refused,
    // the window stays open, showing what it showed.
    template <typename F>
    bool asPersonAsked(F&& f) {
        if (!port_) {
            f();
            return true;
        }
        return AsPersonAsked(*port_, this, std::forward<F>(f));
    }

    void Form_Activate() {
        if (!port_) return;
        timerResponse->setInterval(ResponseIntervalMs(*port_));
        port_->OverrideDmpSettings();
    }
    void Unload() {
        if (!loaded_) return;
        // What the window restores on its line as it goes is its own doing.
        std::optional<classComm::ActingFor> acting;
        if (port_) acting.emplace(*port_, this);
        if (shell_.closingDown()) endWorkOnQuit();
        if (onUnload) onUnload();
        loaded_ = false;
        timerResponse->stop();
        if (timerTick_) timerTick_->stop();
        unloading();
        if (port_) {
            port_->ReleaseLineForRun(this);
            port_->DeRegisterForAll(this);
        }
        unloaded();
        ReleaseChildFrame(sub_);
    }

    // RequestHost
    void startResponseTimer(int intervalMs) override {
        timerResponse->setInterval(intervalMs);
        timerResponse->start();
    }
    void stopResponseTimer() override { timerResponse->stop(); }
    void requestResent() override { incrementTestNumber(true); }
    void startTickTimer(int intervalMs) override {
        if (!timerTick_) {
            timerTick_ = new QTimer(this);
            timerTick_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timerTick_, &QTimer::timeout, this, [this] { timerTick_Timer(); });
        }
        timerTick_->start(intervalMs);
    }
    void stopTickTimer() override {
        if (timerTick_) timerTick_->stop();
    }

    void incrementTestNumber(bool advance) override { shell_.IncrementTestNumber(advance); }
    void closeWindow() override { Unload(); }
    bool isActiveChild() const override { return IsActiveChild(shell_, sub_); }
    // The window's run works with the modem: at the least, while a request awaits its answer. A
    // poll is under way only while the window's time runs: behind another window it waits, and its
    // next tick finds whatever line the port works on by then.
    virtual bool portRunUnderWay() const { return timerResponse->isActive(); }
    // The window's time runs (`WindowTimeRuns`): its timers act and its run goes on.
    bool timeRuns(bool waitsForConnect = true) const {
        return WindowTimeRuns(this, isActiveChild(), runHoldsLine(), waitsForConnect);
    }

  protected:
    // Registers with the port; the derived Load runs after it.
    void loadBase(QMdiSubWindow* sub) {
        sub_ = sub;
        loaded_ = true;
        if (port_) port_->RegisterForDmpData(this, false);
        refusedAtLoad_ = port_ && !port_->GetCommPortOpen();
        onPort_ = !refusedAtLoad_;
    }
    // The port could not be opened for the window and has said why in its own box: a read that
    // starts by itself does not try it again, which would only tell the same failure twice.
    bool portRefusedAtLoad() const { return refusedAtLoad_; }
    // A window opened on a line that would not open is on none of the port's lists, and would hear
    // nothing of a modem that came onto the line later (a device plugged in after the box): a press
    // that works with the modem puts it on them (`registerWithPort`), which tries the line once more,
    // a failure told in the port's own box. False while the line stays closed.
    bool onPort() {
        if (onPort_) return true;
        registerWithPort();
        onPort_ = port_ && port_->GetCommPortOpen();
        return onPort_;
    }
    // The lists a window that was refused at load joins once the line opens: those its load joins.
    virtual void registerWithPort() {
        if (port_) port_->RegisterForDmpData(this, false);
    }
    // A tick of one of the window's timers: `f` runs while the window's time runs, as a call of the
    // window's own. A window that says so does not wait for a connection being made.
    template <typename F>
    void onTime(F&& f, bool waitsForConnect = true) {
        if (!timeRuns(waitsForConnect)) return;
        const OwnCall own(this);
        f();
    }
    bool runHoldsLine() const { return loaded_ && RunHoldsLine(port_, this); }
    // A tick of the poll timer: a polling window hands it to its engine (after its gate).
    virtual void timerTick_Timer() {}
    // Unload: before the window leaves the port, and after.
    virtual void unloading() {}
    virtual void unloaded() {}
    // Whether a close from the window's close box waits: the window first asks the user in a box
    // (and the user chose to go on), or first ends its work with the modem and closes itself once
    // that is done; false lets the close go ahead at once. The program's own closing never comes
    // here. A window that ends work
    // does so comes to the front first (`activate`), as a click on its Close button brings it: the
    // time-outs of that work count only there, and behind another window it would wait for an
    // answer that never comes.
    virtual bool closeBoxWaits() { return false; }
    // The program quits under the window, which closes at once: whatever it leaves running in the
    // modem (a keyed transmitter, test mode) is ended now, before the ports close, with nothing
    // waited for.
    virtual void endWorkOnQuit() {}
    void closeEvent(QCloseEvent* event) override {
        if (loaded_ && !shell_.closingDown() && closeBoxWaits()) {
            event->ignore();
            return;
        }
        Unload();
        event->accept();
    }

    ShellHost& shell_;
    QPointer<classComm> port_;
    QPointer<QMdiSubWindow> sub_;
    QTimer* timerTick_ = nullptr;
    bool refusedAtLoad_ = false;
    bool onPort_ = false;
    bool loaded_ = false;
};

// The tool-window entry of a window that exists only while it is loaded.
template <typename Form>
class FormEntry : public ToolWindow {
  public:
    explicit FormEntry(ShellHost& shell) : shell_(shell) {}
    ~FormEntry() override {
        // The window's activations come here; a window still on screen outlives its entry.
        QObject::disconnect(activation_);
        if (window_) window_->Unload();
    }
    bool loaded() const override { return window_ && window_->loaded(); }
    // A form that knows when its run works with a modem says so.
    bool portRunUnderWay() const override {
        if constexpr (requires(const Form& f) { f.portRunUnderWay(); })
            return window_ && window_->loaded() && window_->portRunUnderWay();
        else
            return false;
    }
    void focus() override {
        if (window_) BringToFront(qobject_cast<QMdiSubWindow*>(window_->parentWidget()));
    }
    void unload() override {
        if (window_) window_->Unload();
    }
    Form* window() const { return window_; }
    bool holdsWidget(const QWidget* widget) const override { return window_ && window_ == widget; }
    const CommCallbacks* portCallbacks() const override {
        if constexpr (std::is_convertible_v<Form*, CommCallbacks*>)
            return loaded() ? static_cast<const CommCallbacks*>(window_.data()) : nullptr;
        else
            return nullptr;
    }
    void runActivation() override {
        if (loaded()) actingAs(window_, [form = window_.data()] { form->Form_Activate(); });
    }
    // The form holds its caption; an entry whose caption changes says its own.
    std::string caption() const override {
        if constexpr (requires { Form::kCaption; })
            return Form::kCaption;
        else
            return {};
    }

  protected:
    // Puts the new window into the client area, calls it on each activation, loads it and, when
    // Load kept it, shows it in front; `placed` runs between the sub-window's creation and Load.
    void open(Form* form, const std::function<void(QMdiSubWindow*)>& placed = {}) {
        QMdiSubWindow* sub = AddChildWindow(shell_, *this, form, activation_,
                                            [form] { actingAs(form, [form] { form->Form_Activate(); }); });
        window_ = form;
        if (placed) placed(sub);
        actingAs(form, [form, sub] { form->Form_Load(sub); });
        if (!form->loaded()) return;
        ShowLoadedWindow(
            shell_, *this, sub, [form] { form->Unload(); },
            [form] { actingAs(form, [form] { form->Form_Activate(); }); });
    }

    // A window's load and activation set its line as its own doing.
    template <typename F>
    static void actingAs(Form* form, F&& f) {
        if constexpr (requires { form->actingAsSelf(f); })
            form->actingAsSelf(std::forward<F>(f));
        else
            f();
    }

    ShellHost& shell_;
    QPointer<Form> window_;
    QMetaObject::Connection activation_;
};

}  // namespace tgx
