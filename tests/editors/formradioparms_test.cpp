// The parameter editor window offscreen: typing, choosing, OK, Cancel, drag-copy, the position it
// keeps, and the shell's command that opens it.
#include "editors/formradioparms.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "controls/numfield/spinval.h"
#include "core/defaults.h"
#include "core/freqtext.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/specialfreqs.h"
#include "deck/deck_fixture.h"
#include "deck/radiogeneral.h"
#include "platform/msgbox.h"
#include "shell/shell_fixture.h"
#include "transfer/formparmsrdwr.h"

using namespace tgx;

namespace {

// sendEvent delivers at once and leaves the events with the caller, so they can live on the stack,
// and the widget has reacted before this returns. Sending straight to the widget needs no active
// window on the screen. The text, not the key code, is what a line edit inserts.
void keyClick(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Handles digits and the period: any other character would go out under the period's key code.
void keyClicks(QWidget* w, const QString& text) {
    for (QChar ch : text) keyClick(w, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_Period, ch);
}

// A current GX modem's document on a UHF deck whose channels pass the checks.
RadioParms ValidDocument() {
    RadioParms p;
    p.RadioInfo.radioType = 0;
    p.RadioInfo.radioRange = 5;
    BuildDefaultParameters(p, true);
    p.VersionInfo.modemTypeCode = 2;
    // Several tests lower this to 211 or 203 to get firmware that lacks some features, such as fan
    // control at 203.
    p.VersionInfo.firmwareVersion = 221;
    p.RadioInfo.channelBandwidth = 1;
    p.Device0Parms.netBaudRate = 7;
    SetDefaultFrequencies(p);
    SetBandwidthSelection(p);
    return p;
}

// Drives one editor form over the global workingParms. show() loads the document into fresh
// widgets, OK or SaveChanges() writes it back, and closing leaves the widgets to a deferred delete
// that the tests must deliver themselves, since no event loop is running.
class EditorWindow : public test::FreshDeckTables {
  protected:
    ScriptedMessageBoxes boxes;
    std::unique_ptr<formRadioParms> form = std::make_unique<formRadioParms>(nullptr);

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // Typed and expected frequencies are written with a period, whatever separator was left in
        // the global.
        decimalSeparator = ".";
        InitRadioTables();
        workingParms = ValidDocument();
    }
    void TearDown() override {
        // The form goes first, while the tables it works on are still set up; the next line then
        // frees the widgets it left to a deferred delete.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        productionFlag = freqWarpEnabled = false;
        test::FreshDeckTables::TearDown();
    }
    // The view is replaced at each opening, so a pointer taken from it must be fetched again after
    // the form is reopened.
    RadioParmsView* view() { return form->view(); }
    Spinval* field(Fd id) { return view()->fields[static_cast<int>(id)]; }
    void type(Spinval* f, const QString& text) {
        // Selecting the old text first makes the typing replace it instead of adding to it.
        f->textDigits()->setFocus();
        f->textDigits()->selectAll();
        keyClicks(f->textDigits(), text);
    }
};

TEST_F(EditorWindow, TypedFrequencyIsCommittedByOk) {
    const RadioParms before = workingParms;
    form->show({});
    ASSERT_TRUE(form->loaded());
    EXPECT_EQ(view()->tabModemRadioParms->currentIndex(), 0);
    // isVisible() is true just when the ancestors are shown too, so the view itself has to be
    // shown.
    view()->show();
    for (Sl id : {Sl::CwidInterval, Sl::ActivityTimeout, Sl::SuspendPeriod, Sl::ExtTxTurnOn}) {
        QLabel* label = view()->sliderLabels[static_cast<int>(id)];
        EXPECT_TRUE(label->isVisible());  // laid out beside its slider
        EXPECT_EQ(label->text(), form->editor().slider(id).label);
    }
    EXPECT_EQ(view()->sliderLabels[static_cast<int>(Sl::ActivityTimeout)]->text(), "5");
    // RxFreq and TxFreq name rows on the screen, not channels. The list starts at the top here, so
    // row 0 is channel 0.
    EXPECT_EQ(field(RxFreq(0))->Text(),
              QString::fromStdString(FormatFreqHz(before.RadioInfo.channels[0].rxFrequency)));
    view()->tabModemRadioParms->setCurrentIndex(3);
    type(field(TxFreq(1)), "455.125");
    EXPECT_EQ(workingParms, before);  // nothing committed before OK
    view()->buttonOk->click();
    EXPECT_FALSE(form->loaded());
    EXPECT_EQ(workingParms.RadioInfo.channels[1].txFrequency, 455125000);
    // The text was typed in MHz and is kept in Hz. The expected record differs in that one field,
    // so the whole-record comparison also catches a side effect on any other.
    RadioParms expected = before;
    expected.RadioInfo.channels[1].txFrequency = 455125000;
    EXPECT_TRUE(workingParms == expected);
}

// Opening the editor and pressing OK hands back the record it was given: a control that does not
// carry a value (a slider disabled for this modem or line setting, a label that reads "0") leaves
// that value as the document holds it, so a later Program writes nothing the user did not change.
TEST_F(EditorWindow, OpenAndOkChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(RadioParms&)> set;
    };
    // The version is captured by value, as the returned lambda outlives the call that made it.
    auto firmware = [](double version) {
        return [version](RadioParms& p) { p.VersionInfo.firmwareVersion = version; };
    };
    const Case cases[] = {
        {"fan timeout, line 1 an input",
         [](RadioParms& p) {
             p.Device0Parms.externalIo = 0;
             p.Device0Parms.txControlledFanValue = 60;
         }},
        {"fan timeout, fan control the firmware does not drive",
         [&](RadioParms& p) {
             firmware(203)(p);
             p.Device0Parms.externalIo = 0x0A;
             p.Device0Parms.txControlledFanValue = 60;
         }},
        {"fan timeout, fan control",
         [](RadioParms& p) {
             // Same line setting as the case before, but with the base document's firmware 221, so
             // the version is the difference between the two.
             p.Device0Parms.externalIo = 0x0A;
             p.Device0Parms.txControlledFanValue = 60;
         }},
        {"select voltage, no line selects channels",
         [](RadioParms& p) {
             p.Device0Parms.externalIo = 0;
             p.Device0Parms.channelSelectVoltageValue = 35;
         }},
        {"select voltage, a line selects channels",
         [](RadioParms& p) {
             p.Device0Parms.externalIo = 0x80;
             p.Device0Parms.channelSelectVoltageValue = 35;
             p.Device0Parms.channelScanTimeValue = 30;
         }},
        {"scan time 2", [](RadioParms& p) { p.Device0Parms.channelScanTimeValue = 2; }},
        {"scan time 0", [](RadioParms& p) { p.Device0Parms.channelScanTimeValue = 0; }},
        {"scan time 12", [](RadioParms& p) { p.Device0Parms.channelScanTimeValue = 12; }},
        {"scan time, master",
         [](RadioParms& p) {
             p.Device0Parms.masterMode = true;
             p.Device0Parms.channelScanTimeValue = 30;
         }},
        {"scan time, sleep enabled",
         [](RadioParms& p) {
             p.Device0Parms.activityTimeout = 0;
             p.Device0Parms.suspendPeriod = 2;
             p.Device0Parms.channelScanTimeValue = 30;
         }},
        {"selected channel, a line selects channels",
         [](RadioParms& p) {
             p.Device0Parms.externalIo = 0x40;
             p.Device0Parms.selectedChannelIndex = 5;
             p.Device0Parms.channelSelectVoltageValue = 20;
         }},
        {"one-channel firmware",
         [&](RadioParms& p) {
             firmware(211)(p);
             p.Device0Parms.selectedChannelIndex = 3;
             p.Device0Parms.channelScanTimeValue = 10;
             p.Device0Parms.channelSelectVoltageValue = 20;
             p.Device0Parms.txControlledFanValue = 25;
         }},
        {"station ID the firmware does not send",
         [&](RadioParms& p) {
             firmware(203)(p);
             p.CwidInfo.interval = 10;
             p.CwidInfo.string = "KB1XYZ";
         }},
        {"deferred delivery and CSMA the firmware lacks",
         [&](RadioParms& p) {
             firmware(203)(p);
             p.Device1Parms.port.deferredDataDelivery = 50;
             p.Device0Parms.csmaMode = true;
             p.Device0Parms.csmaDiscardMode = true;
         }},
    };
    const RadioParms base = workingParms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OK writes into workingParms, so each case starts again from the untouched base.
        workingParms = base;
        c.set(workingParms);
        const RadioParms before = workingParms;
        form->show({});
        ASSERT_TRUE(form->loaded());
        view()->buttonOk->click();
        ASSERT_FALSE(form->loaded());
        const Device0Parms& d0 = workingParms.Device0Parms;
        // The single comparisons name the value that changed; the whole-record one after them
        // covers the rest.
        EXPECT_EQ(d0.txControlledFanValue, before.Device0Parms.txControlledFanValue);
        EXPECT_EQ(d0.channelSelectVoltageValue, before.Device0Parms.channelSelectVoltageValue);
        EXPECT_EQ(d0.channelScanTimeValue, before.Device0Parms.channelScanTimeValue);
        EXPECT_EQ(d0.selectedChannelIndex, before.Device0Parms.selectedChannelIndex);
        EXPECT_EQ(d0.csmaMode, before.Device0Parms.csmaMode);
        EXPECT_EQ(workingParms.CwidInfo.interval, before.CwidInfo.interval);
        EXPECT_EQ(workingParms.CwidInfo.string, before.CwidInfo.string);
        EXPECT_EQ(workingParms.Device1Parms.port.deferredDataDelivery,
                  before.Device1Parms.port.deferredDataDelivery);
        EXPECT_TRUE(workingParms == before);
        EXPECT_TRUE(boxes.shown().empty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The controls are new at every opening: a label from the last one does not stay behind when the
// new record puts its slider where it already stood.
TEST_F(EditorWindow, ReopenedEditorShowsItsOwnRecord) {
    workingParms.Device0Parms.externalIo = 0x0A;
    workingParms.Device0Parms.txControlledFanValue = 60;
    workingParms.VersionInfo.firmwareVersion = 203;  // no fan control: the label reads "0"
    form->show({});
    QLabel* fan = view()->sliderLabels[static_cast<int>(Sl::TxFanCtrlValue)];
    EXPECT_EQ(fan->text(), "0");
    view()->buttonCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The fan value stays 60, so the new slider takes the position that the old one had. A label
    // refreshed just on a change of position would still read "0".
    workingParms.VersionInfo.firmwareVersion = 221;
    form->show({});
    fan = view()->sliderLabels[static_cast<int>(Sl::TxFanCtrlValue)];
    EXPECT_EQ(fan->text(), "60");
}

// Comments are Windows-1252 bytes: each shows as the character it stands for and goes back as the
// same byte, undefined ones included; a character the code page lacks is visibly replaced.
TEST_F(EditorWindow, CommentShowsWindows1252AndKeepsItsBytes) {
    // The literal is split because a hex escape takes each hex digit that follows: without the
    // break, the C, a and f of "Caf" would be read as part of \x93.
    workingParms.VersionInfo.comment =
        "\x80 \x93"
        "Caf\xE9\x94 \x9F\x81\xFF";
    form->show({});
    EXPECT_EQ(view()->textComment->text(),
              QStringLiteral(u"\u20AC \u201CCaf\u00E9\u201D \u0178\u0081\u00FF"));
    view()->buttonOk->click();
    EXPECT_EQ(workingParms.VersionInfo.comment,
              "\x80 \x93"
              "Caf\xE9\x94 \x9F\x81\xFF");

    // Runs through the bytes 0x20 to 0xFF in pieces of 24; the last piece starts at 248 and has 8.
    // Control characters below 0x20 are left out.
    for (int first = 0x20; first < 0x100; first += 24) {
        std::string bytes;
        for (int b = first; b < std::min(first + 24, 0x100); ++b) bytes += static_cast<char>(b);
        workingParms.VersionInfo.comment = bytes;
        form->show({});
        view()->buttonOk->click();
        EXPECT_EQ(workingParms.VersionInfo.comment, bytes) << first;
    }

    form->show({});
    view()->textComment->clear();
    view()->textComment->setFocus();
    keyClick(view()->textComment, Qt::Key_unknown, QStringLiteral(u"\u20AC"));
    keyClick(view()->textComment, Qt::Key_unknown, QStringLiteral(u"\u03A9"));  // no Greek in the code page
    // U+1F600 takes two UTF-16 units in a QString yet becomes one question mark. insert() does not
    // pass through a key event, so the replacement has to cover that route as well.
    view()->textComment->insert(QStringLiteral(u"x\U0001F600y"));
    EXPECT_EQ(view()->textComment->text(), QStringLiteral(u"\u20AC?x?y"));
    view()->buttonOk->click();
    EXPECT_EQ(workingParms.VersionInfo.comment, "\x80?x?y");
}

TEST_F(EditorWindow, CancelAndCloseBoxCommitNothing) {
    const RadioParms before = workingParms;
    form->show({});
    type(field(Fd::ShortID), "42");
    view()->buttonCancel->click();
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(workingParms == before);
    EXPECT_FALSE(form->SaveChanges());  // closed: refuses

    // The second round closes the window itself instead of using the button; both routes drop the
    // typed 42.
    form->show({});
    type(field(Fd::ShortID), "42");
    view()->close();
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(workingParms == before);
}

// Unloaded from inside a box's event loop (another window's box, open over it), the editor keeps
// its widgets until the box has closed and the call that showed it has returned.
TEST_F(EditorWindow, UnloadedInsideABoxItsWidgetsOutliveTheBox) {
    form->show({});
    // A QPointer turns null when its widget is destroyed, so it can be tested after the delete; a
    // plain pointer would dangle.
    const QPointer<QWidget> widgets = view();
    // Delivers pending deferred deletes, as an event loop would. Called inside the handler, it
    // tries to free the view while the box is still open.
    auto turn = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        form->unload();
        turn();
        EXPECT_TRUE(widgets) << "freed while the box was open";
        return DefaultAnswer(request);
    });
    MsgBox("over the editor");
    // The first handler refers to locals of this test, so it must not stay installed after they
    // are gone.
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(widgets) << "the call that showed the box is still running";
    // MsgBox() has returned, so this turn is the first that may free the widgets.
    turn();
    EXPECT_FALSE(widgets);
}

