// The Tune Radio window through the main window: the menu command, the deck controls and the
// tests they allow, the Close button that resets the modem first, the programming run it leaves
// behind when closed, and what it keeps in the settings file and "tune.ini".
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "core/fileload.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "editors/formdacvals.h"
#include "platform/progdir.h"
#include "simmodem/testmode.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/query_fixture.h"
#include "tuning/formtune.h"

namespace tgx::test {

// The mode flags and the two radio records used here are globals, so a test starts with neither
// mode on and switches on the one it needs before it calls open().
class TuneWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        modem.prefer("testmode");
        workingParms = ModemRecord();
    }
    void TearDown() override {
        // Globals outlive the fixture. A productionFlag left set would enable the menu command in
        // the next test, where it is expected to start out disabled.
        engineeringFlag = productionFlag = false;
        workingParms = currentParms = RadioParms{};
        QueryTest::TearDown();
    }
    // The cast is unchecked and relies on the formTune identifier belonging to a TuneWindow entry.
    // The entry is separate from its window and is still used for saving after the window has been
    // unloaded.
    TuneWindow* entry() { return static_cast<TuneWindow*>(tool(WindowId::formTune)); }
    formTune* window() { return entry() ? entry()->window() : nullptr; }
    // Menu gating is applied again here because it depends on the mode flags, so set those before
    // the call. The result is null unless the window exists and is loaded, which is why callers
    // assert on it before using it.
    formTune* open() {
        main->ApplyMenuGating();
        main->RunCommand("menuTestTune");
        QCoreApplication::processEvents();
        return window() && window()->loaded() ? window() : nullptr;
    }
    // Picks the deck by its item data, not its row. Qt's setCurrentIndex does not emit the signal
    // for a user's choice, so the click handler is called by hand.
    void selectType(formTune* w, int type) {
        w->comboRadioType->setCurrentIndex(w->comboRadioType->findData(type));
        w->comboRadioType_Click();
    }
};

TEST_F(TuneWindowTest, TheMenuCommandOpensTheWindowInProductionMode) {
    main->ApplyMenuGating();
    // Neither mode flag is set yet, so gating has to leave the command disabled. open() gates
    // again after productionFlag is set.
    EXPECT_FALSE(main->action("menuTestTune")->isEnabled());
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(main->action("menuTestTune")->isEnabled());
    EXPECT_EQ(w->labelTestTitle->text(), "Connect Modem to Computer and Supply Power.");
    EXPECT_EQ(w->comboChanBandwidth->currentText(), "12.5 kHz");
    EXPECT_TRUE(w->comboRadioType->isEnabled());
}

// The window's box tells a tune file it could not read by the file's name as the user wrote it.
TEST_F(TuneWindowTest, ItsBoxNamesATuneFileAsWritten) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    const std::string name = dir.path("Übertragung-ß-日本.tst");
    // The refusal text goes straight to the window through its TuneHost interface, so no such file
    // has to exist on disk.
    static_cast<TuneHost&>(*w).message(FileRefusedText("test file", name, {FileLoadStatus::Refused, {}, {}}));
    // An assertion rather than an expectation, because the next line indexes the first box.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(ShownText(boxes.shown()[0]), "The test file " + name + " could not be read.");
}

TEST_F(TuneWindowTest, ANarrowBandDeckAfterAWideBandOneOffersTheBandwidthAndItsTestsAgain) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    // The two tests get opposite ticks, so a restore that simply ticked or cleared both boxes
    // would fail at the end.
    w->checkTests[0]->setChecked(true);
    w->checkTests[4]->setChecked(false);
    selectType(w, 3);  // Q657
    EXPECT_FALSE(w->comboChanBandwidth->isEnabled());
    EXPECT_TRUE(w->optionSa7026Synth->isChecked());
    EXPECT_FALSE(w->checkTests[0]->isEnabled() || w->checkTests[0]->isChecked());
    EXPECT_FALSE(w->checkTests[4]->isEnabled());
    // If this second wide-band deck stored the boxes again, the cleared tick of test 0 would
    // replace the operator's choice and the box would come back unticked below.
    selectType(w, 4);  // another wide-band deck keeps what the operator had chosen
    selectType(w, 2);  // Q690
    EXPECT_TRUE(w->comboChanBandwidth->isEnabled());
    EXPECT_TRUE(w->checkTests[0]->isEnabled());
    EXPECT_TRUE(w->checkTests[0]->isChecked());
    EXPECT_TRUE(w->checkTests[4]->isEnabled());
    EXPECT_FALSE(w->checkTests[4]->isChecked());
}

