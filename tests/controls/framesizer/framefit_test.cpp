#include "controls/framesizer/framefit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include "common/testsupport.h"
#include "controls/propbag/propertybag.h"

using tgx::controlFramefit;
using tgx::MemoryPropertyBag;
using tgx::ScreenTwips;

namespace {

// Pixels a twips value should come to on the test screen, worked out from the screen's DPI.
int expectedPixelsX(int twips) {
    return static_cast<int>(
        std::nearbyint(twips * QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 1440.0));
}
int expectedPixelsY(int twips) {
    return static_cast<int>(
        std::nearbyint(twips * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 1440.0));
}

// Limits are for the whole window, frame included.
QSize outerSize(const QWidget& window) {
    return window.frameGeometry().size();
}

// Runs the event loop until `settled` holds, within a bound: the window system answers a change
// with events of its own. What those post in turn is delivered too, so that a check that something
// stays as it was sees the window after every answer.
void settleUntil(const std::function<bool()>& settled) {
    tgx::test::runEventsUntil(settled, 2000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool exposed(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->isExposed();
}

}  // namespace

// ---- twips and pixels -------------------------------------------------------------------------

TEST(FramefitUnits, TwipsToPixelsRoundsToNearestWithHalvesToEven) {
    struct Case {
        int twips;
        double ratio;
        int pixels;
    } cases[] = {
        {9400, 15.0, 627}, {7560, 15.0, 504}, {6135, 15.0, 409}, {6210, 15.0, 414}, {1600, 15.0, 107},
        {6, 12.0, 0},      {18, 12.0, 2},     {30, 12.0, 2},     {-18, 12.0, -2},   {0, 15.0, 0},
        {15, 0.0, 1},      {15, -3.0, 1},     {15, NAN, 1},  // a ratio that is no positive number counts as
                                                             // 15
    };
    for (const Case& c : cases)
        EXPECT_EQ(tgx::twipsToPixels(c.twips, c.ratio), c.pixels) << c.twips << " twips at " << c.ratio;
}

TEST(FramefitUnits, PixelsToTwipsAndBack) {
    EXPECT_EQ(tgx::pixelsToTwips(627, 15.0), 9405);
    EXPECT_EQ(tgx::pixelsToTwips(800, 12.0), 9600);
    EXPECT_EQ(tgx::pixelsToTwips(3, 0.0), 45);
    // Far past 32 bits the result stays at the largest value instead of wrapping.
    EXPECT_EQ(tgx::pixelsToTwips(INT_MAX, 15.0), INT_MAX);
    for (int px : {0, 1, 409, 627, 1920})
        EXPECT_EQ(tgx::twipsToPixels(tgx::pixelsToTwips(px, 15.0), 15.0), px);
}

TEST(FramefitUnits, ScreenTwipsFollowTheScreensLogicalDpi) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const ScreenTwips s = tgx::screenTwips(nullptr);
    EXPECT_DOUBLE_EQ(s.twipsPerPixelX, 1440.0 / screen->logicalDotsPerInchX());
    EXPECT_DOUBLE_EQ(s.twipsPerPixelY, 1440.0 / screen->logicalDotsPerInchY());
    EXPECT_EQ(s.width, static_cast<int>(std::nearbyint(screen->geometry().width() * s.twipsPerPixelX)));
    EXPECT_EQ(s.height, static_cast<int>(std::nearbyint(screen->geometry().height() * s.twipsPerPixelY)));
    if (screen->logicalDotsPerInchX() == 96.0) {
        EXPECT_DOUBLE_EQ(s.twipsPerPixelX, 15.0);
    }
}

// ---- setter rules -----------------------------------------------------------------------------

// A control on a plain window whose starting values are loaded (so they skip the setter rules).
class FramefitSetters : public ::testing::Test {
  protected:
    void SetUp() override {
        control = new controlFramefit(&host);
        screen = control->screen();
        ASSERT_GT(screen.width, 6000);
        ASSERT_GT(screen.height, 6000);
    }
    void preset(std::initializer_list<std::pair<const char*, int>> values) {
        MemoryPropertyBag bag;
        for (const auto& [key, value] : values) bag.writeProperty(key, value, QVariant());
        control->readProperties(bag);
    }
    QWidget host;
    controlFramefit* control = nullptr;
    ScreenTwips screen;
};

TEST_F(FramefitSetters, NewControlHasTheDefaults) {
    EXPECT_EQ(control->MinTrackWidth(), 1600);
    EXPECT_EQ(control->MinTrackHeight(), 600);
    for (int value : {control->MaxTrackWidth(), control->MaxTrackHeight(), control->MaximizedWidth(),
                      control->MaximizedHeight(), control->MaximizedLeft(), control->MaximizedTop()})
        EXPECT_EQ(value, 0);
}

TEST_F(FramefitSetters, EachSetterAppliesItsRule) {
    const int W = screen.width;
    const int H = screen.height;
    struct Case {
        const char* property;
        std::initializer_list<std::pair<const char*, int>> before;
        int requested;
        int stored;
    } cases[] = {
        // Minimum width: raised to 1600, cut to the screen and to the maximum; 0 or less switches it off.
        {"MinTrackWidth", {}, 1, 1600},
        {"MinTrackWidth", {}, 1599, 1600},
        {"MinTrackWidth", {}, 1600, 1600},
        {"MinTrackWidth", {}, 0, 0},
        {"MinTrackWidth", {}, -5, 0},
        {"MinTrackWidth", {}, W + 1, W},
        {"MinTrackWidth", {{"MaxTrackWidth", 4000}}, 5000, 4000},
        {"MinTrackWidth", {{"MaxTrackWidth", 4000}}, W + 1, 4000},
        {"MinTrackWidth", {{"MaxTrackWidth", 4000}}, 1000, 1600},
        // Minimum height: the same with 600.
        {"MinTrackHeight", {}, 599, 600},
        {"MinTrackHeight", {}, -1, 0},
        {"MinTrackHeight", {}, H + 1, H},
        {"MinTrackHeight", {{"MaxTrackHeight", 3000}}, 5000, 3000},
        // Maximum: raised to the minimum, cut to the screen.
        {"MaxTrackWidth", {{"MinTrackWidth", 4000}}, 3000, 4000},
        {"MaxTrackWidth", {{"MinTrackWidth", 0}}, 100, 100},
        {"MaxTrackWidth", {}, W + 1, W},
        {"MaxTrackWidth", {}, 0, 0},
        {"MaxTrackHeight", {{"MinTrackHeight", 2000}}, 700, 2000},
        {"MaxTrackHeight", {}, H + 1, H},
        {"MaxTrackHeight", {}, -7, 0},
        // Placement of the maximized window: cut to the screen in its direction.
        {"MaximizedWidth", {}, W + 1, W},
        {"MaximizedLeft", {}, W + 1, W},
        {"MaximizedHeight", {}, H + 1, H},
        {"MaximizedTop", {}, H + 1, H},
        {"MaximizedWidth", {}, 5000, 5000},
        {"MaximizedTop", {}, -3, 0},
    };
    for (const Case& c : cases) {
        preset(
            {{"MinTrackWidth", 1600}, {"MinTrackHeight", 600}, {"MaxTrackWidth", 0}, {"MaxTrackHeight", 0}});
        if (c.before.size() != 0) preset(c.before);
        ASSERT_TRUE(control->setProperty(c.property, c.requested));
        EXPECT_EQ(control->property(c.property).toInt(), c.stored) << c.property << " set to " << c.requested;
    }
}

TEST_F(FramefitSetters, EverySetterReportsTheChangeByName) {
    QStringList reported;
    QObject::connect(control, &controlFramefit::propertyChanged,
                     [&](const QString& name) { reported << name; });
    const QStringList names = {"MaximizedWidth", "MaximizedHeight", "MaximizedLeft", "MaximizedTop",
                               "MinTrackWidth",  "MinTrackHeight",  "MaxTrackWidth", "MaxTrackHeight"};
    for (const QString& name : names) control->setProperty(name.toLatin1(), 2000);
    EXPECT_EQ(reported, names);
    // Loading is not an edit.
    reported.clear();
    control->readProperties(MemoryPropertyBag());
    EXPECT_TRUE(reported.isEmpty());
}

// ---- persistence ------------------------------------------------------------------------------

TEST(FramefitPersistence, DefaultsStoreNothing) {
    QWidget host;
    controlFramefit control(&host);
    MemoryPropertyBag bag;
    control.writeProperties(bag);
    EXPECT_EQ(bag.size(), 0);

    control.setMaxTrackWidth(4000);
    control.setMinTrackWidth(1600);
    control.writeProperties(bag);
    EXPECT_EQ(bag.size(), 1);
    EXPECT_TRUE(bag.contains("maxtrackwidth"));
}

TEST(FramefitPersistence, RoundTripKeepsEveryValue) {
    QWidget host;
    controlFramefit saved(&host);
    saved.setMinTrackWidth(9400);
    saved.setMinTrackHeight(7560);
    saved.setMaxTrackWidth(11000);
    saved.setMaxTrackHeight(8000);
    saved.setMaximizedWidth(5000);
    saved.setMaximizedHeight(4000);
    saved.setMaximizedLeft(300);
    saved.setMaximizedTop(200);
    MemoryPropertyBag bag;
    saved.writeProperties(bag);
    EXPECT_EQ(bag.size(), 8);

    QWidget otherHost;
    controlFramefit loaded(&otherHost);
    loaded.readProperties(bag);
    for (const char* name : {"MaximizedWidth", "MaximizedHeight", "MaximizedLeft", "MaximizedTop",
                             "MinTrackWidth", "MinTrackHeight", "MaxTrackWidth", "MaxTrackHeight"})
        EXPECT_EQ(loaded.property(name), saved.property(name)) << name;

    // Writing again into a fresh bag gives the same entries.
    MemoryPropertyBag again;
    loaded.writeProperties(again);
    EXPECT_EQ(again.size(), bag.size());
}

TEST(FramefitPersistence, LoadedValuesSkipTheSetterRules) {
    QWidget host;
    controlFramefit control(&host);
    MemoryPropertyBag bag;
    // As a host's window description holds them: lower-case keys, numbers as text.
    bag.writeProperty("mintrackwidth", QStringLiteral("1000"), QVariant());
    bag.writeProperty("MINTRACKHEIGHT", 5000, QVariant());
    bag.writeProperty("maxtrackheight", 4000, QVariant());
    bag.writeProperty("maximizedleft", -20, QVariant());
    control.readProperties(bag);
    EXPECT_EQ(control.MinTrackWidth(), 1000);
    EXPECT_EQ(control.MinTrackHeight(), 5000);
    EXPECT_EQ(control.MaxTrackHeight(), 4000);
    EXPECT_EQ(control.MaximizedLeft(), -20);
    EXPECT_EQ(control.MaxTrackWidth(), 0);  // missing key: its default
}

TEST(FramefitPersistence, DamagedEntryKeepsTheCurrentValue) {
    QWidget host;
    controlFramefit control(&host);
    control.setMinTrackWidth(3000);
    MemoryPropertyBag bag;
    bag.writeProperty("MinTrackWidth", QStringLiteral("wide"), QVariant());
    bag.writeProperty("MinTrackHeight", qlonglong(5'000'000'000), QVariant());
    bag.writeProperty("MaxTrackWidth", 7000, QVariant());
    control.readProperties(bag);
    EXPECT_EQ(control.MinTrackWidth(), 3000);
    EXPECT_EQ(control.MinTrackHeight(), 600);
    EXPECT_EQ(control.MaxTrackWidth(), 7000);
}

// ---- the hooked window ------------------------------------------------------------------------

TEST(FramefitHook, WindowCannotBeResizedPastItsLimits) {
    QWidget window;
    window.resize(700, 700);
    window.show();
    settleUntil([&] { return exposed(window); });
    auto* control = new controlFramefit(&window);
    control->setMinTrackWidth(9400);
    control->setMinTrackHeight(7560);
    const QSize minimum(expectedPixelsX(9400), expectedPixelsY(7560));  // 627 x 504 at 96 DPI

    window.resize(100, 100);
    settleUntil([&] { return outerSize(window) == minimum; });
    EXPECT_EQ(outerSize(window), minimum);
    // Only the minimum is set: the window may still grow as far as the system lets it.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // Raising the minimum while shown grows the window at once.
    control->setMinTrackWidth(10000);
    settleUntil([&] { return outerSize(window).width() == expectedPixelsX(10000); });
    EXPECT_EQ(outerSize(window).width(), expectedPixelsX(10000));

    control->setMaxTrackWidth(10500);
    control->setMaxTrackHeight(9000);
    window.resize(2000, 2000);
    const QSize maximum(expectedPixelsX(10500), expectedPixelsY(9000));
    settleUntil([&] { return outerSize(window) == maximum; });
    EXPECT_EQ(outerSize(window), maximum);
}

TEST(FramefitHook, PropertyAtZeroLeavesTheWindowsOwnLimit) {
    QWidget window;
    window.setMinimumSize(50, 300);
    window.setMaximumSize(700, 650);
    controlFramefit control(&window);
    control.setMinTrackHeight(0);
    EXPECT_EQ(window.minimumSize(), QSize(expectedPixelsX(1600), 300));
    EXPECT_EQ(window.maximumSize(), QSize(700, 650));

    // A limit the window sets for itself while hooked is the one given back later.
    window.setMaximumHeight(640);
    control.UnhookParent();
    EXPECT_EQ(window.minimumSize(), QSize(50, 300));
    EXPECT_EQ(window.maximumSize(), QSize(700, 640));
}

TEST(FramefitHook, CrossedStoredLimitsLetTheMinimumWin) {
    QWidget window;
    window.show();
    controlFramefit control(&window);
    MemoryPropertyBag bag;
    bag.writeProperty("MinTrackWidth", 5000, QVariant());
    bag.writeProperty("MaxTrackWidth", 4000, QVariant());
    control.readProperties(bag);
    window.resize(10, 10);
    settleUntil([&] { return outerSize(window).width() == expectedPixelsX(5000); });
    EXPECT_EQ(outerSize(window).width(), expectedPixelsX(5000));
}

TEST(FramefitHook, HooksOnceAndUnhookingGivesTheWindowBack) {
    auto window = std::make_unique<QWidget>();
    window->show();
    auto* control = new controlFramefit(window.get());
    EXPECT_TRUE(control->isHooked());
    EXPECT_EQ(control->limitedWindow(), window.get());
    control->HookParent();  // already hooked: nothing changes
    control->UnhookParent();
    EXPECT_FALSE(control->isHooked());
    window->resize(60, 60);
    settleUntil([&] { return window->size() == QSize(60, 60); });
    EXPECT_EQ(window->size(), QSize(60, 60));

    // A control that is hooked again limits again; terminating it lets go for good.
    control->HookParent();
    window->resize(60, 60);
    settleUntil([&] { return outerSize(*window).width() == expectedPixelsX(1600); });
    EXPECT_EQ(outerSize(*window).width(), expectedPixelsX(1600));
    delete control;
    window->resize(60, 60);
    settleUntil([&] { return window->size() == QSize(60, 60); });
    EXPECT_EQ(window->size(), QSize(60, 60));

    // A window destroyed with its control still on it takes the control along cleanly.
    QPointer<controlFramefit> onWindow = new controlFramefit(window.get());
    window.reset();
    EXPECT_TRUE(onWindow.isNull());
}

TEST(FramefitHook, WithoutAHostTheControlOnlyKeepsValues) {
    controlFramefit control(nullptr);
    EXPECT_FALSE(control.isHooked());
    EXPECT_EQ(control.limitedWindow(), nullptr);
    control.setMinTrackWidth(1);
    EXPECT_EQ(control.MinTrackWidth(), 1600);
}

// ---- MDI sub-windows --------------------------------------------------------------------------

class FramefitMdi : public ::testing::Test {
  protected:
    void SetUp() override {
        area = std::make_unique<QMdiArea>();
        area->resize(780, 700);
        area->show();
        host = new QWidget;
        control = new controlFramefit(host);  // created before the host joins the area, as terminals are
        sub = area->addSubWindow(host);
        sub->resize(650, 600);
        sub->show();
        settleUntil([&] { return exposed(*area) && sub->isVisible(); });
    }
    void hover(QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, sub->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(sub, &event);
    }
    // Drags the sub-window's bottom right corner by `delta` the way a user would: hovering picks
    // the operation (the pointer turns into the diagonal arrow), then press, move, release.
    void dragCorner(QPoint delta) {
        QPoint corner;
        for (int inset = 1; inset < 12 && corner.isNull(); ++inset) {
            hover({sub->width() - inset, sub->height() - inset});
            if (sub->cursor().shape() == Qt::SizeFDiagCursor)
                corner = {sub->width() - inset, sub->height() - inset};
        }
        ASSERT_FALSE(corner.isNull()) << "no corner grip found";
        const QPoint globalCorner = sub->mapToGlobal(corner);
        QMouseEvent press(QEvent::MouseButtonPress, corner, globalCorner, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(sub, &press);
        QMouseEvent move(QEvent::MouseMove, corner + delta, globalCorner + delta, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, corner + delta, globalCorner + delta, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &release);
    }
    std::unique_ptr<QMdiArea> area;
    QWidget* host = nullptr;
    controlFramefit* control = nullptr;
    QMdiSubWindow* sub = nullptr;
};

TEST_F(FramefitMdi, LimitsTheSubWindowTheUserDrags) {
    EXPECT_EQ(control->limitedWindow(), sub);
    control->setMinTrackWidth(6135);
    control->setMinTrackHeight(6210);
    control->setMaxTrackWidth(10000);
    const QSize minimum(expectedPixelsX(6135), expectedPixelsY(6210));  // 409 x 414 at 96 DPI

    dragCorner({-600, -600});
    settleUntil([&] { return sub->size() == minimum; });
    EXPECT_EQ(sub->size(), minimum);
    // Growing it by hand stops at the maximum.
    sub->resize(900, 500);
    EXPECT_EQ(sub->width(), expectedPixelsX(10000));

    // The terminal's run-time change of its minimum width applies at once.
    control->setMinTrackWidth(7890);
    settleUntil([&] { return sub->minimumWidth() == expectedPixelsX(7890); });
    sub->resize(10, 10);
    EXPECT_EQ(sub->size(), QSize(expectedPixelsX(7890), minimum.height()));
    // The host limited itself while it stood alone; inside the sub-window it has its own limits back.
    EXPECT_EQ(host->minimumSize(), QSize(0, 0));
    EXPECT_EQ(host->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(FramefitMdi, MaximizedSubWindowTakesThePlacementAndKeepsIt) {
    control->setMaximizedLeft(1500);
    control->setMaximizedTop(750);
    control->setMaximizedWidth(6000);
    sub->move(20, 30);
    const QRect normal = sub->geometry();
    auto placed = [&] {
        return QRect(expectedPixelsX(1500), expectedPixelsY(750), expectedPixelsX(6000),
                     area->viewport()->height());
    };
    sub->showMaximized();
    settleUntil([&] { return sub->isMaximized() && sub->geometry() == placed(); });
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), placed());

    // When the area changes, the system's height follows it and our values stay.
    area->resize(760, 640);
    settleUntil([&] { return area->size() == QSize(760, 640) && sub->geometry() == placed(); });
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), placed());

    sub->showNormal();
    settleUntil([&] { return !sub->isMaximized() && sub->geometry() == normal; });
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), normal);
}

