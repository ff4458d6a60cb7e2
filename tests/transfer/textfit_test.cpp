// A child window grows to its controls within the client area: where the client area is smaller than
// what the controls need, the window scrolls, and only in the direction that lacks room; its controls
// are never squeezed below their text, and the button that ends it never scrolls out of sight.
#include "transfer/textfit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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
