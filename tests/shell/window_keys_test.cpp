// Return and Escape in every window of the window table, pressed as the keyboard presses them
// (through the application's shortcuts, not sent to a control): a child window is no dialog, so
// nothing gives it these keys by itself. Return, with the keyboard on one of the window's controls,
// presses the window's main action; Escape presses its "&Close" or "&Cancel" button, or closes it.
// Tab goes through each window's controls to every button, that one among them, and on.
// No two captions a window shows at once, nor two items of a menu, share an access key unless the
// design gives it to both. A window's own access key comes before a main menu's letter, and every
// caption is the design's, with its access key.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "deck/radiotables.h"
#include "link/formsocketdialog.h"
#include "shell_fixture.h"
#include "windowbase/editops.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

// The button Return presses in each window (nullptr: none, Return is the focused control's own).
// Escape needs no row: every window with a "&Close" or "&Cancel" button answers it.
struct MainAction {
    WindowId id;
    const char* button;
};

constexpr MainAction kMainActions[] = {
    {WindowId::formRadioParms, "&OK"},
    {WindowId::formVerReqst, "&OK"},
    {WindowId::formListRequest, "&OK"},
    // Two actions, one per field: Return is each field's own.
    {WindowId::formProgCommentID, nullptr},
    {WindowId::formPortSettings, "&OK"},
    {WindowId::formComStats, nullptr},
    {WindowId::formLinkTst, "&Start"},
    {WindowId::formOffLine, "Get &Diags"},
    {WindowId::formOnLine, nullptr},
    {WindowId::formDiagFilt, "&OK"},
    {WindowId::formUserTest, nullptr},
    {WindowId::formPingTest, "&Start"},
    // The terminals send their transmit line on Return (the terminal tests); Send is that line's.
    {WindowId::terminalTextPrimary, nullptr},
    {WindowId::terminalTextSecondary, nullptr},
    {WindowId::terminalTextTcp, nullptr},
    {WindowId::terminalTextUdp, nullptr},
    {WindowId::terminalHexPrimary, nullptr},
    {WindowId::terminalHexSecondary, nullptr},
    {WindowId::terminalHexTcp, nullptr},
    {WindowId::terminalHexUdp, nullptr},
    {WindowId::formProgFlash, "&OK"},
    // The bench windows see every key first: Return is the direct adjustment's, in its own field.
    {WindowId::formProdTest, nullptr},
    {WindowId::formProdFreqs, "&OK"},
    {WindowId::formTune, nullptr},
    {WindowId::formDacVals, "&OK"},
    {WindowId::formRxGain, "&OK"},
    {WindowId::formProgRssi, "&OK"},
    {WindowId::formProgPwr, "&OK"},
    {WindowId::formTestLEDs, nullptr},
    {WindowId::formProgSN, "&Init Talvora"},
    {WindowId::formEngTest, nullptr},
    {WindowId::formTempComp, "&OK"},
    {WindowId::formMemRead, "Rea&d"},
    {WindowId::formPacketTst, "&Start"},
    {WindowId::formTstArray, "&Start"},
    {WindowId::formDiagTst, "&Start"},
    {WindowId::formPortTest, "Test"},
    {WindowId::formMicroScada, "Get &Diags"},
    {WindowId::formParmsRdWr, "&OK"},
    {WindowId::formParmsGetCurrent, nullptr},
};

std::optional<MainAction> MainActionOf(WindowId id) {
    for (const MainAction& a : kMainActions)
        if (a.id == id) return a;
    return std::nullopt;
}

bool IsCancel(const QPushButton* b) {
    return b->text() == "&Close" || b->text() == "&Cancel";
}

enum class Focus { Opened, Control, CancelButton };

// The window opened in front of the main window, as a person's menu choice opens it; its form.
QWidget* OpenInFront(MDIMain& main, WindowId id) {
    main.activateWindow();
    QCoreApplication::processEvents();
    // As the window that opens it would; a window that needs the menu's mode (the transfer window)
    // through the first menu item that opens it.
    main.windows().showOrFocus(id);
    const ModeFlags flags{engineeringFlag, productionFlag, debugFlag};
    for (const MenuEntry& e : MenuTable()) {
        const ToolWindow* w = main.windows().get(id);
        if (w && w->loaded()) break;
        if (e.kind == MenuKind::Item && e.needs == id && MenuEnabled(e, flags)) main.RunCommand(e.name);
    }
    // Windows that fetch the modem's settings as they open put that window over themselves: the
    // window itself is brought to the front.
    QCoreApplication::processEvents();
    const ToolWindow* fetch = main.windows().get(WindowId::formParmsGetCurrent);
    const QString fetchCaption = QString::fromStdString(fetch ? fetch->caption() : "");
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        if (s->isVisible() && (s->windowTitle() != fetchCaption || id == WindowId::formParmsGetCurrent))
            sub = s;
    if (!sub) return nullptr;
    main.mdiArea()->setActiveSubWindow(sub);
    return sub->widget();
}

std::vector<WindowId> EveryWindow() {
    std::vector<WindowId> all;
    for (const ToolWindowEntry& e : ToolWindowTable()) all.push_back(e.id);
    return all;
}

