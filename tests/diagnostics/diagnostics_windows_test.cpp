// The emulator and Micro SCADA windows opened from the Engineer menu of a started main window whose
// two serial controls are joined by a null-modem cable: the emulator on one port answers what the
// program sends on the other.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "deck/radiotables.h"
#include "diagnostics/diagreplies.h"
#include "diagnostics/formdiagtst.h"
#include "diagnostics/formmicroscada.h"
#include "link/commandsenders.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "simmodem/diagnostics.h"
#include "windowbase/fielddrag.h"

namespace tgx::test {

namespace {

// Collects the text messages a port receives.
struct Collector : CommCallbacks {
    // Copies of the store's entries in order of arrival, so a test can read them without going
    // back to the store by index.
    std::vector<DmpMessage> texts;
    void RxDmpData(int index) override {
        const DmpMessage& m = receivedMessageStores().dmpMessages[index];
        // Messages with other opcodes are dropped here, so the size of texts counts text messages
        // alone.
        if (m.opCode == kTextOpcode) texts.push_back(m);
    }
};

// Member order and teardown matter here: the collector and the cable callbacks hold pointers into
// this object or into its ports, and TearDown cuts them off before anything is destroyed.
class DiagnosticsWindowsTest : public ShellTest {
  protected:
    // The tables and the flag are set before startJoined runs, so the main window is built with
    // both in place.
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        engineeringFlag = true;
    }
    // The order counts: the cable is cut first, then the collector leaves the port, then the main
    // window goes, and the ports it used are released last.
    void TearDown() override {
        *alive_ = false;  // bytes still on the cable go nowhere
        portPrimary().DeRegisterForAll(&collector);
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // The main window with its primary and secondary controls joined.
    void startJoined() {
        // serialSecondary is null until this callback has run during start, so the cable can be
        // joined only afterwards.
        start("",
              [this](PortControls& c, const std::string&) { c.commSecondary = Tracked(serialSecondary); });
        main->show();
        // Each call carries one direction only, so a full cable takes two.
        join(*serialPrimary, *serialSecondary);
        join(*serialSecondary, *serialPrimary);
    }
    // Delivers each write of one port to the other on a later turn of the event loop. Handing it
    // over at once would run the receiver inside the sender's write call, and its answer would
    // come back before that call had returned.
    void join(platform::FakeSerialPort& from, platform::FakeSerialPort& to) {
        from.responder = [&to, alive = alive_](std::string_view written) {
            // The bytes are copied because the view is good only during the call, and the shared
            // flag is held by value so that it can still be read after the fixture is gone.
            QTimer::singleShot(0, [&to, alive, bytes = std::string(written)] {
                if (*alive) to.receive(bytes);
            });
            // The writing port gets no immediate answer; whatever comes back arrives through the
            // join in the other direction.
            return std::string();
        };
    }
    // Sends a command from the primary port and waits until the emulator's port has handed it to
    // its windows: whatever the emulator answers it has written by then, beside the port's own
    // acknowledgement of the frame.
    ::testing::AssertionResult reachesTheEmulator(const std::string& command, double unit) {
        Collector arrived;
        portSecondary().RegisterForDmpData(&arrived, false);
        // Marks where the earlier traffic ends, so only what is written after the command is
        // judged.
        const size_t written = serialSecondary->writes.size();
        SendDmpCommand(portPrimary(), command, unit, kTextOpcode);
        const bool reached = runEventsUntil([&] { return !arrived.texts.empty(); });
        // The collector is a local variable, so it leaves the port before either return.
        portSecondary().DeRegisterForAll(&arrived);
        if (!reached) return ::testing::AssertionFailure() << command << " never reached the emulator's port";
        std::string answer;
        for (size_t i = written; i < serialSecondary->writes.size(); ++i)
            answer += serialSecondary->writes[i];
        // The byte 06 is the ASCII ACK. The writes are joined first, so an answer frame is noticed
        // whether it shares a write with the ACK or follows in its own.
        if (answer != "\x06")
            return ::testing::AssertionFailure()
                   << "the emulator answered " << command << ": " << ::testing::PrintToString(answer);
        return ::testing::AssertionSuccess();
    }
    // Gives null when there is no entry or no window. The cast is unchecked and relies on this ID
    // belonging to a DiagTstWindow. Ask again after reopening instead of keeping the old pointer.
    formDiagTst* emulatorWindow() {
        auto* w = static_cast<DiagTstWindow*>(main->windows().get(WindowId::formDiagTst));
        return w ? w->window() : nullptr;
    }
    // Must run before the menu command, since the window takes its settings when it opens.
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& keys) {
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(WriteIniValue(ini(), "Test Diags Window", key, value));
    }

