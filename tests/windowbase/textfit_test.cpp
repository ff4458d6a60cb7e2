// A child window grows to its controls within the client area: where the client area is smaller than
// what the controls need, the window scrolls, and only in the direction that lacks room; its controls
// are never squeezed below their text, and the button that ends it never scrolls out of sight, nor
// the column of buttons it stands in, nor the rows from its own down. A tiled window takes its place.
#include "windowbase/textfit.h"

#include <gtest/gtest.h>

#include "controls/framesizer/framefit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <map>

using namespace tgx;

namespace {

struct Fit {
    const char* what;
    int rows, columns;  // of labels, each about 120 x 20 px
    bool onPage;        // the form lays itself out on a scrolling page
};

void PrintTo(const Fit& fit, std::ostream* os) {
    *os << fit.what;
}

class FitWindowTest : public ::testing::TestWithParam<Fit> {
  protected:
    void SetUp() override {
        area.resize(600, 400);
        area.show();
    }
    // A form of rows x columns captions, opened in the area and fitted.
    QMdiSubWindow* open(const Fit& fit) {
        form = new QWidget;
        auto* grid = new QGridLayout(fit.onPage ? ScrollingPage(form) : form);
        for (int r = 0; r < fit.rows; ++r)
            for (int c = 0; c < fit.columns; ++c) {
                auto* label = new QLabel(QString("Caption %1 of row %2").arg(c).arg(r));
                label->setMinimumSize(120, 20);
                labels.push_back(label);
                grid->addWidget(label, r, c);
            }
        close = new QPushButton("&Close");
        grid->addWidget(close, fit.rows, 0);
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->show();
        FitWindow(sub);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return sub;
    }
    QMdiArea area;
    QWidget* form = nullptr;
    QPushButton* close = nullptr;
    std::vector<QLabel*> labels;
};

TEST_P(FitWindowTest, ControlsKeepTheirTextAndTheWindowScrollsOnlyWhereTheClientAreaIsSmaller) {
    const Fit fit = GetParam();
    QMdiSubWindow* sub = open(fit);
    const QRect client = area.viewport()->rect();
    EXPECT_TRUE(client.contains(sub->geometry()))
        << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
    for (QLabel* l : labels) {
        ASSERT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
        ASSERT_GE(l->height(), l->minimumSizeHint().height()) << l->text().toStdString();
    }
    auto* page = form->findChild<QScrollArea*>();
    const QSize need = labels.front()->parentWidget()->sizeHint();
    const bool wide = need.width() > client.width(), tall = need.height() > client.height();
    if (!wide && !tall && !fit.onPage) {
        EXPECT_EQ(page, nullptr) << "a window that fits needs no scrolling page";
        return;
    }
    ASSERT_NE(page, nullptr);
    // The button that ends the window stays in sight below the page, whole, wherever the page scrolls.
    EXPECT_FALSE(page->isAncestorOf(close));
    EXPECT_TRUE(sub->rect().contains(QRect(close->mapTo(sub, QPoint(0, 0)), close->size())));
    EXPECT_EQ(page->horizontalScrollBar()->isVisible(), wide);
    EXPECT_EQ(page->verticalScrollBar()->isVisible(), tall);
    // Where it scrolls one way only, the page shows whole the other way.
    if (!wide) {
        EXPECT_GE(page->viewport()->width(), page->widget()->sizeHint().width());
    }
    if (!tall) {
        EXPECT_GE(page->viewport()->height(), page->widget()->sizeHint().height());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FitWindowTest,
                         ::testing::Values(Fit{"Fits", 4, 2, false}, Fit{"Tall", 30, 2, false},
                                           Fit{"Wide", 4, 7, false}, Fit{"TallAndWide", 30, 7, false},
                                           Fit{"PageThatFits", 4, 2, true}, Fit{"TallPage", 30, 2, true},
                                           Fit{"WidePage", 4, 7, true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace

namespace {

// A form of `rows` caption rows on the left, built by `more`, opened in an area too small for it.
class KeepInViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        area.resize(600, 300);
        area.show();
        form = new QWidget;
        grid = new QGridLayout(form);
        for (int r = 0; r < 20; ++r) grid->addWidget(new QLabel(QString("Caption of row %1").arg(r)), r, 0);
    }
    QMdiSubWindow* open() {
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->show();
        FitWindow(sub);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return sub;
    }
    // Where the widget stands in the window.
    QRect at(const QWidget* w) const { return {w->mapTo(form, QPoint(0, 0)), w->size()}; }
    QMdiArea area;
    QWidget* form = nullptr;
    QGridLayout* grid = nullptr;
};

TEST_F(KeepInViewTest, AColumnOfButtonsStaysBesideThePage) {
    auto* column = new QVBoxLayout;
    std::vector<QPushButton*> buttons;
    for (const char* text : {"&Start", "St&op", "&Close"}) {
        buttons.push_back(new QPushButton(text));
        column->addWidget(buttons.back());
    }
    auto* check = new QCheckBox("ASCII Mode");
    column->addWidget(check);
    grid->addLayout(column, 0, 1, 20, 1);
    open();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->verticalScrollBar()->isVisible());
    for (QPushButton* b : buttons) {
        EXPECT_FALSE(page->isAncestorOf(b)) << b->text().toStdString();
        EXPECT_GE(at(b).left(), at(page).right()) << b->text().toStdString();
        EXPECT_TRUE(form->rect().contains(at(b))) << b->text().toStdString();
    }
    EXPECT_TRUE(page->isAncestorOf(check)) << "what is not a button of the column scrolls with the page";
}

TEST_F(KeepInViewTest, TheRowsFromTheButtonsDownStayBelowThePage) {
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton("&Start");
    auto* close = new QPushButton("&Close");
    buttons->addWidget(start);
    buttons->addWidget(close);
    grid->addLayout(buttons, 20, 0);
    auto* caption = new QLabel("Progress:");
    auto* progress = new QProgressBar;
    grid->addWidget(caption, 21, 0);
    grid->addWidget(progress, 21, 1);
    open();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->verticalScrollBar()->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{start, close, caption, progress}) {
        EXPECT_FALSE(page->isAncestorOf(w)) << w->metaObject()->className();
        EXPECT_GE(at(w).top(), at(page).bottom()) << w->metaObject()->className();
        EXPECT_TRUE(form->rect().contains(at(w))) << w->metaObject()->className();
    }
    EXPECT_GT(at(progress).top(), at(close).bottom()) << "the progress row stays under the buttons";
}

TEST_F(KeepInViewTest, ARowWithAFieldScrollsAndOnlyTheButtonThatEndsTheWindowStays) {
    auto* close = new QPushButton("&Close");
    auto* field = new QLineEdit;
    grid->addWidget(close, 20, 0);
    grid->addWidget(field, 21, 0);
    open();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isAncestorOf(close));
    EXPECT_TRUE(page->isAncestorOf(field));
}

// A form of fields, one to a row, and the buttons that end it, in the front window of an area that
// holds it whole until it is given a smaller place: the keyboard goes along.
class KeyboardOnPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        area.resize(800, 900);
        area.show();
        area.activateWindow();
        QApplication::setActiveWindow(&area);
        form = new QWidget;
        auto* grid = new QGridLayout(form);
        for (int r = 0; r < 20; ++r) {
            grid->addWidget(new QLabel(QString("Field of row %1:").arg(r)), r, 0);
            fields.push_back(new QLineEdit);
            grid->addWidget(fields.back(), r, 1);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton("&OK"));
        buttons->addWidget(new QPushButton("&Cancel"));
        grid->addLayout(buttons, 20, 1);
        sub = area.addSubWindow(form);
        sub->show();
        FitWindow(sub);
        area.setActiveSubWindow(sub);
        settle();
    }

  public:
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Whether the whole field shows in the view of the page it scrolls on.
    static bool InView(QScrollArea* page, QWidget* field) {
        return page->viewport()->rect().contains(
            QRect(field->mapTo(page->viewport(), QPoint()), field->size()));
    }

  protected:
    void squeeze() {
        FitWindowTo(sub, QRect(0, 0, 400, 250), PlaceFill::Whole);
        settle();
    }
    QMdiArea area;
    QWidget* form = nullptr;
    QMdiSubWindow* sub = nullptr;
    std::vector<QLineEdit*> fields;
};