class WindowKeys : public ShellTest, public ::testing::WithParamInterface<WindowId> {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        // Return in a socket terminal sends its line, which first connects: the test's sockets never
        // answer, so the connection's wait runs out at once instead of after its 50 s.
        formSocketDialog::setPassIntervalMs(1);
    }
    void TearDown() override {
        formSocketDialog::setPassIntervalMs(formSocketDialog::kPassMs);
        ShellTest::TearDown();
    }
    // The window opened afresh in front, with every push button's clicks counted by caption.
    QWidget* open() {
        engineeringFlag = productionFlag = true;
        // A fresh main window each time, as a person's run of the program: a terminal on a socket
        // opened again in the same run waits for its connection once more.
        main.reset();
        ReleaseCommPorts();
        start();
        showPastSplash();
        QWidget* form = OpenInFront(*main, GetParam());
        if (!form) return nullptr;
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        clicks.clear();
        for (QPushButton* b : form->findChildren<QPushButton*>())
            QObject::connect(b, &QPushButton::clicked, b,
                             [this, text = b->text().toStdString()] { ++clicks[text]; });
        return form;
    }
    bool loaded() const {
        const ToolWindow* w = main->windows().get(GetParam());
        return w && w->loaded();
    }
    // The window's "&Close" or "&Cancel" button, where it shows one.
    static QPushButton* cancelButton(QWidget* form) {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (IsCancel(b) && b->isVisible() && b->isEnabled()) return b;
        return nullptr;
    }
    void focus(QWidget* form, Focus where) {
        if (where == Focus::Opened) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && form->isAncestorOf(focused)) << "the window has no keyboard";
            return;
        }
        QWidget* target = where == Focus::CancelButton ? cancelButton(form) : nullptr;
        if (where == Focus::Control) {
            // A field, a list or a check box: any control but a push button.
            for (QWidget* w : form->findChildren<QWidget*>())
                if (!target && !qobject_cast<QPushButton*>(w) && (w->focusPolicy() & Qt::TabFocus) &&
                    w->isVisible() && w->isEnabled())
                    target = w;
            if (!target) return;  // the window has buttons only: the keyboard stays where it opened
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

TEST_P(WindowKeys, ReturnPressesTheMainActionOrTheFocusedButtonAndEscapeTheCancelButton) {
    const std::optional<MainAction> action = MainActionOf(GetParam());
    ASSERT_TRUE(action) << "say in kMainActions which button Return presses in this window";
    const auto expected =
        action->button ? std::map<std::string, int>{{action->button, 1}} : std::map<std::string, int>{};
    // Return where the window puts the keyboard as it opens; and, in a window with a main action, in a
    // field too (a window without one leaves Return to its fields).
    std::vector<Focus> places{Focus::Opened};
    if (action->button) places.push_back(Focus::Control);
    bool hasCancel = false;
    for (Focus place : places)
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QWidget* form = open();
            ASSERT_NE(form, nullptr);
            hasCancel = cancelButton(form) != nullptr;
            focus(form, place);
            const std::string at = QApplication::focusWidget()->metaObject()->className();
            press(key);
            EXPECT_EQ(clicks, expected) << "key " << key << " in " << at;
            unloadAllWindows();
        }
    if (!hasCancel) return;
    if (action->button) {
        // Return on another button is meant for that button: Return on Close must not start a run.
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        focus(form, Focus::CancelButton);
        const std::string cancel = cancelButton(form)->text().toStdString();
        press(Qt::Key_Return);
        EXPECT_EQ(clicks, (std::map<std::string, int>{{cancel, 1}}));
        unloadAllWindows();
    }
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    const std::string cancel = cancelButton(form)->text().toStdString();
    press(Qt::Key_Escape);
    // A window whose run opened others ends them first, each with its own ending, and closes after.
    if (clicks.empty()) runEventsUntil([&] { return !loaded(); });
    EXPECT_TRUE(clicks == (std::map<std::string, int>{{cancel, 1}}) || (clicks.empty() && !loaded()))
        << "Escape pressed " << clicks.size() << " buttons; the window is " << (loaded() ? "open" : "closed");
    unloadAllWindows();
}

// A window opens with the keyboard on a control to work with (a field, a list or a button), never on
// the bar of its tabs or a field that only shows its value, where typing does nothing.
bool TakesNoTyping(const QWidget* w) {
    auto* e = qobject_cast<const QLineEdit*>(w);
    return qobject_cast<const QTabBar*>(w) || (e && e->isReadOnly());
}

TEST_P(WindowKeys, TheWindowOpensWithTheKeyboardOnAControlThatTakesTyping) {
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    focus(form, Focus::Opened);
    bool typing = false;
    for (QWidget* w : form->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            !TakesNoTyping(w))
            typing = true;
    ASSERT_TRUE(typing) << "every control of the window only shows";
    QWidget* focused = QApplication::focusWidget();
    EXPECT_FALSE(TakesNoTyping(focused)) << "the keyboard is on " << focused->metaObject()->className();
}

