#include "windowbase/editops.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/latin1.h"
#include "util/text.h"
#include "windowbase/displaysink.h"
#include "windowbase/frontwindow.h"

namespace tgx {

namespace {

QWidget* activeControl(QWidget* window) {
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    if (!focus) focus = QApplication::focusWidget();
    if (!focus || (focus != window && !window->isAncestorOf(focus))) return nullptr;
    // A composite control tags itself, not the editor inside it.
    for (QWidget* w = focus; w && w != window->parentWidget(); w = w->parentWidget())
        if (w->property("Tag").toString() == QLatin1String("RichTextBox")) return nullptr;
    return focus;
}

// The selection as the box's own Copy gives it: a cursor's selected text ends its lines with
// paragraph separators, which no other program reads as line ends.
QString selectedText(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->selectedText();
    if (auto* pane = dynamic_cast<ReceivePane*>(control)) return pane->selectedText();
    if (auto* text = qobject_cast<QTextEdit*>(control))
        return QTextDocumentFragment(text->textCursor()).toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return QTextDocumentFragment(plain->textCursor()).toPlainText();
    return {};
}

bool isLocked(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(control)) return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->isReadOnly();
    return true;
}

void replaceSelection(QWidget* control, const QString& with) {
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->insert(with);
    else if (auto* text = qobject_cast<QTextEdit*>(control))
        text->textCursor().insertText(with);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->textCursor().insertText(with);
}

}  // namespace

void EditCopy(QWidget* window) {
    QWidget* control = activeControl(window);
    if (!control) return;
    // Copying nothing would throw away what the clipboard holds.
    const QString text = selectedText(control);
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void EditCut(QWidget* window) {
    QWidget* control = activeControl(window);
    if (!control) return;
    EditCopy(window);
    if (!isLocked(control)) replaceSelection(control, QString());
}

void EditPaste(QWidget* window) {
    QWidget* control = activeControl(window);
    if (!control || isLocked(control)) return;
    replaceSelection(control, QApplication::clipboard()->text());
}

namespace {

// A one-line box drops its selection whenever the keyboard leaves it, unless for a popup or for
// another program's window: the menu bar taking it is neither. The box is told the focus-out as it
// came, then given its selection back.
class SelectionKeeper : public QObject {
  public:
    explicit SelectionKeeper(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }
    ~SelectionKeeper() override { qApp->removeEventFilter(this); }
    SelectionKeeper(const SelectionKeeper&) = delete;
    SelectionKeeper& operator=(const SelectionKeeper&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (delivering_ || event->type() != QEvent::FocusOut ||
            static_cast<QFocusEvent*>(event)->reason() != Qt::MenuBarFocusReason)
            return false;
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || !box->hasSelectedText()) return false;
        const int start = box->selectionStart();
        const int length = static_cast<int>(box->selectedText().size());
        const bool caretFirst = box->cursorPosition() == start;
        const QPointer<QLineEdit> kept(box);
        delivering_ = true;
        QCoreApplication::sendEvent(box, event);
        delivering_ = false;
        if (kept && kept->text().size() >= start + length) {
            if (caretFirst)
                kept->setSelection(start + length, -length);
            else
                kept->setSelection(start, length);
        }
        return true;
    }

  private:
    bool delivering_ = false;
};

}  // namespace

void KeepSelectionsUnderMenuBar(QObject* owner) {
    new SelectionKeeper(owner);
}

void AppendReceivedText(ReceivePane* box, int maxLength, std::string_view text, bool trim) {
    const QString qtext = Latin1Text(text);
    AppendToReceiveBox(box, qtext, {maxLength, trim, false}, AppendView::CaretToEnd);
}

void AppendReceivedLines(ReceivePane* box, int maxLength, std::string_view text, bool normalise, bool trim) {
    const std::string shown = normalise ? NormalizeLineEnds(text) : std::string(text);
    const QString qtext = Latin1Text(shown);
    AppendToReceiveBox(box, qtext, {maxLength, trim, true}, AppendView::CaretToEnd,
                       static_cast<std::ptrdiff_t>(text.size()));
}

Placement CenterPosition(int refLeft, int refTop, int refWidth, int refHeight, int width, int height,
                         bool mdiChild) {
    const double halfW = std::trunc(std::nearbyint(static_cast<double>(refWidth) - width) / 2);
    const double halfH = std::trunc(std::nearbyint(static_cast<double>(refHeight) - height) / 2);
    double left, top;
    if (mdiChild) {
        left = halfW;
        top = std::nearbyint(halfH * 0.75);
    } else {
        left = refLeft + halfW;
        top = refTop + halfH;
    }
    left = std::nearbyint(left);
    top = std::nearbyint(top);
    return {left < 0 ? 0 : static_cast<int>(left), top < 0 ? 0 : static_cast<int>(top)};
}

void CenterForm(QWidget* reference, QWidget* window) {
    if (!reference || !window) return;
    QWidget* frame = window;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) frame = sub;
    const bool mdiChild = frame != window;
    const QRect ref =
        mdiChild ? QRect(QPoint(0, 0), frame->parentWidget()->size()) : reference->frameGeometry();
    const Placement p =
        CenterPosition(ref.left(), ref.top(), ref.width(), ref.height(), frame->frameGeometry().width(),
                       frame->frameGeometry().height(), mdiChild);
    frame->move(p.left, p.top);
}

