#include "windowbase/textfit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

#include "controls/framesizer/framefit.h"
#include "windowbase/windowplace.h"

namespace tgx {

namespace {

// The layout (the widget's parent's, or one nested in it) that holds the widget, with its index.
QLayout* HoldingLayout(QLayout* layout, const QWidget* w, int& index) {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            index = i;
            return layout;
        }
        if (QLayout* found = HoldingLayout(item->layout(), w, index)) return found;
    }
    return nullptr;
}

QLayout* HoldingLayout(const QWidget* w, int& index) {
    return w->parentWidget() ? HoldingLayout(w->parentWidget()->layout(), w, index) : nullptr;
}

// A control a caption's access key can lead to; a scroll bar takes the keyboard once it is led to.
bool Takes(const QWidget* w) {
    return w && !qobject_cast<const QLabel*>(w) &&
           (w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractSlider*>(w));
}

// The control after the caption in its row: the next cells of its grid row, or the next items of
// its row of boxes.
QWidget* ControlBeside(const QLabel* caption) {
    int index = -1;
    QLayout* layout = HoldingLayout(caption, index);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int c = column + columnSpan; c < grid->columnCount(); ++c)
            if (QLayoutItem* item = grid->itemAtPosition(row, c); item && Takes(item->widget()))
                return item->widget();
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box && (box->direction() == QBoxLayout::LeftToRight)) {
        for (int i = index + 1; i < box->count(); ++i)
            if (Takes(box->itemAt(i)->widget())) return box->itemAt(i)->widget();
    }
    return nullptr;
}

// The control a caption heads: the next item below it in its column of boxes, or of its grid.
QWidget* ControlBelow(const QLabel* caption) {
    int index = -1;
    QLayout* layout = HoldingLayout(caption, index);
    QWidget* below = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        if (QLayoutItem* item = grid->itemAtPosition(row + rowSpan, column)) below = item->widget();
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box && box->direction() == QBoxLayout::TopToBottom && index + 1 < box->count()) {
        below = box->itemAt(index + 1)->widget();
    }
    return Takes(below) ? below : nullptr;
}

// The width the style's frame, indicator and margins take beside the text.
int ButtonChrome(const QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int margin = 0;
    if (qobject_cast<const QCheckBox*>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
        contents = QStyle::SE_RadioButtonContents;
    else  // the style's margin on each side of a push button's text, which otherwise runs into the frame
        margin = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
    int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return b->width() - b->style()->subElementRect(contents, &opt, b).width() + margin + icon;
}

bool InLayout(const QWidget* w) {
    int index = -1;
    return HoldingLayout(w, index) != nullptr;
}

// Grows a widget to `need`: its minimum in a layout, its own size when placed; then the widgets it
// sits in, up to its window, grow to hold it.
void Grow(QWidget* w, QSize need, bool towardsLeft) {
    if (InLayout(w)) {
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
        if (need.width() > least.width()) w->setMinimumWidth(need.width());
        if (need.height() > least.height()) w->setMinimumHeight(need.height());
        return;
    }
    const QSize grown = w->size().expandedTo(need);
    if (grown != w->size()) {
        if (towardsLeft) w->move(std::max(0, w->x() - (grown.width() - w->width())), w->y());
        w->resize(grown);
    }
    for (QWidget* child = w; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (qobject_cast<QMdiSubWindow*>(parent) ||
            qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
            break;
        const QRect room = parent->contentsRect();
        // A widget laid out in the window that places the control itself (a field inside a control
        // of its own) keeps the room the control's text needs as its least, however large it is now:
        // a window made smaller (a tiled one) squeezes it no further.
        if (child == w && InLayout(parent)) {
            const QRect want(towardsLeft ? w->geometry().right() + 1 - need.width() : w->x(), w->y(),
                             need.width(), need.height());
            const QSize hold(want.right() + 1 + parent->width() - room.right() - 1,
                             want.bottom() + 1 + parent->height() - room.bottom() - 1);
            // Only where it needs more than it asks for already: a least set smaller than what the
            // widget asks for would let the layout squeeze it below that.
            const QSize least = parent->minimumSize().expandedTo(parent->minimumSizeHint());
            if (hold.width() > least.width()) parent->setMinimumWidth(hold.width());
            if (hold.height() > least.height()) parent->setMinimumHeight(hold.height());
        }
        if (room.contains(child->geometry())) break;
        const QSize hold(child->geometry().right() + 1 + parent->width() - room.right() - 1,
                         child->geometry().bottom() + 1 + parent->height() - room.bottom() - 1);
        if (InLayout(parent)) {
            parent->setMinimumSize(parent->minimumSize().expandedTo(hold));
            break;
        }
        parent->resize(parent->size().expandedTo(hold));
    }
}

// While set, a page that scrolls asks for no less than it needs to show every control of it, as it
// would before its controls went onto it: what its window needs to keep all of its fields in view.
bool measuringWhole = false;

// A scroll area that asks for the whole of its page, so that a window is only as small as the
// client area makes it.
class FittingScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        if (!measuringWhole || !widget()) return QScrollArea::minimumSizeHint();
        const int frame = 2 * frameWidth();
        return widget()->minimumSizeHint().expandedTo(widget()->minimumSize()) + QSize(frame, frame);
    }
};

