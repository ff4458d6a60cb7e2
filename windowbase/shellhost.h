// What the windows need of the main window, which implements it: the client area they live in, the
// main window itself, the other tool windows, the status bar and identity labels, and the user-data
// changed mark. A window gets it from its factory and keeps it; no window folder includes shell/.
#pragma once

#include <QMetaObject>
#include <Qt>
#include <functional>
#include <initializer_list>

#include "core/radioparms.h"
#include "windowbase/toolwindow.h"

class QMdiArea;
class QMdiSubWindow;
class QObject;
class QWidget;

namespace tgx {

class ShellHost {
  public:
    virtual ~ShellHost() = default;

    // The main window: the parent of dialogs and what a window is centred on.
    virtual QWidget* mainWindow() = 0;
    // The multiple-document client area; its active sub-window is the window in front.
    virtual QMdiArea* mdiArea() const = 0;

    // Another tool window; nullptr while no window folder has registered it.
    virtual ToolWindow* toolWindow(WindowId id) const = 0;
    // A loaded window comes to the front, another is shown with the options; false when the window
    // is not registered.
    virtual bool showOrFocus(WindowId id, const WindowOptions& options) = 0;
    bool showOrFocus(WindowId id) { return showOrFocus(id, WindowOptions{}); }

    // The user data (the document) holds changes its file does not: closing offers to save them.
    virtual bool userDataChanged() const = 0;
    virtual void setUserDataChanged(bool changed) = 0;

    // The status bar: the resend counter, cleared (false) or advanced (true); the file names, shown
    // again after a window renamed the document or the test file.
    virtual void IncrementTestNumber(bool flag) = 0;
    virtual void DisplayFilenames() = 0;
    // The Save As of the File menu: asks for a name and writes the document; false when not saved.
    virtual bool SaveFileAs() = 0;
    // The status bar's port panel, shown again after a window changed the port settings.
    virtual void DisplayComPorts() = 0;
    // The status bar's word of a run whose question waits for the person to bring its window
    // forward; empty: none waits.
    virtual void ShowRunWaiting(const std::string& /*text*/) {}
    // The identity labels of the toolbar, from a modem's or the document's record.
    virtual void ShowRadioIdentity(const VersionInfo& version, const TableParms& tables, bool showTables) = 0;
    // The main window is closing and closes its tool windows: they ask nothing then.
    virtual bool closingDown() const { return false; }
    // Asked as `window` opens (once loaded), of the port it works on (classComm::Refuses, the one
    // question): true when a run that took that line for itself (a flash) does not admit it; the run
    // is named in a box and shown, and the window does not open. Once open, what it would send or set
    // on the line is asked by the port itself, whatever road it comes by.
    virtual bool openingRefused(const ToolWindow& /*window*/) { return false; }
};

// A window's sub-window `sub` changed its state to `now`: whether the window's activation runs. It
// does when the window came to the front (active, and no icon) from elsewhere, unless a refusal shows
// it quietly; `inFront` keeps where the window stood, from one change to the next. The client area
// tells a window more than once that it is active (an icon restored from the Window list), and makes
// an icon active again as it hands the front on: each coming to the front runs the activation once,
// and becoming an icon runs none. Another window's run on its line does not stop it: the port refuses
// what it would send or set, and a window that only listens comes forward to hear what passes.
bool ActivationRuns(ShellHost& shell, const ToolWindow& window, bool& inFront, const QMdiSubWindow& sub,
                    Qt::WindowStates now);
// Right after a window's load: false when it must not open for another window's run on its line (it
// unloads again).
inline bool OpeningGoesAhead(ShellHost& shell, const ToolWindow& window) {
    return !shell.openingRefused(window);
}
// Puts `form` into the client area in a sub-window of its own, freed as it closes, whose every coming
// to the front runs `activate` where the shell lets the activation run (`ActivationRuns`).
// `activation` holds the connection, one at a time for the entry.
QMdiSubWindow* AddChildWindow(ShellHost& shell, const ToolWindow& window, QWidget* form,
                              QMetaObject::Connection& activation, std::function<void()> activate);
// What follows a window's load: one that must not open for another window's run unloads again
// (`unload`); any other shows, fitted inside the client area (its load may have grown it), as
// ShowNewChild has it (`activate`: the window's own activation, run where it opens behind).
void ShowLoadedWindow(ShellHost& shell, const ToolWindow& window, QMdiSubWindow* sub,
                      const std::function<void()>& unload, const std::function<void()>& activate = {});

// Whether `sub`, just put into the client area, opens behind the window in front: a window a run
// opened for itself opens in front only where the person works in that run (its opener, or another
// window opened for it, is in front). Nothing takes the front from the window the person works in but
// the person.
bool OpensBehind(const QMdiSubWindow* sub);
// Shows a sub-window just put into the client area, fitted there (its load may have grown it), as the
// active child; over a maximised child it opens maximised, as a person expects of the client area.
// Every window's opening shows it so, but one that opens behind (OpensBehind): the window in front
// keeps the front and the keyboard, and the new one runs `activate` (its own activation, which sets
// its line) behind it.
void ShowNewChild(QMdiSubWindow* sub, const std::function<void()>& activate = {});

// Which of the tool windows `among` `who` (the window a port asks about) is, by each window's widget
// (`ToolWindow::holdsWidget`), the first in that order; None where it is none of them or no widget.
// The runs that let the windows they work through act on their line ask it.
WindowId ToolWindowAmong(const ShellHost& shell, const QObject* who, std::initializer_list<WindowId> among);

// While one lives, a window that opens is opened for `run`'s run (`WindowOptions::forRun`; null: for
// none, as the user opens one), and the ports know it so (MarkOpenedForRun): only the windows a run
// opened for itself act on its line with it.
class OpeningForRun {
  public:
    explicit OpeningForRun(const QObject* run);
    ~OpeningForRun();
    OpeningForRun(const OpeningForRun&) = delete;
    OpeningForRun& operator=(const OpeningForRun&) = delete;

  private:
    const QObject* before_;
};

// Whether a window `run` opened for its run (directly or through one that was) is open: it works on
// the line for that run.
bool WindowOpenForRun(const ShellHost& shell, const QObject* run);

// `options` for a window opened for `run`'s run.
inline WindowOptions ForRun(WindowOptions options, const QObject* run) {
    options.forRun = run;
    return options;
}

// Shows a window afresh with `options`: one that is open is closed first, as an open window would
// only come to the front with the options it has. False when it is not registered or stays open.
bool ShowAfresh(ShellHost& shell, WindowId id, const WindowOptions& options);

}  // namespace tgx
