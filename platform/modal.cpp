#include "platform/modal.h"

#include <QApplication>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace tgx {

namespace {

int& depth() {
    static int open = 0;
    return open;
}

std::vector<QPointer<QObject>>& waiting() {
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

std::function<std::vector<const QObject*>()>& openersProbe() {
    static std::function<std::vector<const QObject*>()> probe;
    return probe;
}

// For each box open, innermost last: the windows whose own call it opened inside.
std::vector<std::vector<const QObject*>>& openers() {
    static std::vector<std::vector<const QObject*>> open;
    return open;
}

}  // namespace

ModalScope::ModalScope() {
    ++depth();
    openers().push_back(openersProbe() ? openersProbe()() : std::vector<const QObject*>{});
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // A box that closed just before may still count as the active window, hidden as it is.
    QWidget* active = QApplication::activeWindow();
    activeBefore_ = active && active->isVisible() ? active : ProgramWindow();
}

ModalScope::~ModalScope() {
    // The box itself may still count as active: it has only just been hidden.
    const QWidget* active = activeBefore_ ? QApplication::activeWindow() : nullptr;
    if (activeBefore_ && activeBefore_->isVisible() && (!active || !active->isVisible()))
        activeBefore_->activateWindow();
    openers().pop_back();
    if (--depth() > 0) return;
    auto objects = std::exchange(waiting(), {});
    for (const QPointer<QObject>& object : objects)
        if (object) object->deleteLater();
}

bool ModalLoopOpen() {
    return depth() > 0;
}

namespace {

const char* const kAsksNothing = "tgxAsksNothing";

}  // namespace

bool DialogOpen() {
    if (ModalLoopOpen()) return true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && !modal->property(kAsksNothing).toBool();
}

void AsksNothing(QWidget* dialog) {
    if (dialog) dialog->setProperty(kAsksNothing, true);
}

void SetModalOpenersProbe(std::function<std::vector<const QObject*>()> probe) {
    openersProbe() = std::move(probe);
}

bool ModalOpenInsideCallOf(const QObject* who) {
    if (!who) return false;
    return std::any_of(openers().begin(), openers().end(), [who](const std::vector<const QObject*>& callers) {
        return std::find(callers.begin(), callers.end(), who) != callers.end();
    });
}

void DeleteLaterOutsideModals(QObject* object) {
    if (!object) return;
    if (depth() > 0)
        waiting().emplace_back(object);
    else
        object->deleteLater();
}

QWidget* DialogParent() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Without a window manager nothing may be active yet; the program's window still is there.
    return ProgramWindow();
}

QWidget* ProgramWindow() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

}  // namespace tgx