    platform::FakeSerialPort* serialSecondary = nullptr;
    Collector collector;
    // Shared with the callbacks still queued in the event loop, which may outlive the fixture.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// Follows one DIAG poll from the primary port through the cable to the emulator and back, then
// checks that Stop, a change of port and saving each take effect.
TEST_F(DiagnosticsWindowsTest, EmulatorOnTheSecondaryPortAnswersDiagPollsOfThePrimary) {
    writeSettings({{"Packet Delay", "4"},
                   {"Secondary Port", "True"},
                   {"Offline Test", "True"},
                   {"Master ID", "3"},
                   {"Start ID", "5"},
                   {"End ID", "9"},
                   {"Start RSSI", "85"},
                   {"End RSSI", "86"},
                   {"Start EXT1", "125"},
                   {"End EXT1", "125"}});
    startJoined();
    main->RunCommand("menuEngDiagTest");
    formDiagTst* w = emulatorWindow();
    ASSERT_TRUE(w && w->loaded());
    EXPECT_TRUE(w->optionSecondaryComm->isChecked());
    EXPECT_TRUE(w->optionOffline->isChecked());
    // The setting is a position in the list, not a time: 4 selects 0.500, and the pause test's 8
    // selects 1.000.
    EXPECT_EQ(w->comboPacketDelay->currentText(), "0.500");
    EXPECT_EQ(w->textMasterID->NumVal(), 3);
    // The registration followed the port choice.
    EXPECT_EQ(portSecondary().listCount(classComm::DmpData), 1);
    EXPECT_EQ(portSecondary().listCount(classComm::TxCompleteList), 1);
    EXPECT_EQ(portPrimary().listCount(classComm::TxCompleteList), 0);

    w->buttonStart->click();
    // A running test locks its settings, the port choice among them, so the registration can't
    // move to the other port halfway.
    EXPECT_FALSE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->textMasterID->isEnabled());
    EXPECT_FALSE(w->optionPrimaryComm->isEnabled());
    EXPECT_TRUE(w->buttonStop->isEnabled());

    portPrimary().RegisterForDmpData(&collector, false);
    // Unit 7 lies within the ID range 5 to 9. The reply names 7 in its text, while its frame
    // carries address 3, the master ID.
    SendDmpCommand(portPrimary(), "DIAG", 7, kTextOpcode);
    ASSERT_TRUE(runEventsUntil([&] { return collector.texts.size() >= 2; }));
    DiagValues values;
    ASSERT_TRUE(ParseDiagUnitReply(values, collector.texts[0].data));
    EXPECT_EQ(values.unitId, 7);
    // The range is entered without a sign: 85 in the settings becomes -85 in the reply, and the
    // first reply uses the start of the range.
    EXPECT_EQ(values.rssi, -85);
    EXPECT_EQ(values.ext1, 125);
    EXPECT_EQ(collector.texts[0].unitAddress, 3);
    EXPECT_EQ(collector.texts[1].data, " \r");  // sent once the DIAG text had gone
    // The closing text is counted as a packet too.
    EXPECT_EQ(w->labelPacketsTxed->text(), "2");

