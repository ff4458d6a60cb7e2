// The query windows keep their place through the settings file: restored at start-up, taken when the
// window unloads, written at shut-down only for a window opened in this run.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/inifile.h"
#include "shell_fixture.h"
#include "transfer/listrequest_logic.h"
#include "transfer/querywindow.h"
#include "transfer/verreqst_logic.h"

namespace tgx::test {
namespace {

struct QueryPlace {
    WindowId id;
    const char* section;
};

constexpr QueryPlace kQueryPlaces[] = {
    {WindowId::formVerReqst, "Version Window"},
    {WindowId::formListRequest, "List Info Window"},
    {WindowId::formMemRead, "Memory Read Window"},
};

class QueryWindowPlace : public ShellTest, public ::testing::WithParamInterface<QueryPlace> {};

TEST_P(QueryWindowPlace, OpensWhereTheFileSaysAndSavesWhereItWasLeft) {
    std::string file;
    for (const QueryPlace& p : kQueryPlaces)
        file += std::string("[") + p.section + "]\r\nLeft=30\r\nTop=40\r\n";
    writeFile(ini(), file);
    start();
    main->show();
    const QueryPlace& place = GetParam();
    ASSERT_TRUE(main->windows().showOrFocus(place.id));
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), QPoint(30, 40));
    sub->move(70, 55);
    main->windows().get(place.id)->unload();
    ASSERT_TRUE(main->close());
    for (const QueryPlace& p : kQueryPlaces) {
        const bool opened = p.id == place.id;
        SCOPED_TRACE(p.section);
        EXPECT_EQ(ReadIniValue(ini(), p.section, "Left", ""), opened ? "70" : "30");
        EXPECT_EQ(ReadIniValue(ini(), p.section, "Top", ""), opened ? "55" : "40");
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, QueryWindowPlace, ::testing::ValuesIn(kQueryPlaces),
                         [](const auto& info) { return ToolWindowInfo(info.param.id).name; });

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
    EXPECT_EQ(ReadIniValue(ini(), "List Info Window", "Left", ""), "12");
    EXPECT_EQ(ReadIniValue(ini(), "List Info Window", "Top", ""), "34");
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

}  // namespace
}  // namespace tgx::test