TEST_F(EditorWindow, InvalidFrequencyKeepsTheWindowOpenOnTheField) {
    const RadioParms before = workingParms;
    form->show({});
    view()->tabModemRadioParms->setCurrentIndex(3);
    type(field(RxFreq(2)), "300");
    view()->buttonOk->click();
    EXPECT_TRUE(form->loaded());
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown()[0].title, "Frequency Out Of Range!");
    EXPECT_TRUE(workingParms == before);
    EXPECT_EQ(view()->tabModemRadioParms->currentIndex(), 3);
    // The rows have scrolled so that the faulty channel is in row 0, although its value was typed
    // into row 2.
    EXPECT_EQ(view()->focusWidget(), field(RxFreq(0))->textDigits());  // channel 3 scrolled to the top
    EXPECT_EQ(field(RxFreq(0))->Text(), "300.000000");
}

// Other windows name the field by its index; an index past the last field (255, the code a
// bandwidth fault has) shows the frequency rows scrolled to the end, not the bandwidth list.
TEST_F(EditorWindow, FrequencyInErrorOpensTheFrequencyRows) {
    struct Case {
        int16_t index;
        int top;
        Spinval* focused;
    };
    form->show({});
    // Index 15 is the transmit field of channel 15 and 20 the receive field of channel 4, counting
    // receive fields from 16. Channel 4 scrolls to the top row, but the list goes no further than
    // 12, so channel 15 appears in row 3, as 12 + 3 = 15. For 255 the list goes to its end and no
    // particular field is expected to have the focus.
    for (const Case& c :
         {Case{255, 12, nullptr}, Case{20, 4, field(RxFreq(0))}, Case{15, 12, field(TxFreq(3))}}) {
        // Each round starts from another tab and another focus, so a result left by the round
        // before cannot pass.
        view()->tabModemRadioParms->setCurrentIndex(0);
        field(Fd::ShortID)->textDigits()->setFocus();
        form->SelectFrequencyInError(c.index);
        EXPECT_EQ(view()->tabModemRadioParms->currentIndex(), 3) << c.index;
        EXPECT_EQ(form->editor().slider(Sl::FreqChannels).value, c.top) << c.index;
        if (c.focused) {
            EXPECT_EQ(view()->focusWidget(), c.focused->textDigits()) << c.index;
        }
        EXPECT_NE(view()->focusWidget(), view()->combos[static_cast<int>(Cb::ChanBandwidth)]) << c.index;
    }
}