TEST_F(TuneWindowTest, FcAndFrontEndTestsFollowTheDeckAndSynthesizer) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    selectType(w, 1);  // Q620
    // setChecked does not emit clicked, so optionSynth_Click is called to apply the new
    // synthesizer to the test boxes.
    w->optionSa7025Synth->setChecked(true);
    w->optionSynth_Click();
    EXPECT_FALSE(w->checkTests[6]->isEnabled());
    EXPECT_TRUE(w->checkTests[9]->isEnabled());
    w->optionSa7026Synth->setChecked(true);
    w->optionSynth_Click();
    for (int test : {6, 7, 10, 11})
        EXPECT_TRUE(w->checkTests[static_cast<size_t>(test)]->isEnabled()) << test;
    // Deck 0 turns off the whole range 6 to 11, including test 9, which stayed available on deck 1
    // with the other synthesizer.
    selectType(w, 0);
    for (int test = 6; test <= 11; ++test)
        EXPECT_FALSE(w->checkTests[static_cast<size_t>(test)]->isEnabled()) << test;
    // isVisibleTo asks whether the picture would show if the window were shown, so the answer does
    // not depend on the window being on screen. The picture is expected exactly when the range's
    // data is 0.
    EXPECT_EQ(w->pictureRxHighLow->isVisibleTo(w), w->comboRadioRange->currentData().toInt() == 0);
}

// A window that never read the modem (its run not started) told it nothing: Close resets nothing and
// closes at once. A run's own reset at its end is the run's (tune_test.cpp).
TEST_F(TuneWindowTest, CloseOfAWindowThatReadNoModemSendsNothing) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    // Drops whatever opening the window sent, so that the list compared below holds just what
    // Close caused.
    modem.commands.clear();
    w->buttonClose->click();
    // The condition fetches the window afresh on each pass instead of using w, since closing may
    // leave no window to ask.
    ASSERT_TRUE(runEventsUntil([&] { return !window() || !window()->loaded(); }, 8000)) << boxTexts();
    EXPECT_EQ(modem.commands, std::vector<std::string>{});
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(TuneWindowTest, AClosedWindowIsNoLongerToldOfTheProgrammingItStarted) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->programParms(ModemRecord(), ParmsRdWrMode::WriteCurrentProduction, 1));
    auto* rdwr = static_cast<ParmsRdWrWindow*>(tool(WindowId::formParmsRdWr));
    ASSERT_TRUE(rdwr->loaded());
    // Deregistering reports whether the window was registered, but it also removes it. The next
    // line therefore registers it again, so that Unload has something to withdraw.
    ASSERT_TRUE(rdwr->window()->DeRegisterForProgComplete(w)) << "registered by the programming run";
    rdwr->window()->RegisterForProgComplete(w);
    w->Unload();
    EXPECT_FALSE(rdwr->window()->DeRegisterForProgComplete(w))
        << "the closed window withdrew its registration";
}

TEST_F(TuneWindowTest, SettingsKeepTheSelectionAndEngineeringModeWritesTuneIni) {
    ScratchDir dir;
    // The program folder decides where tune.ini is looked for, so it is redirected before the
    // entry restores anything. The setting is global and is put back at the end of the test.
    platform::SetProgramFolderForTests(dir.root());
    const std::string settings = dir.path("settings.ini");
    const std::string levels = dir.path("tune.ini");
    // The seeded values differ from the defaults: test 3 off, offset index 2 for +75 kHz, and a
    // tolerance of 150 instead of 200. Finding them in the window shows that they came from the
    // files.
    ASSERT_TRUE(WriteIniValue(settings, "Tune Test Window", "Test_03", "0"));
    ASSERT_TRUE(WriteIniValue(settings, "Tune Test Window", "Rx Freq Offset Index", "2"));
    ASSERT_TRUE(WriteIniValue(levels, "TCXO", "Tolerance (Hz)", "150"));
    entry()->RestoreFormParameters(settings, "Tune Test Window");
    entry()->SaveFormParameters(settings, "Tune Test Window");
    // The seeded tune.ini has no power level, so this key appears only once the whole set of
    // levels is written. Its absence shows that the file was left alone.
    EXPECT_EQ(ReadIniValue(levels, "Tx Power", "Level (W)", "missing"), "missing")
        << "nothing is written before the window was opened";

    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->checkTests[3]->isChecked());
    EXPECT_TRUE(w->checkTests[2]->isChecked());
    EXPECT_EQ(w->comboRxOffset->currentText(), "+75 kHz");
    EXPECT_EQ(w->logic.rxOffsetHz, 75000);
    EXPECT_EQ(w->logic.levels.tcxoToleranceHz, 150);
    w->checkTests[5]->setChecked(false);
    w->Unload();
    // Saved after Unload, so the entry must still know the tick cleared while the window was open.
    entry()->SaveFormParameters(settings, "Tune Test Window");
    EXPECT_EQ(ReadIniValue(settings, "Tune Test Window", "Test_05", "missing"), "0");
    EXPECT_EQ(ReadIniValue(levels, "Tx Power", "Level (W)", "missing"), "missing")
        << "outside engineering mode tune.ini is only read";
    engineeringFlag = true;
    entry()->SaveFormParameters(settings, "Tune Test Window");
    // The tolerance read earlier is written back as 150, while the power level, which the file
    // never held, appears with its default of 5.
    EXPECT_EQ(ReadIniValue(levels, "TCXO", "Tolerance (Hz)", "missing"), "150");
    EXPECT_EQ(ReadIniValue(levels, "Tx Power", "Level (W)", "missing"), "5");
    platform::SetProgramFolderForTests("");
}

