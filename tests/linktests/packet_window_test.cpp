// The Packet Test window through the main window, on fake serial controls wired as a Y-cable or a
// null-modem pair between the two ports.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "controls/numfield/spinval.h"
#include "linktests/formpackettst.h"
#include "shell/shell_fixture.h"

namespace tgx::test {

// Runs the real window inside the main window and replaces only the serial controls with fakes. A
// test opens the window through its menu action, wires the fakes with yCable or nullModem, sets
// the controls, clicks Start and pumps events until the run is over. It then reads the labels, the
// engine and the bytes the fakes recorded. The wiring must be in place before Start, since the
// first packet goes out inside the click. The window's entry keeps the settings and outlives the
// window, so tests can reach them before opening and after closing.
class PacketWindowTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The callback gives the second port a fake of its own and notes it in serialSecondary.
        // Until it has run that pointer is null, and nullModem would have nothing to wire.
        start("",
              [this](PortControls& c, const std::string&) { c.commSecondary = Tracked(serialSecondary); });
        main->show();
    }
    void TearDown() override {
        // The windows go first, while the ports they listen to still exist; only then are the
        // ports released.
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // Null if the registered window is not a PacketWindow. The entry is there before the first
    // open, so stored settings can be prepared through it.
    PacketWindow* entry() {
        return dynamic_cast<PacketWindow*>(main->windows().get(WindowId::formPacketTst));
    }
    formPacketTst* open() {
        main->action("menuUtilsPacketTest")->trigger();
        return entry() ? entry()->window() : nullptr;
    }
    // The responder's return value is what the port hears back, so returning the written bytes
    // loops the port to itself.
    void yCable() {
        serialPrimary->responder = [](std::string_view w) { return std::string(w); };
    }
    void nullModem() {
        auto cross = [](platform::FakeSerialPort* to) {
            return [to](std::string_view w) {
                // Delivery waits for the event loop, so the far port never receives inside the
                // near port's write; otherwise packet and answer would nest in one call chain. The
                // bytes are copied because the view need not outlive the call.
                QTimer::singleShot(0, [to, bytes = std::string(w)] { to->receive(bytes); });
                // An empty reply: the writing port does not hear its own data.
                return std::string();
            };
        };
        serialPrimary->responder = cross(serialSecondary);
        serialSecondary->responder = cross(serialPrimary);
    }
    bool runUntilIdle(formPacketTst* w, int ms = 10000) {
        // Both conditions are needed, since the engine and the button show the end of a run
        // separately. False means the time ran out first.
        return runEventsUntil([w] { return w->buttonStart->isEnabled() && w->engine.idle(); }, ms);
    }
    static std::string text(QLabel* l) { return l->text().toStdString(); }
    // The characters of a frame on the wire, less the escape its checksum may need: escaped data
    // values take the place of values left out, so they do not lengthen it. The frame is walked
    // value by value, as a data value 218 escaped in the last place ends a frame as an escaped
    // checksum would.
    static size_t frameSize(const std::string& frame) {
        // Example: a frame of 65 characters ending in 218, 5 has an escaped checksum and counts as
        // 64. If it ends in 218, 218, 5, the two 218 are one pair and the 5 stands alone, so
        // nothing is taken off. The walk starts at 1 to pass over the sync character.
        bool lastEscaped = false;
        for (size_t i = 1; i < frame.size(); ++i) {
            lastEscaped = static_cast<uint8_t>(frame[i]) == 218 && i + 1 < frame.size();
            if (lastEscaped) ++i;
        }
        return frame.size() - (lastEscaped ? 1 : 0);
    }

    platform::FakeSerialPort* serialSecondary = nullptr;
};

