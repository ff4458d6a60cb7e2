// The keys desktop users press, pressed as the keyboard presses them (through the application's key
// handling and shortcuts): Ctrl+PgUp/PgDn and a tab's access key turn the Setup window's tabs with
// the keyboard on a control of the page and no value changed; Arrange Icons lines the minimised
// windows up; Ctrl+F4 closes the window in front as Ctrl+W does; the keyboard is back in the window
// in front after a menu shut with Escape and an arrangement, and in a window brought back after its
// controls went onto a scrolling page, where it left it; and the Window list gives no two windows one
// access key; a selection stays in its box while a menu is open, by the mouse or from the keyboard,
// for Edit > Copy, which leaves the clipboard alone when nothing is selected; and in every field of
// the editor windows Copy, Cut and Paste act on the selection.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "controls/numfield/spinval.h"
#include "core/dacdefaults.h"
#include "core/modes.h"
#include "core/radioparms.h"
#include "deck/radiotables.h"
#include "shell_fixture.h"
#include "terminals/formhextext.h"
#include "windowbase/receivepane.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// What a person sees of a control that has the keyboard.
std::string Named(const QWidget* w) {
    if (!w) return "nothing";
    std::string d = w->metaObject()->className();
    if (auto* l = qobject_cast<const QLabel*>(w)) d += " \"" + l->text().toStdString() + "\"";
    return d;
}

class DesktopKeys : public ShellTest {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        start();
        showPastSplash();
        main->activateWindow();
        Settle();
    }
    QMdiArea* mdi() const { return main->mdiArea(); }
    // The window the menu item opens, in front.
    QMdiSubWindow* open(const char* menuItem) {
        main->RunCommand(menuItem);
        Settle();
        return mdi()->activeSubWindow();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                        : QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, key, modifiers);
        Settle();
    }
    // Whether the keyboard is on a control of the window that takes it.
    static bool KeyboardIn(const QMdiSubWindow* sub) {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != sub && focus != sub->widget() && sub->widget()->isAncestorOf(focus);
    }
    // An item of the Edit menu as the person chooses it by the mouse, through the menu bar.
    void chooseFromEditMenu(const char* item) {
        QMenuBar* bar = main->menuBar();
        QAction* edit = main->menu("menuEdit")->menuAction();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
        Settle();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << "no menu opened";
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(main->action(item)).center());
        Settle();
    }
};

// ---- Setup's tabs

struct TabKey {
    const char* name;
    int fromTab;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toTab;
};

class SetupTabKeys : public DesktopKeys, public ::testing::WithParamInterface<TabKey> {};

// Every value a person can change in the window, by control.
std::map<const QWidget*, QString> Values(const QWidget* form) {
    std::map<const QWidget*, QString> values;
    for (const QComboBox* c : form->findChildren<QComboBox*>()) values[c] = c->currentText();
    for (const QLineEdit* e : form->findChildren<QLineEdit*>()) values[e] = e->text();
    for (const QAbstractSpinBox* s : form->findChildren<QAbstractSpinBox*>()) values[s] = s->text();
    return values;
}