// A person without a mouse reaches every button by Tab: from where the window puts the keyboard, Tab
// goes from control to control (a field, a list or a grid is one stop, never a trap) through each of
// the window's buttons, its Close or Cancel button among them, and on from there.
TEST_P(WindowKeys, TabGoesThroughTheControlsToEveryButtonAndOn) {
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    focus(form, Focus::Opened);
    int stops = 0;
    std::set<QWidget*> buttons;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
        ++stops;
        if (qobject_cast<QPushButton*>(w)) buttons.insert(w);
    }
    QPushButton* close = cancelButton(form);
    ASSERT_TRUE(!close || buttons.count(close));
    ASSERT_FALSE(buttons.empty());
    auto where = [] {
        QWidget* w = QApplication::focusWidget();
        std::string d = w ? w->metaObject()->className() : "nothing";
        if (auto* b = qobject_cast<QAbstractButton*>(w)) d += " \"" + b->text().toStdString() + "\"";
        return d;
    };
    std::string walk = where();
    // Each stop once round the window, and back to the first.
    for (int presses = 0; presses <= stops && !buttons.empty(); ++presses) {
        buttons.erase(QApplication::focusWidget());
        if (buttons.empty()) break;
        press(Qt::Key_Tab);
        walk += " > " + where();
    }
    std::string missed;
    for (QWidget* b : buttons) missed += " \"" + static_cast<QPushButton*>(b)->text().toStdString() + "\"";
    EXPECT_TRUE(buttons.empty()) << "never reached" << missed << " in " << stops << " stops: " << walk;
    if (!close || stops < 2) return;
    close->setFocus();
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), close) << "Tab stays on " << where();
}

// The captions a person sees at once in the window, by the access key each gives as the toolkit takes
// it: buttons, groups, tabs and the labels that lead to a control (a label without one has no key).
void AddCaptionsByKey(QWidget* form, std::map<int, std::set<std::string>>& byKey) {
    auto add = [&](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) byKey[key[0].key()].insert(caption.toStdString());
    };
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy()) add(l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            add(b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            add(g->title());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
        }
    }
}

// Captions the design itself gives one access key in one window or menu, kept as they stand: Alt and
// the letter walks between them.
struct DesignSharedKey {
    std::string where;  // the window's name in the window table, or the menu's caption
    std::set<std::string> captions;
};

const std::vector<DesignSharedKey>& DesignSharedKeys() {
    static const std::vector<DesignSharedKey> shared = [] {
        std::vector<DesignSharedKey> s{
            {"formRadioParms", {"Compatibi&lity:", "Data De&livery:"}},
            {"formRadioParms", {"Default Fre&q", "Fre&quencies"}},
            {"formRadioParms", {"Short I&D:", "Station I&D (CWID):"}},
            {"formPortSettings", {"&CTS   Timeout (S):", "&Cancel"}},
            {"formPortSettings", {"DTR Enab&le:", "Port Se&lect:"}},
            {"formPortSettings", {"Da&ta Bits:", "IP Por&t #:"}},
            {"formPortSettings", {"IP A&ddress:", "Mo&de:"}},
            {"formLinkTst", {"&Local ID:", "C&lear"}},
            {"formOffLine", {"&Vpp", "Sa&ve"}},
            {"formOffLine", {"Get &Diags", "Tx Mo&de:"}},
            {"formDiagFilt", {"&Low RSSI:", "&Low Temp:", "&Low Batt:", "&Low Fwd Pwr:"}},
            {"formDiagFilt", {"&High RSSI:", "&High Temp:", "&High Batt:", "&High Fwd Pwr:"}},
            {"formDiagFilt", {"I&P Address:", "O&pen"}},
            {"formProdTest", {"Ad&justments:", "Rx CN Ad&j:"}},
            {"formProdTest", {"Carr&ier:", "D&irect Adjust:"}},
            {"formProdFreqs", {"Power Po&int:", "RSS&I Info"}},
            {"formProdFreqs", {"RSSI (dB&m):", "Te&mperature (C):"}},
            {"formTune", {"&DDE En:", "Ra&dio:"}},
            {"formTune", {"Ch&annel:", "R&ange:"}},
            {"formTune", {"Power Cal &Verify", "Pre&v Test", "RSSI Cal &Verify"}},
            {"formTune",
             {"Auto Front-End Ad&just", "Deviation Ad&just", "Freq Warp Ad&just", "Front-End Ad&just",
              "Mod Balance Ad&just", "Power Cal Ad&just", "Power Out Ad&just", "RSSI Cal Ad&just",
              "Rx FC 5 Ad&just", "Rx FC 8 Ad&just", "Rx Gain Ad&just", "TCXO Ad&just", "Tx FC 5 Ad&just",
              "Tx FC 8 Ad&just"}},
            {"formDacVals", {"Rx FC &5:", "Tx FC &5:"}},
            {"formDacVals", {"Rx FC &8:", "Tx FC &8:"}},
            {"formEngTest", {"&DDE En:", "&Direct Adjust:", "Tx Mo&de:"}},
            {"formEngTest", {"Ad&justments:", "Rx CN Ad&j:"}},
            {"formMemRead", {"A&ddress:", "Rea&d"}},
            {"formPacketTst", {"&Resume", "ComPort / Network &Ratio:"}},
            {"formTstArray", {"# of P&ackets:", "P&ause"}},
            {"formDiagTst", {"Diag &Delay (s):", "End Rem I&D:", "Master I&D:", "Start Rem I&D:"}},
            {"&Utilities", {"Dia&gnostic IDs and Alarms", "Pin&g Test"}},
            {"&Production Test", {"Re&ad Production Parameters", "Save Test File &As"}},
            {"E&ngineer", {"&Engineer Test", "&Erase Parameters"}},
        };
        for (WindowId socketTerminal : {WindowId::terminalTextTcp, WindowId::terminalTextUdp,
                                        WindowId::terminalHexTcp, WindowId::terminalHexUdp})
            s.push_back({ToolWindowInfo(socketTerminal).name, {"P&ause", "Remote &Address:"}});
        return s;
    }();
    return shared;
}

