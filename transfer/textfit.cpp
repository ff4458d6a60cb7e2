#include "transfer/textfit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <algorithm>

#include "transfer/windowplace.h"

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
    if (grown == w->size()) return;
    if (towardsLeft) w->move(std::max(0, w->x() - (grown.width() - w->width())), w->y());
    w->resize(grown);
    for (QWidget* child = w; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (qobject_cast<QMdiSubWindow*>(parent) ||
            qobject_cast<QAbstractScrollArea*>(parent->parentWidget()))
            break;
        const QRect room = parent->contentsRect();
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

// A scroll area that asks for the whole of its page, so that a window is only as small as the
// client area makes it.
class FittingScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// The frame of the page a form is laid out on when the form scrolls as a whole (ScrollingPage), above
// the buttons kept in view.
QScrollArea* PageFrame(const QWidget* form) {
    const QLayout* layout = form->layout();
    if (!layout || layout->count() < 1) return nullptr;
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

// A page that scrolls keeps the buttons that end its window below it, in sight: their row comes off
// the page whole where it holds only buttons; elsewhere (a column beside other controls, a cell of a
// grid) the buttons alone come off, into a row of their own.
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
    const QMargins below(margins.left(), spacing, margins.right(), margins.bottom());
    auto keepBelow = [&](QLayout* row) {
        if (outer->count() == 1)
            pageLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
        outer->setSpacing(0);
        row->setContentsMargins(below);
        outer->addLayout(row);
    };
    QHBoxLayout* loose = nullptr;
    for (QWidget* b : page->findChildren<QPushButton*>()) {
        if (!EndsWindow(b)) continue;
        int index = -1;
        QLayout* holder = HoldingLayout(pageLayout, b, index);
        if (!holder) continue;  // placed, not laid out
        auto* row = qobject_cast<QBoxLayout*>(holder);
        if (row && row != pageLayout && row->direction() == QBoxLayout::LeftToRight && OnlyButtons(row)) {
            TakeOut(row);
            keepBelow(row);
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
}

// Moves the form's layout, with the controls it holds and any placed beside it, onto a page that
// scrolls inside the form.
bool MoveOntoScrollingPage(QWidget* form) {
    QLayout* layout = form->layout();
    if (!layout) return false;
    const QList<QWidget*> loose = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    auto* page = new QWidget;
    page->setLayout(layout);  // takes the layout off the form, and its controls with it
    for (QWidget* w : loose) {
        if (w->parentWidget() != form || w->isWindow()) continue;
        const QRect at = w->geometry();
        const bool hidden = w->isHidden();
        w->setParent(page);
        w->setGeometry(at);
        w->setHidden(hidden);
    }
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ScrollingFrame(page));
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
    if (sub) {
        const int need = CaptionNeed(sub);
        if (const int room = CaptionRoom(sub); need > room)
            least.setWidth(std::max(least.width(), sub->width() + need - room));
    }
    return least;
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
    QWidget* form = sub ? sub->widget() : window;
    if (form) {
        FitControlsToText(form);
        ShowEveryTabPage(form);
    }
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    const QSize client = area ? area->viewport()->size() : QSize();
    QSize least = LeastSize(window);
    // Controls that need more room than the whole client area has go onto a page that scrolls, so
    // that the client area cuts none of them.
    if (area && form && !PageFrame(form) &&
        (least.width() > client.width() || least.height() > client.height()) && MoveOntoScrollingPage(form))
        least = LeastSize(window);
    if (QScrollArea* frame = form ? PageFrame(form) : nullptr) {
        KeepButtonsInView(form, frame);
        least = LeastSize(window);
    }
    QSize size = window->size().expandedTo(least);
    if (!area) {
        window->resize(size);
        return;
    }
    // Where it stands, as far as it can be made smaller; never larger than the client area.
    const QSize fromPlace = client - QSize(std::max(0, sub->x()), std::max(0, sub->y()));
    const QSize room = fromPlace.expandedTo(least).boundedTo(client);
    if (form && PageFrame(form)) {
        // A page opens whole where the client area has the room. Cut in one direction, it shows that
        // direction's scroll bar, which takes room from the page across: the window takes that room
        // too where there is some, rather than scroll the other way as well.
        size = size.expandedTo(sub->sizeHint());
        const int bar = sub->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const bool tall = size.height() > room.height(), wide = size.width() > room.width();
        if (tall && !wide) size.rwidth() += bar;
        if (wide && !tall) size.rheight() += bar;
    }
    size = size.boundedTo(room);
    sub->resize(size);
    // A window that grew out of the client area moves back in.
    KeepInsideParent(sub);
}

QWidget* ScrollingFrame(QWidget* page) {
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