TEST_P(SetupTabKeys, TurnsTheTabWithTheKeyboardOnThePageAndChangesNoValue) {
    const TabKey& k = GetParam();
    QMdiSubWindow* sub = open("menuEditSetup");
    ASSERT_NE(sub, nullptr);
    auto* tabs = sub->widget()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(k.fromTab);
    Settle();
    // The keyboard on a field of the page, a list whose own Page keys step its value: DTE Baud Rate on
    // COM/Analog, the first list of any other page.
    QWidget* field = nullptr;
    for (QLabel* l : tabs->currentWidget()->findChildren<QLabel*>())
        if (l->text() == "DTE Baud &Rate:") field = qobject_cast<QComboBox*>(l->buddy());
    if (!field)
        for (QComboBox* c : tabs->currentWidget()->findChildren<QComboBox*>())
            if (c->isEnabled() && c->isVisible()) {
                field = c;
                break;
            }
    if (!field)  // a page of number fields
        for (QAbstractSpinBox* f : tabs->currentWidget()->findChildren<QAbstractSpinBox*>())
            if (f->isEnabled() && f->isVisible()) {
                field = f;
                break;
            }
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::OtherFocusReason);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), field);
    const std::map<const QWidget*, QString> before = Values(sub->widget());
    press(k.key, k.modifiers);
    EXPECT_EQ(tabs->currentIndex(), k.toTab);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
    const std::map<const QWidget*, QString> after = Values(sub->widget());
    for (const auto& [control, value] : before)
        EXPECT_EQ(after.at(control), value) << control->metaObject()->className() << " changed";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(focus)) << Named(focus) << " is off the page turned to";
    EXPECT_TRUE(focus->isVisible() && focus->isEnabled()) << Named(focus);
    EXPECT_FALSE(qobject_cast<QTabBar*>(focus)) << "the keyboard is on the tabs, not on a control";
    auto* edit = qobject_cast<QLineEdit*>(focus);
    EXPECT_FALSE(edit && edit->isReadOnly()) << "the keyboard is on a field that only shows";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SetupTabKeys,
    ::testing::Values(TabKey{"CtrlPgDnOnDteBaudRate", 1, Qt::Key_PageDown, Qt::ControlModifier, 2},
                      TabKey{"CtrlPgUpOnDteBaudRate", 1, Qt::Key_PageUp, Qt::ControlModifier, 0},
                      TabKey{"AltI", 0, Qt::Key_I, Qt::AltModifier, 2},
                      TabKey{"AltQ", 0, Qt::Key_Q, Qt::AltModifier, 3},
                      // A main menu's letter too (Program Code's): the window's tab comes first.
                      TabKey{"AltM", 1, Qt::Key_M, Qt::AltModifier, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- minimised windows

// How a person chooses a minimised terminal again from the keyboard: its number in the Window list,
// or its own menu item (Utilities > ASCII Terminal > Primary).
struct ChooseRoad {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
};

// Where the keyboard was in the terminal, and how it became an icon: the keyboard on the entry line
// it opens with, or on the receive pane a person clicked after the entry line was kept as the terminal
// last left the front (the control kept is the one the icon took the keyboard from, not that older
// one); the window minimised by the program, or by a click on its title bar's minimise button (a click
// on the window's frame, which takes the keyboard from the control that had it).
struct Minimising {
    const char* name;
    bool paneClicked;
    bool titleButton;
};

class ChooseMinimised : public DesktopKeys,
                        public ::testing::WithParamInterface<std::tuple<ChooseRoad, Minimising>> {};

// A click on the minimise button of the window's title bar.
void ClickMinimiseButton(QMdiSubWindow* sub) {
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState();
    opt.text = sub->windowTitle();
    opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
    const QRect button =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarMinButton, sub);
    ASSERT_TRUE(button.isValid()) << "no minimise button on the title bar";
    // The frame presses the control the pointer moved onto, known once the pointer moves on the
    // button: the first move there may come from the title bar's part that drags the window.
    QTest::mouseMove(sub, button.center() - QPoint(1, 0));
    QTest::mouseMove(sub, button.center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, button.center());
    Settle();
}

TEST_P(ChooseMinimised, TheWindowComesBackRestoredWithTheKeyboardOnTheControlThatHadIt) {
    const auto& [road, minimising] = GetParam();
    QMdiSubWindow* terminal = open("menuUtilsTextPrimary");  // the Window list's first
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(mdi()->subWindowList().indexOf(terminal), 0);
    ASSERT_TRUE(KeyboardIn(terminal)) << Named(QApplication::focusWidget());
    const QSize normal = terminal->size();
    // The terminal left the front once with the keyboard on its entry line, and came back.
    QMdiSubWindow* other = open("menuUtilsDiagFilter");
    for (const auto& [key, modifiers] : road.keys) press(key, modifiers);
    ASSERT_EQ(mdi()->activeSubWindow(), terminal);
    ASSERT_TRUE(KeyboardIn(terminal)) << Named(QApplication::focusWidget());
    if (minimising.paneClicked) {
        auto* pane = terminal->widget()->findChild<ReceivePane*>();
        ASSERT_NE(pane, nullptr);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->viewport()->rect().center());
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), pane) << Named(QApplication::focusWidget());
    }
    const QPointer<QWidget> had = QApplication::focusWidget();
    if (minimising.titleButton)
        ClickMinimiseButton(terminal);
    else
        terminal->showMinimized();
    Settle();
    ASSERT_TRUE(terminal->isMinimized());
    ASSERT_EQ(mdi()->activeSubWindow(), other);
    // Minimised, the terminal is an icon, not a window kept at its size under the others.
    EXPECT_LT(terminal->height(), normal.height() / 2);
    for (const auto& [key, modifiers] : road.keys) press(key, modifiers);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(terminal->isMinimized());
    EXPECT_EQ(terminal->size(), normal);
    ASSERT_EQ(mdi()->activeSubWindow(), terminal);
    EXPECT_EQ(QApplication::focusWidget(), had.data())
        << "the keyboard is on " << Named(QApplication::focusWidget()) << ", not on " << Named(had);
    // The keys typed next are the terminal's, not the window's it came from.
    Settle();
    EXPECT_EQ(mdi()->activeSubWindow(), terminal);
    EXPECT_TRUE(KeyboardIn(terminal)) << Named(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ChooseMinimised,
    ::testing::Combine(
        ::testing::Values(
            ChooseRoad{"WindowList", {{Qt::Key_W, Qt::AltModifier}, {Qt::Key_1, Qt::NoModifier}}},
            ChooseRoad{
                "OwnMenuItem",
                {{Qt::Key_U, Qt::AltModifier}, {Qt::Key_A, Qt::NoModifier}, {Qt::Key_P, Qt::NoModifier}}}),
        ::testing::Values(Minimising{"EntryLine", false, false},
                          Minimising{"EntryLineTitleButton", false, true},
                          Minimising{"PaneClickedSinceTheEntryLineWasKeptTitleButton", true, true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST_F(DesktopKeys, ArrangeIconsLinesTheIconsUpAlongTheBottom) {
    std::vector<QMdiSubWindow*> subs;
    for (const char* item :
         {"menuEditListInfo", "menuUtilsDiagFilter", "menuUtilsTextPrimary", "menuEditVersion"}) {
        subs.push_back(open(item));
        ASSERT_NE(subs.back(), nullptr) << item;
    }
    int x = 5;
    for (QMdiSubWindow* sub : subs) {
        sub->showMinimized();
        Settle();
        sub->move(x, 20);  // dragged about as a person leaves them
        x += 30;
    }
    main->RunCommand("menuWindowArrange3");
    Settle();
    const QRect client = mdi()->viewport()->rect();
    for (size_t i = 0; i < subs.size(); ++i) {
        EXPECT_TRUE(subs[i]->isMinimized());
        EXPECT_EQ(subs[i]->height(), subs[0]->height()) << i << " is no icon";
        EXPECT_TRUE(client.contains(subs[i]->geometry())) << i;
        EXPECT_EQ(subs[i]->geometry().bottom(), client.bottom()) << i;
        for (size_t j = i + 1; j < subs.size(); ++j)
            EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry())) << i << " " << j;
    }
}

// ---- closing and arranging from the keyboard

class CloseKeys : public DesktopKeys, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(CloseKeys, CloseTheWindowInFront) {
    QMdiSubWindow* beneath = open("menuUtilsDiagFilter");
    QPointer<QMdiSubWindow> front = open("menuEditVersion");
    ASSERT_TRUE(front && beneath && front != beneath);
    ASSERT_TRUE(KeyboardIn(front)) << Named(QApplication::focusWidget());
    press(GetParam(), Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_TRUE(!front || !front->isVisible()) << "still open";
    EXPECT_EQ(mdi()->activeSubWindow(), beneath);
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseKeys, ::testing::Values(Qt::Key_W, Qt::Key_F4),
                         [](const auto& info) { return QKeySequence(info.param).toString().toStdString(); });

TEST_F(DesktopKeys, AnArrangementAfterAMenuShutWithEscapeLeavesTheKeyboardInTheWindowInFront) {
    open("menuUtilsDiagFilter");
    QMdiSubWindow* front = open("menuEditVersion");
    ASSERT_TRUE(KeyboardIn(front)) << Named(QApplication::focusWidget());
    press(Qt::Key_W, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+W opened no menu";
    press(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    press(Qt::Key_W, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+W opened no menu the second time";
    press(Qt::Key_T);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(mdi()->activeSubWindow(), front);
    EXPECT_TRUE(KeyboardIn(front)) << Named(QApplication::focusWidget());
}

// Tiled in a client area too small for them, the terminals' controls go onto pages that scroll. Each
// terminal brought back afterwards, chosen from the Window list or come to the front as the one above
// it closes, takes the keyboard on the line it was typing in, not on the first control of its page.
TEST_F(DesktopKeys, AWindowBroughtBackAfterATilingHasTheKeyboardOnTheControlThatHadIt) {
    main->resize(640, 480);
    Settle();
    std::vector<std::pair<QMdiSubWindow*, QPointer<QWidget>>> windows;
    for (const char* item : {"menuUtilsHexPrimary", "menuUtilsTextPrimary"}) {
        QMdiSubWindow* sub = open(item);
        ASSERT_NE(sub, nullptr) << item;
        ASSERT_TRUE(KeyboardIn(sub)) << item << ": " << Named(QApplication::focusWidget());
        windows.emplace_back(sub, QApplication::focusWidget());
    }
    press(Qt::Key_W, Qt::AltModifier);
    press(Qt::Key_T);
    for (const auto& [sub, had] : windows)
        ASSERT_FALSE(sub->widget()->findChildren<QScrollArea*>().isEmpty())
            << sub->windowTitle().toStdString() << " had room enough: its controls went onto no page";
    auto expectKeyboardBack = [](QMdiSubWindow* sub, const QPointer<QWidget>& had) {
        ASSERT_TRUE(had);
        EXPECT_EQ(QApplication::focusWidget(), had.data())
            << sub->windowTitle().toStdString() << ": the keyboard is on "
            << Named(QApplication::focusWidget());
    };
    for (const Qt::Key number : {Qt::Key_1, Qt::Key_2, Qt::Key_1, Qt::Key_2}) {
        press(Qt::Key_W, Qt::AltModifier);
        press(number);
        const auto& [sub, had] = windows[number - Qt::Key_1];
        ASSERT_EQ(mdi()->activeSubWindow(), sub);
        expectKeyboardBack(sub, had);
    }
    press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(mdi()->activeSubWindow(), windows[0].first);
    expectKeyboardBack(windows[0].first, windows[0].second);
}

// ---- the roads between windows

// A field a person types into or chooses in, as it takes the keyboard by Tab.
bool TakesTyping(const QWidget* w) {
    auto* edit = qobject_cast<const QLineEdit*>(w);
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
           ((edit && !edit->isReadOnly()) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QComboBox*>(w));
}

// The last control of the window a person types into, deep on its page.
QWidget* LastTypingField(QWidget* form) {
    QWidget* last = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (TakesTyping(w)) last = w;
    return last;
}

// The page that scrolls the control, where one does.
QScrollArea* PageOf(const QWidget* control) {
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (auto* page = qobject_cast<QScrollArea*>(p);
            page && page->widget() && page->widget()->isAncestorOf(control))
            return page;
    return nullptr;
}

// Whether the whole control shows: in the view of its page and in the client area.
bool Shown(const QMdiArea* mdi, const QWidget* control) {
    const QRect at(control->mapTo(mdi->viewport(), QPoint()), control->size());
    if (const QScrollArea* page = PageOf(control);
        page && !page->viewport()->rect().contains(
                    QRect(control->mapTo(page->viewport(), QPoint()), control->size())))
        return false;
    return mdi->viewport()->rect().contains(at);
}

// How a person goes back to a window behind the one in front.
enum class Road { CtrlTab, CtrlF6, WindowList, AboveCloses, ClickOnTitle };

struct BackCase {
    const char* window;  // the window's menu item
    const char* title;
    Road road;
    // The window in front with the keyboard on the control it opened with as the arrangement moved its
    // controls onto a page: the toolkit's own memory of that control is lost.
    bool keyboardFromOpening = false;
};

std::string RoadName(Road road) {
    switch (road) {
        case Road::CtrlTab:
            return "CtrlTab";
        case Road::CtrlF6:
            return "CtrlF6";
        case Road::WindowList:
            return "WindowList";
        case Road::AboveCloses:
            return "AboveCloses";
        case Road::ClickOnTitle:
            return "ClickOnTitle";
    }
    return {};
}

class KeyboardBack : public DesktopKeys, public ::testing::WithParamInterface<BackCase> {
  protected:
    // The window tiled beside Port Statistics in a client area too small for it, its controls on a
    // page that scrolls, the keyboard left on its last field (the page scrolled to it), or, for a window
    // that keeps the control it opened with, in front with it there as the arrangement moved it onto
    // the page; and Port Statistics then in front.
    void SetUp() override {
        DesktopKeys::SetUp();
        if (scrolled) main->resize(640, 480);
        Settle();
        const bool fromOpening = GetParam().keyboardFromOpening;
        // Port Statistics opens first where the window is in front as it is arranged.
        if (fromOpening) other = open("menuUtilsPortStats");
        open(GetParam().window);
        // The window itself, not one it opens in front of it for the modem's settings.
        for (QMdiSubWindow* s : mdi()->subWindowList())
            if (s->windowTitle().startsWith(GetParam().title)) sub = s;
        ASSERT_NE(sub, nullptr) << GetParam().title;
        if (fromOpening) {
            // The keyboard stays on the control the window opened with.
            ASSERT_EQ(mdi()->activeSubWindow(), sub);
            ASSERT_TRUE(KeyboardIn(sub)) << Named(QApplication::focusWidget());
            field = QApplication::focusWidget();
        } else {
            other = open("menuUtilsPortStats");
        }
        ASSERT_TRUE(other && other != sub);
        main->RunCommand("menuWindowArrange2");
        Settle();
        if (!fromOpening) {
            mdi()->setActiveSubWindow(sub);
            Settle();
            field = LastTypingField(sub->widget());
            ASSERT_NE(field, nullptr) << sub->windowTitle().toStdString() << " has no field";
            field->setFocus(Qt::TabFocusReason);
            Settle();
        }
        ASSERT_EQ(QApplication::focusWidget(), field.data()) << Named(QApplication::focusWidget());
        if (scrolled) {
            QScrollArea* page = PageOf(field);
            ASSERT_NE(page, nullptr) << "the window's controls went onto no page";
            ASSERT_GT(page->verticalScrollBar()->value() + page->horizontalScrollBar()->value(), 0)
                << "the page needed no scrolling to show the field";
        }
        ASSERT_TRUE(Shown(mdi(), field));
        mdi()->setActiveSubWindow(other);
        Settle();
        ASSERT_TRUE(KeyboardIn(other)) << Named(QApplication::focusWidget());
    }
    bool scrolled = true;
    QMdiSubWindow* sub = nullptr;
    QPointer<QMdiSubWindow> other;
    QPointer<QWidget> field;
};

TEST_P(KeyboardBack, TheWindowComesBackWithTheKeyboardOnItsFieldInView) {
    switch (GetParam().road) {
        case Road::CtrlTab:
            press(Qt::Key_Tab, Qt::ControlModifier);
            break;
        case Road::CtrlF6:
            press(Qt::Key_F6, Qt::ControlModifier);
            break;
        case Road::WindowList:
            press(Qt::Key_W, Qt::AltModifier);
            press(static_cast<Qt::Key>(Qt::Key_1 + mdi()->subWindowList().indexOf(sub)));
            break;
        case Road::AboveCloses:
            press(Qt::Key_F4, Qt::ControlModifier);
            for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Settle();
            ASSERT_TRUE(!other || !other->isVisible());
            break;
        case Road::ClickOnTitle:
            QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, sub->widget()->y() / 2));
            Settle();
            break;
    }
    ASSERT_EQ(mdi()->activeSubWindow(), sub);
    EXPECT_EQ(QApplication::focusWidget(), field.data())
        << "the keyboard is on " << Named(QApplication::focusWidget()) << ", not on " << Named(field);
    EXPECT_TRUE(Shown(mdi(), field)) << "the field with the keyboard is out of view";
}

// A click on a control of the window behind (tiled beside it, the client area large enough to show
// both) brings the window to the front with the keyboard on that control.
class ClickBack : public KeyboardBack {
  protected:
    void SetUp() override {
        scrolled = false;
        KeyboardBack::SetUp();
    }
};

TEST_P(ClickBack, AClickOnAControlPutsTheKeyboardThere) {
    QWidget* clicked = nullptr;
    for (QWidget* w : sub->widget()->findChildren<QWidget*>())
        if (TakesTyping(w) && !qobject_cast<QComboBox*>(w) && w != field && Shown(mdi(), w)) {
            clicked = w;
            break;
        }
    ASSERT_NE(clicked, nullptr) << "no field in view to click in " << sub->windowTitle().toStdString();
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(clicked->width() / 2, clicked->height() / 2));
    Settle();
    ASSERT_EQ(mdi()->activeSubWindow(), sub);
    EXPECT_EQ(QApplication::focusWidget(), clicked)
        << "the keyboard is on " << Named(QApplication::focusWidget());
}

// The windows whose controls go onto a page that scrolls, and whether the window keeps the keyboard on
// the control it opened with through the arrangement (the terminal's entry line) rather than on its
// last field, put there afterwards.
struct ScrollingWindow {
    const char* window;
    const char* title;
    bool keyboardFromOpening;
};

const ScrollingWindow kScrollingWindows[] = {{"menuUtilsPort", "Port Settings", false},
                                             {"menuEditSetup", "Setup Modem/Radio Parameters", false},
                                             {"menuUtilsTextPrimary", "Primary ASCII Terminal", true}};

std::vector<BackCase> BackCases() {
    std::vector<BackCase> cases;
    for (const auto& [window, title, fromOpening] : kScrollingWindows)
        for (Road road :
             {Road::CtrlTab, Road::CtrlF6, Road::WindowList, Road::AboveCloses, Road::ClickOnTitle})
            cases.push_back({window, title, road, fromOpening});
    return cases;
}

auto BackCaseName = [](const auto& info) {
    return std::string(info.param.window) + "_" + RoadName(info.param.road);
};

INSTANTIATE_TEST_SUITE_P(Roads, KeyboardBack, ::testing::ValuesIn(BackCases()), BackCaseName);

// Setup has fields to click (not only lists, which open their choices) in view beside the one that had
// the keyboard.
INSTANTIATE_TEST_SUITE_P(Windows, ClickBack,
                         ::testing::Values(BackCase{"menuEditSetup", "Setup Modem/Radio Parameters",
                                                    Road::ClickOnTitle}),
                         BackCaseName);

// Ctrl+Tab and Ctrl+F6 go on to the next window a person can work in, in the order the windows opened
// (with Shift the other way), past icons, round past the ends, each with the keyboard in it. The window
// activated before the one in front is an icon: a single press still moves the front.
struct CycleKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> fronts;  // the windows in front after each press, by the order they opened
};

class CycleKeys : public DesktopKeys, public ::testing::WithParamInterface<CycleKey> {};

TEST_P(CycleKeys, MoveBetweenTheWindowsPastIcons) {
    std::vector<QMdiSubWindow*> subs;
    for (const char* item : {"menuEditVersion", "menuUtilsTextPrimary", "menuUtilsDiagFilter",
                             "menuUtilsPortStats", "menuUtilsPort"}) {
        subs.push_back(open(item));
        ASSERT_NE(subs.back(), nullptr) << item;
    }
    ASSERT_EQ(mdi()->subWindowList(), QList<QMdiSubWindow*>(subs.begin(), subs.end()));
    main->RunCommand("menuWindowArrange0");
    Settle();
    // The second and third become icons, the second activated just before the last.
    mdi()->setActiveSubWindow(subs[2]);
    Settle();
    subs[2]->showMinimized();
    Settle();
    mdi()->setActiveSubWindow(subs[1]);
    Settle();
    subs[1]->showMinimized();
    Settle();
    mdi()->setActiveSubWindow(subs[4]);
    Settle();
    ASSERT_EQ(mdi()->subWindowList(QMdiArea::ActivationHistoryOrder).value(3), subs[1]);
    for (int expected : GetParam().fronts) {
        press(GetParam().key, GetParam().modifiers);
        ASSERT_EQ(mdi()->activeSubWindow(), subs[expected])
            << (mdi()->activeSubWindow() ? mdi()->activeSubWindow()->windowTitle().toStdString() : "none")
            << " in front";
        EXPECT_TRUE(subs[1]->isMinimized() && subs[2]->isMinimized()) << "an icon came back";
        EXPECT_TRUE(KeyboardIn(subs[expected])) << Named(QApplication::focusWidget());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CycleKeys,
    ::testing::Values(
        CycleKey{"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, {0, 3, 4, 0}},
        // X11 sends Ctrl+Shift+Tab as Backtab with Ctrl and Shift; its shortcut matching takes that for
        // Ctrl+Backtab, or Ctrl+Shift+Tab.
        CycleKey{"CtrlShiftTab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, {3, 0, 4, 3}},
        CycleKey{"CtrlShiftTabMatchedAsCtrlBacktab", Qt::Key_Backtab, Qt::ControlModifier, {3, 0, 4, 3}},
        CycleKey{"CtrlShiftTabUnshifted", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, {3, 0, 4, 3}},
        CycleKey{"CtrlF6", Qt::Key_F6, Qt::ControlModifier, {0, 3, 4}},
        CycleKey{"CtrlShiftF6", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, {3, 0, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the Window list

TEST(WindowList, TheFirstNineHaveTheirNumberForAnAccessKeyAndLaterOnesNone) {
    std::set<QKeySequence> keys;
    for (int n = 1; n <= 12; ++n) {
        const QString text = WindowListText(n, "Ping & Test");
        EXPECT_TRUE(text.endsWith(" Ping && Test")) << text.toStdString();
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (n > 9) {
            EXPECT_TRUE(key.isEmpty()) << n;
            continue;
        }
        EXPECT_EQ(key, QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + n))) << n;
        EXPECT_TRUE(keys.insert(key).second) << n << " shares " << key.toString().toStdString();
    }
}

// ---- the menu bar is not leaving a box

// How the keyboard leaves a box with "world" (or "130") selected in it, before Edit > Copy.
enum class Leaving { MenuByMouse, MenuBar, Tab, AnotherWindow };
const char* LeavingName(Leaving leaving) {
    switch (leaving) {
        case Leaving::MenuByMouse:
            return "MenuByMouse";
        case Leaving::MenuBar:
            return "MenuBar";
        case Leaving::Tab:
            return "Tab";
        default:
            return "AnotherWindow";
    }
}
struct BoxCase {
    const char* name;
    const char* opener;                                  // the window holding the box
    enum Box { SendLine, NumericField, LocalPort } box;  // a terminal's send line or local port
};

class SelectionUnderMenus : public DesktopKeys,
                            public ::testing::WithParamInterface<std::tuple<BoxCase, Leaving>> {
  protected:
    // Edit > Copy as the person chooses it: by the mouse through the menu bar, or Alt+E then C.
    void copyByMouse() { chooseFromEditMenu("menuEditCopy"); }
    void copyByKeys() {
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+E opened no menu";
        press(Qt::Key_C);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
};

TEST_P(SelectionUnderMenus, AMenuKeepsTheSelectionForCopyAndCopyOfNothingKeepsTheClipboard) {
    const auto& [box, leaving] = GetParam();
    QMdiSubWindow* other = open("menuEditVersion");
    QMdiSubWindow* sub = open(box.opener);
    ASSERT_TRUE(other && sub && other != sub);
    QLineEdit* line = nullptr;
    auto* terminal = dynamic_cast<formHexText*>(sub->widget());
    switch (box.box) {
        case BoxCase::NumericField: {
            auto* field = sub->widget()->findChild<Spinval*>();
            ASSERT_NE(field, nullptr);
            line = field->textDigits();
            break;
        }
        case BoxCase::SendLine:
            ASSERT_NE(terminal, nullptr);
            line = terminal->textTxData;
            line->setText("hello world");
            break;
        case BoxCase::LocalPort:
            ASSERT_NE(terminal, nullptr);
            line = terminal->textLocalPort->textDigits();
            break;
    }
    line->setFocus(Qt::MouseFocusReason);
    Settle();
    const QString selected = box.box == BoxCase::SendLine ? QString("world") : line->text().mid(1);
    line->setSelection(static_cast<int>(line->text().size() - selected.size()),
                       static_cast<int>(selected.size()));
    ASSERT_EQ(line->selectedText(), selected);
    QApplication::clipboard()->setText("before");

    const bool kept = leaving == Leaving::MenuByMouse || leaving == Leaving::MenuBar;
    // What Copy copies once the keyboard has left the box: what is selected where it went, if anything.
    QString copied = kept ? selected : QString("before");
    auto selectionWhereTheKeyboardIs = [&] {
        if (auto* to = qobject_cast<QLineEdit*>(QApplication::focusWidget()); to && to->hasSelectedText())
            copied = to->selectedText();
    };
    switch (leaving) {
        case Leaving::MenuByMouse:
            ASSERT_NO_FATAL_FAILURE(copyByMouse());
            break;
        case Leaving::MenuBar:
            ASSERT_NO_FATAL_FAILURE(copyByKeys());
            break;
        case Leaving::Tab:
            press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), line);
            selectionWhereTheKeyboardIs();
            ASSERT_NO_FATAL_FAILURE(copyByKeys());
            break;
        case Leaving::AnotherWindow:
            mdi()->setActiveSubWindow(other);
            Settle();
            selectionWhereTheKeyboardIs();
            ASSERT_NO_FATAL_FAILURE(copyByKeys());
            break;
    }
    EXPECT_EQ(line->selectedText(), kept ? selected : QString()) << "the selection as the menu closed";
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
    if (kept) {
        EXPECT_EQ(QApplication::focusWidget(), line) << Named(QApplication::focusWidget());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Leavings, SelectionUnderMenus,
    ::testing::Combine(
        ::testing::Values(BoxCase{"SendLine", "menuUtilsTextPrimary", BoxCase::SendLine},
                          BoxCase{"NumericField", "menuUtilsDiagFilter", BoxCase::NumericField},
                          BoxCase{"LocalPort", "menuUtilsHexUdp", BoxCase::LocalPort}),
        ::testing::Values(Leaving::MenuByMouse, Leaving::MenuBar, Leaving::Tab, Leaving::AnotherWindow)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + LeavingName(std::get<1>(info.param));
    });

// ---- Edit > Copy, Cut and Paste in the editors' fields

struct EditorCase {
    const char* name;
    WindowId id;
    const char* menuItem;                // nullptr: opened by another window
    std::vector<const char*> mustTry{};  // fields that have part of their text selected
};

class EditorFieldsUnderTheEditMenu : public DesktopKeys, public ::testing::WithParamInterface<EditorCase> {
  protected:
    void TearDown() override {
        workingParms = RadioParms{};
        dacDefaults = DacDefaults{};
        DesktopKeys::TearDown();
    }
    // Brings forward the tab page that holds `w`, as a person's click on its tab does.
    static void ShowPageOf(QWidget* w) {
        for (QWidget *child = w, *parent = w->parentWidget(); parent;
             child = parent, parent = parent->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(parent->parentWidget());
                tabs && tabs->indexOf(child) >= 0)
                tabs->setCurrentWidget(child);
        Settle();
    }
    // The caption a person reads beside a field.
    static std::string FieldName(const QWidget* window, const QLineEdit* field) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            const QWidget* buddy = label->buddy();
            if (buddy && (buddy == field || buddy->isAncestorOf(field))) return label->text().toStdString();
        }
        return field->parentWidget()->metaObject()->className();
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }
};

// Every field a person can reach in the editor windows: with nothing selected Edit > Copy keeps the
// clipboard and Cut changes nothing; with part of its text selected Copy copies that part, Cut takes
// that part out (a read-only field keeps its text), and Paste puts it back at the caret, or over that
// part where it is selected. The menu borrows the keyboard from the field without the field being
// left.
TEST_P(EditorFieldsUnderTheEditMenu, CopyCutAndPasteActOnTheSelectionOfEveryField) {
    const EditorCase& c = GetParam();
    productionFlag = true;
    main->ApplyMenuGating();
    workingParms.VersionInfo.comment = "front desk";
    workingParms.VersionInfo.serialNumber = 123456;
    // Values of two characters and more, part of which can be selected.
    dacDefaults = DacDefaults{12, 34, {21, 22, 23}, {31, 32, 33}, {41, 42, 43}, {}, 55, 66, -7};
    QMdiSubWindow* sub = nullptr;
    if (c.menuItem) {
        sub = open(c.menuItem);
    } else {
        ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
        Settle();
        sub = mdi()->activeSubWindow();
    }
    ASSERT_TRUE(sub && sub->widget());
    QWidget* window = sub->widget();
    std::set<std::string> partly;  // the fields tried with part of their text selected
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        ShowPageOf(field);
        if (!field->isVisible() || !field->isEnabled() || field->text().isEmpty()) continue;
        const QString text = field->text();
        const std::string name = FieldName(window, field);
        SCOPED_TRACE(name + " \"" + text.toStdString() + "\"");
        field->setFocus(Qt::MouseFocusReason);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), field) << Named(QApplication::focusWidget());

        field->deselect();
        QApplication::clipboard()->setText("before");
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditCopy"));
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditCut"));
        EXPECT_EQ(Clipboard(), QString("before")) << "Copy or Cut of nothing";
        EXPECT_EQ(field->text(), text);
        if (text.size() < 2) continue;

        partly.insert(name);
        const QString part = text.mid(1);
        field->setSelection(1, static_cast<int>(part.size()));
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditCopy"));
        EXPECT_EQ(Clipboard(), part);
        EXPECT_EQ(field->selectedText(), part) << "the selection as the menu closed";
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditCut"));
        EXPECT_EQ(Clipboard(), part);
        if (field->isReadOnly()) {
            EXPECT_EQ(field->text(), text);
            continue;
        }
        EXPECT_EQ(field->text(), text.left(1));
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditPaste"));
        EXPECT_EQ(field->text(), text);
        field->setSelection(1, static_cast<int>(part.size()));
        ASSERT_NO_FATAL_FAILURE(chooseFromEditMenu("menuEditPaste"));
        EXPECT_EQ(field->text(), text);
    }
    for (const char* name : c.mustTry) EXPECT_TRUE(partly.count(name)) << name << " was not tried";
    EXPECT_EQ(BoxTexts(boxes), "");
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditorFieldsUnderTheEditMenu,
    ::testing::Values(
        EditorCase{
            "Parameters", WindowId::formRadioParms, "menuEditSetup", {"Serial No:", "Commen&t:", "&1:"}},
        EditorCase{"ProductionParameters", WindowId::formProdFreqs, "menuTestEdit", {"&Low:"}},
        EditorCase{"DacValues", WindowId::formDacVals, nullptr, {"&Power:", "Fre&q Warp Adj:"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tgx::test
