// Every window that keeps its place keeps it in twips, as the settings files of the earlier program
// have it: a stored place opens the window there, the place it was left at is written back at
// shut-down (only for a window opened in the run), and a place out of sight is pulled back into the
// client area.
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <string_view>
#include <vector>

#include "benchtest/benchtestform.h"
#include "core/inifile.h"
#include "shell_fixture.h"
#include "transfer/listrequest_logic.h"
#include "transfer/querywindow.h"
#include "transfer/verreqst_logic.h"
#include "windowbase/windowplace.h"

namespace tgx::test {
namespace {

struct KeptPlace {
    WindowId id;
    bool keepsSize;
};

// Every window of the window table with a settings section keeps its place there (but the transfer
// window, which opens centred over the main window at every load); the terminals keep their size
// too. A window added to the table is checked as soon as it is there.
std::vector<KeptPlace> KeptPlaces() {
    std::vector<KeptPlace> kept;
    for (const ToolWindowEntry& e : ToolWindowTable())
        if (e.section && e.id != WindowId::formParmsRdWr)
            kept.push_back({e.id, std::string_view(e.name).starts_with("terminal")});
    return kept;
}

class WindowPlaceTest : public ShellTest, public ::testing::WithParamInterface<KeptPlace> {
  protected:
    // Every mode, so that every window opens; a client area large enough for the largest window.
    QMdiSubWindow* open(const std::string& file) {
        engineeringFlag = productionFlag = true;
        writeFile(ini(), file);
        start();
        main->resize(1600, 1300);
        main->show();
        EXPECT_TRUE(main->windows().showOrFocus(GetParam().id));
        return main->mdiArea()->activeSubWindow();
    }
    const char* section() const { return ToolWindowInfo(GetParam().id).section; }
};

// Stored twips → pixels on the screen → the same twips back; a window not opened writes nothing.
TEST_P(WindowPlaceTest, OpensAtItsStoredTwipsAndWritesTwipsBack) {
    const bool sized = GetParam().keepsSize;
    // 2250 twips are 150 pixels.
    QMdiSubWindow* sub = open(std::string("[") + section() + "]\r\nLeft=2250\r\nTop=600\r\n" +
                              (sized ? "Width=12000\r\nHeight=9000\r\n" : "") + "[Other]\r\nLeft=7\r\n");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), QPoint(150, 40));
    if (sized) {
        EXPECT_EQ(sub->size(), QSize(800, 600));
    }
    sub->move(70, 55);
    if (sized) sub->resize(810, 620);
    main->windows().get(GetParam().id)->unload();
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), section(), "Left", ""), "1050");
    EXPECT_EQ(ReadIniValue(ini(), section(), "Top", ""), "825");
    if (sized) {
        EXPECT_EQ(ReadIniValue(ini(), section(), "Width", ""), "12150");
        EXPECT_EQ(ReadIniValue(ini(), section(), "Height", ""), "9300");
    }
    EXPECT_EQ(ReadIniValue(ini(), "Other", "Left", ""), "7");
}

// A window left closed for the whole run leaves its section as the file has it; the flash window's
// place is written at every shut-down, the place the file held going back as it was.
TEST_P(WindowPlaceTest, AWindowNotOpenedWritesNothing) {
    writeFile(ini(), std::string("[") + section() + "]\r\nLeft=2250\r\n");
    start();
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), section(), "Left", ""), "2250");
    if (GetParam().id == WindowId::formProgFlash) {
        EXPECT_NE(ReadIniValue(ini(), section(), "Top", "none"), "none");
    } else {
        EXPECT_EQ(ReadIniValue(ini(), section(), "Top", "none"), "none");
    }
}

// A place beyond the client area's right and bottom edges, or before its left and top ones, would
// leave the title bar and the buttons out of reach: the window is pulled back whole into the area.
TEST_P(WindowPlaceTest, APlaceOutOfSightIsPulledBackIntoTheClientArea) {
    for (const char* place : {"Left=30000\r\nTop=30000", "Left=-3000\r\nTop=-1500"}) {
        SCOPED_TRACE(place);
        QMdiSubWindow* sub = open(std::string("[") + section() + "]\r\n" + place + "\r\n");
        ASSERT_NE(sub, nullptr);
        const QRect area = main->mdiArea()->viewport()->rect();
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
        main.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlaceTest, ::testing::ValuesIn(KeptPlaces()),
                         [](const auto& info) { return ToolWindowInfo(info.param.id).name; });

TEST(PullBackInside, KeepsAWindowWithinTheAreaTopLeftFirst) {
    const QRect area(0, 0, 600, 400);
    struct Case {
        QPoint wanted;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{20, 30}, {200, 100}, {20, 30}},           // inside: stays
        {{500, 350}, {200, 100}, {400, 300}},       // past the right and bottom edges
        {{-50, -5}, {200, 100}, {0, 0}},            // before the left and top edges
        {{100, 100}, {700, 500}, {0, 0}},           // larger than the area: its top-left corner shows
        {{2147483000, 10}, {200, 100}, {400, 10}},  // far out, no overflow on the way back
    };
    for (const Case& c : cases) EXPECT_EQ(PullBackInside(c.wanted, c.size, area), c.expected) << c.wanted.x();
}