TEST_F(KeyboardOnPageTest, AFieldMovedOntoAPageKeepsTheKeyboardAndComesIntoView) {
    QLineEdit* field = fields[12];
    field->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_TRUE(field->hasFocus());
    ASSERT_EQ(form->findChild<QScrollArea*>(), nullptr) << "the area held the form whole";
    squeeze();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isAncestorOf(field));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(InView(page, field)) << "the field with the keyboard is scrolled out of sight";
}

TEST_F(KeyboardOnPageTest, TabRoundThePageBringsEachFieldIntoView) {
    squeeze();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    fields.back()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(InView(page, fields.back()));
    ASSERT_GT(bar->value(), 0);
    // From the last field past the buttons kept below the page, and round to the first field.
    for (int presses = 0; presses < 5 && QApplication::focusWidget() != fields.front(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), fields.front());
    EXPECT_TRUE(InView(page, fields.front()));
    for (int presses = 0; presses < 5 && QApplication::focusWidget() != fields.back(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), fields.back()) << "Shift+Tab goes back round the same way";
    EXPECT_TRUE(InView(page, fields.back()));
}

// On a page cut across, a field reached by Tab comes into view with its caption, not at the view's
// right edge with the caption scrolled off to the left of it.
TEST_F(KeyboardOnPageTest, AFieldReachedByTabComesIntoViewWithItsCaption) {
    QLabel* caption = nullptr;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->text() == "Field of row 12:") caption = l;
    ASSERT_NE(caption, nullptr);
    // Room for the caption and the start of its field, not for the whole row, nor for the field's value
    // (Tab leaves the cursor at its end).
    fields[12]->setMinimumWidth(3 * caption->width());
    fields[12]->setText(QString(40, '8'));
    FitWindowTo(sub, QRect(0, 0, 2 * caption->width(), 250), PlaceFill::Whole);
    settle();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->horizontalScrollBar()->maximum(), 0) << "the page does not scroll sideways";
    fields[11]->setFocus(Qt::OtherFocusReason);
    settle();
    QTest::keyClick(fields[11], Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), fields[12]);
    EXPECT_TRUE(InView(page, caption))
        << "the caption is scrolled out of view, by " << page->horizontalScrollBar()->value();
    EXPECT_FALSE(fields[12]->visibleRegion().isEmpty());
}

