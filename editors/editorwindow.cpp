/*
 * Runs the life of an editor's view: show() creates, places, loads and displays it, and unload()
 * or the close box ends it while this object lives on. loaded_ gates that cycle, so late
 * activation or close events do nothing once it is false. The window's place is taken into
 * savedPlace on the way out and used at the next opening.
 */
#include "editors/editorwindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>

#include "core/inifile.h"
#include "platform/modal.h"
#include "util/numtext.h"
#include "windowbase/frontwindow.h"
#include "windowbase/shellhost.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Tells the window of its view's close box and activation.
class ViewHooks : public QObject {
  public:
    // Made a child of the view, so it is destroyed with it and needs no other owner.
    ViewHooks(QWidget* view, EditorWindow& owner, std::function<void()> activated)
        : QObject(view), owner_(owner), activated_(std::move(activated)) {
        view->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) owner_.closedByUser();
        if (event->type() == QEvent::WindowActivate && activated_) activated_();
        // The event is only watched; false lets the view handle it as usual.
        return false;
    }

  private:
    EditorWindow& owner_;
    std::function<void()> activated_;
};

}  // namespace

EditorWindow::~EditorWindow() {
    // A sub-window is the view's parent, so deleting it deletes the view as well.
    if (QWidget* top = topWindow()) delete top;
}

QWidget* EditorWindow::topWindow() const {
    if (!view_) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(view_->parentWidget())) return sub;
    return view_;
}

void EditorWindow::show(const WindowOptions&) {
    if (loaded_) return focus();
    QWidget* view = createView();
    view_ = view;
    view->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* top = view;
    if (shell_ && shell_->mdiArea()) {
        QMdiSubWindow* sub = shell_->mdiArea()->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, view,
                         [this](Qt::WindowStates before, Qt::WindowStates now) {
                             // Acts only on the change from inactive to active; other state
                             // changes, such as maximizing an active window, are passed over.
                             if ((now & Qt::WindowActive) && !(before & Qt::WindowActive) && loaded_)
                                 Form_Activate();
                         });
        // No activation callback here, because the sub-window's signal above already reports it.
        new ViewHooks(view, *this, {});
        top = sub;
    } else {
        new ViewHooks(view, *this, [this] {
            if (loaded_) Form_Activate();
        });
    }
    PutWindowAtPlace(top, savedPlace);
    loaded_ = true;
    wasLoaded = true;
    Form_Load();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top)) {
        ShowNewChild(sub);
    } else {
        top->show();
        FitWindow(top);
    }
}

void EditorWindow::focus() {
    if (QWidget* top = topWindow()) {
        top->show();
        top->raise();
        top->activateWindow();
        BringToFront(qobject_cast<QMdiSubWindow*>(top));
    }
}

void EditorWindow::storePosition() {
    QWidget* top = topWindow();
    TakeWindowPlace(top, savedPlace);
}

void EditorWindow::unload() {
    if (!loaded_) return;
    // Read the position while the frame still exists and before it is hidden.
    storePosition();
    // Cleared before the teardown, so a close or activation event raised by it finds the window
    // unloaded.
    loaded_ = false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(topWindow())) {
        ReleaseChildFrame(sub);
    } else if (QWidget* top = topWindow()) {
        top->hide();
        // Deletion is put off because unload() can be called from a click handler of a button
        // inside this very view.
        DeleteLaterOutsideModals(top);
    }
    // Lets go at once, as the widget itself may outlive this call.
    view_ = nullptr;
}

void EditorWindow::closedByUser() {
    if (!loaded_) return;
    storePosition();
    // view_ is left alone: Qt deletes the closing widget and the QPointer then becomes null.
    loaded_ = false;
}

void EditorWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, savedPlace);
}

void EditorWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    if (!wasLoaded) return;
    WriteWindowPlace(fileName, sectionName, savedPlace);
}

}  // namespace tgx
