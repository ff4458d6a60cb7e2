// Return and Escape in the child windows whose design names a default and a cancel button, pressed
// as the keyboard presses them (through the application's shortcuts, not sent to a control): a child
// window is no dialog, so nothing gives it these keys by itself.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "shell_fixture.h"
#include "transfer/editops.h"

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

// The window opened in front of the main window, as a person's menu choice opens it; its form.
QWidget* OpenInFront(MDIMain& main, WindowId id) {
    main.activateWindow();
    EXPECT_TRUE(main.windows().showOrFocus(id));
    // Windows that fetch the modem's settings as they open put that window over themselves: the
    // window itself is brought to the front.
    QCoreApplication::processEvents();
    const ToolWindow* fetch = main.windows().get(WindowId::formParmsGetCurrent);
    const QString fetchCaption = QString::fromStdString(fetch ? fetch->caption() : "");
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        if (s->isVisible() && s->windowTitle() != fetchCaption) sub = s;
    if (!sub) return nullptr;
    main.mdiArea()->setActiveSubWindow(sub);
    return sub->widget();
}

class WindowKeys : public ShellTest, public ::testing::WithParamInterface<DialogKeys> {
  protected:
    // The window opened afresh in front, with every push button's clicks counted by caption.
    QWidget* open() {
        engineeringFlag = productionFlag = true;
        if (!main) {
            start();
            showPastSplash();
        }
        QWidget* form = OpenInFront(*main, GetParam().id);
        if (!form) return nullptr;
        clicks.clear();
        for (QPushButton* b : form->findChildren<QPushButton*>())
            QObject::connect(b, &QPushButton::clicked, b,
                             [this, text = b->text().toStdString()] { ++clicks[text]; });
        return form;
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
        unloadAllWindows();
    }
    if (!keys.cancelButton) return;
    if (keys.defaultButton) {
        // Return on another button is meant for that button: Return on Close must not start a run.
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        focus(form, Focus::CancelButton);
        press(Qt::Key_Return);
        EXPECT_EQ(clicks, (std::map<std::string, int>{{keys.cancelButton, 1}}));
        unloadAllWindows();
    }
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    focus(form, Focus::Control);
    press(Qt::Key_Escape);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{keys.cancelButton, 1}}));
    unloadAllWindows();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowKeys, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return ToolWindowInfo(info.param.id).name; });

// The bench windows are built from shared panels whose controls are made in another order than they
// stand: Tab must still go down the window as a person reads it, not from Send to Close and back up.
class BenchTabOrder : public ShellTest, public ::testing::WithParamInterface<WindowId> {};

TEST_P(BenchTabOrder, TabGoesDownTheWindowAndAlongEachRow) {
    engineeringFlag = productionFlag = true;
    start();
    showPastSplash();
    main->activateWindow();
    ASSERT_TRUE(main->windows().showOrFocus(GetParam()));
    QCoreApplication::processEvents();
    const QString caption = QString::fromStdString(main->windows().get(GetParam())->caption());
    QWidget* form = nullptr;
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        if (s->windowTitle() == caption) form = s->widget();
    ASSERT_NE(form, nullptr);
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->parentWidget()));
    // Places on the page itself, which scrolls under the window as the keyboard moves down it.
    auto* scroll = form->findChild<QScrollArea*>();
    QWidget* page = scroll ? scroll->widget() : form;
    TakeKeyboardFocus(form->parentWidget());
    QCoreApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && page->isAncestorOf(first)) << (first ? first->metaObject()->className() : "none");
    QPoint last = first->mapTo(page, QPoint(0, first->height() / 2));
    std::string walk = first->metaObject()->className();
    int stops = 0;
    for (; stops < 80; ++stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (!now || now == first || !page->isAncestorOf(now)) break;
        const QPoint at = now->mapTo(page, QPoint(0, now->height() / 2));
        walk += std::string(" > ") + now->metaObject()->className();
        if (auto* b = qobject_cast<QAbstractButton*>(now)) walk += " \"" + b->text().toStdString() + "\"";
        const bool sameRow = std::abs(at.y() - last.y()) <= 4;
        EXPECT_TRUE(sameRow ? at.x() > last.x() : at.y() > last.y())
            << "from " << last.x() << "," << last.y() << " back to " << at.x() << "," << at.y() << ": "
            << walk;
        last = at;
    }
    EXPECT_GT(stops, 10) << walk;
}

INSTANTIATE_TEST_SUITE_P(Windows, BenchTabOrder,
                         ::testing::Values(WindowId::formProdTest, WindowId::formEngTest),
                         [](const auto& info) { return ToolWindowInfo(info.param).name; });

