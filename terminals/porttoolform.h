// The base of the port tools (settings, statistics, line test): a window of the main window's client
// area that exists while it is loaded and hands its position to its tool-window entry as it goes.
#pragma once

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/modal.h"
#include "transfer/shellhost.h"

namespace tgx {

class PortToolForm : public QWidget {
  public:
    explicit PortToolForm(ShellHost& shell) : shell_(shell) {}

    bool loaded() const { return loaded_; }
    // Runs when the window unloads, with the window still in place.
    std::function<void()> onUnload;

    void Form_Load(QMdiSubWindow* sub) {
        sub_ = sub;
        loaded_ = true;
        load();
    }
    virtual void Form_Activate() {}
    void Unload() {
        if (!loaded_) return;
        if (onUnload) onUnload();
        loaded_ = false;
        unloaded();
        DeleteLaterOutsideModals(sub_);
    }

  protected:
    virtual void load() {}
    virtual void unloaded() {}
    void closeEvent(QCloseEvent* event) override {
        Unload();
        event->accept();
    }

    ShellHost& shell_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
};

}  // namespace tgx
