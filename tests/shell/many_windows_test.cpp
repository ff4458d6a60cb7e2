// Five, eight and twelve windows arranged by the Window menu as a person opens them from the menus: tiled
// either way no window lies over another, where their least sizes do not fit the client area in more
// lines past its end; cascaded, no window hides the title of one beneath it; every window where the
// client area's scroll bars reach, and a tiling scrolls one way only. CTest runs this again on the
// screens people use: 1024 x 768 at a font DPI of 144, 1366 x 768 at 120 and 1920 x 1080 at 96.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <string>
#include <vector>

#include "deck/radiotables.h"
#include "shell_fixture.h"
#include "windowbase/frontwindow.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

struct WindowSet {
    const char* name;
    bool production;
    std::vector<const char*> menuItems;
};

// The windows people keep open together at the bench and in the field.
const WindowSet kFive{"field5",
                      false,
                      {"menuEditSetup", "menuUtilsTextPrimary", "menuUtilsOffLineDiags", "menuUtilsLinkTst",
                       "menuUtilsDiagFilter"}};
const WindowSet kEight{"field8",
                       false,
                       {"menuEditSetup", "menuUtilsTextPrimary", "menuUtilsOffLineDiags", "menuUtilsLinkTst",
                        "menuUtilsDiagFilter", "menuEditVersion", "menuUtilsPort", "menuUtilsPingTest"}};
const WindowSet kTwelve{
    "field12",
    false,
    {"menuEditSetup", "menuUtilsTextPrimary", "menuUtilsOffLineDiags", "menuUtilsLinkTst",
     "menuUtilsDiagFilter", "menuEditVersion", "menuUtilsPort", "menuUtilsPingTest", "menuUtilsPortStats",
     "menuUtilsUserTest", "menuUtilsHexPrimary", "menuUtilsTextSecondary"}};
const WindowSet kBench{"bench8",
                       true,
                       {"menuEditSetup", "menuTestProgSN", "menuTestLEDs", "menuUtilsTextPrimary",
                        "menuUtilsLinkTst", "menuUtilsDiagFilter", "menuEditListInfo", "menuUtilsPortStats"}};

struct ArrangeCase {
    const WindowSet* set;
    const char* command;
    const char* how;
};

class ManyWindows : public ShellTest, public ::testing::WithParamInterface<ArrangeCase> {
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
    // The windows of the set opened from their menu items, the main window at its own size on the
    // screen; those that opened.
    QList<QMdiSubWindow*> openSet(const WindowSet& set) {
        productionFlag = set.production;
        start();
        main->ApplyMenuGating();
        main->show();
        runEventsUntil([this] { return main->screen()->availableGeometry().contains(main->frameGeometry()); },
                       1000);
        for (const char* item : set.menuItems) {
            main->RunCommand(item);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        QList<QMdiSubWindow*> open;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->isVisible() && !sub->isMinimized()) open.append(sub);
        return open;
    }
};

std::string Rect(const QRect& r) {
    // Appended in turn: GCC 12 at -O3 takes a literal before a temporary string for an overflow.
    std::string text = "(";
    text += std::to_string(r.x()) + "," + std::to_string(r.y()) + " ";
    text += std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
    return text;
}

std::string Title(const QMdiSubWindow* sub) {
    return sub->windowTitle().toStdString();
}

// The scroll bars say where the view is: they reach from the windows' start to their end (or the client
// area's, where the windows lie inside it), their thumbs where the windows shown are.
void ExpectBarsShowWhatIsShown(const QMdiArea* mdi, const char* when) {
    QRect windows = mdi->viewport()->rect();
    for (const QMdiSubWindow* sub : mdi->subWindowList())
        if (sub->isVisible()) windows |= sub->geometry();
    EXPECT_EQ(ScrollReach(mdi), windows)
        << when << ": the bars reach " << Rect(ScrollReach(mdi)) << ", the windows " << Rect(windows);
}

