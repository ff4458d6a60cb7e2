// Return and Escape in the child windows whose design names a default and a cancel button, pressed
// as the keyboard presses them (through the application's shortcuts, not sent to a control): a child
// window is no dialog, so nothing gives it these keys by itself.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest/QTest>
#include <map>

#include "shell_fixture.h"

namespace tgx::test {
namespace {

struct DialogKeys {
    WindowId id;
    const char* defaultButton;  // nullptr: the window has none
    const char* cancelButton;   // nullptr: Escape is the window's own
};

constexpr DialogKeys kWindows[] = {
    {WindowId::formLinkTst, "&Start", "&Close"},    {WindowId::formPacketTst, "&Start", "&Close"},
    {WindowId::formPingTest, "&Start", "&Close"},   {WindowId::formTstArray, "&Start", "&Close"},
    {WindowId::formPortSettings, "&OK", "&Cancel"}, {WindowId::formProgSN, "&Init Talvora", nullptr},
    {WindowId::formDacVals, "&OK", "&Cancel"},      {WindowId::formProdFreqs, "&OK", "&Cancel"},
    {WindowId::formUserTest, nullptr, "&Close"},    {WindowId::formTestLEDs, nullptr, "&Close"},
    {WindowId::formTune, nullptr, "&Close"},
};

enum class Focus { Control, CancelButton };

class WindowKeys : public ShellTest, public ::testing::WithParamInterface<DialogKeys> {
  protected:
    // The window opened afresh in front, with every push button's clicks counted by caption.
    QWidget* open() {
        engineeringFlag = productionFlag = true;
        if (!main) {
            start();
            showPastSplash();
        }
        main->activateWindow();
        EXPECT_TRUE(main->windows().showOrFocus(GetParam().id));
        // Windows that fetch the modem's settings as they open put that window over themselves: the
        // window itself is brought to the front.
        QCoreApplication::processEvents();
        const ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
        const QString fetchCaption = QString::fromStdString(fetch ? fetch->caption() : "");
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->isVisible() && s->windowTitle() != fetchCaption) sub = s;
        if (!sub) return nullptr;
        main->mdiArea()->setActiveSubWindow(sub);
        clicks.clear();
        for (QPushButton* b : sub->widget()->findChildren<QPushButton*>())
            QObject::connect(b, &QPushButton::clicked, b,
                             [this, text = b->text().toStdString()] { ++clicks[text]; });
        return sub->widget();
    }
    void focus(QWidget* form, Focus where) {
        QWidget* target = nullptr;
        if (where == Focus::CancelButton) {
            for (QPushButton* b : form->findChildren<QPushButton*>())
                if (GetParam().cancelButton && b->text() == GetParam().cancelButton) target = b;
        } else {
            // A field, a list or a check box: any control but a push button.
            for (QWidget* w : form->findChildren<QWidget*>())
                if (!target && !qobject_cast<QPushButton*>(w) && (w->focusPolicy() & Qt::TabFocus) &&
                    w->isVisible() && w->isEnabled())
                    target = w;
        }
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QCoreApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == target || target->isAncestorOf(focused));  // a field's own line edit
    }
    void press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }
    void closeAll() {
        for (int i = 0; i < kWindowCount; ++i)
            if (ToolWindow* w = main->windows().get(static_cast<WindowId>(i)); w && w->loaded()) w->unload();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::map<std::string, int> clicks;
};

TEST_P(WindowKeys, ReturnPressesTheDefaultButtonOrTheFocusedOneAndEscapeTheCancelButton) {
    const DialogKeys keys = GetParam();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        if (!keys.defaultButton) break;
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        focus(form, Focus::Control);
        press(key);
        EXPECT_EQ(clicks, (std::map<std::string, int>{{keys.defaultButton, 1}})) << "key " << key;
        closeAll();
    }
    if (!keys.cancelButton) return;
    if (keys.defaultButton) {
        // Return on another button is meant for that button: Return on Close must not start a run.
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        focus(form, Focus::CancelButton);
        press(Qt::Key_Return);
        EXPECT_EQ(clicks, (std::map<std::string, int>{{keys.cancelButton, 1}}));
        closeAll();
    }
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    focus(form, Focus::Control);
    press(Qt::Key_Escape);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{keys.cancelButton, 1}}));
    closeAll();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowKeys, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return ToolWindowInfo(info.param.id).name; });

}  // namespace
}  // namespace tgx::test