TEST_F(PacketWindowTest, MenuOpensTheWindowOnceAndTheYCableRunCountsEveryPacket) {
    ASSERT_TRUE(main->action("menuUtilsPacketTest")->isEnabled());
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), "Packet Test");
    EXPECT_FALSE(w->frameTestType->isVisible());
    EXPECT_EQ(w->comboNumDataBytes->count(), 7);
    // Triggering the menu a second time must bring back the same window, so the MDI area still
    // holds one.
    open();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    yCable();
    w->optionHostRemote1Port->setChecked(true);
    w->textNbrOfPackets->setNumVal(20);
    // Index 4 of 4, 8, 16, 32, 64 is the 64-byte packet. The handler is called by hand after the
    // index is set from code, so the window takes the new size over.
    w->comboNumDataBytes->setCurrentIndex(4);
    w->comboNumDataBytes_Click();
    // Anything written while the window opened is dropped, so the count of 20 below is the run
    // alone.
    serialPrimary->writes.clear();
    w->buttonStart->click();
    EXPECT_FALSE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->frameHostRemote->isEnabled());
    ASSERT_TRUE(runUntilIdle(w));
    EXPECT_EQ(text(w->labelHostPacketsTxed), "20");
    EXPECT_EQ(text(w->labelHostPacketsRxed), "20");
    EXPECT_EQ(text(w->labelOverallPercent), "100.000 %");
    // With one port there is no remote count: 0 of 20 gives 0.000 %, while the overall figure is
    // 20 received of 20 sent.
    EXPECT_EQ(text(w->labelHostToRemotePercent), "0.000 %");
    ASSERT_EQ(serialPrimary->writes.size(), 20u);
    for (const std::string& frame : serialPrimary->writes) {
        // The packet size covers the whole frame, not just its data values.
        EXPECT_EQ(frameSize(frame), 64u);
        EXPECT_EQ(static_cast<uint8_t>(frame[0]), 186);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PacketWindowTest, SevenBitNullModemRunUsesTheMaskedOpcodes) {
    // The widths are set before the window opens, because the size list and the opcodes depend on
    // them.
    portPrimary().dataBits = portSecondary().dataBits = 7;
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    nullModem();
    w->optionHostRemote2Ports->setChecked(true);
    w->textNbrOfPackets->setNumVal(30);
    w->buttonStart->click();
    ASSERT_TRUE(runUntilIdle(w));
    EXPECT_EQ(text(w->labelHostPacketsRxed), "30");
    EXPECT_EQ(text(w->labelRemotePacketsRxed), "30");
    // The 8-bit opcodes less their top bit: 201 - 128 = 73 and 200 - 128 = 72.
    EXPECT_EQ(w->engine.hostOpcode, 73);
    EXPECT_EQ(w->engine.remoteOpcode, 72);
    ASSERT_FALSE(serialSecondary->writes.empty());
    // The cast matters where char is signed: a byte with its top bit set would otherwise be
    // negative and pass as below 128.
    for (char c : serialPrimary->writes[0]) EXPECT_LT(static_cast<uint8_t>(c), 128);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
}

TEST_F(PacketWindowTest, NullModemBetweenTheTwoPortsCountsAllFour) {
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    nullModem();
    w->optionHostRemote2Ports->setChecked(true);
    w->textNbrOfPackets->setNumVal(15);
    w->buttonStart->click();
    ASSERT_TRUE(runUntilIdle(w));
    for (QLabel* l : {w->labelHostPacketsTxed, w->labelRemotePacketsRxed, w->labelRemotePacketsTxed,
                      w->labelHostPacketsRxed})
        EXPECT_EQ(text(l), "15");
    EXPECT_EQ(text(w->labelRemoteToHostPercent), "100.000 %");
    EXPECT_TRUE(portSecondary().GetCommPortOpen());
    // One listener on the decoded data: the window. Closing must bring the count back to 0, or the
    // port would go on calling a window that is gone.
    EXPECT_EQ(portSecondary().listCount(classComm::DecodedData), 1);
    // Closing leaves both ports.
    w->buttonClose->click();
    EXPECT_EQ(portSecondary().listCount(classComm::DecodedData), 0);
    EXPECT_EQ(portPrimary().listCount(classComm::DecodedData), 0);
}

TEST_F(PacketWindowTest, FailedWritePausesWithOneMessage) {
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    w->optionHost->setChecked(true);
    // Set before the click, so the very first packet fails and the sent count stays at 0.
    serialPrimary->failWrites = true;
    w->buttonStart->click();
    // The run has paused once no timer runs: nothing can come after that.
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return !boxes.shown().empty() && !w->timerTestTx->isActive() && !w->timerResponse->isActive();
        },
        2000));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("Could Not Send Data"), std::string::npos);
    EXPECT_EQ(text(w->labelHostPacketsTxed), "0");
    // A paused run leaves both ways open: Start begins anew, Resume goes on.
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_TRUE(w->buttonResume->isEnabled());
    EXPECT_FALSE(w->timerTestTx->isActive());
    EXPECT_FALSE(w->timerResponse->isActive());
}

