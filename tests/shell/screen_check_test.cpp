// Every window the menus reach, opened in each mode offscreen at the main window's default size and
// looked at as a person would: each text whole in its control (measured with the control's own
// font), no literal '&' where an access key was meant, one-line fields of a one-line height, and
// every window and its buttons inside the main window's client area; a page or grid that scrolls
// does so only where the client area has no more room for its window, and what it scrolls is looked
// at too, while the buttons that end the window stay outside what scrolls. Each window is looked at
// again arranged by the Window menu (tiled and cascaded, alone and with others). The windows come from
// the menu table, so a new window is looked at as soon as a menu reaches it. CTest runs the check
// again at a font DPI of 120 and 144 (QT_FONT_DPI), and at 144 on a 1024 x 768 screen.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "deck/radiotables.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/offline_logic.h"
#include "shell_fixture.h"
#include "windowbase/textfit.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

enum class Mode { Field, Engineering, Production };

std::string Str(const QString& s) {
    return s.toStdString();
}

// The widget as a person finds it: its class, its name and its text where it has one.
std::string Describe(const QWidget* w) {
    std::string d = w->metaObject()->className();
    if (!w->objectName().isEmpty()) d += " " + Str(w->objectName());
    if (auto* l = qobject_cast<const QLabel*>(w))
        d += " \"" + Str(l->text()) + "\"";
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        d += " \"" + Str(b->text()) + "\"";
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        d += " \"" + Str(e->text()) + "\"";
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        d += " \"" + Str(g->title()) + "\"";
    return d;
}

std::string Rect(const QRect& r) {
    return " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height()) + ")";
}

std::string Need(int need, int room) {
    return " needs " + std::to_string(need) + " px, has " + std::to_string(room);
}

// A paint device that keeps the text drawn on it, so that what a title bar shows is read from what
// its style draws, not from the style's own measures (the style draws the caption shorter than the
// place it reports for it).
class DrawnText : public QPaintDevice {
  public:
    explicit DrawnText(const QWidget* like) : like_(like) {}
    ~DrawnText() override {
        if (paintingActive()) engine_.end();
    }
    QPaintEngine* paintEngine() const override { return &engine_; }
    QString text() const { return engine_.text; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return like_->width();
            case PdmHeight:
                return like_->height();
            case PdmWidthMM:
                return like_->widthMM();
            case PdmHeightMM:
                return like_->heightMM();
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
                return like_->logicalDpiX();
            case PdmDpiY:
                return like_->logicalDpiY();
            case PdmPhysicalDpiX:
                return like_->physicalDpiX();
            case PdmPhysicalDpiY:
                return like_->physicalDpiY();
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    struct Recorder : QPaintEngine {
        Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Only the text is kept; everything else is drawn nowhere.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { text += item.text(); }
        Type type() const override { return User; }
        QString text;
    };
    const QWidget* like_;
    mutable Recorder engine_;
};

// The caption as the sub-window's title bar draws it (an active title bar draws it twice, shadow
// and text).
QString DrawnCaption(QMdiSubWindow* sub) {
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    DrawnText drawn(sub);
    sub->render(&drawn, QPoint(), QRegion(0, 0, sub->width(), height), QWidget::DrawWindowBackground);
    return drawn.text();
}

bool EndsWindow(const QWidget* w) {
    static const QStringList ending{"&OK", "&Cancel", "&Close"};
    auto* b = qobject_cast<const QPushButton*>(w);
    return b && ending.contains(b->text());
}

// The frame that scrolls the widget away with its page, if the widget is on a page that scrolls.
QAbstractScrollArea* ScrollingFrameOf(const QWidget* w, const QWidget* window) {
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* frame = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (!frame || p != frame->viewport()) continue;
        if (frame->verticalScrollBar()->isVisible() || frame->horizontalScrollBar()->isVisible())
            return frame;
    }
    return nullptr;
}