// A control that takes the keyboard other than by a click (Tab and Shift+Tab, wrapping round the
// window too, an access key, a window handing it back, a control moved onto a page) on a page that
// scrolls comes into view with it: the page's frame sees only the Tabs that pass through it. It does
// so once the window's layout has settled, as a page that has just been made (or a window just given
// another size) places its controls only then. A click needs nothing: the control is in sight where
// it is clicked.
class KeyboardIntoView : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType() ||
            static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, control, [control] {
            if (!control->hasFocus()) return;
            for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
                if (auto* frame = dynamic_cast<FittingScrollArea*>(p);
                    frame && frame->widget() && frame->widget()->isAncestorOf(control))
                    showWithCaption(frame, control);
        });
        return false;
    }

  private:
    // The control in view, and the caption a person reads it by (to its left in its row, or above it)
    // with it: the control alone would come into view at the view's right edge with its caption cut
    // off to the left of it, or, taller than the view (a tiled terminal's pane), with its caption cut
    // off above it.
    static void showWithCaption(QScrollArea* frame, QWidget* control) {
        frame->ensureWidgetVisible(control);
        const QLabel* caption = nullptr;
        for (const QLabel* label : frame->widget()->findChildren<QLabel*>())
            if (label->isVisible() && (label->buddy() == control || ControlBeside(label) == control ||
                                       ControlBelow(label) == control)) {
                caption = label;
                break;
            }
        if (!caption) return;
        const QPoint start = caption->mapTo(frame->widget(), QPoint(0, 0));
        const QPoint top = control->mapTo(frame->widget(), QPoint(0, 0));
        if (start.y() + caption->height() <= top.y())
            frame->ensureVisible(start.x(), start.y(), 0, 0);
        else if (start.x() < top.x())
            frame->ensureVisible(start.x(), top.y() + control->height() / 2, 0, 0);
    }
};

void BringKeyboardIntoView() {
    static QPointer<QObject> filter;
    if (filter || !qApp) return;
    filter = new KeyboardIntoView(qApp);
    qApp->installEventFilter(filter);
}

// The frame of the page a form is laid out on when the form scrolls as a whole (ScrollingPage), above
// (or beside) what is kept in view.
QScrollArea* PageFrame(const QWidget* form) {
    const QLayout* layout = form->layout();
    if (!layout || layout->count() < 1) return nullptr;
    // Beside a column of buttons kept in view, the page shares the first row with it.
    if (const QLayout* beside = layout->itemAt(0)->layout(); beside && beside->count() > 0)
        return dynamic_cast<FittingScrollArea*>(beside->itemAt(0)->widget());
    return dynamic_cast<FittingScrollArea*>(layout->itemAt(0)->widget());
}

// The buttons that end a window: its OK, Cancel and Close.
bool EndsWindow(const QWidget* w) {
    auto* b = qobject_cast<const QPushButton*>(w);
    return b && (b->text() == "&OK" || b->text() == "&Cancel" || b->text() == "&Close");
}