// A window still open at shut-down is unloaded first, so its last place is what gets written.
TEST_F(ShellTest, QueryWindowOpenAtShutDownSavesItsPlace) {
    start();
    main->show();
    ASSERT_TRUE(main->windows().showOrFocus(WindowId::formListRequest));
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    sub->move(12, 34);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), "List Info Window", "Left", ""), "180");
    EXPECT_EQ(ReadIniValue(ini(), "List Info Window", "Top", ""), "510");
}

// The version and list windows grow to show every line of their answer, first and last included.
TEST_F(ShellTest, ReadoutWindowsShowEveryLineOfTheAnswer) {
    VersionInfo v;
    v.modemType = "Talvora-GX";
    v.firmwareMajorVersion = 2;
    v.firmwareMinorVersion = 21;
    v.comment = "north ridge pump station";
    ListInfo l;
    l.subBandMaskFound = true;
    const std::pair<WindowId, std::string> answers[] = {
        {WindowId::formVerReqst, VerReqstLogic::ResultText(v)},
        {WindowId::formListRequest, ListRequestLogic::ResultText(l)},
    };
    start();
    main->show();
    for (const auto& [id, text] : answers) {
        SCOPED_TRACE(ToolWindowInfo(id).name);
        ASSERT_TRUE(main->windows().showOrFocus(id));
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* form = dynamic_cast<ReadoutForm*>(sub->widget());
        ASSERT_NE(form, nullptr);
        QCoreApplication::processEvents();
        const QSize before = sub->size();
        form->showText(text, false);
        QCoreApplication::processEvents();
        EXPECT_GE(form->labelRead->height(), form->labelRead->sizeHint().height());
        EXPECT_GE(form->labelRead->width(), form->labelRead->sizeHint().width());
        EXPECT_GE(sub->width(), before.width());
        EXPECT_GE(sub->height(), before.height());
        main->windows().get(id)->unload();
    }
}

// A window whose page is taller than the client area scrolls up and down: it is widened by the
// scroll bar that takes room from its page, so that it need not scroll sideways as well.
TEST_F(ShellTest, AWindowCutToTheClientAreasHeightScrollsOnlyUpAndDown) {
    productionFlag = true;
    start();
    main->show();
    ASSERT_TRUE(main->windows().showOrFocus(WindowId::formProdTest));
    QCoreApplication::processEvents();
    QScrollArea* page = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (sub->isVisible() && sub->windowTitle() == "Production Test")
            page = sub->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->verticalScrollBar()->isVisible());  // the default client area is not that tall
    // Squeezed below the width it asks for, the page cuts its texts or scrolls sideways.
    EXPECT_GE(page->viewport()->width(), page->widget()->sizeHint().width());
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
}

// The bench windows show the modem's readings once it answers: the window opened wide enough for
// them, so that they show whole without the page scrolling sideways.
TEST_F(ShellTest, BenchWindowsShowTheReadingsWholeWithoutScrollingSideways) {
    engineeringFlag = productionFlag = true;
    start();
    main->show();
    DiagValues wide;
    wide.unitId = 1023;
    wide.rssi = -130;
    wide.fwdPower = 45;
    wide.revPower = 45;
    wide.supply = 138;
    wide.temperature = -40;
    wide.goodCount = wide.totalCount = 32767;
    for (WindowId id : {WindowId::formProdTest, WindowId::formEngTest}) {
        SCOPED_TRACE(ToolWindowInfo(id).name);
        ASSERT_TRUE(main->windows().showOrFocus(id));
        QCoreApplication::processEvents();
        const QString caption = QString::fromStdString(main->windows().get(id)->caption());
        BenchTestForm* form = nullptr;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->isVisible() && sub->windowTitle() == caption)
                form = dynamic_cast<BenchTestForm*>(sub->widget());
        ASSERT_NE(form, nullptr);
        for (bool dbm : {false, true}) {
            form->diags.show(wide, dbm);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            for (QLabel* value :
                 {form->diags.labelRssiLevel, form->diags.labelFwdPwr, form->diags.labelBatteryVoltage,
                  form->diags.labelTemperature, form->diags.labelPreambleTotal})
                EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(value->text()))
                    << value->text().toStdString();
            auto* page = form->findChild<QScrollArea*>();
            ASSERT_NE(page, nullptr);
            EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << "power in dBm " << dbm;
        }
        main->windows().get(id)->unload();
    }
}

// A read-out window left at the foot of the client area grows upwards: its buttons stay in reach.
TEST_F(ShellTest, ReadoutWindowAtTheFootOfTheClientAreaShowsItsAnswerWhole) {
    VersionInfo v;
    v.modemType = "Talvora-GX";
    v.comment = "north ridge pump station";
    writeFile(ini(), "[Version Window]\r\nLeft=0\r\nTop=30000\r\n");
    start();
    main->show();
    ASSERT_TRUE(main->windows().showOrFocus(WindowId::formVerReqst));
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* form = dynamic_cast<ReadoutForm*>(sub->widget());
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    const QRect area = main->mdiArea()->viewport()->rect();
    ASSERT_EQ(sub->geometry().bottom(), area.bottom());  // the place was pulled back to the foot
    const int before = sub->height();
    form->showText(VerReqstLogic::ResultText(v), false);
    QCoreApplication::processEvents();
    ASSERT_GT(sub->height(), before);
    EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().y() << "+" << sub->height();
}

}  // namespace
}  // namespace tgx::test