    // Stopped, it answers nothing: the command reaches its port, and nothing goes back.
    w->buttonStop->click();
    EXPECT_TRUE(w->buttonStart->isEnabled());
    // Address 3 is the master ID, the kind of address at which the pause test does get a GETRev
    // answer, so the silence here comes from Stop.
    ASSERT_TRUE(reachesTheEmulator("GETRev", 3));
    EXPECT_EQ(collector.texts.size(), 2u);

    // Choosing the other port while stopped takes the window off the secondary port at once.
    w->optionPrimaryComm->click();
    EXPECT_EQ(portSecondary().listCount(classComm::DmpData), 0);
    w->buttonClose->click();
    ToolWindow* tool = main->windows().get(WindowId::formDiagTst);
    // Saving still works through the entry after Close, and it writes the port chosen last and the
    // delay as a list position.
    tool->SaveFormParameters(ini(), "Test Diags Window");
    EXPECT_EQ(ReadIniValue(ini(), "Test Diags Window", "Secondary Port", ""), "False");
    EXPECT_EQ(ReadIniValue(ini(), "Test Diags Window", "Offline Test", ""), "True");
    EXPECT_EQ(ReadIniValue(ini(), "Test Diags Window", "End RSSI", ""), "86");
    EXPECT_EQ(ReadIniValue(ini(), "Test Diags Window", "Packet Delay", ""), "4");
}

// No Stop click here: the emulator has to reach Stopped by itself when the count is used up.
TEST_F(DiagnosticsWindowsTest, OnlineTextPacketsGoBackToBackUntilTheCount) {
    writeSettings({{"Packets", "10"}, {"Master ID", "1"}, {"Start ID", "5"}, {"End ID", "9"}});
    startJoined();
    main->RunCommand("menuEngDiagTest");
    formDiagTst* w = emulatorWindow();
    ASSERT_TRUE(w && w->loaded());
    EXPECT_TRUE(w->optionOnlineStr->isChecked());
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->emulator.emuState == EmuTest::Stopped; }, 5000));
    std::vector<std::string> lines;
    // Packets are picked out by the comma after a four-digit ID, as in 0005, which leaves out
    // other traffic on the port.
    for (const std::string& s : serialPrimary->writes)
        if (s.size() > 5 && s[4] == ',') lines.push_back(s);
    // With Packets at 10 the port carries eleven lines, while the label ends at 10. The IDs climb
    // by one from the start of the range.
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.front().substr(0, 5), "0005,");
    EXPECT_EQ(lines[1].substr(0, 5), "0006,");
    EXPECT_EQ(w->labelPacketsTxed->text(), "10");
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->buttonStop->isEnabled());
}

TEST_F(DiagnosticsWindowsTest, PauseSilencesTheEmulatorAndTheDmpChoiceIsNotKept) {
    writeSettings({{"Master ID", "1"}, {"Start ID", "5"}, {"End ID", "9"}, {"Secondary Port", "True"}});
    startJoined();
    main->RunCommand("menuEngDiagTest");
    formDiagTst* w = emulatorWindow();
    ASSERT_TRUE(w && w->loaded());
    w->optionOnlineDmp->setChecked(true);
    w->comboPacketDelay->setCurrentIndex(8);  // one packet a second: none due during the test
    // Pause is set before Start, so the test enters the Online state without sending anything
    // first.
    w->checkPause->setChecked(true);
    w->buttonStart->click();
    EXPECT_EQ(w->emulator.emuState, EmuTest::Online);
    portPrimary().RegisterForDmpData(&collector, false);
    ASSERT_TRUE(reachesTheEmulator("GETRev", 1));
    EXPECT_TRUE(collector.texts.empty());
    EXPECT_EQ(w->labelPacketsTxed->text(), "0");
    w->checkPause->setChecked(false);
    // The same command is answered once Pause is off, with no new Start. The 001 in front of the
    // answer is the master ID.
    SendDmpCommand(portPrimary(), "GETRev", 1, kTextOpcode);
    ASSERT_TRUE(runEventsUntil([&] { return !collector.texts.empty(); }));
    EXPECT_EQ(collector.texts[0].data.substr(0, 4), "001:");
    // Clear starts the count and the ranges again, also during a test.
    w->buttonClear->click();
    EXPECT_EQ(w->labelPacketsTxed->text(), "0");
    w->buttonClose->click();

    main->RunCommand("menuEngDiagTest");
    // Reopening must bring back the port and the delay but fall back to text packets, although DMP
    // was chosen before closing.
    w = emulatorWindow();
    ASSERT_TRUE(w && w->loaded());
    EXPECT_TRUE(w->optionSecondaryComm->isChecked());
    EXPECT_TRUE(w->optionOnlineStr->isChecked());
    EXPECT_EQ(w->comboPacketDelay->currentText(), "1.000");
    // Exactly one registration: the closed window has left the port and the new one has joined it
    // once.
    EXPECT_EQ(portSecondary().listCount(classComm::DmpData), 1);
}