// A row or column that holds push buttons and room between them, nothing else.
bool OnlyButtons(const QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout() || (item->widget() && !qobject_cast<QPushButton*>(item->widget()))) return false;
    }
    return true;
}

// What may stand in the strip kept in view below a page: push buttons, check boxes, captions and
// progress bars, alone or in rows of their own, and room between them; nothing that holds other
// controls or a list of its own.
bool OnlyStrip(QLayoutItem* item) {
    if (item->spacerItem()) return true;
    if (QWidget* w = item->widget())
        return qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QLabel*>(w) ||
               qobject_cast<QProgressBar*>(w);
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            if (!OnlyStrip(layout->itemAt(i))) return false;
        return true;
    }
    return false;
}

// Takes a nested layout out of the layout that holds it.
void TakeOut(QLayout* layout) {
    auto* holder = qobject_cast<QLayout*>(layout->parent());
    if (!holder) return;
    for (int i = 0; i < holder->count(); ++i)
        if (holder->itemAt(i)->layout() == layout) {
            holder->takeAt(i);
            return;
        }
}

// The index of the item of `layout` that holds the widget, itself or in a layout nested in it.
int ItemHolding(QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        int index = -1;
        if (item->widget() == w || (item->layout() && HoldingLayout(item->layout(), w, index))) return i;
    }
    return -1;
}

// One row of the strip: the items that stand side by side in it, left to right.
using StripRow = std::vector<QLayoutItem*>;

// The rows of `layout` from the one that holds the button to the layout's bottom edge, taken out of
// it, where they hold only what a strip may hold; none where they hold more, or where a control of the
// rows above reaches down into them. Where the button's row is a layout of its own that holds more,
// alone in its row with only a strip below it, the strip is its bottom rows and the rows below it;
// of columns side by side, the strip of the column that holds the button.
std::vector<StripRow> TakeStrip(QLayout* layout, const QWidget* button) {
    const int at = ItemHolding(layout, button);
    if (at < 0) return {};
    struct Cell {
        int index, row, column;
    };
    std::vector<Cell> cells;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int first = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(at, &first, &column, &rowSpan, &columnSpan);
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            if (row + rowSpan <= first) continue;  // above the strip
            if (row < first) return {};
            cells.push_back({i, row, column});
        }
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout);
               box && box->direction() == QBoxLayout::TopToBottom) {
        for (int i = at; i < box->count(); ++i) cells.push_back({i, i, 0});
    } else if (QLayout* inner = layout->itemAt(at)->layout()) {
        // Of columns side by side, the one that holds the button: its strip.
        return TakeStrip(inner, button);
    } else {
        return {};
    }
    const Cell held =
        *std::find_if(cells.begin(), cells.end(), [at](const Cell& c) { return c.index == at; });
    std::vector<StripRow> rows;
    if (!OnlyStrip(layout->itemAt(at))) {
        QLayout* inner = layout->itemAt(at)->layout();
        for (const Cell& c : cells)
            if (c.index != at && (c.row == held.row || !OnlyStrip(layout->itemAt(c.index)))) return {};
        if (!inner || (rows = TakeStrip(inner, button)).empty()) return {};
        cells.erase(std::find_if(cells.begin(), cells.end(), [at](const Cell& c) { return c.index == at; }));
    } else {
        for (const Cell& c : cells)
            if (!OnlyStrip(layout->itemAt(c.index))) return {};
    }
    // Taken from the last index back, so that the indices still to take stay where they were.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.index > b.index; });
    std::map<int, std::map<int, QLayoutItem*>> byRow;
    for (const Cell& c : cells) byRow[c.row][c.column] = layout->takeAt(c.index);
    for (const auto& [row, items] : byRow) {
        StripRow r;
        for (const auto& [column, item] : items) r.push_back(item);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The push buttons of the grid's column that stand in the rows next to the button's, one after
// another, with it: a column of buttons in the grid's cells.
std::vector<QWidget*> GridColumnOfButtons(QGridLayout* grid, int index) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    auto buttonAt = [&](int r) -> QWidget* {
        QLayoutItem* item = r >= 0 && r < grid->rowCount() ? grid->itemAtPosition(r, column) : nullptr;
        return item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
    };
    int top = row, bottom = row;
    while (buttonAt(top - 1)) --top;
    while (buttonAt(bottom + 1)) ++bottom;
    std::vector<QWidget*> buttons;
    for (int r = top; r <= bottom; ++r) buttons.push_back(buttonAt(r));
    return buttons;
}