TEST_P(ManyWindows, NoWindowLiesOverAnotherNorHidesItsTitle) {
    const ArrangeCase& c = GetParam();
    const QList<QMdiSubWindow*> open = openSet(*c.set);
    // A window that reads the modem's settings as it opens puts that window beside it.
    ASSERT_GE(open.size(), static_cast<qsizetype>(c.set->menuItems.size())) << "windows that opened";
    QMdiArea* mdi = main->mdiArea();
    main->RunCommand(c.command);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // The area scrolls one way at most, and no window runs under its scroll bar.
    auto expectScrollingOneWay = [&](const char* when) {
        const QScrollBar* across = mdi->horizontalScrollBar();
        const QScrollBar* down = mdi->verticalScrollBar();
        EXPECT_FALSE(across->maximum() > across->minimum() && down->maximum() > down->minimum())
            << c.how << " " << when << " past the client area " << Rect(mdi->viewport()->rect())
            << " both ways, to " << Rect(ScrollReach(mdi));
        ExpectBarsShowWhatIsShown(mdi, when);
    };
    expectScrollingOneWay("at first");
    // Arranged again after the area scrolled to the window furthest from its start and that window grew
    // by itself (the area measures where the windows reach afresh then): the second arrangement starts
    // from a view that is not the area's start.
    auto distance = [](const QMdiSubWindow* sub) { return sub->x() + sub->y(); };
    auto byDistance = [&](const QMdiSubWindow* a, const QMdiSubWindow* b) {
        return distance(a) < distance(b);
    };
    QMdiSubWindow* furthest = *std::max_element(open.begin(), open.end(), byDistance);
    BringToFront(furthest);
    furthest->resize(furthest->width(), furthest->height() + 1);
    main->RunCommand(c.command);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QRect client = mdi->viewport()->rect();
    const QRect reach = ScrollReach(mdi);
    for (QMdiSubWindow* sub : open)
        EXPECT_TRUE(reach.contains(sub->geometry()))
            << Title(sub) << " " << Rect(sub->geometry()) << " outside " << Rect(reach);
    expectScrollingOneWay("again");
    // No window is cut across to scroll sideways inside, its fields away from their captions, where
    // the client area has its whole width: unless it is wider than the whole client area.
    auto expectNoneScrollingSideways = [&](const char* when) {
        const QRect view = mdi->viewport()->rect();
        for (QMdiSubWindow* sub : open)
            for (const QScrollArea* page : sub->widget()->findChildren<QScrollArea*>())
                EXPECT_TRUE(!page->isVisible() || page->horizontalScrollBar()->maximum() == 0 ||
                            sub->width() >= view.width())
                    << c.how << " " << when << ": " << Title(sub) << " " << Rect(sub->geometry())
                    << " scrolls sideways inside, by " << page->horizontalScrollBar()->maximum();
    };
    if (std::string(c.how) != "cascaded") {
        for (qsizetype i = 0; i < open.size(); ++i)
            for (qsizetype j = i + 1; j < open.size(); ++j)
                EXPECT_FALSE(open[i]->geometry().intersects(open[j]->geometry()))
                    << Title(open[i]) << " " << Rect(open[i]->geometry()) << " lies over " << Title(open[j])
                    << " " << Rect(open[j]->geometry());
        // A window brought to the front, wherever the tiling put it, is scrolled into view.
        // Looked at as it comes to the front, before a window whose request times out meanwhile takes
        // the front on.
        for (QMdiSubWindow* sub : open) {
            main->mdiArea()->setActiveSubWindow(sub);
            ASSERT_EQ(main->mdiArea()->activeSubWindow(), sub) << Title(sub);
            EXPECT_TRUE(client.contains(sub->geometry().topLeft()))
                << Title(sub) << " in front at " << Rect(sub->geometry()) << " out of view";
        }
        // Where the area scrolls, the window in front chosen again (from the Window list, its menu
        // item) with the area scrolled away from it comes into view; maximised and restored, it goes
        // back to its place among the others.
        if (reach == client) return;
        // The area scrolls already: no window is cut across to scroll sideways inside it as well.
        expectNoneScrollingSideways("tiled");
        QMdiSubWindow* start = *std::min_element(open.begin(), open.end(), byDistance);
        QMdiSubWindow* last = *std::max_element(open.begin(), open.end(), byDistance);
        main->mdiArea()->setActiveSubWindow(start);
        for (QScrollBar* bar : {mdi->horizontalScrollBar(), mdi->verticalScrollBar()})
            bar->setValue(bar->maximum());
        ASSERT_FALSE(client.contains(start->geometry().topLeft())) << Title(start) << " still in view";
        BringToFront(start);
        EXPECT_TRUE(client.contains(start->geometry().topLeft()))
            << Title(start) << " in front at " << Rect(start->geometry()) << " chosen again out of view";
        BringToFront(last);
        const QPoint beside = last->pos() - start->pos();
        last->showMaximized();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(last->isMaximized());
        last->showNormal();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(last->pos() - start->pos(), beside) << Title(last) << " restored away from its place";
        for (QMdiSubWindow* sub : open)
            EXPECT_TRUE(sub == last || !sub->geometry().intersects(last->geometry()))
                << Title(last) << " restored " << Rect(last->geometry()) << " lies over " << Title(sub) << " "
                << Rect(sub->geometry());
        EXPECT_TRUE(client.contains(last->geometry().topLeft()))
            << Title(last) << " restored at " << Rect(last->geometry()) << " out of view";
        ExpectBarsShowWhatIsShown(mdi, "restored");
        return;
    }
    // Cascaded: no window runs under the scroll bar that the stack past the bottom brings, nor is cut
    // across where the area has its whole width, and the title bar of each window shows, no window
    // above it in the stack lying over it.
    auto expectCascade = [&](const char* when) {
        const QRect view = mdi->viewport()->rect();
        for (QMdiSubWindow* sub : open)
            EXPECT_LE(sub->geometry().right(), view.right())
                << when << ": " << Title(sub) << " " << Rect(sub->geometry()) << " runs past " << Rect(view);
        expectNoneScrollingSideways(when);
        const QList<QMdiSubWindow*> stack = mdi->subWindowList(QMdiArea::StackingOrder);
        for (qsizetype i = 0; i < stack.size(); ++i) {
            QStyleOptionTitleBar opt;
            opt.initFrom(stack[i]);
            const int titleHeight = stack[i]->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, stack[i]);
            const QRect title(stack[i]->geometry().topLeft(), QSize(stack[i]->width(), titleHeight));
            for (qsizetype j = i + 1; j < stack.size(); ++j)
                EXPECT_FALSE(stack[j]->geometry().intersects(title))
                    << when << ": " << Title(stack[j]) << " " << Rect(stack[j]->geometry())
                    << " hides the title of " << Title(stack[i]) << " " << Rect(title);
        }
    };
    expectCascade("again");
    // The window opened first, the widest of the set, brought to the front and the windows cascaded
    // again: it stands deepest in the stack, where the stack leaves it least room to its right.
    BringToFront(open.front());
    main->RunCommand(c.command);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).last(), open.front()) << Title(open.front());
    expectScrollingOneWay("with the first window in front");
    expectCascade("with the first window in front");
}

std::vector<ArrangeCase> Cases() {
    std::vector<ArrangeCase> all;
    for (const WindowSet* set : {&kFive, &kEight, &kTwelve, &kBench})
        for (const auto& [command, how] :
             {std::pair{"menuWindowArrange1", "horizontally"}, std::pair{"menuWindowArrange2", "vertically"},
              std::pair{"menuWindowArrange0", "cascaded"}})
            all.push_back({set, command, how});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Arrangements, ManyWindows, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.set->name) + "_" + info.param.how;
});

}  // namespace
}  // namespace tgx::test
