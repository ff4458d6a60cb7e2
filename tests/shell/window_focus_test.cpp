// A window that opens takes the keyboard (Return and its access keys act at once, without a click)
// and carries the program's own icon, not the toolkit's. The windows come from the menu table, so a
// window added to a menu is checked without a change here.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "shell/formabout.h"
#include "shell_fixture.h"

namespace tgx::test {
namespace {

struct Mode {
    const char* name;
    ModeFlags flags;
};

class WindowFocus : public ShellTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(WindowFocus, AWindowOpenedFromAMenuHasTheKeyboardAndTheProgramsIcon) {
    const ModeFlags flags = GetParam().flags;
    engineeringFlag = flags.engineering;
    productionFlag = flags.production;
    start();
    showPastSplash();
    main->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), main.get())
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    const QImage programIcon = ProgramIcon().pixmap(32).toImage();
    ASSERT_FALSE(programIcon.isNull());
    EXPECT_EQ(main->windowIcon().pixmap(32).toImage(), programIcon);
    int opened = 0;
    for (const MenuEntry& e : MenuTable()) {
        if (e.kind != MenuKind::Item || e.needs == WindowId::None || !MenuEnabled(e, flags)) continue;
        SCOPED_TRACE(e.name);
        QAction* item = main->action(e.name);
        if (!item || !item->isEnabled()) continue;
        main->activateWindow();
        QCoreApplication::processEvents();
        item->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        if (sub && sub->isVisible()) {
            ++opened;
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && (focus == sub || sub->isAncestorOf(focus)))
                << (focus ? focus->metaObject()->className() : "no focus") << " active "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                 : "none")
                << " in " << sub->widget()->metaObject()->className();
        }
        EXPECT_EQ(sub ? sub->windowIcon().pixmap(32).toImage() : programIcon, programIcon);
        unloadAllWindows();
    }
    EXPECT_GT(opened, 5);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowFocus,
                         ::testing::Values(Mode{"Field", {}}, Mode{"Engineering", {true, false, false}},
                                           Mode{"Production", {false, true, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tgx::test
