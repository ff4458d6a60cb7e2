// Drag-to-copy in each window that has it, through the main window: a double-click drags the field,
// and a drop reaches the field the way the platform's drag hands it over (only to a widget that
// accepts drops), copies the text and gives the field the focus; a locked field takes no drop.
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "linktests/formpingtest.h"
#include "terminals/formhextext.h"
#include "terminals/formportsettings.h"
#include "transfer/query_fixture.h"
#include "tuning/formrxgain.h"
#include "tuning/formtune.h"
#include "windowbase/fielddrag.h"

namespace tgx::test {

namespace {

QWidget* boxOf(QWidget* field) {
    auto* f = qobject_cast<Spinval*>(field);
    return f ? f->textDigits() : field;
}

QString textOf(QWidget* field) {
    if (auto* f = qobject_cast<Spinval*>(field)) return f->Text();
    return static_cast<QLineEdit*>(field)->text();
}

// Drops `source` on `target` as the platform does: the events go to the first widget from the
// one under the cursor up that accepts drops. Whether the drop was taken.
bool dropOn(QWidget* source, QWidget* target) {
    QWidget* box = boxOf(target);
    QWidget* w = box;
    while (w && !w->acceptDrops() && !w->isWindow()) w = w->parentWidget();
    if (!w || !w->acceptDrops()) return false;
    std::unique_ptr<QMimeData> mime(FieldDragCopy::dragData(source));
    if (!mime) return false;
    const QPoint at = box->mapTo(w, box->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

template <typename Entry>
auto* formOf(ToolWindow* tool) {
    auto* entry = dynamic_cast<Entry*>(tool);
    return entry ? entry->window() : nullptr;
}

// What a window offers: the fields a double-click drags, one drop that must be taken and,
// where the window has them, fields that refuse a drop.
struct Scene {
    QWidget* form = nullptr;
    std::vector<QWidget*> drags;
    QWidget* from = nullptr;
    QWidget* to = nullptr;
    std::vector<QWidget*> refusing = {};
    QString taken = {};  // what the target then shows, where its format differs from the source's
};

}  // namespace

class FieldDragWindowsTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        modem.prefer("testmode");
        workingParms = ModemRecord();
        FieldDragCopy::SetFieldDragStarterForTests([this](QWidget* f) { dragged.push_back(f); });
        other.setText("77");
    }
    void TearDown() override {
        FieldDragCopy::SetFieldDragStarterForTests({});
        engineeringFlag = productionFlag = false;
        workingParms = currentParms = RadioParms{};
        testParms = TransceiverParms{};
        QueryTest::TearDown();
    }