TEST_F(DiagnosticsWindowsTest, MicroScadaReadsTheLocalSettingsThenPollsDiag) {
    startJoined();
    // A simulated modem on the secondary port's control answers the settings read of the primary.
    SimModem modem;
    RadioParms record = SimModem::DefaultRecord();
    record.VersionInfo.shortId = 7;
    modem.loadRecord(record);
    modem.unitId = 7;
    modem.prefer("diagnostics");
    modem.group<SimDiagnostics>()->on = true;
    // Unplugs the cable from the primary port so that its writes reach the simulated modem instead
    // of the secondary port.
    serialPrimary->responder = nullptr;
    modem.attach(*serialPrimary);
    main->RunCommand("menuEngMicroScada");
    auto* entry = static_cast<MicroScadaWindow*>(main->windows().get(WindowId::formMicroScada));
    ASSERT_TRUE(entry && entry->window() && entry->window()->loaded());
    formMicroScada* w = entry->window();
    // Nothing is clicked: opening the window starts the settings read, and the modem's ID 7
    // arriving shows that it came through. State 0 then means no request is open.
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.scadaParms.VersionInfo.shortId == 7; }, 8000))
        << w->logic.requestState << boxes.shown().size();
    EXPECT_EQ(w->logic.requestState, 0);
    EXPECT_EQ(w->textLocalId->NumVal(), 7);
    EXPECT_EQ(w->logic.scadaParms.VersionInfo.shortId, 7);
    w->buttonDiagsRead->click();
    // No events run between the click and these checks, so they see the request under way: the
    // command is out, the old value is blanked, and the reply is not yet handled.
    EXPECT_EQ(w->logic.requestState, 4);
    EXPECT_EQ(w->labelUnitId->text(), "-");
    EXPECT_EQ(modem.commands.back(), "DIAG");
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.requestState == 0; }, 3000));
    EXPECT_EQ(w->labelUnitId->text(), "7");
    EXPECT_TRUE(w->labelExt1->text().endsWith(" V")) << w->labelExt1->text().toStdString();
    EXPECT_FALSE(w->checkExt1OutputOn->isEnabled());  // the modem's lines are inputs
    // A double click on the local ID drags it off to another window's field.
    std::vector<Spinval*> dragged;
    FieldDragCopy::SetDragStarterForTests([&dragged](Spinval* f) { dragged.push_back(f); });
    doubleClick(w->textLocalId->textDigits());
    // The recorder refers to the local vector, so it is taken out again before the test ends.
    FieldDragCopy::SetDragStarterForTests({});
    EXPECT_EQ(dragged, std::vector<Spinval*>{w->textLocalId});
    w->buttonClose->click();
    // The entry outlives its window, so it can still be asked after Close.
    EXPECT_FALSE(entry->loaded());
}

}  // namespace tgx::test