TEST_F(PacketWindowTest, CloseDuringARunSendsNothingMore) {
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    w->optionHost->setChecked(true);  // nobody answers: the response time-out paces the run
    w->buttonStart->click();
    ASSERT_TRUE(w->timerResponse->isActive());
    // The first packet is written inside the click, so one write is already there before any event
    // has run.
    const size_t sent = serialPrimary->writes.size();
    EXPECT_EQ(sent, 1u);
    // The guarded pointer turns null if the window is deleted, which lets the test tell a closed
    // window from a freed one.
    QPointer<formPacketTst> closed = w;
    w->buttonClose->click();
    EXPECT_FALSE(entry()->loaded());
    // No timer of the window runs on, and a tick already on its way when the window closed sends
    // nothing either.
    ASSERT_TRUE(closed) << "freed inside the click";
    EXPECT_TRUE(closed->engine.idle());
    for (QTimer* t : {closed->timerTestTx, closed->timerResponse, closed->timerTestRx})
        EXPECT_FALSE(t->isActive());
    for (PacketTimer t : {PacketTimer::TestTx, PacketTimer::Response, PacketTimer::TestRx})
        closed->engine.onTick(t);
    EXPECT_EQ(serialPrimary->writes.size(), sent);
}

// A run that starts and ends while another window is in front takes nothing from it: the keyboard
// stays where the person left it.
TEST_F(PacketWindowTest, ARunBehindAnotherWindowLeavesItTheKeyboard) {
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    w->optionHost->setChecked(true);  // nobody answers: the run goes on until paused
    showPastSplash();
    main->activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == main.get(); }));
    main->action("menuUtilsPortStats")->trigger();
    QMdiSubWindow* front = nullptr;
    // Waits until another subwindow is active and the focus lies inside it; checking the active
    // subwindow alone could read the focus too early.
    ASSERT_TRUE(runEventsUntil([&] {
        front = main->mdiArea()->activeSubWindow();
        QWidget* focus = QApplication::focusWidget();
        return front && !front->isAncestorOf(w) && focus && front->isAncestorOf(focus);
    }));
    QWidget* had = QApplication::focusWidget();
    // Clicking a button from code does not move the focus to it, so a change of focus here could
    // come only from the run.
    w->buttonStart->click();
    ASSERT_TRUE(w->timerResponse->isActive());
    EXPECT_EQ(QApplication::focusWidget(), had);
    w->buttonPause->click();
    ASSERT_TRUE(runUntilIdle(w));
    EXPECT_EQ(QApplication::focusWidget(), had);
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), front);
}

TEST_F(PacketWindowTest, ReportAndSettingsOfARun) {
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    yCable();
    w->optionHostRemote1Port->setChecked(true);
    w->textNbrOfPackets->setNumVal(5);
    w->comboNumDataBytes->setCurrentIndex(4);
    w->comboNumDataBytes_Click();
    // The scroll bar counts quarter seconds: 1 appears in the report as 0.25.
    w->scrollPacketDelay->setValue(1);
    w->buttonStart->click();
    ASSERT_TRUE(runUntilIdle(w));
    const std::string file = dir.path("report");
    // The answer has no extension; the window adds .txt, and the stored file name below includes
    // it.
    dialogs.queueAnswer(file);
    w->buttonSave->click();
    EXPECT_EQ(readFile(file + ".txt"), PacketReportColumns(false) + "\r\n" + std::string(10, ' ') + "64" +
                                           std::string(9, ' ') + "0.25" + std::string(11, ' ') + "5" +
                                           std::string(11, ' ') + "0" + std::string(11, ' ') + "0" +
                                           std::string(11, ' ') + "5\r\n\r\n");
    w->buttonClose->click();
    const PacketSettings& s = entry()->settings();
    EXPECT_EQ(s.packets, 5);
    EXPECT_EQ(s.mode, 5);
    // The setting holds the position in the size list, 4, and not the size of 64.
    EXPECT_EQ(s.dataBytes, 4);
    EXPECT_EQ(s.packetDelay, 1);
    EXPECT_EQ(s.packetTestFile, file + ".txt");
    // Reopened, the window takes them back.
    w = open();
    EXPECT_TRUE(w->optionHostRemote1Port->isChecked());
    EXPECT_EQ(w->comboNumDataBytes->currentIndex(), 4);
    EXPECT_EQ(w->scrollPacketDelay->value(), 1);
    EXPECT_EQ(w->textNbrOfPackets->NumVal(), 5);
}

TEST_F(PacketWindowTest, SevenBitPortsShortenTheListAndAStoredIndexBeyondItTakesTheLast) {
    entry()->settings().dataBytes = 6;
    // One port at 7 bits is enough to drop 256 from the list, which leaves six entries.
    portSecondary().dataBits = 7;
    formPacketTst* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->comboNumDataBytes->count(), 6);
    EXPECT_EQ(w->comboNumDataBytes->currentText().toStdString(), "128");
    // The corrected index goes back into the settings: 6 is past the end of six entries, so it
    // becomes 5, the entry 128.
    EXPECT_EQ(entry()->settings().dataBytes, 5);
}

}  // namespace tgx::test