// What a person works a window with and watches its run by, seen on the window whole: the buttons
// that end it with what stands in their row and below it to the window's edge, or, where they stand
// in a column of buttons, the buttons of that column.
std::vector<QPointer<QWidget>> EndingStrip(QWidget* form) {
    std::vector<QPointer<QWidget>> strip;
    auto at = [form](const QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->isVisible()) buttons.push_back(b);
    for (QPushButton* e : buttons) {
        if (!EndsWindow(e)) continue;
        const QRect end = at(e);
        // The buttons of its width straight above and below it, one after another, make its column.
        std::vector<QRect> column{end};
        for (bool grown = true; grown;) {
            grown = false;
            for (QPushButton* b : buttons) {
                const QRect r = at(b);
                if (std::find(column.begin(), column.end(), r) != column.end()) continue;
                if (r.left() != end.left() || r.width() != end.width()) continue;
                for (const QRect& c : column)
                    if ((r.top() > c.bottom() && r.top() - c.bottom() <= end.height() / 2) ||
                        (c.top() > r.bottom() && c.top() - r.bottom() <= end.height() / 2)) {
                        column.push_back(r);
                        strip.emplace_back(b);
                        grown = true;
                        break;
                    }
            }
        }
        strip.emplace_back(e);
        if (column.size() > 1) continue;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->isVisible() && !w->isWindow() && !w->isAncestorOf(e) &&
                at(w).top() >= end.top() - end.height() / 2)
                strip.emplace_back(w);
    }
    return strip;
}

// What a person works or reads on a window: captions, fields, lists, buttons, progress bars, grids and
// text panes.
bool Control(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w));
}

// The controls of the window's pages that lie out of view, scrolled away (a control's own parts are
// the control's).
std::vector<std::string> ScrolledOutOfView(QWidget* form) {
    std::vector<std::string> out;
    for (QScrollArea* frame : form->findChildren<QScrollArea*>()) {
        QWidget* page = frame->widget();
        if (!page || !frame->isVisible() ||
            (!frame->verticalScrollBar()->isVisible() && !frame->horizontalScrollBar()->isVisible()))
            continue;
        QWidget* view = frame->viewport();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || !Control(w)) continue;
            bool part = false;
            for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
                part = part || Control(p);
            const QRect at(w->mapTo(view, QPoint(0, 0)), w->size());
            if (!part && !view->rect().contains(at))
                out.push_back(Describe(w) + Rect(at) + " in the view" + Rect(view->rect()));
        }
    }
    return out;
}

class Inspector {
  public:
    // `room`: the most the window could be given where it stands (the client area, for a window as it
    // opens; its share of the client area, for an arranged one).
    Inspector(QWidget* window, QRect clientArea, QSize room, bool wholeLines)
        : window_(window), clientArea_(clientArea), room_(room), wholeLines_(wholeLines) {}
    std::vector<std::string> faults;