// A row of the strip laid out on its own: a row that was a layout of its own stays that layout; a
// row of loose items is laid out anew, its push buttons at the right where it holds nothing else.
QLayout* LayStripRow(const StripRow& row) {
    if (row.size() == 1 && row.front()->layout()) return row.front()->layout();
    auto* laid = new QHBoxLayout;
    bool onlyButtons = true;
    for (QLayoutItem* item : row)
        if (item->layout() || (item->widget() && !qobject_cast<QPushButton*>(item->widget())))
            onlyButtons = false;
    if (onlyButtons) laid->addStretch();
    for (QLayoutItem* item : row) {
        if (QWidget* w = item->widget()) {
            delete item;
            laid->addWidget(w);
        } else if (QLayout* l = item->layout()) {
            laid->addLayout(l);
        } else {
            delete item;  // room between cells, which the new row makes again
        }
    }
    return laid;
}

// A page that scrolls keeps in view what ends its window and what a person watches the run by: below
// the page, the row of the buttons that end the window with whatever shares it and every row under it
// down to the window's edge, where these hold only push buttons, check boxes, captions and progress
// bars; beside the page, the buttons of a column that holds one of them. Elsewhere (a row with other
// controls, a cell of a grid they share) the buttons that end the window alone come off, into a row
// of their own.
void KeepButtonsInView(QWidget* form, QScrollArea* frame) {
    QWidget* page = frame->widget();
    auto* outer = qobject_cast<QBoxLayout*>(form->layout());
    if (!page || !page->layout() || !outer) return;
    QLayout* pageLayout = page->layout();
    // The buttons stand as far below the page's controls as they stood on it: the page's bottom
    // margin becomes the space above them.
    const QMargins margins = pageLayout->contentsMargins();
    auto* grid = qobject_cast<QGridLayout*>(pageLayout);
    int spacing = grid ? grid->verticalSpacing() : pageLayout->spacing();
    if (spacing < 0) spacing = page->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    int across = grid ? grid->horizontalSpacing() : pageLayout->spacing();
    if (across < 0) across = page->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    // The page's bottom margin goes below the last row kept.
    bool below = false;
    auto keepBelow = [&](QLayout* row) {
        if (outer->count() == 1) {
            const QMargins now = pageLayout->contentsMargins();
            pageLayout->setContentsMargins(now.left(), now.top(), now.right(), 0);
        }
        outer->setSpacing(0);
        row->setContentsMargins(margins.left(), spacing, margins.right(), 0);
        outer->addLayout(row);
        below = true;
    };
    // The column beside the page: the page and the column share the first row of the form's layout.
    QVBoxLayout* side = nullptr;
    auto keepBeside = [&](QLayout* holder, const std::vector<QWidget*>& buttons) {
        if (!side) {
            const QMargins now = pageLayout->contentsMargins();
            pageLayout->setContentsMargins(now.left(), now.top(), 0, now.bottom());
            side = new QVBoxLayout;
            side->setContentsMargins(across, margins.top(), margins.right(), margins.bottom());
            side->addStretch();
            auto* beside = new QHBoxLayout;
            beside->setSpacing(0);
            delete outer->takeAt(outer->indexOf(frame));
            beside->addWidget(frame);
            beside->addLayout(side);
            outer->insertLayout(0, beside);
        }
        for (QWidget* w : buttons) {
            holder->removeWidget(w);
            side->insertWidget(side->count() - 1, w);  // above the stretch
        }
    };
    // A control moved to another parent is hidden until it is shown again: those that showed show
    // on, and count in the window's size at once.
    std::vector<std::pair<QWidget*, bool>> controls;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        controls.emplace_back(w, w->isHidden());
    QHBoxLayout* loose = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>()) {
        // One kept already stands in the row or column of another.
        if (!EndsWindow(b) || !page->isAncestorOf(b)) continue;
        int index = -1;
        QLayout* holder = HoldingLayout(pageLayout, b, index);
        if (!holder) continue;  // placed, not laid out
        auto* box = qobject_cast<QBoxLayout*>(holder);
        std::vector<QWidget*> column;
        if (box && box != pageLayout && box->direction() == QBoxLayout::TopToBottom) {
            for (int i = 0; i < box->count(); ++i)
                if (auto* w = qobject_cast<QPushButton*>(box->itemAt(i)->widget())) column.push_back(w);
        } else if (auto* cells = qobject_cast<QGridLayout*>(holder)) {
            if (std::vector<QWidget*> buttons = GridColumnOfButtons(cells, index); buttons.size() > 1)
                column = std::move(buttons);
        }
        if (!column.empty()) {
            keepBeside(holder, column);
            continue;
        }
        if (const std::vector<StripRow> strip = TakeStrip(pageLayout, b); !strip.empty()) {
            for (const StripRow& row : strip) keepBelow(LayStripRow(row));
            continue;
        }
        if (box && box != pageLayout && box->direction() == QBoxLayout::LeftToRight && OnlyButtons(box)) {
            TakeOut(box);
            keepBelow(box);
            continue;
        }
        holder->removeWidget(b);
        if (!loose) {
            loose = new QHBoxLayout;
            loose->addStretch();
            keepBelow(loose);
        }
        loose->addWidget(b);
    }
    if (below) {
        const QMargins now = outer->contentsMargins();
        outer->setContentsMargins(now.left(), now.top(), now.right(), margins.bottom());
    }
    for (const auto& [w, hidden] : controls)
        if (w->parentWidget() != page) w->setHidden(hidden);
}

