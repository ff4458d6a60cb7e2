#include "windowbase/fielddrag.h"

#include <QDrag>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include "controls/numfield/spinval.h"

namespace tgx {

namespace {

constexpr const char* kFieldDragFormat = "application/x-talvoragx-numfield";
// Marks a text box that drags, so that a drop takes its text as it takes a numeric field's.
constexpr const char* kDraggingBox = "talvoragxDraggingBox";

std::function<void(QWidget*)>& dragStarter() {
    static std::function<void(QWidget*)> starter;
    return starter;
}

// The text of a field that drags; false for anything else.
bool fieldText(const QObject* source, QString& text) {
    if (const auto* field = qobject_cast<const Spinval*>(source)) {
        text = field->Text();
        return true;
    }
    const auto* box = qobject_cast<const QLineEdit*>(source);
    if (!box || !box->property(kDraggingBox).toBool()) return false;
    text = box->text();
    return true;
}

void startDrag(QWidget* field) {
    if (!field->isEnabled()) return;
    if (dragStarter()) {
        dragStarter()(field);
        return;
    }
    QMimeData* mime = FieldDragCopy::dragData(field);
    if (!mime) return;
    auto* drag = new QDrag(field);
    drag->setMimeData(mime);
    drag->setPixmap(field->grab().scaledToHeight(16));
    drag->exec(Qt::CopyAction);
}

bool takeText(QWidget* target, const QString& text) {
    if (auto* field = qobject_cast<Spinval*>(target)) {
        field->setText(text);
        field->textDigits()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(target);
    if (!box) return false;
    box->setText(text);
    box->setFocus(Qt::OtherFocusReason);
    return true;
}

// A box that cannot be typed into takes no drop either.
bool refuses(const QWidget* target, bool refuseWhileLocked) {
    if (const auto* box = qobject_cast<const QLineEdit*>(target)) return box->isReadOnly();
    const auto* field = qobject_cast<const Spinval*>(target);
    return refuseWhileLocked && field && field->Locked();
}

class SelectOnFocus : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box) return false;
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
        // A menu, the box's own or the menu bar's (opened by the mouse or the keyboard), borrows the
        // keyboard without the box being left: what was selected stays so, for Copy, and is what the
        // box has when the keyboard comes back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return false;
        // After the focus event, which would place the caret where the mouse pressed; not where the
        // keyboard has passed on meanwhile (a window opening hands it through its first box).
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, box, [box] {
                if (box->hasFocus()) box->selectAll();
            });
        // The selection goes with the keyboard: left behind in a window that is no longer in front
        // (which the box keeps), it would show as chosen where the keyboard is not.
        if (event->type() == QEvent::FocusOut) box->deselect();
        return false;
    }
};

}  // namespace

void FieldDragCopy::SetDragStarterForTests(std::function<void(Spinval*)> starter) {
    if (!starter) {
        dragStarter() = nullptr;
        return;
    }
    dragStarter() = [starter = std::move(starter)](QWidget* w) {
        if (auto* field = qobject_cast<Spinval*>(w)) starter(field);
    };
}

void FieldDragCopy::SetFieldDragStarterForTests(std::function<void(QWidget*)> starter) {
    dragStarter() = std::move(starter);
}

QMimeData* FieldDragCopy::dragData(QWidget* field) {
    QString text;
    if (!fieldText(field, text)) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(kFieldDragFormat, text.toUtf8());
    mime->setText(text);
    return mime;
}

void FieldDragCopy::addTarget(QWidget* field, QWidget* watched, bool refuseWhileLocked, bool takesDrop) {
    targets_.push_back({field, watched, refuseWhileLocked, takesDrop});
    // The platform hands drag events only to a widget that accepts drops.
    watched->setAcceptDrops(takesDrop);
    watched->installEventFilter(this);
}

void FieldDragCopy::add(Spinval* field) {
    addSource(field);
    addTarget(field, field->textDigits(), false);
}

void FieldDragCopy::addUnlessLocked(Spinval* field) {
    addSource(field);
    addTarget(field, field->textDigits(), true);
}

void FieldDragCopy::add(QLineEdit* box) {
    box->setProperty(kDraggingBox, true);
    addTarget(box, box, false);
}

void FieldDragCopy::addSource(QLineEdit* box) {
    box->setProperty(kDraggingBox, true);
    addTarget(box, box, false, false);
}

void FieldDragCopy::addSource(Spinval* field) {
    field->DblClick = [field] { startDrag(field); };
}

bool FieldDragCopy::dropOnto(QWidget* target, QObject* source) {
    QString text;
    return target && fieldText(source, text) && takeText(target, text);
}

const FieldDragCopy::Target* FieldDragCopy::targetOf(QObject* watched) const {
    for (const Target& t : targets_)
        if (t.field && t.watched == watched) return &t;
    return nullptr;
}

bool FieldDragCopy::eventFilter(QObject* watched, QEvent* event) {
    const Target* target = nullptr;
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // A text box drags itself; a numeric field does it through its DblClick handler.
            target = targetOf(watched);
            if (!target || !qobject_cast<QLineEdit*>(target->field)) return false;
            startDrag(target->field);
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            target = targetOf(watched);
            if (!target) return false;
            // Only a dragged field is taken; other text must not be typed into the field by a drop.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (target->takesDrop && e->mimeData()->hasFormat(kFieldDragFormat) &&
                !refuses(target->field, target->refuseWhileLocked))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            target = targetOf(watched);
            if (!target) return false;
            auto* e = static_cast<QDropEvent*>(event);
            const QMimeData* mime = e->mimeData();
            if (target->takesDrop && mime->hasFormat(kFieldDragFormat) &&
                !refuses(target->field, target->refuseWhileLocked) &&
                takeText(target->field, QString::fromUtf8(mime->data(kFieldDragFormat))))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        default:
            return false;
    }
}

void SelectAllOnFocus(QLineEdit* box) {
    box->installEventFilter(new SelectOnFocus(box));
}

}  // namespace tgx