    void inspect() {
        inspectTree(window_);
        // The pages of a tab control are looked at one by one, as a person turns them.
        for (QTabWidget* tabs : window_->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == shown) continue;
                tabs->setCurrentIndex(i);
                for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
                inspectWidget(tabs->widget(i));  // a page of its own that scrolls
                inspectTree(tabs->widget(i));
            }
            tabs->setCurrentIndex(shown);
        }
    }

  private:
    void fault(const QWidget* w, const std::string& what) { faults.push_back(Describe(w) + ": " + what); }

    void inspectTree(QWidget* root) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) continue;
            inspectWidget(w);
        }
    }

    void inspectWidget(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) inspectLabel(l);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) inspectButton(b);
        if (auto* e = qobject_cast<QLineEdit*>(w)) inspectField(e);
        if (auto* c = qobject_cast<QComboBox*>(w)) inspectCombo(c);
        if (auto* g = qobject_cast<QGroupBox*>(w)) inspectGroup(g);
        if (auto* h = qobject_cast<QHeaderView*>(w)) inspectHeader(h);
        if (auto* frame = qobject_cast<QAbstractScrollArea*>(w)) inspectScrolling(frame);
        if (auto* b = qobject_cast<QPushButton*>(w)) inspectInView(b);
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) ||
            qobject_cast<QComboBox*>(w))
            inspectReach(w);
    }

    // Within each enclosing widget up to the window, and within the client area. A control on a page
    // that scrolls lies within the page (it is reached by scrolling), and the frame it scrolls in
    // within the window.
    void inspectReach(QWidget* w) {
        QRect r = w->rect();
        QWidget* shown = w;  // what of it shows on the screen: the frame its page scrolls in
        for (QWidget* p = w; p != window_ && p->parentWidget(); p = p->parentWidget()) {
            QWidget* parent = p->parentWidget();
            if (auto* frame = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
                frame && parent == frame->viewport()) {
                r = frame->rect();
                shown = frame;
                continue;
            }
            r.translate(p->pos());
            if (!parent->rect().contains(r)) {
                fault(w, "lies outside " + Describe(parent) + Rect(r) + " in " + Rect(parent->rect()));
                return;
            }
        }
        const QRect global(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        if (!clientArea_.contains(global)) fault(w, "lies outside the main window's client area");
    }

    // A page or a grid scrolls only in a direction where the client area has no more room for its
    // window: one that scrolls while the window could be larger hides what a person came to see.
    void inspectScrolling(QAbstractScrollArea* frame) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window_);
        const bool page = qobject_cast<QScrollArea*>(frame) != nullptr;
        if (!sub || (!page && !qobject_cast<QAbstractItemView*>(frame))) return;
        const QSize client = room_;
        if (frame->horizontalScrollBar()->isVisible() && sub->width() < client.width())
            fault(frame, "scrolls sideways in a window " + std::to_string(sub->width()) +
                             " px wide, where the client area has " + std::to_string(client.width()));
        // A grid's rows scroll by design; a page scrolls up and down only where it is taller than the
        // client area.
        if (page && frame->verticalScrollBar()->isVisible() && sub->height() < client.height())
            fault(frame, "scrolls up and down in a window " + std::to_string(sub->height()) +
                             " px tall, where the client area has " + std::to_string(client.height()));
        // A window as it opens on a screen the program is made for shows its lines of text whole:
        // where its page must scroll sideways, no line runs past the page's right edge, for a person
        // reads a sentence across, not by scrolling it into view piece by piece. (A window given a
        // share of the client area has pages cut anywhere.)
        if (page && wholeLines_ && frame->horizontalScrollBar()->isVisible()) {
            QWidget* view = frame->viewport();
            for (QLabel* l : view->findChildren<QLabel*>()) {
                if (!l->isVisibleTo(view) || l->text().isEmpty() || !l->pixmap().isNull()) continue;
                const QRect text = Painted(l).translated(l->parentWidget()->mapTo(view, QPoint(0, 0)));
                if (text.left() < view->width() && text.right() >= view->width())
                    fault(l, "its text runs past the right edge of the page's view" + Rect(text) + " in" +
                                 Rect(view->rect()) + ": read only by scrolling sideways");
            }
        }
    }

    // The buttons that end a window stay where a person sees them: a window that scrolls keeps them
    // outside its page, never scrolled away with it.
    void inspectInView(QPushButton* b) {
        if (!EndsWindow(b)) return;
        if (QAbstractScrollArea* frame = ScrollingFrameOf(b, window_))
            fault(b, "scrolls away with the page of " + Describe(frame));
    }

    // What a widget paints: a label only its text, any other control the whole of itself; in its
    // parent's coordinates.
    static QRect Painted(const QLabel* l) {
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QSize text = l->wordWrap()
                               ? room.size()
                               : l->fontMetrics().size(l->buddy() ? Qt::TextShowMnemonic : 0, l->text());
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), text.boundedTo(room.size()), room)
            .translated(l->pos());
    }
    static QRect Painted(const QWidget* w) {
        auto* l = qobject_cast<const QLabel*>(w);
        if (l && l->text().isEmpty()) return {};
        return l && l->pixmap().isNull() ? Painted(l) : w->geometry();
    }

    // No sibling may lie over a label's text.
    void inspectCover(QLabel* l) {
        const QRect text = Painted(l);
        QWidget* parent = l->parentWidget();
        if (!parent) return;
        for (QObject* o : parent->children()) {
            auto* s = qobject_cast<QWidget*>(o);
            if (!s || s == l || !s->isVisible() || s->isWindow()) continue;
            if (s->geometry().contains(l->geometry())) continue;  // a frame behind it
            if (Painted(s).intersects(text)) fault(l, "its text is covered by " + Describe(s));
        }
    }

    void inspectLabel(QLabel* l) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return;
        if (HasAccessKey(l->text()) && l->textFormat() != Qt::RichText && !l->buddy())
            fault(l, "shows a literal '&' (no control for its access key)");
        else if (HasAccessKey(l->text()) && l->buddy() && l->buddy()->focusPolicy() == Qt::NoFocus)
            fault(l, "its access key leads to " + Describe(l->buddy()) + ", which takes no keyboard");
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QSize need;
        if (l->wordWrap())
            need = QSize(room.width(), l->heightForWidth(l->width()) - (l->height() - room.height()));
        else
            need = l->fontMetrics().size(l->buddy() ? Qt::TextShowMnemonic : 0, l->text());
        if (need.width() > room.width()) fault(l, "text" + Need(need.width(), room.width()) + " wide");
        if (need.height() > room.height()) fault(l, "text" + Need(need.height(), room.height()) + " tall");
        inspectCover(l);
    }

    void inspectButton(QAbstractButton* b) {
        if (b->text().isEmpty()) return;
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        int indicator = 0;
        if (qobject_cast<QCheckBox*>(b)) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(b)) {
            contents = QStyle::SE_RadioButtonContents;
        } else if (!qobject_cast<QPushButton*>(b)) {
            return;
        } else {
            // A push button's text keeps the style's margin on each side: without it the text runs
            // into the frame, and its first and last letters read as cut.
            indicator = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
        }
        const QRect room = b->style()->subElementRect(contents, &opt, b);
        QSize need = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        if (!b->icon().isNull()) need.rwidth() += b->iconSize().width() + 4;
        need.rwidth() += indicator;
        if (need.width() > room.width()) fault(b, "text" + Need(need.width(), room.width()) + " wide");
        if (need.height() > b->height()) fault(b, "text" + Need(need.height(), b->height()) + " tall");
    }

    void inspectField(QLineEdit* e) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        // The same room the field gives its text: its contents less the margins and the cursor.
        const QRect room =
            e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        const int roomWidth = room.width() - 2 * 2 - 1;
        const QString shown = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
        const int need = e->fontMetrics().horizontalAdvance(shown);
        if (need > roomWidth) fault(e, "text" + Need(need, roomWidth) + " wide");
        if (e->fontMetrics().height() > room.height())
            fault(e, "text" + Need(e->fontMetrics().height(), room.height()) + " tall");
        // A one-line field stretched far beyond one line is a control of the wrong size.
        const int oneLine = e->sizeHint().height();
        if (e->height() > oneLine * 3 / 2)
            fault(e, "one-line field " + std::to_string(e->height()) + " px tall (one line is " +
                         std::to_string(oneLine) + ")");
    }

    void inspectCombo(QComboBox* c) {
        if (c->isEditable()) {
            const int oneLine = c->sizeHint().height();
            if (c->height() > oneLine * 3 / 2)
                fault(c, "one-line box " + std::to_string(c->height()) + " px tall (one line is " +
                             std::to_string(oneLine) + ")");
            return;  // its line edit is looked at as a field
        }
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.currentText = c->currentText();
        const QRect room =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (need > room.width())
            fault(c, "\"" + Str(c->currentText()) + "\"" + Need(need, room.width()) + " wide");
    }

    void inspectGroup(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int need = g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width();
        const int room = std::min(label.width(), g->width() - label.left());
        if (need > room) fault(g, "caption" + Need(need, room) + " wide");
    }

    void inspectHeader(QHeaderView* h) {
        const QAbstractItemModel* model = h->model();
        if (!model) return;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QSize need = h->fontMetrics().size(0, text) + QSize(2 * margin, 0);
            const int room = h->sectionSize(i);
            if (h->orientation() == Qt::Horizontal ? need.width() > room : need.height() > room)
                fault(h, "heading \"" + Str(text) + "\"" + Need(need.width(), room) + " wide");
        }
        // The cells under a heading: the widest text shown in each column.
        auto* view = qobject_cast<QTableView*>(h->parentWidget());
        if (!view || h->orientation() != Qt::Horizontal) return;
        const int cellMargin =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
                const int need = view->fontMetrics().horizontalAdvance(text) + cellMargin;
                if (!text.isEmpty() && need > view->columnWidth(c)) {
                    fault(view, "cell \"" + Str(text) + "\" of column " + std::to_string(c) +
                                    Need(need, view->columnWidth(c)) + " wide");
                    break;
                }
            }
        }
    }

    QWidget* window_;
    QRect clientArea_;
    QSize room_;
    bool wholeLines_;  // lines of text are not cut by the edge of a page that scrolls sideways
};