// Moves the form's layout, with the controls it holds and any placed beside it, onto a page that
// scrolls inside the form.
bool MoveOntoScrollingPage(QWidget* form) {
    QLayout* layout = form->layout();
    if (!layout) return false;
    std::vector<std::pair<QWidget*, bool>> controls;  // with whether each was hidden
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow()) controls.emplace_back(w, w->isHidden());
    auto* page = new QWidget;
    page->setLayout(layout);  // takes the layout off the form, and its controls with it
    for (const auto& [w, hidden] : controls) {
        if (w->parentWidget() == form) {  // placed beside the layout
            const QRect at = w->geometry();
            w->setParent(page);
            w->setGeometry(at);
        }
        // A control moved to another parent is hidden until it is shown again; those that showed
        // must count in the page's size at once, not only once the page itself has been shown.
        w->setHidden(hidden);
    }
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* frame = ScrollingFrame(page);
    outer->addWidget(frame);
    frame->setHidden(false);
    return true;
}

// A tab page that was never shown holds controls that were never shown either, and a layout counts
// only controls that show: each page is turned to once, so that the window makes room for the
// largest of them, not only for the one in front.
void ShowEveryTabPage(QWidget* form) {
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const QSignalBlocker quiet(tabs);  // the window is not told of these turns
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isHidden()) tabs->setCurrentIndex(i);
        tabs->setCurrentIndex(shown);
    }
}

// The least a window needs: its layout, minimums set before it was first shown included, and in a
// title bar its whole caption.
QSize LeastSize(QWidget* window) {
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    if (QWidget* form = sub ? sub->widget() : window) {
        // Minimums set before the window is first shown are not yet in the layouts' cached sizes.
        for (QLayout* layout : form->findChildren<QLayout*>()) layout->invalidate();
        if (form->layout()) form->layout()->invalidate();
    }
    if (window->layout()) window->layout()->invalidate();
    QSize least = window->minimumSizeHint();
    // The caption's room grows and shrinks with the window: the width at which it holds the caption.
    if (sub) least.setWidth(std::max(least.width(), sub->width() + CaptionNeed(sub) - CaptionRoom(sub)));
    return least;
}

// What the window needs to show every one of its controls, none scrolled out of view: its least size
// with each of its pages asking for all of its controls.
QSize WholeSize(QWidget* window) {
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    QWidget* form = sub ? sub->widget() : window;
    if (!form) return LeastSize(window);
    const QList<QScrollArea*> frames = form->findChildren<QScrollArea*>();
    // The layouts keep what each widget asked for: the frames and what holds them ask again.
    auto askAgain = [&] {
        for (QScrollArea* frame : frames)
            for (QWidget* w = frame; w && w != window; w = w->parentWidget()) w->updateGeometry();
    };
    measuringWhole = true;
    askAgain();
    const QSize whole = LeastSize(window);
    measuringWhole = false;
    askAgain();
    return whole;
}