// The captions of `where` that share one access key, where the design does not give them that key
// together; empty where it does.
std::string SharedKeyFault(const std::string& where, const std::set<std::string>& captions) {
    if (captions.size() < 2) return {};
    for (const DesignSharedKey& d : DesignSharedKeys())
        if (d.where == where &&
            std::includes(d.captions.begin(), d.captions.end(), captions.begin(), captions.end()))
            return {};
    std::string all = where + ": one access key for";
    for (const std::string& c : captions) all += " \"" + c + "\"";
    return all;
}

// What a person sees of the window at once, captions by access key: the window as it opens, and each
// page of its tabs with the tabs.
std::vector<std::map<int, std::set<std::string>>> CaptionViews(QWidget* form) {
    std::vector<std::map<int, std::set<std::string>>> views(1);
    AddCaptionsByKey(form, views.back());
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            AddCaptionsByKey(form, views.emplace_back());
        }
    }
    return views;
}

// Two controls with one access key: Alt and the letter only takes the keyboard to one of them and
// then the other, and presses neither button. Each page of a tab control is seen with its tabs.
TEST_P(WindowKeys, NoTwoControlsSeenAtOnceShareAnAccessKey) {
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    const std::vector<std::map<int, std::set<std::string>>> views = CaptionViews(form);
    std::set<std::string> faults;
    for (const auto& view : views)
        for (const auto& [key, captions] : view)
            if (std::string f = SharedKeyFault(ToolWindowInfo(GetParam()).name, captions); !f.empty())
                faults.insert(f);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowKeys, ::testing::ValuesIn(EveryWindow()),
                         [](const auto& info) { return ToolWindowInfo(info.param).name; });

// The bench windows are built from shared panels whose controls are made in another order than they
// stand: Tab must still go down the window as a person reads it, not from Send to Close and back up.
class BenchTabOrder : public ShellTest, public ::testing::WithParamInterface<WindowId> {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
};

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

// Alt and a letter in the window in front: the window's own caption, button, group or tab acts before
// a menu of the bar that has the letter too, as on the desktop the design was written for; a letter
// the window does not use opens its menu.
struct AccessKey {
    WindowId id;
    Qt::Key key;
    const char* control;  // the caption, button, group or tab the key belongs to; nullptr: a menu's key
    const char* menu;     // the menu that opens when the window does not use the key
};

constexpr AccessKey kAccessKeys[] = {
    // Letters of Progra&m Code, &Production Test, &Help and &Utilities, each a caption's of the window.
    {WindowId::formPortSettings, Qt::Key_M, "CO&M Port:", nullptr},
    {WindowId::formDacVals, Qt::Key_M, "&Modulation:", nullptr},
    {WindowId::formDacVals, Qt::Key_P, "&Power:", nullptr},
    {WindowId::formProgCommentID, Qt::Key_M, "Program Co&mment", nullptr},
    {WindowId::formProgSN, Qt::Key_M, "Deci&mal S/N:", nullptr},
    {WindowId::formTstArray, Qt::Key_M, "Co&m Port:", nullptr},
    {WindowId::formOnLine, Qt::Key_M, "DMP &Mode", nullptr},
    {WindowId::terminalHexPrimary, Qt::Key_M, "Re&mote Control", nullptr},
    {WindowId::terminalTextUdp, Qt::Key_P, "Remote &Port:", nullptr},
    {WindowId::formProdFreqs, Qt::Key_M, "&Mid:", nullptr},
    {WindowId::formProdFreqs, Qt::Key_H, "&High:", nullptr},
    // A letter no menu has: the toolkit's own access key.
    {WindowId::formPortSettings, Qt::Key_R, "Swap COM Po&rts", nullptr},
    // Letters the window does not use.
    {WindowId::formPortSettings, Qt::Key_F, nullptr, "&File"},
    {WindowId::formPortSettings, Qt::Key_W, nullptr, "&Window"},
    {WindowId::formDacVals, Qt::Key_H, nullptr, "&Help"},
    {WindowId::formProgSN, Qt::Key_U, nullptr, "&Utilities"},
    {WindowId::terminalTextPrimary, Qt::Key_N, nullptr, "E&ngineer"},
};

class AccessKeys : public ShellTest, public ::testing::WithParamInterface<AccessKey> {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
    // The window in front with the keyboard where the window puts it as it opens, every menu of the bar
    // shown (the modes' among them).
    QWidget* open() {
        start();
        engineeringFlag = productionFlag = true;
        main->ApplyMenuGating();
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

// A visible control of the form with the given caption: a label, a button or a group.
QWidget* Captioned(QWidget* form, const char* caption) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == caption) return w;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == caption) return w;
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->title() == caption) return w;
    }
    return nullptr;
}

