// The base of a window that exists while it is loaded and keeps its own timers and port
// registrations (the port tools, the link tests, the emulator, Micro SCADA): its load and unload, its
// place in the main window's client area, and the hook its tool-window entry runs as it goes.
#pragma once

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "windowbase/frontwindow.h"
#include "windowbase/registrations.h"
#include "windowbase/shellhost.h"

namespace tgx {

class LoadedForm : public QWidget, public LoadedWindow {
  public:
    explicit LoadedForm(ShellHost& shell) : shell_(shell) {}

    bool loaded() const override { return loaded_; }
    void activate() override {
        if (sub_) shell_.mdiArea()->setActiveSubWindow(sub_);
    }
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
        ReleaseChildFrame(sub_);
    }

  protected:
    // What the window does once it is loaded, and once it no longer is (before it is freed).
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
