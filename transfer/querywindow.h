// What the modem windows of this folder share: the window base that owns the response timer and its
// gate, the registration lists of the windows that want to hear back, and the tool-window entry that
// puts a window into the main window's client area (the query windows' entry also keeps the saved
// position from start-up to shut-down while the widget exists only when loaded).
#pragma once

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "core/util/numtext.h"
#include "link/callbacks.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "shell/mdimain.h"
#include "shell/toolwindows.h"
#include "transfer/parmsread.h"
#include "transfer/query_logic.h"

class QPushButton;

namespace tgx {

// A copy of a received message: a handler may show a box while the port stores the next message in
// the same slot.
std::optional<DmpMessage> StoredDmpMessage(int rxDmpIndex);
// Timers and the connect-wait dialog: a window's timers act only while it is at the front and no
// connection is being waited for.
bool ConnectWaitOpen();
void SetLatin1Text(QLabel* label, const std::string& text);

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
    explicit ModemForm(MDIMain& main) : main_(main) {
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
    void incrementTestNumber(bool advance) override { main_.IncrementTestNumber(advance); }
    void closeWindow() override { Unload(); }
    bool isActiveChild() const override { return sub_ && main_.mdiArea()->activeSubWindow() == sub_; }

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

    MDIMain& main_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
};

using QueryForm = ModemForm<QueryHost>;

// The version and list windows: a read-out over OK and Close; Close puts back the DMP baud rate a
// running request's search may have moved.
class ReadoutForm : public QueryForm {
  public:
    ReadoutForm(MDIMain& main, const char* caption, const char* prompt);

    QLabel* labelRead = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonClose = nullptr;

    void buttonOk_Click() { startRequest(); }
    void buttonClose_Click();
    void showText(const std::string& text, bool centred) override;

  protected:
    // Load after the base's: keeps the baud rate and clears the status-bar counter.
    void loadReadout(QMdiSubWindow* sub);
    virtual void startRequest() = 0;
    virtual bool requestRunning() const = 0;

    int32_t savedDmpBaudRate_ = 0;
};

// The tool-window entry of a window that exists only while it is loaded.
template <typename Form>
class FormEntry : public ToolWindow {
  public:
    explicit FormEntry(MDIMain& main) : main_(main) {}
    ~FormEntry() override {
        if (window_) window_->Unload();
    }
    bool loaded() const override { return window_ && window_->loaded(); }
    void focus() override {
        if (!window_) return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
            main_.mdiArea()->setActiveSubWindow(sub);
    }
    void unload() override {
        if (window_) window_->Unload();
    }
    Form* window() const { return window_; }

  protected:
    // Puts the new window into the client area, calls it on each activation, loads it and, when
    // Load kept it, shows it in front; `placed` runs between the sub-window's creation and Load.
    void open(Form* form, const std::function<void(QMdiSubWindow*)>& placed = {}) {
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(form);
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
        main_.mdiArea()->setActiveSubWindow(sub);
    }

    MDIMain& main_;
    QPointer<Form> window_;
};

// The tool-window entry of one query window.
template <typename Form>
class QueryWindow : public FormEntry<Form> {
    using FormEntry<Form>::window_;

  public:
    QueryWindow(MDIMain& main, std::string caption) : FormEntry<Form>(main), caption_(std::move(caption)) {}
    // The window's Unload writes the saved position here, so it goes while this part still exists.
    ~QueryWindow() override { this->unload(); }
    void show(const WindowOptions& options) override {
        if (this->loaded()) {
            this->focus();
            return;
        }
        auto* form = new Form(this->main_, options);
        this->open(form, [this, form](QMdiSubWindow* sub) {
            form->onUnload = [this, sub] {
                if (!sub->isMinimized()) {
                    left_ = static_cast<int16_t>(sub->x());
                    top_ = static_cast<int16_t>(sub->y());
                }
            };
            sub->move(left_, top_);
            opened_ = true;
        });
    }
    std::string caption() const override { return caption_; }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override {
        if (auto v = TextToInt16(ReadIniValue(fileName, sectionName, "Left", left_))) left_ = *v;
        if (auto v = TextToInt16(ReadIniValue(fileName, sectionName, "Top", top_))) top_ = *v;
    }
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override {
        if (!opened_) return;
        WriteIniValue(fileName, sectionName, "Left", left_);
        WriteIniValue(fileName, sectionName, "Top", top_);
    }
    int16_t savedLeft() const { return left_; }
    int16_t savedTop() const { return top_; }

  private:
    std::string caption_;
    int16_t left_ = 0, top_ = 0;
    bool opened_ = false;
};

}  // namespace tgx