TEST_F(EditorWindow, InvalidShortIdIsNotCommittedAndTakesTheFocus) {
    workingParms.Device0Parms.originAddress = 9;
    const RadioParms before = workingParms;
    form->show({});
    // 255 is refused and 254 accepted, which puts the upper limit between them.
    type(field(Fd::ShortID), "255");
    // Leaving the ID's tab shows that the refusal brings back tab 0 as well as setting the focus.
    view()->tabModemRadioParms->setCurrentIndex(2);
    EXPECT_FALSE(form->SaveChanges());
    EXPECT_TRUE(workingParms == before);
    EXPECT_EQ(view()->tabModemRadioParms->currentIndex(), 0);
    EXPECT_EQ(view()->focusWidget(), field(Fd::ShortID)->textDigits());
    view()->buttonOk->click();
    EXPECT_TRUE(form->loaded());
    type(field(Fd::ShortID), "254");
    EXPECT_TRUE(form->SaveChanges());
    EXPECT_EQ(workingParms.Device0Parms.originAddress, 254);
    EXPECT_EQ(workingParms.VersionInfo.shortId, 254);
}

TEST_F(EditorWindow, ChangingTheRadioTypeRefillsItsLists) {
    // The flag goes on before the form opens; the radio type list is then usable, though just
    // while its tab is in front.
    productionFlag = true;
    form->show({});
    QComboBox* types = view()->combos[static_cast<int>(Cb::RadioType)];
    QComboBox* ranges = view()->combos[static_cast<int>(Cb::RadioRange)];
    QComboBox* bandwidths = view()->combos[static_cast<int>(Cb::ChanBandwidth)];
    EXPECT_EQ(ranges->currentText(), "5");
    EXPECT_FALSE(types->isEnabled());  // its frame is off while another tab shows
    view()->tabModemRadioParms->setCurrentIndex(2);
    EXPECT_TRUE(types->isEnabled());
    types->setFocus();
    // The arrow key moves the combo box the way a user would, to the next type. The range,
    // bandwidth and baud rate lists must then show entries that fit the new type.
    keyClick(types, Qt::Key_Down);  // VHF
    EXPECT_EQ(types->currentText(), "VHF");
    EXPECT_EQ(ranges->count(), 5);
    EXPECT_EQ(ranges->currentText(), "5");
    EXPECT_EQ(bandwidths->currentText(), "12.5 kHz");
    EXPECT_EQ(view()->combos[static_cast<int>(Cb::NetBaudRate)]->currentText(), "9600 Half Chan");
}