// The control that has the keyboard in the window, or that will have it once the program's window is
// active again.
QWidget* KeyboardIn(QWidget* window) {
    QWidget* focus = window->window()->focusWidget();
    return focus && window->isAncestorOf(focus) ? focus : nullptr;
}

// The window's controls fitted to their text and, where they need more room than `room` has (a null
// size: no bound), moved onto a page that scrolls, with what ends the window kept in view; the least
// size the window needs then. The control that had the keyboard keeps it: a control moved to another
// parent loses it, and nothing else would give it back.
QSize FitInto(QWidget* window, QSize room) {
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    QWidget* form = sub ? sub->widget() : window;
    const QPointer<QWidget> keyboard = KeyboardIn(window);
    if (form) {
        FitControlsToText(form);
        ShowEveryTabPage(form);
    }
    // Text that wraps takes more lines, and so more height, the narrower the window is made: the
    // least height is what the controls need at the width the room leaves.
    auto leastIn = [&] {
        QSize least = LeastSize(window);
        if (sub && room.isValid() && form && form->layout() && form->layout()->hasHeightForWidth()) {
            const QSize frame = sub->size() - form->size();
            const int width = std::max(room.width(), least.width()) - frame.width();
            least.setHeight(std::max(least.height(), form->heightForWidth(width) + frame.height()));
        }
        return least;
    };
    QSize least = leastIn();
    // Controls that need more room than there is go onto a page that scrolls, so that the client
    // area cuts none of them.
    if (sub && room.isValid() && form && !PageFrame(form) &&
        (least.width() > room.width() || least.height() > room.height()) && MoveOntoScrollingPage(form))
        least = leastIn();
    if (QScrollArea* frame = form ? PageFrame(form) : nullptr) {
        KeepButtonsInView(form, frame);
        least = leastIn();
    }
    if (keyboard && window->isAncestorOf(keyboard) && KeyboardIn(window) != keyboard)
        keyboard->setFocus(Qt::OtherFocusReason);
    return least;
}

// Whether the window shows pages that scroll: its own, or the pages of its tabs (ScrollingFrame).
bool HasPages(const QMdiSubWindow* sub) {
    return sub->widget() && sub->widget()->findChild<FittingScrollArea*>();
}

// How many pages that scroll stand one inside another in the window, at most (a form on a page, with
// tab pages of their own on it): cut short, each shows its bar up and down beside the bar of the page
// it stands on.
int PagesDeep(const QMdiSubWindow* sub) {
    int deepest = 0;
    if (sub->widget())
        for (QScrollArea* frame : sub->widget()->findChildren<QScrollArea*>()) {
            int depth = 0;
            for (QWidget* w = frame; w && w != sub; w = w->parentWidget())
                if (dynamic_cast<FittingScrollArea*>(w)) ++depth;
            deepest = std::max(deepest, depth);
        }
    return deepest;
}

// The size a sub-window takes of `room`, from `size`.
QSize SizeWithin(QMdiSubWindow* sub, QSize size, QSize room) {
    if (HasPages(sub)) {
        // A page opens whole where the client area has the room. Cut in one direction, it shows that
        // direction's scroll bar (a page on a page beside the other's), which takes room from the
        // page across: the window takes that room too where there is some, rather than scroll the
        // other way as well.
        size = size.expandedTo(sub->sizeHint());
        const int bars = PagesDeep(sub) * sub->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const bool tall = size.height() > room.height(), wide = size.width() > room.width();
        if (tall && !wide) size.rwidth() += bars;
        if (wide && !tall) size.rheight() += bars;
    }
    return size.boundedTo(room);
}

