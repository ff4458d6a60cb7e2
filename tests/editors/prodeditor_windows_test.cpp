// The production editors as the main window shows them: the Production Test menu and its test-file
// commands around the test record editor, the DAC values editor with the tuning and production test
// windows it tells, the About window's key chord for the radio-spec editor, and the places the
// modeless editors keep in the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/radiospecfile.h"
#include "core/testfile.h"
#include "editors/formdacvals.h"
#include "editors/formprodfreqs.h"
#include "editors/formradspecs.h"
#include "shell/formabout.h"
#include "shell/shell_fixture.h"
#include "windowbase/fielddrag.h"

namespace tgx::test {
namespace {

// Types as a user would, through key events to the field's inner text widget, so that the field's
// own key handling is exercised. The selection makes the first key replace the old text, and
// sendEvent is synchronous, so callers can read the result at once.
void typeInto(Spinval* f, const QString& text) {
    f->textDigits()->setFocus();
    f->textDigits()->selectAll();
    for (QChar ch : text) {
        // A digit maps by offset, '7' to Qt::Key_0 + 7. Anything other than a digit or a minus
        // goes out as the period key, so the text should hold digits, '-' and '.' alone.
        const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue()
                        : ch == '-'  ? Qt::Key_Minus
                                     : Qt::Key_Period;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(f->textDigits(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(f->textDigits(), &release);
    }
}

// The result refers into the record passed in, so that record must outlive it.
const RadioSpecPoint& entry(const TransceiverParms& r, int type, int range, int point) {
    return r.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, point))];
}

// The tuning or production test window as the DAC editor sees it.
class FakeDacPeer : public FakeToolWindow, public DacValuesPeer {
  public:
    using FakeToolWindow::FakeToolWindow;
    void UpdateDacValues() override { ++updates; }
    bool displayQ657Dacs() const override { return q657; }
    int updates = 0;
    bool q657 = false;
};

// Drives the editors together with the main window and checks the globals they commit to:
// testParms, dacDefaults and workingRadioSpecs.
class ProdEditors : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        decimalSeparator = ".";
    }
    void TearDown() override {
        // The radio-spec editor is a top-level window, so a test that stops early could leave one
        // behind; it goes before the base fixture is torn down. dacDefaults is global and would
        // carry over into the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* specs = dynamic_cast<formRadSpecs*>(w)) delete specs;
        ShellTest::TearDown();
        dacDefaults = {};
    }
    void startInProduction() {
        start();
        main->show();
        // The flag changes after the window was built, so the menus have to be gated again to
        // follow it.
        productionFlag = true;
        main->ApplyMenuGating();
    }
    formProdFreqs* prodFreqs() {
        return dynamic_cast<formProdFreqs*>(main->windows().get(WindowId::formProdFreqs));
    }
    formDacVals* dacVals() { return dynamic_cast<formDacVals*>(main->windows().get(WindowId::formDacVals)); }
    // Swaps in a fake for the window. The factory's caller gets ownership through the unique_ptr;
    // peers keeps a plain pointer, which is null until the factory has run and valid as long as
    // the window lives.
    void peerWindow(WindowId id) {
        SetToolWindowFactoryForTests(id, [this, id](ShellHost&) {
            auto w = std::make_unique<FakeDacPeer>(ToolWindowInfo(id).name, log);
            peers[static_cast<int>(id)] = w.get();
            return w;
        });
    }
    std::array<FakeDacPeer*, kWindowCount> peers{};
};

