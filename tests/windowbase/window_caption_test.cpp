// A window's entry reports the caption its form shows, so that what the program says about a
// window (the main window's "Must close …") names it as the user sees it.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "transfer/query_fixture.h"

namespace tgx::test {
namespace {

TEST_F(QueryTest, EachWindowReportsTheCaptionItShows) {
    engineeringFlag = true;  // the memory-read window is an engineering one
    const struct {
        WindowId id;
        const char* caption;
    } windows[] = {
        {WindowId::formVerReqst, "Version Request"},
        {WindowId::formListRequest, "List Request"},
        {WindowId::formMemRead, "Memory Read"},
        {WindowId::formParmsGetCurrent, "Read Current Parameters"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.caption);
        ToolWindow* entry = tool(w.id);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(main->showOrFocus(w.id, WindowOptions{}));
        ASSERT_TRUE(entry->loaded());
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle().toStdString(), w.caption);
        EXPECT_EQ(entry->caption(), w.caption);
        entry->unload();
        settle();
    }
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace
}  // namespace tgx::test
