// A window that opens takes the keyboard (Return and its access keys act at once, without a click)
// and carries the program's own icon, not the toolkit's. The windows come from the menu table, so a
// window added to a menu is checked without a change here.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest/QTest>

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

// A window opened from the menu has the keyboard on the control a person types into first: the
// transfer window on the OK that starts its work, a terminal on the line it sends, the link test on
// the remote unit's ID.
struct FirstControl {
    const char* menuItem;
    const char* control;  // the class of the control that has the keyboard
    const char* text;     // its text, where it is a button
};

class FirstFocus : public ShellTest, public ::testing::WithParamInterface<FirstControl> {};

TEST_P(FirstFocus, TheWindowOpensWithTheKeyboardOnItsFirstControl) {
    const FirstControl first = GetParam();
    start();
    showPastSplash();
    main->activateWindow();
    QCoreApplication::processEvents();
    main->action(first.menuItem)->trigger();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // A window that fetches the modem's settings as it opens comes to the front once the fetch ends.
    if (ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent); fetch && fetch->loaded()) {
        fetch->unload();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // A list that takes typing has the keyboard in its own line.
    if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget()); box && box->lineEdit() == focus)
        focus = box;
    EXPECT_STREQ(focus->metaObject()->className(), first.control)
        << focus->property("text").toString().toStdString() << " in "
        << focus->window()->metaObject()->className() << " "
        << (main->mdiArea()->activeSubWindow()
                ? main->mdiArea()->activeSubWindow()->windowTitle().toStdString()
                : "");
    if (first.text) {
        EXPECT_EQ(focus->property("text").toString().toStdString(), first.text);
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly()) {
        const QString before = line->text();
        QTest::keyClicks(focus, "41");
        EXPECT_NE(line->text(), before) << "typed text goes where the keyboard is";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FirstFocus,
                         ::testing::Values(FirstControl{"menuEditTalvoraReset", "QPushButton", "&OK"},
                                           FirstControl{"menuEditReadParms", "QPushButton", "&OK"},
                                           FirstControl{"menuEditProgram", "QPushButton", "&OK"},
                                           FirstControl{"menuEditCopyParms", "QPushButton", "&OK"},
                                           FirstControl{"menuUtilsTextPrimary", "QLineEdit", nullptr},
                                           FirstControl{"menuUtilsHexPrimary", "QLineEdit", nullptr},
                                           FirstControl{"menuUtilsLinkTst", "QComboBox", nullptr}),
                         [](const auto& info) { return std::string(info.param.menuItem); });

// A window opened while another is maximised opens as every window does there: maximised, shown and
// in front with the keyboard, whatever its own opening does (a caption set as it loads, controls
// moved onto a page that scrolls): the client area's own maximising, from inside the new window's
// show, left it under the one it was to cover with its controls never shown, though it was named the
// active one (the main title and the Window menu said so).
class MaximisedOpening : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MaximisedOpening, AWindowOpenedOverAMaximisedOneIsShownMaximisedInFront) {
    start();
    showPastSplash();
    main->activateWindow();
    QCoreApplication::processEvents();
    QMdiArea* mdi = main->mdiArea();
    main->action("menuUtilsHexPrimary")->trigger();
    QPointer<QMdiSubWindow> first = mdi->activeSubWindow();
    ASSERT_TRUE(first);
    first->showMaximized();
    ASSERT_TRUE(
        runEventsUntil([&] { return first && first->isMaximized() && first->widget()->isVisible(); }));
    main->action(GetParam())->trigger();
    QMdiSubWindow* sub = mdi->activeSubWindow();
    ASSERT_TRUE(sub && sub != first) << "the opened window is not the active one";
    // What a person sees once the opening's events have run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(mdi->activeSubWindow(), sub);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), mdi->viewport()->rect());
    EXPECT_TRUE(sub->widget()->isVisible());
    EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).last(), sub) << "not on top";
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && sub->isAncestorOf(focus)) << (focus ? focus->metaObject()->className() : "no focus");
    // Restored, it takes the place it was fitted to.
    sub->showNormal();
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()))
        << sub->geometry().width() << "x" << sub->geometry().height();
    EXPECT_GE(sub->width(), sub->minimumSizeHint().width());
    EXPECT_GE(sub->height(), std::min(sub->minimumSizeHint().height(), mdi->viewport()->height()));
}

INSTANTIATE_TEST_SUITE_P(Windows, MaximisedOpening,
                         ::testing::Values("menuUtilsPingTest", "menuUtilsPacketTest", "menuUtilsTextPrimary",
                                           "menuUtilsPortStats", "menuUtilsDiagFilter", "menuUtilsArrayTest",
                                           "menuEditSetup"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tgx::test