TEST_P(AccessKeys, TheWindowsOwnKeyActsBeforeAMenusAndAKeyItDoesNotUseOpensTheMenu) {
    const AccessKey k = GetParam();
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QWidget* control = k.control ? Captioned(form, k.control) : nullptr;
    ASSERT_TRUE(control || !k.control) << "the window shows no \"" << k.control << "\"";
    // A caption's key takes the keyboard to its field, a group's into the group; a button's presses it.
    auto* label = qobject_cast<QLabel*>(control);
    QWidget* field = label ? label->buddy() : qobject_cast<QGroupBox*>(control);
    const auto inField = [&](QWidget* w) { return w && field && (w == field || field->isAncestorOf(w)); };
    // The keyboard elsewhere in the window, so that only the key can take it to the field.
    if (inField(QApplication::focusWidget()))
        for (QWidget* w : form->findChildren<QWidget*>())
            if (!inField(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                w->setFocus();
                break;
            }
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(before && form->isAncestorOf(before));
    ASSERT_FALSE(inField(before));
    // Whether a button went down is taken as it happens: a starved process may let it go again (the
    // click's moment passing) before the key's events are through.
    auto* button = field ? nullptr : qobject_cast<QAbstractButton*>(control);
    bool pressed = false;
    QMetaObject::Connection watch;
    if (button)
        watch = QObject::connect(button, &QAbstractButton::pressed, button, [&pressed] { pressed = true; });
    pressAlt(k.key);
    QObject::disconnect(watch);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (k.menu) {
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title().toStdString(), k.menu);
        popup->close();
        return;
    }
    EXPECT_EQ(popup, nullptr) << "the key opened " << popup->title().toStdString();
    if (field) {
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(inField(focus)) << "the keyboard is on "
                                    << (focus ? focus->metaObject()->className() : "none");
    } else {
        // A button's key presses it as a click does: down at once, let go (and clicked) a moment later.
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(pressed);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, AccessKeys, ::testing::ValuesIn(kAccessKeys), [](const auto& info) {
    return ToolWindowInfo(info.param.id).name + std::string("_") +
           QKeySequence(info.param.key).toString().toStdString();
});

// Where the window in front takes a menu's letter (Alt+P is "&Power:" of the DAC values), the menus
// are still reached from the keyboard: F10, or Alt pressed and let go alone (as X11 reports it, with
// no modifier of its own), gives the menu bar the keyboard, and the letter then opens that menu.
struct MenuBarKey {
    const char* name;
    bool altAlone;  // else F10
};

// The DAC values window in front with the keyboard, all menus shown.
class DacValuesInFront : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        start();
        engineeringFlag = productionFlag = true;
        main->ApplyMenuGating();
        showPastSplash();
        form = OpenInFront(*main, WindowId::formDacVals);
        ASSERT_NE(form, nullptr);
        QCoreApplication::processEvents();
        focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && form->isAncestorOf(focus));
    }
    HeldTimers windowClocks{ToolWindowTimer};
    QWidget* form = nullptr;
    QWidget* focus = nullptr;
};

class MenuBarKeys : public DacValuesInFront, public ::testing::WithParamInterface<MenuBarKey> {};

TEST_P(MenuBarKeys, TheMenuBarTakesTheKeyboardAndAMenusLetterOpensIt) {
    QMenuBar* bar = main->menuBar();
    QAction* first = nullptr;
    for (QAction* a : bar->actions())
        if (!first && a->isVisible() && a->isEnabled()) first = a;
    ASSERT_NE(first, nullptr);
    const QImage unmarked = bar->grab(bar->actionGeometry(first)).toImage();
    if (GetParam().altAlone) {
        // As X11 reports Alt: no modifier on its own press (the toolkit's test keys would add one).
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(focus, &up);
    } else {
        QTest::keyClick(focus, Qt::Key_F10);
    }
    QCoreApplication::processEvents();
    ASSERT_NE(bar->activeAction(), nullptr) << "the menu bar did not take the keyboard";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened before its letter";
    // Its first menu marked, and drawn so.
    EXPECT_EQ(bar->activeAction(), first);
    EXPECT_NE(bar->grab(bar->actionGeometry(first)).toImage(), unmarked) << "no menu is shown marked";
    QWidget* keys = QWidget::keyboardGrabber() ? QWidget::keyboardGrabber() : QApplication::focusWidget();
    QTest::keyClick(keys, Qt::Key_P);
    QCoreApplication::processEvents();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "P opened no menu";
    EXPECT_EQ(popup->title().toStdString(), "&Production Test");
    popup->close();
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuBarKeys,
                         ::testing::Values(MenuBarKey{"F10", false}, MenuBarKey{"AltAlone", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alt pressed in a window, another window of the desktop taken meanwhile and the main window again,
// then Alt let go: that was no Alt alone in the main window, and the menu bar takes nothing.
TEST_F(DacValuesInFront, AnAltPressedBeforeTheWindowWasLeftGivesTheMenuBarNothing) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(focus, &down);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return other.isActiveWindow(); }));
    main->activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return main->isActiveWindow(); }));
    focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && form->isAncestorOf(focus));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(focus, &up);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->menuBar()->activeAction(), nullptr) << "the menu bar took the keyboard";
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(form->isAncestorOf(now)) << (now ? now->metaObject()->className() : "none") << " "
                                         << (now ? now->objectName().toStdString() : "");
}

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

// After the windows move (arranged by the Window menu, the window in front closed or minimised, a tab
// turned and its page scrolled), the keyboard is in the window in front, one a person sees, on the
// control that had it, and Escape closes that window. A window that leaves the front hands it to the
// window beneath it by activation history: never to the first window opened, nor to an icon.
enum class Move { TileVertically, TileHorizontally, Cascade, CloseFront, MinimizeFront, TurnTabsAndScroll };

struct WindowSet {
    const char* name;
    std::vector<WindowId> windows;  // in the order they open, the last in front
};

struct KeyboardCase {
    WindowSet set;
    Move move;
};

const char* MoveName(Move move);

void PrintTo(const KeyboardCase& c, std::ostream* os) {
    *os << c.set.name << " " << MoveName(c.move);
}

