// The parameter editor window offscreen: typing, choosing, OK, Cancel, drag-copy, the position it
// keeps, and the shell's command that opens it.
#include "editors/formradioparms.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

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

using namespace tgx;

namespace {

void keyClick(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget* w, const QString& text) {
    for (QChar ch : text) keyClick(w, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_Period, ch);
}

class EditorWindow : public test::FreshDeckTables {
  protected:
    ScriptedMessageBoxes boxes;
    std::unique_ptr<formRadioParms> form = std::make_unique<formRadioParms>(nullptr);

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        decimalSeparator = ".";
        InitRadioTables();
        RadioParms& p = workingParms;
        p.RadioInfo.radioType = 0;
        p.RadioInfo.radioRange = 5;
        BuildDefaultParameters(p, true);
        p.VersionInfo.modemTypeCode = 2;
        p.VersionInfo.firmwareVersion = 221;
        p.RadioInfo.channelBandwidth = 1;
        p.Device0Parms.netBaudRate = 7;
        p.Device0Parms.txControlledFanValue = 0;
        p.Device0Parms.channelSelectVoltageValue = 0;
        SetDefaultFrequencies(p);
        SetBandwidthSelection(p);
    }
    void TearDown() override {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        productionFlag = freqWarpEnabled = false;
        test::FreshDeckTables::TearDown();
    }
    RadioParmsView* view() { return form->view(); }
    Spinval* field(Fd id) { return view()->fields[static_cast<int>(id)]; }
    void type(Spinval* f, const QString& text) {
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
    view()->show();
    for (Sl id : {Sl::CwidInterval, Sl::ActivityTimeout, Sl::SuspendPeriod, Sl::ExtTxTurnOn}) {
        QLabel* label = view()->sliderLabels[static_cast<int>(id)];
        EXPECT_TRUE(label->isVisible());  // laid out beside its slider
        EXPECT_EQ(label->text(), form->editor().slider(id).label);
    }
    EXPECT_EQ(view()->sliderLabels[static_cast<int>(Sl::ActivityTimeout)]->text(), "5");
    EXPECT_EQ(field(RxFreq(0))->Text(),
              QString::fromStdString(FormatFreqHz(before.RadioInfo.channels[0].rxFrequency)));
    view()->tabModemRadioParms->setCurrentIndex(3);
    type(field(TxFreq(1)), "455.125");
    EXPECT_EQ(workingParms, before);  // nothing committed before OK
    view()->buttonOk->click();
    EXPECT_FALSE(form->loaded());
    EXPECT_EQ(workingParms.RadioInfo.channels[1].txFrequency, 455125000);
    RadioParms expected = before;
    expected.RadioInfo.channels[1].txFrequency = 455125000;
    EXPECT_TRUE(workingParms == expected);
}

TEST_F(EditorWindow, CancelAndCloseBoxCommitNothing) {
    const RadioParms before = workingParms;
    form->show({});
    type(field(Fd::ShortID), "42");
    view()->buttonCancel->click();
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(workingParms == before);
    EXPECT_FALSE(form->SaveChanges());  // closed: refuses

    form->show({});
    type(field(Fd::ShortID), "42");
    view()->close();
    EXPECT_FALSE(form->loaded());
    EXPECT_TRUE(workingParms == before);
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
    EXPECT_EQ(view()->focusWidget(), field(RxFreq(0))->textDigits());  // channel 3 scrolled to the top
    EXPECT_EQ(field(RxFreq(0))->Text(), "300.000000");
}

TEST_F(EditorWindow, InvalidShortIdIsNotCommittedAndTakesTheFocus) {
    workingParms.Device0Parms.originAddress = 9;
    const RadioParms before = workingParms;
    form->show({});
    type(field(Fd::ShortID), "255");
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
    form->editor().ReadParameters();
    EXPECT_EQ(form->editor().editParms.RadioInfo.channels[1].txFrequency,
              workingParms.RadioInfo.channels[1].rxFrequency);
    EXPECT_FALSE(view()->dropOnto(view()->textSerNum, view()->textComment));
    EXPECT_FALSE(view()->dropOnto(field(Fd::ModemBoardRev), rx));
    EXPECT_TRUE(view()->dropOnto(view()->textComment, view()->textSerNum));
    EXPECT_EQ(view()->textComment->text(), view()->textSerNum->text());
}

TEST_F(EditorWindow, PositionIsKeptOnlyOnceOpened) {
    const std::string ini = dir.path("talvoragx.ini");
    WriteIniValue(ini, "Radio Parms Window", "Left", 300);
    WriteIniValue(ini, "Radio Parms Window", "Top", 150);
    form->RestoreFormParameters(ini, "Radio Parms Window");
    form->SaveFormParameters(dir.path("other.ini"), "Radio Parms Window");
    EXPECT_TRUE(test::readFile(dir.path("other.ini")).empty());
    form->show({});
    EXPECT_EQ(form->view()->pos(), QPoint(20, 10));
    form->view()->move(40, 30);
    form->unload();
    form->SaveFormParameters(ini, "Radio Parms Window");
    EXPECT_EQ(ReadIniValue(ini, "Radio Parms Window", "Left", ""), "600");
    EXPECT_EQ(ReadIniValue(ini, "Radio Parms Window", "Top", ""), "450");
}

TEST_F(EditorWindow, UpdateChangesShowsTheDocumentAgain) {
    form->UpdateChanges();  // closed: nothing to do
    EXPECT_FALSE(form->loaded());
    form->show({});
    type(field(Fd::ShortID), "77");
    workingParms.Device0Parms.originAddress = 12;
    form->UpdateChanges();
    EXPECT_EQ(field(Fd::ShortID)->Text(), "12");
}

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

}  // namespace