// A window whose sizer holds it larger than `size` gives that room up, as its controls scroll: the
// sizer's least size is cut to `size` (in whole twips that come to no more than it).
void YieldSizerMinimum(QMdiSubWindow* sub, QSize size) {
    if (!sub->widget()) return;
    const ScreenTwips screen = screenTwips(sub->screen());
    auto cut = [](int twips, int pixels, double twipsPerPixel) {
        int within = pixelsToTwips(pixels, twipsPerPixel);
        while (within > 0 && twipsToPixels(within, twipsPerPixel) > pixels) --within;
        return std::min(twips, within);
    };
    for (controlFramefit* sizer : sub->widget()->findChildren<controlFramefit*>()) {
        if (sizer->limitedWindow() != sub) continue;
        if (sub->minimumWidth() > size.width())
            sizer->setMinTrackWidth(cut(sizer->MinTrackWidth(), size.width(), screen.twipsPerPixelX));
        if (sub->minimumHeight() > size.height())
            sizer->setMinTrackHeight(cut(sizer->MinTrackHeight(), size.height(), screen.twipsPerPixelY));
    }
}

}  // namespace

bool HasAccessKey(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return true;
        ++i;
    }
    return false;
}

int CaptionRoom(const QMdiSubWindow* sub) {
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = static_cast<int>(sub->windowState());
    opt.text = sub->windowTitle();
    const int border = (sub->windowFlags() & Qt::FramelessWindowHint) ? 0 : 4;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    opt.rect = QRect(border, border, sub->width() - 2 * border, height - border);
    const int label =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub).width();
    // The Fusion style, which the program runs with, elides the caption 14 pixels short of the
    // label's place (and draws it a pixel aside for its shadow), so a caption that fits the place
    // by the style's own measure still loses its end.
    constexpr int kStyleElisionMargin = 14 + 1;
    return std::max(0, label - kStyleElisionMargin);
}

int CaptionNeed(const QMdiSubWindow* sub) {
    QFont captionFont = QApplication::font("QMdiSubWindowTitleBar");
    captionFont.setBold(true);  // the title bar draws its caption bold
    return QFontMetrics(captionFont).horizontalAdvance(sub->windowTitle());
}

void HoldWholeCaption(QMdiSubWindow* sub) {
    if (!sub || !sub->isVisible() || sub->isMaximized() || sub->isMinimized()) return;
    const int lacking = CaptionNeed(sub) - CaptionRoom(sub);
    if (lacking <= 0) return;
    QRect place = sub->geometry();
    place.setWidth(place.width() + lacking);
    if (const QMdiArea* area = sub->mdiArea()) {
        const int right = area->viewport()->width();
        place.setWidth(std::max(sub->width(), std::min(place.width(), right)));
        if (place.right() >= right) place.moveLeft(std::max(0, right - place.width()));
    }
    sub->setGeometry(place);
}

QSize TextRoomNeeded(const QWidget* control, const QString& text) {
    if (auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->wordWrap() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) return {};
        const QString shown = text.isNull() ? l->text() : text;
        if (shown.isEmpty()) return {};
        const QSize chrome = l->size() - l->contentsRect().size() + QSize(2 * l->margin(), 2 * l->margin());
        return l->fontMetrics().size(l->buddy() ? Qt::TextShowMnemonic : 0, shown) + chrome;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) {
        if (!qobject_cast<const QPushButton*>(b) && !qobject_cast<const QCheckBox*>(b) &&
            !qobject_cast<const QRadioButton*>(b))
            return {};
        const QString shown = text.isNull() ? b->text() : text;
        if (shown.isEmpty()) return {};
        const QSize words = b->fontMetrics().size(Qt::TextShowMnemonic, shown);
        return {words.width() + ButtonChrome(b), words.height()};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(control)) {
        const QString shown = text.isNull() ? e->text() : text;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect room =
            e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        // The field keeps two pixels each side of its text and one for the cursor.
        const int textWidth =
            e->echoMode() == QLineEdit::Normal ? e->fontMetrics().horizontalAdvance(shown) : 0;
        return {textWidth + 2 * 2 + 1 + e->width() - room.width(),
                e->fontMetrics().height() + e->height() - room.height()};
    }
    if (auto* c = qobject_cast<const QComboBox*>(control); c && !c->isEditable()) {
        const QString shown = text.isNull() ? c->currentText() : text;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.currentText = shown;
        const QRect room =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        return {c->fontMetrics().horizontalAdvance(shown) + c->width() - room.width(), 0};
    }
    return {};
}