TEST_F(ProdEditors, ProductionMenuOpensTheTestRecordEditorAndOkCommitsIt) {
    start();
    EXPECT_FALSE(main->action("menuTestEdit")->isEnabled());  // field mode
    productionFlag = true;
    main->ApplyMenuGating();
    ASSERT_TRUE(main->action("menuTestEdit")->isEnabled());
    main->RunCommand("menuTestEdit");
    formProdFreqs* w = prodFreqs();
    ASSERT_TRUE(w && w->loaded());
    ProdFreqsView* v = w->view();
    EXPECT_EQ(v->windowTitle(), "Edit Production Parameters");
    EXPECT_EQ(v->list(PfList::RadioType)->currentData().toInt(), testParms.radioType);

    const TransceiverParms before = testParms;
    // The signal is emitted by hand because setting a combo box's index from code does not send
    // activated.
    emit v->list(PfList::RadioType)->activated(2);  // 900 MHz: ranges 4 and 5
    EXPECT_EQ(v->list(PfList::RadioRange)->count(), 2);
    typeInto(v->field(PfField::RxFreq0), "928.5");
    v->tabProductionFreqs->setCurrentIndex(1);
    EXPECT_FALSE(v->frames[static_cast<int>(PfFrame::FrequencySettings)]->isEnabled());
    EXPECT_TRUE(v->frames[static_cast<int>(PfFrame::PwrSettings)]->isEnabled());
    typeInto(v->field(PfField::GainAdj), "123");
    main->RunCommand("menuTestEdit");  // open: only to the front
    // The same view pointer shows that the window was not rebuilt, so the typed 928.5 and 123 are
    // still there for OK to commit.
    EXPECT_EQ(prodFreqs()->view(), v);
    v->buttonOk->click();
    EXPECT_FALSE(w->loaded());
    EXPECT_EQ(testParms.radioType, 2);
    EXPECT_EQ(entry(testParms, 2, testParms.radioRange, 0).rxFrequency, 928500000);
    EXPECT_EQ(testParms.rxGain, 123);
    EXPECT_EQ(entry(testParms, 0, 0, 0), entry(before, 0, 0, 0));

    main->RunCommand("menuTestEdit");
    typeInto(prodFreqs()->view()->field(PfField::RxFreq0), "900");
    prodFreqs()->view()->buttonCancel->click();
    EXPECT_EQ(entry(testParms, 2, testParms.radioRange, 0).rxFrequency, 928500000);
}

TEST_F(ProdEditors, TestFileCommandsTakeTheOpenEditorAlong) {
    startInProduction();
    TransceiverParms other = testParms;
    other.radioType = 0;
    other.radioRange = 3;
    other.rxGain = 44;
    // The cast is legal because other is a non-const local; entry() merely hands it out as const.
    const_cast<RadioSpecPoint&>(entry(other, 0, 3, 1)).txFrequency = 433125000;
    const std::string otherFile = dir.path("other.tst");
    ASSERT_TRUE(SaveTestFile(otherFile, other));

    main->RunCommand("menuTestEdit");
    ProdFreqsView* v = prodFreqs()->view();
    typeInto(v->field(PfField::GainAdj), "55");
    // The answer is queued beforehand, because the command asks for the file name while it runs.
    dialogs.queueAnswer(otherFile);
    main->RunCommand("menuTestOpen");  // replaces the unsaved edits
    EXPECT_EQ(v->field(PfField::TxFreq1)->Text(), "433.125000");
    EXPECT_EQ(v->field(PfField::GainAdj)->Text(), "44");

    // No answer is queued for the save, so it has to go to the file opened before. The saved gain
    // of 44 also shows that the 55 typed before the open was dropped.
    typeInto(v->field(PfField::TxFreq1), "434");
    main->RunCommand("menuTestSave");  // commits the editor first
    EXPECT_TRUE(prodFreqs()->loaded());
    TransceiverParms saved = defaultRadioSpecs;
    ASSERT_TRUE(LoadTestFile(saved, otherFile));
    EXPECT_EQ(entry(saved, 0, 3, 1).txFrequency, 434000000);
    EXPECT_EQ(saved.rxGain, 44);
}

TEST_F(ProdEditors, DacEditorCommitsAndTellsTheOpenTuningWindows) {
    peerWindow(WindowId::formTune);
    peerWindow(WindowId::formProdTest);
    startInProduction();
    FakeDacPeer* tune = peers[static_cast<int>(WindowId::formTune)];
    FakeDacPeer* prodTest = peers[static_cast<int>(WindowId::formProdTest)];
    // The two fakes split the conditions: tune reports Q657 but is not loaded, prodTest is loaded
    // without Q657. The flag still disables the modulation fields, while UpdateDacValues reaches
    // the loaded window alone.
    prodTest->isLoaded = true;
    tune->q657 = true;
    // Distinct numbers show where the values come from. The default button then sets the power row
    // to 75, while the disabled modulation row keeps 4, 5, 6 from testParms through to the commit.
    testParms.powerDacAdj = {1, 2, 3};
    testParms.modDacAdj = {4, 5, 6};

    dacVals()->show({});
    DacValsView* v = dacVals()->view();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->buttonDefault->isHidden());
    EXPECT_FALSE(v->fields[DacGridField(DacRow::Modulation, 0)]->isEnabled());  // a Q657 run
    EXPECT_TRUE(v->fields[DacGridField(DacRow::Power, 0)]->isEnabled());
    v->buttonDefault->click();
    EXPECT_EQ(v->fields[DacGridField(DacRow::Power, 1)]->Text(), "75");
    EXPECT_EQ(dacDefaults, DacDefaults{});  // not before OK
    typeInto(v->fields[kDacFreqWarpAdj], "-12");
    v->buttonOk->click();
    EXPECT_FALSE(dacVals()->loaded());
    EXPECT_EQ(dacDefaults.powerDac, (Triple{75, 75, 75}));
    EXPECT_EQ(dacDefaults.modulationDac, (Triple{4, 5, 6}));
    EXPECT_EQ(dacDefaults.freqWarpAdj, -12);
    EXPECT_EQ(prodTest->updates, 1);
    EXPECT_EQ(tune->updates, 0);  // not loaded

    const DacDefaults committed = dacDefaults;
    dacVals()->show({});
    typeInto(dacVals()->view()->fields[kDacGainAdj], "9");
    dacVals()->view()->buttonCancel->click();
    EXPECT_EQ(dacDefaults, committed);
}