// Alt and a letter that the window in front shares with a menu: the window's caption, button or
// group acts, as in the desktop programs this tool follows; a letter the window does not use still
// opens its menu.
struct AccessKey {
    WindowId id;
    Qt::Key key;
    const char* control;  // the caption, button or group the key belongs to; nullptr: a menu's key
    const char* menu;     // the menu that opens when the window does not use the key
};

constexpr AccessKey kAccessKeys[] = {
    {WindowId::formPortSettings, Qt::Key_M, "CO&M Port:", nullptr},
    {WindowId::formPortSettings, Qt::Key_F, nullptr, "&File"},
    {WindowId::formPortSettings, Qt::Key_W, nullptr, "&Window"},
    {WindowId::formDacVals, Qt::Key_M, "&Modulation:", nullptr},
    {WindowId::formDacVals, Qt::Key_P, "&Power:", nullptr},
    {WindowId::formDacVals, Qt::Key_H, nullptr, "&Help"},
    {WindowId::formProgCommentID, Qt::Key_M, "Program Co&mment", nullptr},
    {WindowId::formProgSN, Qt::Key_M, "Deci&mal S/N:", nullptr},
    {WindowId::formProgSN, Qt::Key_U, nullptr, "&Utilities"},
};

class AccessKeys : public ShellTest, public ::testing::WithParamInterface<AccessKey> {
  protected:
    // The window in front with the keyboard where the window puts it as it opens.
    QWidget* open() {
        engineeringFlag = productionFlag = true;
        start();
        showPastSplash();
        QWidget* form = OpenInFront(*main, GetParam().id);
        QCoreApplication::processEvents();
        return form;
    }
    void pressAlt(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
};

// A visible control of the form with the given caption.
QWidget* Captioned(QWidget* form, const char* caption) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == caption) return w;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == caption) return w;
    }
    return nullptr;
}

TEST_P(AccessKeys, TheWindowsOwnKeyActsAndAKeyItDoesNotUseOpensTheMenu) {
    const AccessKey k = GetParam();
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QWidget* control = k.control ? Captioned(form, k.control) : nullptr;
    auto* label = qobject_cast<QLabel*>(control);
    // The keyboard elsewhere in the window, so that only the key can take it to the caption's field.
    const auto inField = [&](QWidget* w) {
        return w && (w == label->buddy() || label->buddy()->isAncestorOf(w));
    };
    if (label && inField(QApplication::focusWidget()))
        for (QWidget* w : form->findChildren<QWidget*>())
            if (!inField(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                w->setFocus();
                break;
            }
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(before && form->isAncestorOf(before));
    ASSERT_TRUE(!label || !inField(before));
    pressAlt(k.key);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (k.menu) {
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title().toStdString(), k.menu);
        popup->close();
        return;
    }
    EXPECT_EQ(popup, nullptr) << popup->title().toStdString();
    ASSERT_NE(control, nullptr);
    if (label) {
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(inField(focus)) << (focus ? focus->metaObject()->className() : "none");
    } else {
        // A button's key presses it as a click does: down at once, let go (and clicked) a moment later.
        auto* button = qobject_cast<QAbstractButton*>(control);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isDown());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, AccessKeys, ::testing::ValuesIn(kAccessKeys), [](const auto& info) {
    return ToolWindowInfo(info.param.id).name + std::string("_") +
           QKeySequence(info.param.key).toString().toStdString();
});

// Captions of one window that share a letter with a menu and with each other: each press takes the
// keyboard to the next of them, round to the first, and the menu stays shut.
TEST_F(ShellTest, AnAccessKeySharedInTheWindowWalksItsCaptionsAndOpensNoMenu) {
    engineeringFlag = productionFlag = true;
    start();
    showPastSplash();
    QWidget* form = OpenInFront(*main, WindowId::formDiagFilt);
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    std::vector<QWidget*> fields;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy() && l->text().startsWith("&High")) fields.push_back(l->buddy());
    ASSERT_GE(fields.size(), 2u);
    std::set<QWidget*> reached;
    QWidget* first = nullptr;
    for (size_t i = 0; i <= fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(std::find(fields.begin(), fields.end(), focus), fields.end())
            << (focus ? focus->metaObject()->className() : "none");
        if (i == 0) first = focus;
        if (i < fields.size()) reached.insert(focus);
    }
    EXPECT_EQ(reached.size(), fields.size());
    EXPECT_EQ(QApplication::focusWidget(), first);
}

}  // namespace
}  // namespace tgx::test