class ScreenCheck : public ShellTest {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // A fresh main window in the mode, shown at its default size.
    void startIn(Mode mode) {
        main.reset();
        ReleaseCommPorts();
        start();
        engineeringFlag = mode == Mode::Engineering;
        productionFlag = mode == Mode::Production;
        main->ApplyMenuGating();
        main->show();
        // The main window's frame is fitted to the screen once the frame is known; windows opened
        // before that would be measured against a client area that is about to shrink.
        runEventsUntil([this] { return main->screen()->availableGeometry().contains(main->frameGeometry()); },
                       1000);
        QCoreApplication::processEvents();
    }

    // The screen is no smaller than the smallest the program is made for: 1024 x 768 at a font DPI of
    // 144, in the pixels a window is measured in.
    bool smallestScreenOrLarger() const {
        const QSize screen = main->screen()->size();
        return screen.expandedTo(QSize(1024, 768) * 96 / 144) == screen;
    }

    QRect clientArea() const {
        QWidget* viewport = main->mdiArea()->viewport();
        return {viewport->mapToGlobal(QPoint(0, 0)), viewport->size()};
    }

    // What a person sees of the window (a sub-window, or a window of its own): as it opened, or given
    // `room` at most by an arrangement.
    std::vector<std::string> look(QWidget* window, QSize room = {}) {
        QWidget* viewport = main->mdiArea()->viewport();
        // An arranged window may lie past the client area's end, where the area scrolls to it.
        const QRect reach = room.isValid() ? ScrollReach(main->mdiArea()) : viewport->rect();
        const QRect client(viewport->mapToGlobal(reach.topLeft()), reach.size());
        Inspector inspector(window, client, room.isValid() ? room : client.size(),
                            !room.isValid() && smallestScreenOrLarger());
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
            if (!reach.contains(sub->geometry()))
                inspector.faults.push_back(
                    "window at " + std::to_string(sub->x()) + "," + std::to_string(sub->y()) + " size " +
                    std::to_string(sub->width()) + "x" + std::to_string(sub->height()) +
                    " lies outside the client area " + Rect(reach));
            if (const QString drawn = DrawnCaption(sub); !drawn.contains(sub->windowTitle()))
                inspector.faults.push_back("caption \"" + Str(sub->windowTitle()) + "\" drawn as \"" +
                                           Str(drawn) + "\"");
        } else if (!client.contains(window->frameGeometry())) {
            inspector.faults.push_back("window of its own lies outside the client area");
        }
        inspector.inspect();
        return inspector.faults;
    }

    // Each menu item of the mode that opens a window, then each command a window folder registered
    // beside the menus.
    std::vector<std::pair<std::string, std::function<void()>>> openers() {
        const ModeFlags flags{engineeringFlag, productionFlag, debugFlag};
        std::vector<std::pair<std::string, std::function<void()>>> all;
        for (const MenuEntry& e : MenuTable())
            if (e.kind == MenuKind::Item && e.needs != WindowId::None && MenuEnabled(e, flags))
                all.emplace_back(e.name, [this, name = std::string(e.name)] { main->RunCommand(name); });
        for (const auto& [name, command] : RegisteredWindows().commands())
            if (!FindMenuEntry(name)) all.emplace_back(name, [this, command = command] { command(*main); });
        return all;
    }

    // SCREEN_CHECK_SHOTS=<folder> keeps a picture of the main window with what opened.
    void keepPicture(const std::string& name, QWidget* window = nullptr) {
        if (const char* shots = std::getenv("SCREEN_CHECK_SHOTS"))
            (window ? window : main.get())
                ->grab()
                .save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }

    std::set<QWidget*> openWindows() const {
        std::set<QWidget*> open;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->isVisible()) open.insert(sub);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get()) open.insert(w);
        return open;
    }

    void closeAll() {
        unloadAllWindows();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get()) w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