TEST_F(ProdEditors, DacEditorTakesValuesCommittedWhileItWasBehind) {
    startInProduction();
    dacVals()->show({});
    QMdiSubWindow* dacSub = main->mdiArea()->activeSubWindow();
    typeInto(dacVals()->view()->fields[kDacGainAdj], "9");
    main->RunCommand("menuTestEdit");  // another window comes to the front
    ASSERT_NE(main->mdiArea()->activeSubWindow(), dacSub);

    main->mdiArea()->setActiveSubWindow(dacSub);  // nothing new: the typing stays
    EXPECT_EQ(dacVals()->view()->fields[kDacGainAdj]->Text(), "9");
    main->RunCommand("menuTestEdit");
    dacDefaults.powerDac[2] = 42;  // as the production test window's F2 does
    // A committed value that changed behind the editor makes it reload as a whole on focus: 42
    // appears and the uncommitted 9 gives way to 0.
    dacVals()->focus();
    EXPECT_EQ(dacVals()->view()->fields[DacGridField(DacRow::Power, 2)]->Text(), "42");
    EXPECT_EQ(dacVals()->view()->fields[kDacGainAdj]->Text(), "0");
}

TEST_F(ProdEditors, EditorsKeepTheirPlaceOnlyWhenOpenedInTheRun) {
    // Places are stored at 15 units to the pixel: Left 15 and Top 450 open at (1, 30), and a move
    // to (40, 50) is kept as 600 and 750.
    writeFile(
        ini(),
        "[Default DAC Window]\r\nLeft=15\r\nTop=450\r\n[Production Freq Window]\r\nLeft=15\r\nTop=15\r\n");
    start();  // field mode: a production run keeps its settings in the working folder
    main->show();
    dacVals()->show({});
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    EXPECT_EQ(sub->pos(), QPoint(1, 30));
    sub->move(40, 50);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), "Default DAC Window", "Left", ""), "600");
    EXPECT_EQ(ReadIniValue(ini(), "Default DAC Window", "Top", ""), "750");
    // The pair Left=15, Top=15 stood in the production section alone, since the DAC section began
    // with Top=450. Finding it shows that a window not opened in the run keeps its stored place.
    EXPECT_EQ(readFile(ini()).find("Left=15\r\nTop=15") != std::string::npos, true);
}

formRadSpecs* OpenRadSpecs() {
    // The editor is a window of its own, so it is looked for among the top-level widgets; the
    // loaded test passes over one that is closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* specs = dynamic_cast<formRadSpecs*>(w); specs && specs->loaded) return specs;
    return nullptr;
}

TEST_F(ProdEditors, AboutKeyChordOpensTheRadioSpecEditorWhichSavesOnOk) {
    start();
    main->show();
    main->RunCommand("menuHelpAbout");
    formAboutMorl* about = main->findChild<formAboutMorl*>();
    ASSERT_NE(about, nullptr);
    QShortcut* chord = about->findChild<QShortcut*>();
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->key(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F11));
    emit chord->activated();
    // A QPointer turns null when the form is deleted, which the wait below uses to see it gone.
    QPointer<formRadSpecs> specs = OpenRadSpecs();
    ASSERT_TRUE(specs);
    EXPECT_TRUE(specs->isModal());
    EXPECT_EQ(specs->windowTitle(), "Setup Default Radio Frequencies and CNs");

    typeInto(specs->field(RsColumn::RxFreq, 1), "455.5");
    // The edit was made in range 0. Going to range 3 fills the fields from that range's entry, and
    // the 455.5 must survive out of sight until OK writes it to range 0, in memory and in the
    // file.
    emit specs->comboRadioRange->activated(3);
    EXPECT_EQ(specs->field(RsColumn::RxFreq, 1)->NumVal(), entry(workingRadioSpecs, 0, 3, 1).rxFrequency);
    boxes.queueAnswer(MsgResult::Ok);
    specs->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return specs.isNull(); }));
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 1).rxFrequency, 455500000);
    TransceiverParms reread;
    ASSERT_TRUE(LoadRadioSpecs(reread, RadioSpecsFileName()));
    EXPECT_EQ(entry(reread, 0, 0, 1).rxFrequency, 455500000);
    about->close();
}

