#include "platform/modal.h"

#include <QObject>
#include <QPointer>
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

}  // namespace

ModalScope::ModalScope() {
    ++depth();
}

ModalScope::~ModalScope() {
    if (--depth() > 0) return;
    auto objects = std::exchange(waiting(), {});
    for (const QPointer<QObject>& object : objects)
        if (object) object->deleteLater();
}

bool ModalLoopOpen() {
    return depth() > 0;
}

void DeleteLaterOutsideModals(QObject* object) {
    if (!object) return;
    if (depth() > 0)
        waiting().emplace_back(object);
    else
        object->deleteLater();
}

}  // namespace tgx