const char* MoveName(Move move) {
    switch (move) {
        case Move::TileVertically:
            return "TileVertically";
        case Move::TileHorizontally:
            return "TileHorizontally";
        case Move::Cascade:
            return "Cascade";
        case Move::CloseFront:
            return "CloseFront";
        case Move::MinimizeFront:
            return "MinimizeFront";
        case Move::TurnTabsAndScroll:
            return "TurnTabsAndScroll";
    }
    return "";
}

std::vector<KeyboardCase> KeyboardCases() {
    const WindowSet sets[] = {
        {"LinkTestAndHexTerminal", {WindowId::formLinkTst, WindowId::terminalHexPrimary}},
        {"HexTerminalAndLinkTest", {WindowId::terminalHexPrimary, WindowId::formLinkTst}},
        {"BenchWindows", {WindowId::formProdTest, WindowId::formTestLEDs, WindowId::formProgSN}},
        {"MicroScadaOverDiagTest", {WindowId::formEngTest, WindowId::formDiagTst, WindowId::formMicroScada}},
        {"DiagnosticsAndTerminals",
         {WindowId::formOffLine, WindowId::terminalTextPrimary, WindowId::formOnLine}},
        {"EditorOverOthers", {WindowId::formOnLine, WindowId::terminalTextPrimary, WindowId::formRadioParms}},
    };
    std::vector<KeyboardCase> cases;
    for (const WindowSet& set : sets)
        for (Move move : {Move::TileVertically, Move::TileHorizontally, Move::Cascade, Move::CloseFront,
                          Move::MinimizeFront, Move::TurnTabsAndScroll})
            // Tabs are turned in the window that has them.
            if (move != Move::TurnTabsAndScroll || set.windows.back() == WindowId::formRadioParms)
                cases.push_back({set, move});
    return cases;
}

// The last control of the window that takes typing, where a person leaves the keyboard.
QWidget* LastTypingControl(QWidget* form) {
    QWidget* last = nullptr;
    for (QWidget* w : form->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            !qobject_cast<QPushButton*>(w) && !TakesNoTyping(w))
            last = w;
    return last;
}

// A control as a person finds it: its kind and the window it is in.
std::string Named(const QWidget* w) {
    if (!w) return "nothing";
    std::string d = w->metaObject()->className();
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(p))
            return d + " in \"" + sub->windowTitle().toStdString() + "\"";
    return d + " outside every window";
}

class KeyboardAfterMoves : public ShellTest, public ::testing::WithParamInterface<KeyboardCase> {
  protected:
    // Keys and places only: no window's own run ends by itself between the test's steps.
    HeldTimers windowClocks{ToolWindowTimer};
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    QMdiArea* mdi() const { return main->mdiArea(); }