TEST_F(EditorWindow, DoubleClickDragCopiesOntoFieldsThatTakeDrops) {
    form->show({});
    view()->tabModemRadioParms->setCurrentIndex(3);
    Spinval* rx = field(RxFreq(1));
    Spinval* tx = field(TxFreq(1));
    EXPECT_TRUE(view()->dropOnto(tx, rx));
    EXPECT_EQ(tx->Text(), rx->Text());
    EXPECT_EQ(view()->focusWidget(), tx->textDigits());
    // Moves the field texts into editParms, so the copied frequency can be checked as a number
    // without pressing OK.
    form->editor().ReadParameters();
    EXPECT_EQ(form->editor().editParms.RadioInfo.channels[1].txFrequency,
              workingParms.RadioInfo.channels[1].rxFrequency);
    // The serial number and the board revision refuse a drop, yet the serial number can be a
    // source, as the copy into the comment shows.
    EXPECT_FALSE(view()->dropOnto(view()->textSerNum, view()->textComment));
    EXPECT_FALSE(view()->dropOnto(field(Fd::ModemBoardRev), rx));
    EXPECT_TRUE(view()->dropOnto(view()->textComment, view()->textSerNum));
    EXPECT_EQ(view()->textComment->text(), view()->textSerNum->text());
}

