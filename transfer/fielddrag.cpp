/*
 * Copies one numeric field's text to another by drag and drop. A double-click on a registered
 * field runs startDrag, and the event filter on each target's inner line edit judges what arrives.
 * The drop reads the text from the source widget itself, not from the dragged data, so a drag from
 * another program, for which Qt gives no source, is refused.
 */
#include "transfer/fielddrag.h"

#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include "controls/numfield/spinval.h"

namespace tgx {

namespace {

constexpr const char* kFieldDragFormat = "application/x-talvoragx-numfield";

// One starter shared by the setter and startDrag; while it is empty the real drag runs.
std::function<void(Spinval*)>& dragStarter() {
    static std::function<void(Spinval*)> starter;
    return starter;
}

void startDrag(Spinval* field) {
    if (dragStarter()) {
        dragStarter()(field);
        return;
    }
    // The field passed here is what the drop later gets from source().
    auto* drag = new QDrag(field);
    auto* mime = new QMimeData;
    mime->setData(kFieldDragFormat, QByteArray());
    mime->setText(field->Text());
    drag->setMimeData(mime);
    drag->setPixmap(field->grab().scaledToHeight(16));
    drag->exec(Qt::CopyAction);
}

}  // namespace

void FieldDragCopy::SetDragStarterForTests(std::function<void(Spinval*)> starter) {
    dragStarter() = std::move(starter);
}

void FieldDragCopy::add(Spinval* field) {
    // Held weakly: a destroyed field turns null and fieldOf passes over it.
    fields_.emplace_back(field);
    field->DblClick = [field] { startDrag(field); };
    field->textDigits()->installEventFilter(this);
}

void FieldDragCopy::addSource(Spinval* field) {
    field->DblClick = [field] { startDrag(field); };
}

bool FieldDragCopy::dropOnto(Spinval* target, QObject* source) {
    const auto* from = qobject_cast<Spinval*>(source);
    if (!target || !from) return false;
    target->setText(from->Text());
    target->textDigits()->setFocus(Qt::OtherFocusReason);
    return true;
}

Spinval* FieldDragCopy::fieldOf(QObject* watched) const {
    for (const QPointer<Spinval>& f : fields_)
        if (f && f->textDigits() == watched) return f;
    return nullptr;
}

bool FieldDragCopy::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            Spinval* target = fieldOf(watched);
            if (!target) return false;
            // Only a numeric field is taken; other text must not be typed into the field by a drop.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(kFieldDragFormat) && qobject_cast<Spinval*>(e->source()))
                e->acceptProposedAction();
            else
                e->ignore();
            // Consumed even when refused, or the line edit would handle the event itself and take
            // the plain text the drag also carries.
            return true;
        }
        case QEvent::Drop: {
            Spinval* target = fieldOf(watched);
            if (!target) return false;
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasFormat(kFieldDragFormat) && dropOnto(target, e->source()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tgx