// A tiled terminal: panes taller than the view its page has, each under its caption. Tab into the
// lower pane, or Shift+Tab back into the upper one, brings the pane into view with its caption, not
// the pane alone with its caption cut off above it.
struct PaneStep {
    const char* name;
    Qt::KeyboardModifiers modifiers;  // Tab, or Shift+Tab
    const char* caption;              // of the pane the keyboard goes to
};

class PaneCaptions : public ::testing::TestWithParam<PaneStep> {};

TEST_P(PaneCaptions, APaneReachedByTabComesIntoViewWithTheCaptionAboveIt) {
    QMdiArea area;
    area.resize(800, 900);
    area.show();
    area.activateWindow();
    QApplication::setActiveWindow(&area);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    std::map<std::string, QLabel*> captions;
    auto addPane = [&](const char* caption) {
        captions[caption] = new QLabel(caption);
        column->addWidget(captions[caption]);
        // A pane that takes the keyboard as a whole, with no cursor of its own to bring into view.
        auto* pane = new QFrame;
        pane->setFocusPolicy(Qt::StrongFocus);
        pane->setMinimumHeight(200);
        column->addWidget(pane);
    };
    addPane("Rx Data:");
    auto* between = new QCheckBox("P&ause");
    column->addWidget(between);
    addPane("Tx Data:");
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->show();
    FitWindow(sub);
    FitWindowTo(sub, QRect(0, 0, 400, 220), PlaceFill::Whole);
    area.setActiveSubWindow(sub);
    KeyboardOnPageTest::settle();
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_LT(page->viewport()->height(), 200) << "the panes fit the view";
    // The keyboard on the control between the panes, the upper pane's caption scrolled out of view.
    page->verticalScrollBar()->setValue(between->mapTo(page->widget(), QPoint()).y() - 20);
    between->setFocus(Qt::OtherFocusReason);
    KeyboardOnPageTest::settle();
    ASSERT_FALSE(KeyboardOnPageTest::InView(page, captions["Rx Data:"]));
    QTest::keyClick(between, Qt::Key_Tab, GetParam().modifiers);
    KeyboardOnPageTest::settle();
    auto* pane = qobject_cast<QFrame*>(QApplication::focusWidget());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(KeyboardOnPageTest::InView(page, captions[GetParam().caption]))
        << "the caption is cut off, the page at " << page->verticalScrollBar()->value();
    EXPECT_FALSE(pane->visibleRegion().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, PaneCaptions,
                         ::testing::Values(PaneStep{"Tab", Qt::NoModifier, "Tx Data:"},
                                           PaneStep{"ShiftTab", Qt::ShiftModifier, "Rx Data:"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tiled window takes the place it is given, smaller than its sizer's least size and than its
// controls need: they scroll.
TEST(FitWindowTo, TakesAPlaceSmallerThanTheSizerAllowsAndScrolls) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    for (int r = 0; r < 12; ++r) grid->addWidget(new QLabel(QString("Caption of row %1").arg(r)), r, 0);
    grid->addWidget(new QPushButton("&Close"), 12, 0);
    auto* sizer = new controlFramefit(form);
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->show();
    sizer->setMinTrackWidth(pixelsToTwips(500, screenTwips(sub->screen()).twipsPerPixelX));
    sizer->setMinTrackHeight(pixelsToTwips(400, screenTwips(sub->screen()).twipsPerPixelY));
    FitWindow(sub);
    ASSERT_GE(sub->width(), 500);
    const QRect place(400, 0, 260, 200);
    FitWindowTo(sub, place, PlaceFill::Whole);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sub->geometry(), place);
    auto* page = form->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->verticalScrollBar()->isVisible());
}

}  // namespace