TEST_F(EditorWindow, PositionIsKeptOnlyOnceOpened) {
    const std::string ini = dir.path("talvoragx.ini");
    // The file counts 15 units to the pixel: 300 and 150 give the position (20, 10), and (40, 30)
    // is written back as 600 and 450.
    ASSERT_TRUE(WriteIniValue(ini, "Radio Parms Window", "Left", 300));
    ASSERT_TRUE(WriteIniValue(ini, "Radio Parms Window", "Top", 150));
    form->RestoreFormParameters(ini, "Radio Parms Window");
    // The form has not been opened yet, so saving writes nothing, even though a position was
    // restored.
    form->SaveFormParameters(dir.path("other.ini"), "Radio Parms Window");
    EXPECT_TRUE(test::readFile(dir.path("other.ini")).empty());
    form->show({});
    EXPECT_EQ(form->view()->pos(), QPoint(20, 10));
    form->view()->move(40, 30);
    form->unload();
    // Saving after unload() still writes the last position, so the form must keep it beyond the
    // life of its widgets.
    form->SaveFormParameters(ini, "Radio Parms Window");
    EXPECT_EQ(ReadIniValue(ini, "Radio Parms Window", "Left", ""), "600");
    EXPECT_EQ(ReadIniValue(ini, "Radio Parms Window", "Top", ""), "450");
}

