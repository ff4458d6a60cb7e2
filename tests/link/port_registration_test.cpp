/*
 * These tests drive one port object over a fake serial control, with its message boxes recorded,
 * and check both what the port reports and what reached the control. The first group follows the
 * window lists: registering on a data list opens the line, the last such window leaving closes it,
 * and received bytes go through the lists in order of position. The second group takes settings
 * from an ini file into the port's public fields, from there to the device at the next opening,
 * and back to the file. Each failing opening has to be arranged before the registration, because
 * the registration itself opens the line.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>

#include "core/modes.h"
#include "platform/ini.h"
#include "platform/serial.h"
#include "port_fixture.h"
#include "ptylink.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

using RegistrationTest = PortTest;

// Registering a twice leaves a single entry, so one deregistration takes it out and b alone then
// holds the line. Calls for a, b, a give a count of 2 and one opening.
TEST_F(RegistrationTest, FirstRegistrationOpensAndLastDeregistrationCloses) {
    RecordingWindow a, b;
    EXPECT_TRUE(port->RegisterForDmpData(&a));
    EXPECT_TRUE(port->RegisterForDmpData(&b));
    EXPECT_TRUE(port->RegisterForDmpData(&a));  // already there: not added, not reopened
    EXPECT_EQ(port->listCount(classComm::DmpData), 2);
    EXPECT_EQ(fake.openCount, 1);

    EXPECT_TRUE(port->DeRegisterForDmpData(&a));
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_TRUE(port->DeRegisterForDmpData(&b));
    EXPECT_FALSE(port->GetCommPortOpen());
    // The control is asked as well as the port, so a port that merely reports itself closed while
    // the device stays open fails here.
    EXPECT_FALSE(fake.isOpen());
}

// Window a sits only on DsrChange and CtsTimeout, window b on DmpData. When b leaves, the line
// closes although a is still listed, as the count of 1 at the end shows.
TEST_F(RegistrationTest, LineChangeListsDoNotKeepThePortOpen) {
    RecordingWindow a, b, never;
    port->RegisterForDsrChange(&a);
    port->RegisterForCtsTimeout(&a);
    port->RegisterForDmpData(&b);
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_FALSE(port->DeRegisterForDmpData(&never));  // not there, and b still keeps it open
    EXPECT_TRUE(port->GetCommPortOpen());
    port->DeRegisterForAll(&b);
    EXPECT_FALSE(port->GetCommPortOpen());
    EXPECT_EQ(port->listCount(classComm::DsrChange), 1);
}

// The configured 4800 and buffered mode differ from the forced 9600 and Dmp on purpose: a port
// that fell back to its configured settings after the window left would show it.
TEST_F(RegistrationTest, ForcedPortStaysOpenAndReturnsToForcedSettings) {
    port->txModeValue = PortTxMode::BufferedNoHandshake;
    port->baudRate = 4800;
    port->ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(fake.settings().text(), "9600,n,8,1");
    EXPECT_EQ(port->GetWorkingTxMode(), PortTxMode::Dmp);

    RecordingWindow w;
    port->RegisterForRawData(&w);
    port->OverrideSettings(19200, true, 7, 2, "e");
    port->OverrideHandshaking(PortTxMode::SyncEscRtsCts, true, 115);
    EXPECT_EQ(fake.settings().text(), "19200,e,7,2");

    // The last window leaving a forced port closes nothing; it drops that window's overrides, here
    // 19200,e,7,2, and puts 9600,n,8,1 back. The open count still at 1 proves that the line was
    // not closed and reopened to get there.
    port->DeRegisterForAll(&w);
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(fake.openCount, 1);
    EXPECT_EQ(fake.settings().text(), "9600,n,8,1");
    EXPECT_EQ(port->GetWorkingTxMode(), PortTxMode::Dmp);
    EXPECT_TRUE(fake.rts());  // mode 8 holds RTS up
    EXPECT_FALSE(port->GetSimulatedDmpProtocol());
    // No window is registered any more, yet the answer is true: the forced opening counts as a
    // holder of the port.
    EXPECT_TRUE(port->AnyCommFormRegistered());
}

// The working rate is taken from the settings when the line opens, so 4800 stays in force after
// the forcing call. ResetPort is the next opening here, and it picks up the forced 9600.
TEST_F(RegistrationTest, ForcingAnOpenPortChangesNothingUntilTheNextOpening) {
    RecordingWindow w;
    port->baudRate = 4800;
    port->RegisterForDmpData(&w);
    port->ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
    EXPECT_EQ(fake.openCount, 1);
    EXPECT_EQ(port->GetWorkingBaudRate(), 4800);
    port->ResetPort();
    EXPECT_EQ(port->GetWorkingBaudRate(), 9600);
}

// A refused window is not left on the list, so it has nothing to deregister and cannot hold the
// port later.
TEST_F(RegistrationTest, FailedOpenRefusesTheWindowWithOneBox) {
    fake.failOpen = true;
    RecordingWindow w;
    EXPECT_FALSE(port->RegisterForDmpData(&w));
    EXPECT_EQ(port->listCount(classComm::DmpData), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Could Not Open Com Port 1\r\nPort not available");
    EXPECT_EQ(boxes.shown()[0].title, "Com Port Error");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_FALSE(port->comPortOpen);
}

// A window that registers for several lists in one go hears of a port that cannot open once; its
// next go tries the port again.
TEST_F(RegistrationTest, AWindowsRunOfRegistrationsOnAPortThatCannotOpenShowsOneBox) {
    fake.failOpen = true;
    RecordingWindow w, other;
    EXPECT_FALSE(port->RegisterForDecodedData(&w));
    EXPECT_FALSE(port->RegisterForCtsChange(&w));
    EXPECT_FALSE(port->RegisterForCtsTimeout(&w));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(port->RegisterForDmpData(&other));  // another window is told for itself
    EXPECT_EQ(boxes.shown().size(), 2u);
    // Going back to the event loop ends w's run of registrations. Without it the next call would
    // still belong to the run already told, and the third box would not come.
    QCoreApplication::processEvents();
    EXPECT_FALSE(port->RegisterForDecodedData(&w));
    EXPECT_EQ(boxes.shown().size(), 3u);
    fake.failOpen = false;
    QCoreApplication::processEvents();
    EXPECT_TRUE(port->RegisterForDecodedData(&w));
    // The count is 1 although w asked for this list three times: the two refused attempts left no
    // entry behind.
    EXPECT_EQ(port->listCount(classComm::DecodedData), 1);
}

// Dispatch: positions are fixed when the loop starts, so a window that removes itself lets the one
// moving into its place miss the message, and a window registered meanwhile waits for the next.
TEST_F(RegistrationTest, DispatchFollowsListPositions) {
    // With a, b, c at the first three positions, a removes itself during its call and the list
    // becomes b, c. The loop goes on to the second position, which is now c, so b misses message
    // 0. The number in each log entry goes up by one per message.
    RecordingWindow a, b, c, late;
    port->RegisterForDmpData(&a);
    port->RegisterForDmpData(&b);
    port->RegisterForDmpData(&c);
    a.onCall = [&](const std::string&) { port->DeRegisterForDmpData(&a); };
    std::string ack("\x06", 1);
    port->ProcessRx(ack);
    EXPECT_EQ(a.log, std::vector<std::string>{"Dmp:0"});
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(c.log, std::vector<std::string>{"Dmp:0"});

    // The loop over b and c was sized before b added a third entry, so late hears nothing of
    // message 1. On message 2 b registers late again, which adds nothing because it is already
    // listed.
    b.onCall = [&](const std::string&) { port->RegisterForDmpData(&late); };
    port->ProcessRx(ack);
    EXPECT_EQ(b.log, std::vector<std::string>{"Dmp:1"});
    EXPECT_TRUE(late.log.empty());
    port->ProcessRx(ack);
    EXPECT_EQ(late.log, std::vector<std::string>{"Dmp:2"});
}

TEST_F(RegistrationTest, ThrowingAndDestroyedWindowsAreSkipped) {
    struct Thrower : RecordingWindow {
        void RxDmpData(int) override { throw std::runtime_error("window failed"); }
    } thrower;
    RecordingWindow after;
    // This window is made on the heap so that it can be destroyed while it is still on the list,
    // with no deregistration first.
    auto* dying = new RecordingWindow;
    port->RegisterForDmpData(&thrower);
    port->RegisterForDmpData(dying);
    port->RegisterForDmpData(&after);
    delete dying;
    std::string ack("\x06", 1);
    port->ProcessRx(ack);
    EXPECT_EQ(after.log, std::vector<std::string>{"Dmp:0"});
    EXPECT_EQ(port->listCount(classComm::DmpData), 3);  // the thrower stays registered

    // A dead window does not keep the port open either.
    port->DeRegisterForAll(&thrower);
    port->DeRegisterForAll(&after);
    EXPECT_FALSE(port->GetCommPortOpen());
}

// What a window threw is logged with the list it was called from, whatever it threw, and the
// window after it is still called.
TEST_F(RegistrationTest, ThrowingWindowIsLoggedAndTheNextOneCalled) {
    // The two handlers throw different kinds of thing, a standard exception with a text and a
    // plain int, because the log can quote only the first.
    struct Thrower : RecordingWindow {
        void RxDmpData(int) override { throw std::runtime_error("window failed"); }
        void RxRawData(std::string&) override { throw 7; }
    } thrower;
    RecordingWindow after;
    port->RegisterForDmpData(&thrower);
    port->RegisterForDmpData(&after);
    port->RegisterForRawData(&thrower);
    port->RegisterForRawData(&after);
    // The log has to be in place before the message is processed, as the windows throw inside that
    // call.
    WarningLog warnings;
    std::string ack("\x06", 1);
    port->ProcessRx(ack);
    // The raw bytes are handed out before the decoded message, so a throw on the raw list must
    // stop neither the next raw listener nor the decoding that follows.
    EXPECT_EQ(after.log, (std::vector<std::string>{"Raw:\x06", "Dmp:0"}));
    EXPECT_TRUE(warnings.has({"Port object 0", "DmpData list", "window failed"}));
    EXPECT_TRUE(warnings.has({"Port object 0", "RawData list", "no std::exception"}));
    EXPECT_EQ(warnings.lines().size(), 2u);
    port->DeRegisterForAll(&thrower);
    port->DeRegisterForAll(&after);
}

// The second registration finds w already listed, so it adds no entry, but it still rebuilds the
// search; the answers 19200 and then 38400 come from the rebuilt one.
TEST_F(RegistrationTest, RegisteringForDmpRestartsTheBaudSearch) {
    port->dmpBaudRate = 19200;
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    port->OverrideDmpSettings();
    EXPECT_EQ(port->FindNextDmpBaud(), 9600);
    port->RegisterForDmpData(&w);  // rebuilt from the rate that is configured now
    EXPECT_EQ(port->FindNextDmpBaud(), 19200);
    EXPECT_EQ(port->FindNextDmpBaud(), 38400);
}

// ---- settings -------------------------------------------------------------------------------

class SettingsTest : public PortTest {
  protected:
    // The directory must stay declared before the path, since members are initialised in the order
    // of declaration and the path is built from it.
    ScratchDir dir;
    std::string ini = dir.path("talvoragx.ini");
    // The flag is not part of the port object and keeps its value after a test; left on, it would
    // make later tests read and write the engineering keys.
    void TearDown() override { engineeringFlag = false; }
};

// Words are cut down to the stored form (Even becomes e), the mode is read as a number, and a key
// that is missing or does not convert leaves its field at the default. The single Remote Host key
// fills both the TCP and the UDP host.
TEST_F(SettingsTest, RestoreReadsKeysWithTheirRules) {
    writeFile(
        ini,
        "[Primary Port Settings]\r\nComm Port=3\r\nBaud Rate=19200\r\nParity=Even\r\nDTR Enabled=True\r\n"
        "Mode Value=2\r\nSync Char=170\r\nIP Response Interval=900\r\nDMP Baud Rate=38400\r\n"
        "Remote Host=10.0.0.9\r\nRemote Port=not a number\r\n");
    port->RestoreClassParameters(ini, "Primary Port Settings");
    EXPECT_EQ(port->portNumber, 3);
    EXPECT_EQ(port->baudRate, 19200);
    EXPECT_EQ(port->parityStr, "e");
    EXPECT_TRUE(port->dtrEnabled);
    EXPECT_EQ(port->txModeValue, PortTxMode::SyncEscRtsCts);
    EXPECT_EQ(port->syncChar, 186);  // engineering-only key
    EXPECT_EQ(port->ipResponseInterval, 1500);
    EXPECT_EQ(port->dmpBaudRate, 38400);
    EXPECT_EQ(port->tcpRemoteHost, "10.0.0.9");
    EXPECT_EQ(port->udpRemoteHost, "10.0.0.9");
    EXPECT_EQ(port->tcpRemotePort, 23);  // did not convert
    EXPECT_EQ(port->dataBits, 8);        // missing

    // Opening is what carries the restored fields to the device: port 3 and 19200,e come from the
    // file, 8 and 1 from the defaults.
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    EXPECT_EQ(fake.portNumber(), 3);
    EXPECT_EQ(fake.settings().text(), "19200,e,8,1");

    engineeringFlag = true;
    port->RestoreClassParameters(ini, "Primary Port Settings");
    EXPECT_EQ(port->syncChar, 170);
}

// Values outside what a line or a socket can take keep the defaults, each on its own.
TEST_F(SettingsTest, ValuesOutOfRangeKeepTheirDefaults) {
    // Engineering mode is needed here so that Sync Char is read at all; otherwise its 186 would
    // only show that the key was skipped, not that 256 was refused.
    engineeringFlag = true;
    writeFile(
        ini,
        "[Primary Port Settings]\r\nComm Port=40000\r\nBaud Rate=-9600\r\nData Bits=9\r\nStop Bits=3\r\n"
        "Parity=x\r\nMode Value=13\r\nDCD Timeout=1E+30\r\nCTS Timeout=-1\r\nSync Char=256\r\n"
        "Esc Char=-1\r\nDMP Baud Rate=0\r\nRemote Port=112537\r\nIP Response Interval=99999999\r\n");
    port->RestoreClassParameters(ini, "Primary Port Settings");
    EXPECT_EQ(port->portNumber, 1) << "beyond 16 bits";
    EXPECT_EQ(port->baudRate, 9600);
    EXPECT_EQ(port->dataBits, 8);
    EXPECT_EQ(port->stopBits, 1);
    EXPECT_EQ(port->parityStr, "n");
    EXPECT_EQ(port->txModeValue, PortTxMode::BufferedNoHandshake);
    EXPECT_EQ(port->dcdTimeoutTime, 1.5);
    EXPECT_EQ(port->ctsTimeoutTime, 1.0);
    EXPECT_EQ(port->syncChar, 186);
    EXPECT_EQ(port->escChar, 218);
    EXPECT_EQ(port->dmpBaudRate, 9600);
    // Cut to 16 bits, 112537 would become 47001, a valid port that nobody had asked for.
    EXPECT_EQ(port->tcpRemotePort, 23) << "not wrapped onto another port";
    EXPECT_EQ(port->ipResponseInterval, 1500);

    // What the reader could not use stays in the file as the user wrote it; a setting changed since
    // is written.
    port->SaveClassParameters(ini, "Primary Port Settings");
    // The fields hold defaults by now, so writing them out plainly would replace Comm Port=40000
    // with Comm Port=1 and lose what the user typed.
    std::string after = readFile(ini);
    for (const char* line :
         {"Comm Port=40000\r\n", "Baud Rate=-9600\r\n", "Data Bits=9\r\n", "Stop Bits=3\r\n", "Parity=x\r\n",
          "Mode Value=13\r\n", "DCD Timeout=1E+30\r\n", "CTS Timeout=-1\r\n", "Sync Char=256\r\n",
          "Esc Char=-1\r\n", "DMP Baud Rate=0\r\n", "Remote Port=112537\r\n",
          "IP Response Interval=99999999\r\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line;
    EXPECT_NE(after.find("Use NVX Port=False\r\n"), std::string::npos) << "a key the file lacked is added";
    // Only a field that differs from what the restore left is written over its unusable text. Port
    // and parity are changed here, while the mode is not, so Mode Value=13 survives the second
    // save.
    port->portNumber = 4;
    port->parityStr = "e";
    port->SaveClassParameters(ini, "Primary Port Settings");
    after = readFile(ini);
    EXPECT_NE(after.find("Comm Port=4\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Parity=e\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Mode Value=13\r\n"), std::string::npos) << after;

    // These values lie at or near the edge of what is accepted: mode 12 passes where 13 did not, a
    // timeout of 0 passes where -1 did not, and 65535 is the highest port. Parity is stored in
    // lower case.
    writeFile(ini,
              "[Primary Port Settings]\r\nComm Port=32\r\nData Bits=5\r\nStop Bits=2\r\nParity=M\r\n"
              "Mode Value=12\r\nDCD Timeout=0\r\nRemote Port=65535\r\n");
    port->RestoreClassParameters(ini, "Primary Port Settings");
    EXPECT_EQ(port->portNumber, 32);
    EXPECT_EQ(port->dataBits, 5);
    EXPECT_EQ(port->stopBits, 2);
    EXPECT_EQ(port->parityStr, "m");
    EXPECT_EQ(port->txModeValue, PortTxMode::FlowControlIgnoreDcd);
    EXPECT_EQ(port->dcdTimeoutTime, 0);
    EXPECT_EQ(port->tcpRemotePort, 65535);
}

// "Comm Port" is the port the file names, whatever its number. Serial ports are COM1 to COM32: a
// number outside them (past 32, 0, negative) opens no device, even one the devices section maps it
// to, and says so naming the number; no other port's device is opened in its place.
TEST_F(SettingsTest, ACommPortOutsideCom1To32OpensNoDeviceAndNoOtherPorts) {
    // COM1 has a device of its own, so falling back to port 1 would be noticed. The numbers out of
    // range are all mapped to COM32's device, so their refusal cannot come from a missing entry.
    PtyPair com1, com32;
    if (!com1.isOpen() || !com32.isOpen()) GTEST_SKIP() << "no pseudo-terminal available";
    const struct {
        int16_t number;
        bool opens;
    } cases[] = {{32, true}, {33, false}, {40, false}, {0, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string number = std::to_string(c.number);
        writeFile(ini, "[Serial Devices]\r\nCOM1=" + com1.slave() + "\r\nCOM32=" + com32.slave() +
                           "\r\nCOM33=" + com32.slave() + "\r\nCOM0=" + com32.slave() + "\r\nCOM-1=" +
                           com32.slave() + "\r\n[Primary Port Settings]\r\nComm Port=" + number + "\r\n");
        // The file is rewritten in every round, and clearing the cache makes the reads below see
        // this round's text.
        ini::ClearProfileCache();
        // The control is declared before the port that is given its address, so it is destroyed
        // after it.
        platform::TermiosSerialPort control(ini);
        classComm onTty;
        onTty.InitCommCtrl(&control, 0, 1, nullptr);
        onTty.RestoreClassParameters(ini, "Primary Port Settings");
        // The restore keeps even a number that has no device; the refusal comes at the opening,
        // which is why the box can name it.
        EXPECT_EQ(onTty.portNumber, c.number);
        boxes.clear();
        RecordingWindow w;
        onTty.RegisterForDmpData(&w);
        EXPECT_EQ(onTty.GetCommPortOpen(), c.opens);
        EXPECT_EQ(control.isOpen() ? control.device() : "", c.opens ? com32.slave() : "");
        EXPECT_EQ(shownTexts(),
                  c.opens ? ""
                          : "Could Not Open Com Port " + number + "\r\nNo device for COM" + number +
                                "\r\nSerial ports are COM1 to COM32; the [Serial Devices] section of " + ini +
                                " maps them to devices (COM5=/dev/ttyUSB0).|");
        onTty.DeRegisterForAll(&w);
    }
}

// "Remote Port" takes what a socket's port can be: beyond 16 bits a port would reach the socket
// wrapped onto another one (70000 onto 4464), so the setting stays as it was.
TEST_F(SettingsTest, RemotePortTakesOnlyWhatASocketsPortCanBe) {
    const struct {
        const char* text;
        int32_t port;
    } cases[] = {{"1", 1}, {"4464", 4464}, {"65535", 65535}, {"65536", 23}, {"70000", 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case makes 23 the untouched default and not something left by the
        // case before. 4464 is a case of its own because it is a valid setting, so only the 70000
        // case shows that nothing wrapped.
        classComm other;
        writeFile(ini, std::string("[Primary Port Settings]\r\nRemote Port=") + c.text + "\r\n");
        ini::ClearProfileCache();
        other.RestoreClassParameters(ini, "Primary Port Settings");
        EXPECT_EQ(other.tcpRemotePort, c.port);
        // The working port follows the restore at once, without an opening.
        EXPECT_EQ(other.GetWorkingTcpRemotePort(), c.port);
    }
}

TEST_F(SettingsTest, SaveWritesEngineeringKeysOnlyInEngineeringMode) {
    port->baudRate = 4800;
    port->tcpUseNvxPort = true;
    port->SaveClassParameters(ini, "Secondary Port Settings");
    const std::string text = readFile(ini);
    EXPECT_NE(text.find("Baud Rate=4800"), std::string::npos);
    EXPECT_NE(text.find("Use NVX Port=True"), std::string::npos);
    EXPECT_EQ(text.find("Sync Char"), std::string::npos);

    // A fresh object starts from the defaults, so 4800 and the NVX flag can only have come from
    // the file just saved.
    classComm other;
    other.RestoreClassParameters(ini, "Secondary Port Settings");
    EXPECT_EQ(other.baudRate, 4800);
    EXPECT_TRUE(other.tcpUseNvxPort);
    EXPECT_TRUE(other.GetWorkingTcpUseNvxPort());

    // Saving to the same file again, now in engineering mode, adds the key that the first save
    // left out.
    engineeringFlag = true;
    port->SaveClassParameters(ini, "Secondary Port Settings");
    EXPECT_NE(readFile(ini).find("Sync Char=186"), std::string::npos);
}

}  // namespace
}  // namespace tgx::test