namespace {
constexpr const char* kFirstFocus = "tgxFirstFocus";
constexpr const char* kKeyboardTaken = "tgxKeyboardTaken";

// A control that takes the keyboard yet not typing: the bar of a window's tabs (or the tab control
// that hands the keyboard on to it), a field that only shows its value.
bool TakesNoTyping(const QWidget* w) {
    while (w->focusProxy()) w = w->focusProxy();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
    return qobject_cast<const QTabBar*>(w) || qobject_cast<const QTabWidget*>(w);
}
}  // namespace

void SetFirstFocus(QWidget* window, QWidget* control) {
    window->setProperty(kFirstFocus, QVariant::fromValue<QObject*>(control));
}

void ChangeControlsKeepingKeyboard(QWidget* window, QWidget* next, const std::function<void()>& change) {
    QWidget* focus = QApplication::focusWidget();
    const bool keyboardHere = focus && window->isAncestorOf(focus);
    QMdiSubWindow* sub = ChildWindowHolding(window);
    // The control the window gives the keyboard back to as it comes to the front.
    const QPointer<QWidget> had = keyboardHere ? focus : KeyboardComingBack(sub);
    change();
    if (!next->isEnabled()) return;
    if (keyboardHere) {
        next->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A window coming to the front, whose change left the control it gives the keyboard back to unable
    // to act (the button of a run that ended, a field that only shows), gives it to `next` instead.
    const bool inFront = sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    if (inFront && had && window->isAncestorOf(had) && (!had->isEnabled() || TakesNoTyping(had)))
        next->setFocus(Qt::OtherFocusReason);
}

void TakeKeyboardFocus(QWidget* frame) {
    if (!frame || !frame->isVisible()) return;
    QWidget* window = frame;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->widget()) window = sub->widget();
    // Once only (later the keyboard goes back where the person left it), and only once the control
    // takes it: a window that opens with its controls locked gives it when they unlock.
    const QPointer<QWidget> first = qobject_cast<QWidget*>(window->property(kFirstFocus).value<QObject*>());
    if (first && window->isAncestorOf(first) && first->isEnabled() && first->isVisibleTo(window)) {
        window->setProperty(kFirstFocus, QVariant());
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The frame or the form holding the keyboard themselves, as the window system leaves them when the
    // window over them closes, is no control having it. While the program's window is not active (a
    // box has just closed over it) what counts is the control it will hand the keyboard to.
    // Nor is a control that takes no typing, where the child window's frame puts the keyboard as the
    // window first comes to the front (later it is where the person left it).
    QWidget* focus = frame->isActiveWindow() ? QApplication::focusWidget() : frame->window()->focusWidget();
    const bool opening = !window->property(kKeyboardTaken).toBool();
    window->setProperty(kKeyboardTaken, true);
    if (focus && focus != window && window->isAncestorOf(focus) && !(opening && TakesNoTyping(focus))) return;
    if (!FocusFirstTypingControl(window, Qt::OtherFocusReason)) window->setFocus(Qt::OtherFocusReason);
}

bool TookKeyboard(const QWidget* frame) {
    const QWidget* window = frame;
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(frame); sub && sub->widget()) window = sub->widget();
    return window && window->property(kKeyboardTaken).toBool();
}

QWidget* FocusFirstTypingControl(QWidget* within, Qt::FocusReason reason) {
    // The bar of a window's tabs comes first in its tab order, and a field may only show its value: the
    // keyboard goes to the first control that takes typing on the page in front, to one of those only
    // where there is none.
    QWidget* passive = nullptr;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (within->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(within) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            if (TakesNoTyping(w)) {
                if (!passive) passive = w;
                continue;
            }
            w->setFocus(reason);
            return w;
        }
    }
    if (passive) passive->setFocus(reason);
    return passive;
}

void AddDefaultButtons(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton) {
    auto press = [](QAbstractButton* button) {
        if (button && button->isEnabled() && button->isVisible()) button->click();
    };
    auto add = [window](Qt::Key key, std::function<void()> run) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, std::move(run));
    };
    if (defaultButton) {
        // The shortcut takes Return before the focused button sees it, so the focused one is pressed
        // here: Return on Close must not start a run.
        auto enter = [window, press, defaultButton = QPointer<QAbstractButton>(defaultButton)] {
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            press(focused && window->isAncestorOf(focused) ? focused : defaultButton.data());
        };
        add(Qt::Key_Return, enter);
        add(Qt::Key_Enter, enter);
    }
    if (cancelButton)
        add(Qt::Key_Escape,
            [press, cancelButton = QPointer<QAbstractButton>(cancelButton)] { press(cancelButton); });
}

void TabInGridOrder(QGridLayout* grid) {
    struct Cell {
        int row, column;
        QWidget* widget;
    };
    std::vector<Cell> cells;
    for (int i = 0; i < grid->count(); ++i) {
        QWidget* w = grid->itemAt(i)->widget();
        if (!w) continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        cells.push_back({row, column, w});
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    std::vector<QWidget*> order;
    for (const Cell& c : cells) {
        if (c.widget->focusPolicy() & Qt::TabFocus) {
            order.push_back(c.widget);
            continue;
        }
        // A box's controls keep their own order; a control's own parts (a field's editor) are its own.
        for (QWidget* w = c.widget->nextInFocusChain(); w && w != c.widget; w = w->nextInFocusChain()) {
            if (!c.widget->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
            bool part = false;
            for (QWidget* p = w->parentWidget(); p && p != c.widget; p = p->parentWidget())
                part = part || (p->focusPolicy() & Qt::TabFocus);
            if (!part) order.push_back(w);
        }
    }
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

const QKeyEvent* KeyPressWithin(const QWidget& window, QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return nullptr;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != &window && !window.isAncestorOf(widget))) return nullptr;
    return static_cast<const QKeyEvent*>(event);
}

}  // namespace tgx