TEST_F(EditorWindow, UpdateChangesShowsTheDocumentAgain) {
    form->UpdateChanges();  // closed: nothing to do
    EXPECT_FALSE(form->loaded());
    form->show({});
    type(field(Fd::ShortID), "77");
    // The document changes behind the open editor. UpdateChanges() loads it again, and the typed
    // 77, never saved, gives way to 12.
    workingParms.Device0Parms.originAddress = 12;
    form->UpdateChanges();
    EXPECT_EQ(field(Fd::ShortID)->Text(), "12");
}

// Runs the editor as a tool window of the shell; each test calls start() before it touches main.
class EditorInShell : public test::ShellTest {};

TEST_F(EditorInShell, EditSetupOpensTheEditorAndMarksTheData) {
    start();
    ASSERT_TRUE(main->action("menuEditSetup")->isEnabled());
    ASSERT_TRUE(main->action("Parms")->isEnabled());
    main->dataChanged = false;
    main->RunCommand("menuEditSetup");
    ToolWindow* editor = main->windows().get(WindowId::formRadioParms);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->loaded());
    EXPECT_TRUE(main->dataChanged);
    main->dataChanged = false;
    main->RunCommand("Parms");  // already open: only to the front
    EXPECT_FALSE(main->dataChanged);
    EXPECT_TRUE(editor->SaveChanges());
    editor->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// OK and Cancel hand the front back to the window that was in front before the editor, not to the
// window opened last, and at once: a window that acts right after them (or while the closed editor
// waits to be freed) must not find the hidden editor still in front.
TEST_F(EditorInShell, ClosingTheEditorGivesTheFrontBackToTheWindowBeforeIt) {
    start();
    main->show();
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        QMdiSubWindow* before = main->mdiArea()->addSubWindow(new QWidget);
        before->show();
        // Opened last, this window would get the front if the order of opening decided; activating
        // the other one makes that the window before the editor.
        QMdiSubWindow* later = main->mdiArea()->addSubWindow(new QWidget);
        later->show();
        main->mdiArea()->setActiveSubWindow(before);
        main->RunCommand("menuEditSetup");
        auto* editor = static_cast<formRadioParms*>(main->windows().get(WindowId::formRadioParms));
        ASSERT_TRUE(editor && editor->loaded());
        // Without this the final check could pass with the front never having moved.
        ASSERT_NE(main->mdiArea()->activeSubWindow(), before);
        (std::string(button) == "OK" ? editor->view()->buttonOk : editor->view()->buttonCancel)->click();
        ASSERT_FALSE(editor->loaded());
        // Checked before the editor's widgets are freed and again after, since freeing a subwindow
        // can shift the front too.
        EXPECT_EQ(main->mdiArea()->activeSubWindow(), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main->mdiArea()->activeSubWindow(), before);
        delete before;
        delete later;
    }
}

// With the editor closed, a program whose document fails the frequency check opens the editor on
// the frequency at fault, not on its first tab.
TEST_F(EditorInShell, ProgramOfABadFrequencyOpensTheEditorOnIt) {
    start();
    main->show();
    workingParms = ValidDocument();
    // 300 MHz on channel 5 is out of range for this UHF document; the other channels pass, so the
    // fault can be placed on that one field.
    workingParms.RadioInfo.channels[5].txFrequency = 300000000;
    main->RunCommand("menuEditProgram");
    auto* transfer = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
    ASSERT_TRUE(transfer && transfer->loaded());
    portPrimary().timerCtrl_Timer();  // the DSR line is seen on the port's tick
    transfer->window()->buttonOk_Click();
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown()[0].title, "Frequency Out Of Range!");
    auto* editor = static_cast<formRadioParms*>(main->windows().get(WindowId::formRadioParms));
    ASSERT_TRUE(editor->loaded());
    EXPECT_EQ(editor->view()->tabModemRadioParms->currentIndex(), 3);
    // Channel 5 is scrolled to the top, which puts its transmit field in row 0.
    EXPECT_EQ(editor->editor().slider(Sl::FreqChannels).value, 5);
    EXPECT_EQ(editor->view()->focusWidget(),
              editor->view()->fields[static_cast<int>(TxFreq(0))]->textDigits());
    editor->unload();
    transfer->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
