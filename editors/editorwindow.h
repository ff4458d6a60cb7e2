// An editor as a tool window (the parameter editor and the production editors): this object lives
// for the whole run and keeps the window's remembered position; the view (the widgets) exists only
// while the window is loaded, inside the main window's client area, or on its own where no main
// window is given (tests).
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "windowbase/shellhost.h"
#include "windowbase/toolwindow.h"
#include "windowbase/windowplace.h"

namespace tgx {

class EditorWindow : public ToolWindow {
  public:
    explicit EditorWindow(ShellHost* shell) : shell_(shell) {}
    ~EditorWindow() override;

    bool loaded() const override { return loaded_; }
    void show(const WindowOptions& options) override;
    void focus() override;
    void unload() override;
    // "Left" and "Top" of the window's section, in twips; written only when the window was opened
    // in this run.
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;
    bool holdsWidget(const QWidget* widget) const override { return view_ && view_ == widget; }
    void runActivation() override {
        if (loaded_) Form_Activate();
    }

    WindowPlace savedPlace;
    bool wasLoaded = false;

    QWidget* viewWidget() const { return view_; }
    // What the user's close box does: the window unloads without committing anything.
    void closedByUser();

  protected:
    // The widgets of a new opening.
    virtual QWidget* createView() = 0;
    // Runs once the view is placed and `loaded` is set, before the view is shown.
    virtual void Form_Load() = 0;
    // Each time the window becomes the active one.
    virtual void Form_Activate() {}

    ShellHost* shell_;

  private:
    QWidget* topWindow() const;
    void storePosition();

    QPointer<QWidget> view_;
    bool loaded_ = false;
};

}  // namespace tgx