// Levels an engineer set that tune.ini cannot take are told with the settings at shut-down.
TEST_F(TuneWindowTest, UnwritableTuneIniIsToldWithTheSettings) {
    ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    const std::string settings = dir.path("settings.ini");
    const std::string levels = dir.path("tune.ini");
    ASSERT_TRUE(WriteIniValue(levels, "TCXO", "Tolerance (Hz)", "150"));
    ASSERT_EQ(::chmod(levels.c_str(), 0444), 0);
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    w->Unload();
    engineeringFlag = true;
    // Must exist before the parameters are saved. It is not passed to that call, yet finish()
    // returns the file that could not be written during it.
    SettingsSave save(settings);
    entry()->SaveFormParameters(settings, "Tune Test Window");
    EXPECT_EQ(save.finish(), (std::vector<UnsavedFile>{{levels, "The file is read-only."}}));
    EXPECT_EQ(ReadIniValue(settings, "Tune Test Window", "Test_05", "missing"), "1")
        << "the settings were saved";
    platform::SetProgramFolderForTests("");
}

}  // namespace tgx::test

namespace tgx::test {

TEST_F(TuneWindowTest, StartWithDefaultsProgramsReadsBackAndOpensTheRunWithTheDacValues) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    // A recognisable short ID, looked for again in the record once it has been programmed and read
    // back.
    w->textShortID->setNumVal(5);
    // The answer is queued before the click, because the question comes up while the click is
    // being handled.
    boxes.queueAnswer(MsgResult::Yes);  // over-write with the defaults
    w->buttonStart->click();
    ToolWindow* dac = tool(WindowId::formDacVals);
    ASSERT_NE(dac, nullptr);
    // Programmed through Parms Read/Write, read back through the current settings, the test-mode
    // pairs sent: the DAC values window comes up on the run's first hook-up screen.
    ASSERT_TRUE(runEventsUntil([&] { return dac->loaded(); }, 20000)) << boxTexts();
    EXPECT_EQ(StepNumber(w->logic.tuneStep), 2);
    EXPECT_EQ(w->logic.windowParms().VersionInfo.shortId, 5) << "the defaults carried the new short ID";
    EXPECT_FALSE(w->logic.testDone[9]);
    // Unlike the tuning window, which is reached through its entry, the DAC values window is
    // itself the tool window, so a checked cast finds it.
    auto* dacForm = dynamic_cast<formDacVals*>(dac);
    ASSERT_NE(dacForm, nullptr);
    dacForm->buttonOkClick();
    EXPECT_TRUE(w->logic.testDone[9]) << "the confirmed DAC values count as tuned";
    // Waits for the button and for an idle protocol together, so the checks below do not run in
    // the middle of an exchange with the modem.
    ASSERT_TRUE(runEventsUntil([&] { return w->buttonOk->isEnabled() && w->logic.protocol.idle(); }, 10000))
        << boxTexts() << " in front: " << w->isActiveChild() << ", step " << StepNumber(w->logic.tuneStep);
    EXPECT_TRUE(modem.group<TestModeCommands>()->testMode);
    EXPECT_EQ(w->labelTestTitle->text(), "Transmitter Tuning.");
}

TEST_F(TuneWindowTest, ClosingTheProgramClosesTheWindowWithoutAReset) {
    productionFlag = true;
    ASSERT_NE(open(), nullptr);
    modem.commands.clear();
    EXPECT_TRUE(main->close());
    // Other commands are allowed while the program closes; just the reset is ruled out. The Close
    // button test above is stricter and expects no commands.
    for (const auto& c : modem.commands) EXPECT_EQ(c.find("STATIONRESET"), std::string::npos) << c;
}

}  // namespace tgx::test

namespace tgx::test {

TEST_F(TuneWindowTest, PageKeysReachTheTrimWhicheverControlHasTheFocus) {
    productionFlag = true;
    formTune* w = open();
    ASSERT_NE(w, nullptr);
    // Jumps straight to the power step without a run. The record is filled after showStep(), so
    // the label can show 110 only if the key press updates it.
    w->logic.tuneStep = TuneStep::PowerOutAdjust;  // Low point
    w->logic.tunePointIndex = 0;
    w->logic.showStep();
    w->logic.tuneRecord().PwrAdj[0] = 100;
    w->buttonNext->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    // The event goes to a button, not to the trim, so the window has to pick up page keys meant
    // for its child controls. Ctrl with Page Up adds 10 here, from 100 to 110.
    QCoreApplication::sendEvent(w->buttonNext, &up);
    EXPECT_EQ(w->logic.tuneRecord().PwrAdj[0], 110);
    EXPECT_EQ(w->labelCurrentAdjValue->text(), "110");
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_PageDown, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w->comboRxOffset, &shifted);
    EXPECT_EQ(w->logic.tuneRecord().PwrAdj[0], 110) << "Shift leaves the trim alone";
}

}  // namespace tgx::test
