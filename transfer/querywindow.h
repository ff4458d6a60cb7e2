// What the three modem query windows (version, list information, memory read) share: the window
// base that owns the response timer and its gate, and the tool-window entry that keeps the saved
// position from start-up to shut-down while the widget exists only when loaded.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "core/inifile.h"
#include "core/util/numtext.h"
#include "link/callbacks.h"
#include "shell/mdimain.h"
#include "shell/toolwindows.h"
#include "transfer/query_logic.h"

class QTimer;

namespace tgx {

class QueryForm : public QWidget, public CommCallbacks, public QueryHost {
  public:
    explicit QueryForm(MDIMain& main);
    ~QueryForm() override;

    QTimer* timerResponse = nullptr;

    bool loaded() const { return loaded_; }
    // Runs when the window unloads, with the window still in place.
    std::function<void()> onUnload;

    void Form_Activate();
    void Unload();

    void startResponseTimer() override;
    void stopResponseTimer() override;
    void incrementTestNumber(bool advance) override;
    void closeWindow() override { Unload(); }
    void showText(const std::string& /*text*/, bool /*centred*/) override {}

    bool isActiveChild() const;

  protected:
    // Registers with the primary port; the derived Load runs after it.
    void loadBase(QMdiSubWindow* sub);
    virtual void unloading() {}
    void closeEvent(QCloseEvent* event) override;

    MDIMain& main_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
};

// The tool-window entry of one query window.
template <typename Form>
class QueryWindow : public ToolWindow {
  public:
    QueryWindow(MDIMain& main, std::string caption) : main_(main), caption_(std::move(caption)) {}
    ~QueryWindow() override {
        if (window_) window_->Unload();
    }
    bool loaded() const override { return window_ && window_->loaded(); }
    void show(const WindowOptions& options) override {
        if (loaded()) {
            focus();
            return;
        }
        auto* form = new Form(main_, options);
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window_ = form;
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, form,
                         [form](Qt::WindowStates, Qt::WindowStates now) {
                             if (now & Qt::WindowActive) form->Form_Activate();
                         });
        form->onUnload = [this, sub] {
            if (!sub->isMinimized()) {
                left_ = static_cast<int16_t>(sub->x());
                top_ = static_cast<int16_t>(sub->y());
            }
        };
        sub->move(left_, top_);
        opened_ = true;
        form->Form_Load(sub);
        if (!form->loaded()) return;
        sub->show();
        main_.mdiArea()->setActiveSubWindow(sub);
    }
    void focus() override {
        if (!window_) return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
            main_.mdiArea()->setActiveSubWindow(sub);
    }
    void unload() override {
        if (window_) window_->Unload();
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
    Form* window() const { return window_; }
    int16_t savedLeft() const { return left_; }
    int16_t savedTop() const { return top_; }

  private:
    MDIMain& main_;
    std::string caption_;
    QPointer<Form> window_;
    int16_t left_ = 0, top_ = 0;
    bool opened_ = false;
};

}  // namespace tgx