    std::vector<QWidget*> dragged;
    Spinval other;  // a field of another window
};

struct WindowCase {
    const char* name;
    std::function<Scene(MDIMain&, Spinval& other)> open;
};

class FieldDragWindowTable : public FieldDragWindowsTest, public ::testing::WithParamInterface<WindowCase> {};

const WindowCase kWindowCases[] = {
    {"Tune",
     [](MDIMain& main, Spinval& other) {
         productionFlag = true;
         main.ApplyMenuGating();
         main.RunCommand("menuTestTune");
         formTune* w = formOf<TuneWindow>(main.windows().get(WindowId::formTune));
         if (!w) return Scene{};
         return Scene{w, {w->textShortID}, &other, w->textShortID};
     }},
    {"RxGain",
     [](MDIMain& main, Spinval&) {
         engineeringFlag = true;  // where its fields are enabled
         main.showOrFocus(WindowId::formRxGain, WindowOptions{});
         formRxGain* w = formOf<RxGainWindow>(main.windows().get(WindowId::formRxGain));
         if (!w) return Scene{};
         w->textGainAdj->setText("42");
         return Scene{w,
                      {w->textGainAdj, w->textAutoRxGainVpp, w->textDeltaVpp, w->textAdjustFactor},
                      w->textGainAdj,
                      w->textAdjustFactor,
                      {},
                      "42.000"};
     }},
    {"EngTest",
     [](MDIMain& main, Spinval&) {
         engineeringFlag = true;
         main.RunCommand("menuEngTest");
         formEngTest* w = formOf<EngTestWindow>(main.windows().get(WindowId::formEngTest));
         if (!w) return Scene{};
         w->textRxFreq->setNumVal(451250000);
         return Scene{w, {w->textRxFreq, w->textTxFreq, w->textDirectDac}, w->textRxFreq, w->textTxFreq};
     }},
    {"EngTestDirectDac",
     [](MDIMain& main, Spinval& other) {
         engineeringFlag = true;
         main.RunCommand("menuEngTest");
         formEngTest* w = formOf<EngTestWindow>(main.windows().get(WindowId::formEngTest));
         if (!w) return Scene{};
         return Scene{w, {}, &other, w->textDirectDac};
     }},
    {"ProdTest",
     [](MDIMain& main, Spinval& other) {
         productionFlag = true;
         main.RunCommand("menuTestSelect");
         formProdTest* w = formOf<ProdTestWindow>(main.windows().get(WindowId::formProdTest));
         if (!w) return Scene{};
         return Scene{
             w, {w->textRxFreq, w->textTxFreq, w->textDirectDac}, &other, w->textDirectDac, {w->textRxFreq}};
     }},
    {"Ping",
     [](MDIMain& main, Spinval&) {
         main.action("menuUtilsPingTest")->trigger();
         formPingTest* w = formOf<PingWindow>(main.windows().get(WindowId::formPingTest));
         if (!w) return Scene{};
         w->textNbrOfBlocks->setNumVal(25);
         return Scene{w, {w->textRemoteAddr, w->textNbrOfBlocks}, w->textNbrOfBlocks, w->textRemoteAddr};
     }},
    {"TerminalTcp",
     [](MDIMain& main, Spinval&) {
         main.RunCommand("menuUtilsTextTcp");
         formHexText* w = formOf<TerminalWindow>(main.windows().get(WindowId::terminalTextTcp));
         if (!w) return Scene{};
         w->textTxData->setText("192.0.2.7");
         // The local address drags, but only shows what the channel runs on.
         return Scene{
             w,
             {w->textTxData, w->textLocalAddr, w->textLocalPort, w->textRemoteHost, w->textRemotePort},
             w->textTxData,
             w->textRemoteHost,
             {w->textLocalAddr}};
     }},
    {"TerminalTcpConnected",
     [](MDIMain& main, Spinval&) {
         main.RunCommand("menuUtilsTextTcp");
         formHexText* w = formOf<TerminalWindow>(main.windows().get(WindowId::terminalTextTcp));
         if (!w) return Scene{};
         w->buttonTcpUdp->click();
         // Connected, the address and ports it runs on take no drop.
         if (!runEventsUntil([w] { return w->textRemoteHost->isReadOnly(); })) return Scene{};
         return Scene{w, {}, w->textRemoteHost, w->textTxData, {w->textRemoteHost, w->textLocalPort}};
     }},
    {"TerminalUdpLocalPort",
     [](MDIMain& main, Spinval&) {
         main.RunCommand("menuUtilsTextUdp");
         formHexText* w = formOf<TerminalWindow>(main.windows().get(WindowId::terminalTextUdp));
         if (!w) return Scene{};
         w->textTxData->setText("4001");
         return Scene{w, {}, w->textTxData, w->textLocalPort, {w->textLocalAddr}};
     }},
    {"TerminalHexLine",
     [](MDIMain& main, Spinval& other) {
         main.RunCommand("menuUtilsHexPrimary");
         formHexText* w = formOf<TerminalWindow>(main.windows().get(WindowId::terminalHexPrimary));
         if (!w) return Scene{};
         return Scene{w, {w->textTxData}, &other, w->textTxData, {}, "77 "};
     }},
    {"PortSettings",
     [](MDIMain& main, Spinval&) {
         main.RunCommand("menuUtilsPort");
         formPortSettings* w = formOf<PortSettingsWindow>(main.windows().get(WindowId::formPortSettings));
         if (!w) return Scene{};
         w->primary.optionTcpUseIpPort->click();
         w->secondary.optionTcpUseIpPort->click();
         w->secondary.textTcpRemoteHost->setText("10.0.0.9");
         // The secondary tab is not the one shown, yet its box is a source.
         return Scene{
             w, {w->primary.textTcpRemoteHost}, w->secondary.textTcpRemoteHost, w->primary.textTcpRemoteHost};
     }},
};

TEST_P(FieldDragWindowTable, DoubleClickDragsAndADropCopiesTheText) {
    const Scene s = GetParam().open(*main, other);
    ASSERT_NE(s.form, nullptr) << boxTexts();
    for (QWidget* f : s.drags) doubleClick(boxOf(f));
    EXPECT_EQ(dragged, s.drags);

    const QString text = textOf(s.from);
    ASSERT_NE(textOf(s.to), text);
    ASSERT_TRUE(s.to->isEnabled());
    EXPECT_TRUE(dropOn(s.from, s.to));
    EXPECT_EQ(textOf(s.to), s.taken.isEmpty() ? text : s.taken);
    EXPECT_EQ(s.form->focusWidget(), boxOf(s.to));

    for (QWidget* refusing : s.refusing) {
        const QString kept = textOf(refusing);
        EXPECT_FALSE(dropOn(s.from, refusing));
        EXPECT_EQ(textOf(refusing), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, FieldDragWindowTable, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ping window's address box selects its whole text when it gets the focus, a drop's included.
TEST_F(FieldDragWindowsTest, PingAddressBoxSelectsItsTextOnTheFocus) {
    main->action("menuUtilsPingTest")->trigger();
    formPingTest* w = formOf<PingWindow>(main->windows().get(WindowId::formPingTest));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main.get());
    w->textRemoteAddr->setText("192.0.2.1");
    w->textNbrOfBlocks->setNumVal(3);
    w->textNbrOfBlocks->setFocus();
    ASSERT_TRUE(
        runEventsUntil([&] { return QApplication::focusWidget() == w->textNbrOfBlocks->textDigits(); }));
    w->textRemoteAddr->setFocus();
    EXPECT_TRUE(runEventsUntil([&] { return w->textRemoteAddr->selectedText() == "192.0.2.1"; }));
}

// So do the terminal's transmit line and address boxes, so that typing replaces what they hold.
TEST_F(FieldDragWindowsTest, TerminalBoxesSelectTheirTextOnTheFocus) {
    main->RunCommand("menuUtilsTextTcp");
    formHexText* w = formOf<TerminalWindow>(main->windows().get(WindowId::terminalTextTcp));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main.get());
    for (QLineEdit* box : {w->textTxData, w->textLocalAddr, w->textRemoteHost}) {
        SCOPED_TRACE(box == w->textTxData ? "transmit line" : box == w->textLocalAddr ? "local" : "remote");
        box->setText("192.0.2.1");
        w->textRemotePort->setFocus();
        ASSERT_TRUE(
            runEventsUntil([&] { return QApplication::focusWidget() == w->textRemotePort->textDigits(); }));
        box->setFocus();
        EXPECT_TRUE(runEventsUntil([&] { return box->selectedText() == "192.0.2.1"; }));
    }
}

// The selection goes with the keyboard: an address box the keyboard passed through on its way to
// another control, or left for another window of the desktop or of the program, shows no selection.
TEST_F(FieldDragWindowsTest, TerminalAddressBoxesShowNoSelectionWhileTheKeyboardIsElsewhere) {
    main->RunCommand("menuUtilsTextTcp");
    formHexText* w = formOf<TerminalWindow>(main->windows().get(WindowId::terminalTextTcp));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main.get());
    for (QLineEdit* box : {w->textLocalAddr, w->textRemoteHost}) {
        SCOPED_TRACE(box == w->textLocalAddr ? "local" : "remote");
        box->setText("192.0.2.1");
        // Passed through: the keyboard is on the port before the box's turn to select comes.
        box->setFocus();
        w->textRemotePort->setFocus();
        ASSERT_TRUE(
            runEventsUntil([&] { return QApplication::focusWidget() == w->textRemotePort->textDigits(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->hasSelectedText());
        // Left for another window of the desktop.
        box->setFocus();
        ASSERT_TRUE(runEventsUntil([&] { return box->selectedText() == "192.0.2.1"; }));
        {
            QWidget other;
            other.show();
            other.activateWindow();
            ASSERT_TRUE(runEventsUntil([&] { return other.isActiveWindow(); }));
            EXPECT_FALSE(box->hasSelectedText());
        }
        main->activateWindow();
        ASSERT_TRUE(runEventsUntil([&] { return main->isActiveWindow(); }));
        // Left for another window in front.
        box->setFocus();
        ASSERT_TRUE(runEventsUntil([&] { return box->selectedText() == "192.0.2.1"; }));
        main->RunCommand("menuUtilsPortStats");
        ASSERT_TRUE(runEventsUntil([&] { return !box->hasFocus(); }));
        EXPECT_FALSE(box->hasSelectedText());
        main->windows().get(WindowId::terminalTextTcp)->focus();
        ASSERT_TRUE(runEventsUntil(
            [&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); }));
    }
}

}  // namespace tgx::test