void GrowToText(QWidget* control, const QString& text) {
    const QSize need = TextRoomNeeded(control, text);
    if (need.isEmpty() && need.width() <= 0) return;
    bool right = false;
    if (auto* l = qobject_cast<QLabel*>(control)) right = l->alignment() & Qt::AlignRight;
    if (auto* e = qobject_cast<QLineEdit*>(control)) right = e->alignment() & Qt::AlignRight;
    Grow(control, need, right);
}

void FitControlsToText(QWidget* window) {
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (l->textFormat() == Qt::RichText || !HasAccessKey(l->text())) continue;
        if (!l->buddy())
            if (QWidget* control = ControlBeside(l)) l->setBuddy(control);
        // A scroll bar takes no keyboard of its own; one a caption leads to must, or the key is dead.
        if (QWidget* control = l->buddy(); control && control->focusPolicy() == Qt::NoFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }
    // Hidden controls too: a window shows some of them only in some modes or states.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isWindow()) GrowToText(w);
}

void FitWindow(QWidget* window) {
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    const QSize client = area ? area->viewport()->size() : QSize();
    const QSize least = FitInto(window, client);
    const QSize size = window->size().expandedTo(least);
    if (!area) {
        window->resize(size);
        return;
    }
    // Where it stands, as far as it can be made smaller; never larger than the client area. A window
    // with pages takes as much of the client area as its pages ask for, moving back in from where it
    // stands, rather than scroll where the client area has the room.
    const QSize fromPlace = client - QSize(std::max(0, sub->x()), std::max(0, sub->y()));
    sub->resize(
        SizeWithin(sub, size, (HasPages(sub) ? client : fromPlace.expandedTo(least)).boundedTo(client)));
    // A window that grew out of the client area moves back in.
    KeepInsideParent(sub);
}

WindowNeed FitWindowNeed(QMdiSubWindow* sub, QSize room) {
    const QSize least = FitInto(sub, room);
    return {WholeSize(sub).expandedTo(least), least};
}

QRect ClientAreaWithoutBars(const QMdiArea* mdi) {
    QSize size = mdi->viewport()->size();
    // Each bar stands in a strip of its own beside the client area, which takes the strip's room.
    if (const QWidget* strip = mdi->verticalScrollBar()->parentWidget(); strip && strip->isVisible())
        size.rwidth() += strip->width();
    if (const QWidget* strip = mdi->horizontalScrollBar()->parentWidget(); strip && strip->isVisible())
        size.rheight() += strip->height();
    return {QPoint(0, 0), size};
}

QSize FittedSize(QMdiSubWindow* sub, QSize place, PlaceFill fill) {
    const QSize least = FitInto(sub, place);
    QMdiArea* area = sub->mdiArea();
    const QSize client = area ? ClientAreaWithoutBars(area).size() : place;
    const QSize room = place.expandedTo(least).boundedTo(client);
    return fill == PlaceFill::Whole ? room : SizeWithin(sub, sub->sizeHint().expandedTo(least), room);
}

void FitWindowTo(QMdiSubWindow* sub, const QRect& place, PlaceFill fill) {
    const QSize size = FittedSize(sub, place.size(), fill);
    YieldSizerMinimum(sub, size);
    sub->setGeometry(QRect(place.topLeft(), size));
    // A window grown past its place comes back inside the client area, or as far as a place past the
    // area's end reaches (an arrangement puts windows there where the area scrolls to them).
    if (QWidget* parent = sub->parentWidget(); parent && !parent->rect().isEmpty())
        sub->move(PullBackInside(sub->pos(), sub->size(), parent->rect().united(place)));
}

QWidget* ScrollingFrame(QWidget* page) {
    BringKeyboardIntoView();
    auto* area = new FittingScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The keyboard goes to the page's controls (which scroll into sight as they take it), never to the
    // frame itself.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

QWidget* ScrollingPage(QWidget* form) {
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    outer->addWidget(ScrollingFrame(page));
    return page;
}

}  // namespace tgx