TEST_F(FramefitMdi, MaximizedSizeStaysWithinTheTrackLimits) {
    control->setMaxTrackHeight(4500);
    control->setMaximizedHeight(7000);
    sub->showMaximized();
    settleUntil([&] { return sub->isMaximized() && sub->height() == expectedPixelsY(4500); });
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->height(), expectedPixelsY(4500));
    EXPECT_EQ(sub->width(), area->viewport()->width());
}

// Minimised, the window is an icon far smaller than its least size; restored, it has its size and its
// limits back.
TEST_F(FramefitMdi, AMinimisedWindowIsAnIconAndComesBackWithItsLimits) {
    control->setMinTrackWidth(6135);
    control->setMinTrackHeight(6210);
    const QSize minimum(expectedPixelsX(6135), expectedPixelsY(6210));
    const QSize normal = sub->size();
    sub->showMinimized();
    settleUntil([&] { return sub->isMinimized() && sub->height() < minimum.height() / 2; });
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_LT(sub->width(), minimum.width());
    EXPECT_LT(sub->height(), minimum.height() / 2);
    sub->showNormal();
    settleUntil([&] { return !sub->isMinimized() && sub->size() == normal; });
    EXPECT_EQ(sub->size(), normal);
    sub->resize(10, 10);
    EXPECT_EQ(sub->size(), minimum);
}

TEST_F(FramefitMdi, ClosingTheAreaTakesEverythingDownCleanly) {
    QPointer<controlFramefit> watch(control);
    area.reset();
    EXPECT_TRUE(watch.isNull());
}