const char* ModeName(Mode mode) {
    return mode == Mode::Field ? "field" : mode == Mode::Engineering ? "engineering" : "production";
}

void Report(const std::map<std::string, std::vector<std::string>>& faultsByOpener) {
    for (const auto& [name, faults] : faultsByOpener) {
        std::string all;
        for (const auto& f : faults) all += "\n  " + f;
        ADD_FAILURE() << name << ":" << all;
    }
}

// A row for each mode: the three modes in one test took a minute alone on a busy machine.
class ScreenCheckEveryWindow : public ScreenCheck, public ::testing::WithParamInterface<Mode> {};

TEST_P(ScreenCheckEveryWindow, EveryWindowTheMenusReachShowsAllOfItsTextInsideTheClientArea) {
    std::map<std::string, std::vector<std::string>> faultsByOpener;
    const Mode mode = GetParam();
    startIn(mode);
    // Drawn only for the pictures asked for (see the arrangement's check below).
    main->setUpdatesEnabled(std::getenv("SCREEN_CHECK_SHOTS") != nullptr);
    const std::string modeName = ModeName(mode);
    std::set<int> reached;
    auto lookAtWhatOpens = [&](const std::string& name, const std::function<void()>& open) {
        const std::set<QWidget*> before = openWindows();
        open();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        keepPicture(modeName + "-" + name);
        for (int i = 0; i < kWindowCount; ++i)
            if (main->windows().loaded(static_cast<WindowId>(i))) reached.insert(i);
        for (QWidget* w : openWindows()) {
            if (before.count(w)) continue;
            // A window of its own is not in the main window's picture: it gets one beside it.
            if (w->isWindow()) keepPicture(modeName + "-" + name + "-own", w);
            for (const std::string& f : look(w))
                faultsByOpener[name].push_back(modeName + ", " + Str(w->windowTitle()) + ": " + f);
        }
        closeAll();
    };
    // Each window the menus open, then each window only another window opens, on its own.
    for (const auto& [name, open] : openers()) lookAtWhatOpens(name, open);
    for (const auto& entry : ToolWindowTable())
        if (!reached.count(static_cast<int>(entry.id)) && main->windows().get(entry.id))
            lookAtWhatOpens(entry.name, [this, id = entry.id] { main->showOrFocus(id, {}); });
    EXPECT_GT(reached.size(), 10u) << modeName;
    Report(faultsByOpener);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenCheckEveryWindow,
                         ::testing::Values(Mode::Field, Mode::Engineering, Mode::Production),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// Window > Cascade, Tile Horizontally and Tile Vertically arrange the open windows inside the client
// area. Tiled, the windows share the client area (up to three none over another, on a 1024 x 768
// screen or larger), a window whose
// controls need more room than its share scrolling them; cascaded, each window stands inside the
// client area from its place down, as wide as the client area lets it be. A
// window that scrolls keeps in view what it kept in view whole: the buttons that end it with their row
// and the rows below, or with their column. Windows that could stand whole side by side or one above
// the other, at the sizes they opened at, are tiled so either way: none of their controls scrolls out
// of view. Every window the menus reach is opened in a client area
// large enough to hold it whole, the client area is brought back to its own size and the window is
// arranged: alone, and with the one or two windows opened after it.
// A row for each mode and each number of windows opened together: the whole check is far too long
// for one test on a busy machine.
class ScreenCheckArranged : public ScreenCheck,
                            public ::testing::WithParamInterface<std::tuple<Mode, size_t>> {};

TEST_P(ScreenCheckArranged, ArrangedWindowsShareTheClientArea) {
    const Mode mode = std::get<0>(GetParam());
    const size_t together = std::get<1>(GetParam());
    std::map<std::string, std::vector<std::string>> faultsByOpener;
    struct Arrangement {
        const char* command;
        const char* name;
        bool tiled;
    };
    const Arrangement arrangements[] = {{"menuWindowArrange0", "cascaded", false},
                                        {"menuWindowArrange1", "tiled horizontally", true},
                                        {"menuWindowArrange2", "tiled vertically", true}};
    {
        startIn(mode);
        const std::string modeName = ModeName(mode);
        // Nothing is drawn on the screen but the pictures asked for: what is looked at is read from the
        // windows and from what each draws when asked (its caption), and drawing the main window after
        // every resize (a client area nine times the size for every group) and arrangement took most of
        // the check's time.
        main->setUpdatesEnabled(std::getenv("SCREEN_CHECK_SHOTS") != nullptr);
        const QSize normal = main->size();
        const auto all = openers();
        {
            for (size_t first = 0; first < all.size(); first += together) {
                main->resize(normal * 3);
                for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
                std::string group;
                for (size_t i = first; i < std::min(all.size(), first + together); ++i) {
                    group += (group.empty() ? "" : "+") + all[i].first;
                    all[i].second();
                    for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
                }
                // Each window as it opened whole: what it keeps in view, and its size.
                struct Opened {
                    QPointer<QMdiSubWindow> sub;
                    std::vector<QPointer<QWidget>> strip;
                    QSize whole;
                };
                std::vector<Opened> subs;
                for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
                    if (sub->isVisible() && !sub->isMinimized() && sub->widget())
                        subs.push_back({sub, EndingStrip(sub->widget()), sub->size()});
                main->resize(normal);
                for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
                const QSize client = main->mdiArea()->viewport()->size();
                for (const Arrangement& a : arrangements) {
                    main->RunCommand(a.command);
                    for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
                    keepPicture(modeName + "-" + a.name + "-" + group);
                    auto fault = [&](const std::string& what) {
                        faultsByOpener[group].push_back(modeName + ", " + a.name + ": " + what);
                    };
                    std::vector<QMdiSubWindow*> open;
                    int widths = 0, heights = 0, widest = 0, tallest = 0;
                    for (const auto& [sub, strip, whole] : subs) {
                        if (!sub || !sub->isVisible()) continue;  // closed itself meanwhile
                        open.push_back(sub);
                        widths += whole.width();
                        heights += whole.height();
                        widest = std::max(widest, whole.width());
                        tallest = std::max(tallest, whole.height());
                        const std::string title = Str(sub->windowTitle());
                        // Cascaded, a window has the client area's whole width (one the stack leaves
                        // less steps back left) and the height below its place.
                        const QSize view = main->mdiArea()->viewport()->size();
                        const QSize room =
                            a.tiled ? sub->size() : QSize(view.width(), view.height() - sub->y());
                        for (const std::string& f : look(sub, room)) fault(title + ": " + f);
                        for (const QPointer<QWidget>& w : strip)
                            if (w && w->isVisible() && ScrollingFrameOf(w, sub))
                                fault(title + ": " + Describe(w) +
                                      " scrolls away with the page (it stands with the buttons that end the "
                                      "window)");
                    }
                    // Windows that can stand whole side by side or one above the other, as they opened,
                    // do so tiled either way: none of their fields scrolls out of view.
                    const bool standWhole = (widths <= client.width() && tallest <= client.height()) ||
                                            (heights <= client.height() && widest <= client.width());
                    if (a.tiled && standWhole && open.size() <= 3)
                        for (QMdiSubWindow* sub : open)
                            for (const std::string& f : ScrolledOutOfView(sub->widget()))
                                fault(Str(sub->windowTitle()) + ": " + f +
                                      " scrolled out of view, where the windows could stand whole");
                    // Four windows whose buttons kept in view need more than half the client area
                    // across can have no tiling without overlapping on the smallest screen the
                    // program is made for; up to three always share it there, not on a smaller one.
                    if (!a.tiled || open.size() > 3 || !smallestScreenOrLarger()) continue;
                    for (size_t i = 0; i < open.size(); ++i)
                        for (size_t j = i + 1; j < open.size(); ++j)
                            if (open[i]->geometry().intersects(open[j]->geometry()))
                                fault(Str(open[i]->windowTitle()) + Rect(open[i]->geometry()) +
                                      " lies over " + Str(open[j]->windowTitle()) +
                                      Rect(open[j]->geometry()));
                }
                closeAll();
            }
        }
    }
    Report(faultsByOpener);
}

QMdiSubWindow* OpenOfflineDiagnostics(MDIMain& main) {
    main.action("menuUtilsOffLineDiags")->trigger();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (ToolWindow* fetch = main.windows().get(WindowId::formParmsGetCurrent); fetch && fetch->loaded()) {
        fetch->unload();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    ToolWindow* offline = main.windows().get(WindowId::formOffLine);
    if (!offline || !offline->loaded()) return nullptr;
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
        if (offline->holdsWidget(w->widget()) && w->isVisible()) return w;
    return nullptr;
}

// The Offline Diagnostics window opens with every control whole in view, none on a page that scrolls,
// on a 1024 x 768 screen at the largest font too: a person about to key a transmitter reads what F5
// and F6 do in the legend at its foot, and a page that scrolls by a few pixels does not say that
// there is more below. (On a smaller screen than that the window's page scrolls: it holds the room
// for the longest transmitter status from the start.)
TEST_F(ScreenCheck, OfflineDiagnosticsOpensWithEveryControlInView) {
    startIn(Mode::Field);
    if (!smallestScreenOrLarger()) return;
    QMdiSubWindow* sub = OpenOfflineDiagnostics(*main);
    ASSERT_TRUE(sub);
    int legends = 0;
    for (QWidget* control : sub->widget()->findChildren<QWidget*>()) {
        if (!control->isVisible() || qobject_cast<QScrollBar*>(control) || !Control(control)) continue;
        auto* label = qobject_cast<QLabel*>(control);
        if (label && (label->text().startsWith("F5:") || label->text().startsWith("F6:"))) ++legends;
        EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect())
            << Describe(control) << " cut, in a window of " << sub->width() << "x" << sub->height();
    }
    EXPECT_EQ(legends, 2);
}

// What a person must read shows whole where it shows, at the windows' default sizes on the screens
// the program is made for: the keying's warning in Offline Diagnostics, the one instruction a person
// with a transmitter that may be keyed needs, and a run's question waiting behind another window,
// told in the main window's status bar.
TEST_F(ScreenCheck, WarningsShowWholeAtTheDefaultSizes) {
    startIn(Mode::Field);
    if (!smallestScreenOrLarger()) return;
    QMdiSubWindow* sub = OpenOfflineDiagnostics(*main);
    ASSERT_TRUE(sub);
    auto* offline = dynamic_cast<formOffLine*>(sub->widget());
    ASSERT_TRUE(offline);
    const QSize opened = sub->size();
    offline->setXcvrStatus(kTxMayBeKeyedText);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sub->size(), opened) << "the window changed its size to show the warning";
    std::vector<std::string> faults = look(sub);
    const QLabel* status = offline->labelXcvrStatus;
    EXPECT_EQ(status->visibleRegion().boundingRect(), status->rect()) << Describe(status) << " cut";

    const std::string waiting = "Program Flash has a question waiting: bring its window to the front.";
    main->ShowRunWaiting(waiting);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(main->runWaitingText(), waiting);
    QStatusBar* bar = main->statusBar();
    Inspector inspector(bar, QRect(main->mapToGlobal(QPoint(0, 0)), main->size()), main->size(), false);
    inspector.inspect();
    faults.insert(faults.end(), inspector.faults.begin(), inspector.faults.end());
    bool shown = false;
    for (const QLabel* panel : bar->findChildren<QLabel*>()) {
        if (!panel->isVisible() || panel->text().isEmpty()) continue;
        shown = shown || panel->text().toStdString() == waiting;
        if (panel->visibleRegion().boundingRect() != panel->rect())
            faults.push_back(Describe(panel) + ": cut by the status bar");
    }
    EXPECT_TRUE(shown) << "the question waiting is not in the status bar";
    keepPicture("warnings-at-default-sizes");
    for (const std::string& f : faults) ADD_FAILURE() << f;

    main->ShowRunWaiting("");
    EXPECT_EQ(main->statusPanel(3).empty(), false);
    EXPECT_TRUE(bar->findChild<QLabel*>("panelRunWaiting")->isHidden());
}

// A caption that grows once the window stands (a run's question waiting) shows whole, where the
// window stands at its default size and where it stands at the client area's right edge.
TEST_F(ScreenCheck, ACaptionThatGrowsShowsWhole) {
    startIn(Mode::Field);
    if (!smallestScreenOrLarger()) return;
    main->RunCommand("menuEditVersion");
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(sub && sub->widget());
    const QString opened = sub->windowTitle();
    for (bool atTheRightEdge : {false, true}) {
        SCOPED_TRACE(atTheRightEdge ? "at the right edge" : "where it opened");
        sub->widget()->setWindowTitle(opened);
        if (atTheRightEdge) sub->move(main->mdiArea()->viewport()->width() - sub->width(), sub->y());
        sub->widget()->setWindowTitle(opened + " - Question Waiting");
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        for (const std::string& f : look(sub)) ADD_FAILURE() << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenCheckArranged,
                         ::testing::Combine(::testing::Values(Mode::Field, Mode::Engineering,
                                                              Mode::Production),
                                            ::testing::Values(size_t{1}, size_t{2}, size_t{3})));

}  // namespace
}  // namespace tgx::test