    // A tab turned by a click on it.
    static void clickTab(QTabWidget* tabs, int index) {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
    // The wheel turned over the page's scroll bar (over the page, where it needs none).
    static void wheelOver(QTabWidget* tabs) {
        auto* frame = qobject_cast<QScrollArea*>(tabs->currentWidget());
        QWidget* under = frame && frame->verticalScrollBar()->isVisible() ? frame->verticalScrollBar()
                                                                          : tabs->currentWidget();
        const QPointF at = QRectF(under->rect()).center();
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        settle();
    }
};

TEST_P(KeyboardAfterMoves, TheKeyboardStaysInTheWindowInFrontAndEscapeClosesIt) {
    const KeyboardCase c = GetParam();
    engineeringFlag = productionFlag = true;
    start();
    showPastSplash();
    std::vector<QMdiSubWindow*> subs;
    for (WindowId id : c.set.windows) {
        QWidget* form = OpenInFront(*main, id);
        ASSERT_NE(form, nullptr) << ToolWindowInfo(id).name;
        subs.push_back(qobject_cast<QMdiSubWindow*>(form->parentWidget()));
        settle();
    }
    // Each window in turn at the front, the keyboard left on a control of its own (not the first, where
    // any window would put it), the windows activated in the order they opened.
    std::map<QMdiSubWindow*, QPointer<QWidget>> had;
    for (QMdiSubWindow* sub : subs) {
        mdi()->setActiveSubWindow(sub);
        settle();
        QWidget* control = LastTypingControl(sub->widget());
        ASSERT_NE(control, nullptr) << sub->windowTitle().toStdString();
        control->setFocus(Qt::MouseFocusReason);
        settle();
        ASSERT_TRUE(QApplication::focusWidget() && sub->isAncestorOf(QApplication::focusWidget()));
        had[sub] = QApplication::focusWidget();
    }
    QMdiSubWindow* front = subs.back();
    QMdiSubWindow* expected = front;
    switch (c.move) {
        case Move::TileVertically:
            main->RunCommand("menuWindowArrange2");
            break;
        case Move::TileHorizontally:
            main->RunCommand("menuWindowArrange1");
            break;
        case Move::Cascade:
            main->RunCommand("menuWindowArrange0");
            break;
        case Move::CloseFront:
            front->close();  // as its close box does
            expected = subs[subs.size() - 2];
            break;
        case Move::MinimizeFront:
            front->showMinimized();
            expected = subs[subs.size() - 2];
            break;
        case Move::TurnTabsAndScroll: {
            auto* tabs = front->widget()->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            clickTab(tabs, 1);
            wheelOver(tabs);
            clickTab(tabs, 2);
            break;
        }
    }
    settle();
    QMdiSubWindow* active = mdi()->activeSubWindow();
    ASSERT_EQ(active, expected) << (active ? active->windowTitle().toStdString() : "no window")
                                << " in front";
    EXPECT_TRUE(active->isVisible() && !active->isMinimized());
    QWidget* focus = QApplication::focusWidget();
    // On a control of the window: its frame holding the keyboard passes no key to the window.
    ASSERT_TRUE(focus && active->widget()->isAncestorOf(focus)) << "the keyboard is on " << Named(focus);
    if (c.move != Move::TurnTabsAndScroll) {
        EXPECT_EQ(focus, had[active].data())
            << "the keyboard is on " << Named(focus) << ", not on " << Named(had[active]);
        EXPECT_FALSE(focus->visibleRegion().isEmpty()) << Named(focus) << " is out of sight";
    }
    // Escape presses the window's Close or Cancel, or closes it.
    int cancels = 0;
    for (QPushButton* b : active->widget()->findChildren<QPushButton*>())
        if (IsCancel(b)) QObject::connect(b, &QPushButton::clicked, b, [&cancels] { ++cancels; });
    const QPointer<QMdiSubWindow> closing = active;
    QTest::keyClick(focus, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(cancels == 1 || !closing || !closing->isVisible())
        << "Escape left " << Named(focus) << " open";
    if (closing && closing->isVisible()) return;  // its Cancel ends a run first
    // The window Escape closed (through its own unload) hands the front on too: to the window beneath.
    QMdiSubWindow* beneath = nullptr;
    for (auto it = subs.rbegin(); it != subs.rend() && !beneath; ++it)
        if (*it != active && mdi()->subWindowList().contains(*it) && (*it)->isVisible() &&
            !(*it)->isMinimized())
            beneath = *it;
    if (!beneath) return;
    EXPECT_EQ(mdi()->activeSubWindow(), beneath);
    EXPECT_EQ(QApplication::focusWidget(), had[beneath].data())
        << "the keyboard is on " << Named(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(Sets, KeyboardAfterMoves, ::testing::ValuesIn(KeyboardCases()),
                         [](const auto& info) {
                             return std::string(info.param.set.name) + "_" + MoveName(info.param.move);
                         });

// The items of a menu (the menus of the bar among them), by the access key each gives; a submenu's
// items go by the submenu's own.
void AddItemsByKey(const QString& title, const QList<QAction*>& actions,
                   std::map<std::string, std::map<int, std::set<std::string>>>& byMenu) {
    auto& byKey = byMenu[title.toStdString()];
    for (QAction* a : actions) {
        if (!a->isVisible() || a->isSeparator()) continue;
        if (const QKeySequence key = QKeySequence::mnemonic(a->text()); !key.isEmpty())
            byKey[key[0].key()].insert(a->text().toStdString());
        if (QMenu* sub = a->menu()) AddItemsByKey(a->text(), sub->actions(), byMenu);
    }
}

// Every menu as the mode that shows them all has them: no two of its items share an access key
// the design does not give them both, or the letter pressed in the open menu walks between the two
// and opens neither.
TEST_F(ShellTest, NoTwoItemsOfAMenuShareAnAccessKey) {
    start();
    engineeringFlag = productionFlag = true;
    main->ApplyMenuGating();
    std::map<std::string, std::map<int, std::set<std::string>>> byMenu;
    AddItemsByKey("the menu bar", main->menuBar()->actions(), byMenu);
    EXPECT_GE(byMenu.size(), 11u);  // the bar, its eight menus and the terminals' two submenus
    for (const auto& [menu, byKey] : byMenu)
        for (const auto& [key, items] : byKey)
            if (std::string f = SharedKeyFault(menu, items); !f.empty()) ADD_FAILURE() << f;
}

// ---- captions

// The captions of the windows' controls, each with the access key the design gives it: a caption is
// kept as it stands, also where its letter is a main menu's (the window's key comes first).
struct WindowCaptions {
    WindowId id;
    std::vector<const char*> captions;
};

const std::vector<WindowCaptions>& DesignCaptions() {
    static const std::vector<WindowCaptions> table = [] {
        const std::vector<const char*> terminal{"&Close", "&DDE", "&Send", "Clear &Rx", "Clear &Tx", "P&ause",
                                                // The box that hands the terminal to another program.
                                                "Re&mote Control"};
        std::vector<const char*> socketTerminal = terminal;
        socketTerminal.insert(socketTerminal.end(), {"&Local Port:", "Remote &Address:", "Remote &Port:"});
        return std::vector<WindowCaptions>{
            {WindowId::formUserTest,
             {"&Close", "&Program Selected Chan", "&Vpp", "Power in d&Bm",
              "Se&lected Channel:", "Tx Mo&de:"}},
            {WindowId::formTstArray,
             {"# of P&ackets:", "&Close", "&Start", "&Type of Data:", "Co&m Port:", "P&ause",
              "Packet &Delay (s):", "St&op"}},
            {WindowId::formDiagFilt,
             {"&Add ID", "&Cancel", "&Delete ID", "&High Batt:", "&High Fwd Pwr:", "&High RSSI:",
              "&High Temp:", "&ID List:", "&Low Batt:", "&Low Fwd Pwr:", "&Low RSSI:", "&Low Temp:", "&OK",
              "&Save", "I&P Address:", "ID En&try:", "O&pen", "Sa&ve As"}},
            {WindowId::formOnLine,
             {"&Close", "C&lear", "DMP &Mode",
              "Displa&y:", "F&ilter:", "Filter ID Li&st:", "L&ocal ID:", "P&ause", "Sa&ve"}},
            {WindowId::formDiagTst,
             {"&Close", "&Start", "&Test:", "C&lear", "Co&m Port:", "Diag &Delay (s):", "End Rem I&D:",
              "Master I&D:", "P&ause", "Pac&kets to Send:", "St&op", "Start Rem I&D:"}},
            {WindowId::formDacVals,
             {"&Cancel", "&Modulation:", "&OK", "&Power:", "&Rx Gain Adj:", "&Tx Deviation Adj:", "Defau&lt",
              "Fre&q Warp Adj:", "Front-En&d:", "Power Cal Ad&j:", "RSSI C&al Adj:", "Rx FC &5:", "Rx FC &8:",
              "Tx FC &5:", "Tx FC &8:"}},
            {WindowId::formProdFreqs,
             {"&Cancel",
              "&High:",
              "&Low:",
              "&Mid:",
              "&OK",
              "&Rx Gain Adj:",
              "&Rx Offset:",
              "&Tx Deviation Adj:",
              "&Tx Offset:",
              "Ad&vanced",
              "Fre&quencies",
              "Freq Warp A&dj:",
              "Power Ca&l Adj:",
              "R&SSI Cal Adj:",
              "R&ange:",
              "R&x Gain Vpp:",
              "RSS&I Info",
              "Ra&dio:",
              "Synthesi&zer",
              "&Temp Point:",
              "Power &A/D Value:",
              "Power Po&int:",
              "R&SSI Point:",
              "RSSI &A/D Value:",
              "RSSI (&dBm):",
              "RSSI (dB&m):",
              "Te&mperature (C):"}},
            {WindowId::formRadioParms,
             {"&Cancel", "&Modem", "&OK", "COM/Analo&g", "Rad&io", "Fre&quencies", "Default Fre&q",
              "Commen&t:", "Compatibi&lity:", "Data De&livery:", "Short I&D:", "Station I&D (CWID):",
              "Unit T&ype:", "Networ&k Speed:", "DTE Baud &Rate:", "Ra&dio:", "R&ange:", "Channel &BW:"}},
            {WindowId::formProgCommentID,
             {"&Close", "Commen&t:", "Program Co&mment", "Program Short &ID", "Short I&D:"}},
            {WindowId::formProgSN,
             {"&Close", "&DMP Alpha S/N:", "&Init Talvora", "&Short ID:", "Deci&mal S/N:"}},
            {WindowId::terminalTextPrimary, terminal},
            {WindowId::terminalHexSecondary, terminal},
            {WindowId::terminalTextTcp, socketTerminal},
            {WindowId::terminalHexUdp, socketTerminal},
            {WindowId::formPortSettings,
             {"&Advanced",
              "&Baud Rate:",
              "&CTS   Timeout (S):",
              "&Cancel",
              "&DCD   Timeout (S):",
              "&Ignore DCD Before Tx'ing:",
              "&OK",
              "&Primary",
              "&Secondary",
              "&TCP/IP Response (S):",
              "CO&M Port:",
              "D&MP  Baud Rate:",
              "DTR Enab&le:",
              "Da&ta Bits:",
              "ESC   Character (in He&x):",
              "IP A&ddress:",
              "IP Por&t #:",
              "Mo&de:",
              "Parit&y:",
              "Port Se&lect:",
              "S&YNC Character (in Hex):",
              "Stop B&its:",
              "Swap COM Po&rts"}},
        };
    }();
    return table;
}

// A caption as a person reads it: without the mark of its access key.
QString Plain(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        plain += caption[i];
    }
    return plain;
}

// Every caption of the window's controls, shown or not: labels, buttons, groups and tabs.
std::vector<QString> AllCaptions(QWidget* form) {
    std::vector<QString> all;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w))
            all.push_back(l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            all.push_back(b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            all.push_back(g->title());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) all.push_back(t->tabText(i));
    }
    return all;
}

class Captions : public ShellTest, public ::testing::WithParamInterface<WindowCaptions> {
  protected:
    // Captions only: no window's own run ends by itself while the test looks.
    HeldTimers windowClocks{ToolWindowTimer};
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
    }
};

// Each caption is there as the design words it, with its key; a caption of the same words with
// another key, or none, is a caption changed.
TEST_P(Captions, EveryCaptionHasTheDesignsWordsAndAccessKey) {
    engineeringFlag = productionFlag = true;
    start();
    showPastSplash();
    QWidget* form = OpenInFront(*main, GetParam().id);
    ASSERT_NE(form, nullptr);
    const std::vector<QString> shown = AllCaptions(form);
    std::map<QString, std::set<std::string>> designByPlain;
    for (const char* c : GetParam().captions) designByPlain[Plain(c)].insert(c);
    for (const char* c : GetParam().captions)
        EXPECT_NE(std::find(shown.begin(), shown.end(), QString(c)), shown.end()) << "no \"" << c << "\"";
    for (const QString& caption : shown) {
        auto d = designByPlain.find(Plain(caption));
        if (d == designByPlain.end()) continue;
        EXPECT_TRUE(d->second.count(caption.toStdString()))
            << "\"" << caption.toStdString() << "\" in place of \"" << *d->second.begin() << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, Captions, ::testing::ValuesIn(DesignCaptions()),
                         [](const auto& info) { return ToolWindowInfo(info.param.id).name; });

}  // namespace
}  // namespace tgx::test