// The editor is a window of its own over the About box: it takes the keyboard as it opens, and the
// About box has it back once the editor closes.
TEST_F(ProdEditors, RadioSpecEditorTakesTheKeyboardAndGivesItBackToTheAboutBox) {
    start();
    showPastSplash();
    main->RunCommand("menuHelpAbout");
    QPointer<formAboutMorl> about = main->findChild<formAboutMorl*>();
    ASSERT_TRUE(about);
    // Window activation arrives through events, so they are processed before each look at the
    // active window. The assertion makes sure that the About box had the keyboard first; otherwise
    // getting it back would prove nothing.
    about->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), about.data());
    emit about->findChild<QShortcut*>()->activated();
    QPointer<formRadSpecs> specs = OpenRadSpecs();
    ASSERT_TRUE(specs);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), specs.data());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && specs->isAncestorOf(focus));
    boxes.queueAnswer(MsgResult::Ok);
    specs->buttonCancel->click();
    ASSERT_TRUE(runEventsUntil([&] { return specs.isNull(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), about.data());
    about->close();
}

TEST_F(ProdEditors, RadioSpecEditorClosedByItsBoxDropsTheEditsWithoutAQuestion) {
    start();
    const TransceiverParms before = workingRadioSpecs;
    QPointer<formRadSpecs> specs = formRadSpecs::Open(main.get());
    typeInto(specs->field(RsColumn::TxCN, 0), "99");
    boxes.queueAnswer(MsgResult::Cancel);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(specs, &escape);  // the Cancel button's question, answered Cancel
    EXPECT_TRUE(specs->loaded);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Exit without saving any changes?");
    // Closing the window directly goes round the Cancel button's question: no answer is queued,
    // and the count of boxes must stay at the one that Escape raised.
    specs->close();
    ASSERT_TRUE(runEventsUntil([&] { return specs.isNull(); }));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(workingRadioSpecs, before);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(RadioSpecsFileName())));
}

// Double-click starts the drag of that very field; the drop hands its text to the target, which takes
// it under its own type, and the value goes with the target's entry.
TEST_F(ProdEditors, DraggedFieldTextReachesTheTargetsEntry) {
    std::vector<Spinval*> dragged;
    // Puts a recorder in place of the real drag, which would wait for the mouse in a loop of its
    // own.
    FieldDragCopy::SetDragStarterForTests([&dragged](Spinval* f) { dragged.push_back(f); });
    start();
    QPointer<formRadSpecs> specs = formRadSpecs::Open(main.get());
    Spinval* midTx = specs->field(RsColumn::TxFreq, 1);
    Spinval* highRx = specs->field(RsColumn::RxFreq, 2);
    Spinval* lowCn = specs->field(RsColumn::RxCN, 0);
    typeInto(midTx, "456.25");
    doubleClick(midTx->textDigits());
    ASSERT_EQ(dragged, std::vector<Spinval*>{midTx});
    ASSERT_TRUE(FieldDragCopy::dropOnto(highRx, midTx));
    EXPECT_EQ(highRx->Text(), "456.250000");
    // QWidget::focusWidget gives the child last focused inside this window, so the check does not
    // depend on the window being active.
    EXPECT_EQ(specs->focusWidget(), highRx->textDigits());
    // The target is the first argument, the source the second. What a byte field makes of
    // "456.250000" is read back instead of spelled out; the later check is that OK commits what
    // the field showed.
    ASSERT_TRUE(FieldDragCopy::dropOnto(lowCn, midTx));  // the MHz text, as a byte field holds it
    const QString heldByCn = lowCn->Text();
    boxes.queueAnswer(MsgResult::Ok);
    specs->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return specs.isNull(); }));
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 2).rxFrequency, 456250000);
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 0).rxCn, heldByCn.toInt());
    // An empty starter takes the recorder off, as it refers to the local vector and must not be
    // called once that is gone.
    FieldDragCopy::SetDragStarterForTests({});
}

}  // namespace
}  // namespace tgx::test
