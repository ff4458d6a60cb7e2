// The port settings dialog: its lists in each mode, the fill from both ports, what OK writes back
// (and what it leaves alone), the IP response interval, the dialog's swap and the refusal of one COM
// number on both sides.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

#include "controls/numfield/spinval.h"
#include "terminals/formportsettings.h"
#include "terminals/portsettings_logic.h"
#include "terminals_fixture.h"

namespace tgx::test {

namespace {

// Drops the stored values and keeps the captions in list order, so one comparison checks both
// which items a list has and how they are sorted.
std::vector<std::string> texts(const ChoiceList& list) {
    std::vector<std::string> all;
    for (const Choice& c : list) all.push_back(c.text);
    return all;
}

// Every member the dialog shows or writes, for comparing a port before and after.
struct PortImage {
    // The members are grouped by type, and imageOf fills them by position. A new member has to go
    // into both places at the same rank, since two neighbours of one type could trade places
    // without a compile error.
    int portNumber, baudRate, dataBits, stopBits, txMode, remotePort, udpRemotePort, syncChar, escChar,
        ipResponse, dmpBaud;
    std::string parity, host, udpHost;
    bool dtr, ip, nvx, ignoreDcd;
    // The defaulted comparison takes these exactly, with no tolerance, so a timeout that OK had
    // rounded would show up as a difference.
    double dcd, cts;
    bool operator==(const PortImage&) const = default;
};
// Copies the values out, so the image stays as it was while a dialog changes the port. Tests take
// one before opening the dialog and compare it with a new one afterwards.
PortImage imageOf(const classComm& p) {
    return {
        p.portNumber,    p.baudRate,      p.dataBits,      p.stopBits,       static_cast<int>(p.txModeValue),
        p.tcpRemotePort, p.udpRemotePort, p.syncChar,      p.escChar,        p.ipResponseInterval,
        p.dmpBaudRate,   p.parityStr,     p.tcpRemoteHost, p.udpRemoteHost,  p.dtrEnabled,
        p.tcpUseIpPort,  p.tcpUseNvxPort, p.ignoreDCD,     p.dcdTimeoutTime, p.ctsTimeoutTime};
}

}  // namespace

TEST(PortSettingsLists, FollowTheModeAndNameEveryStoredValue) {
    // The argument is the mode: false gives the shorter field list, true the engineering list.
    EXPECT_EQ(texts(BaudRateChoices(false)),
              (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200", "38400", "115200"}));
    EXPECT_EQ(texts(BaudRateChoices(true)),
              (std::vector<std::string>{"110", "300", "1200", "2400", "4800", "9600", "14400", "19200",
                                        "28800", "38400", "57600", "115200"}));
    EXPECT_EQ(texts(DataBitsChoices(false)), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(texts(DataBitsChoices(true)), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(texts(DmpBaudRateChoices()), texts(BaudRateChoices(true)));
    // The second member is the value that gets stored. Here it equals the item's index, but the
    // two are separate things: below, value 9 ends up at index 7.
    EXPECT_EQ(TxModeChoices()[6], (Choice{"Vantorell NVX", 6}));

    // A stored value without an item gets one of its own, never the nearest substitute.
    ChoiceList field = BaudRateChoices(false);
    // The result is an index into the list. The seven field rates take 0 to 6, so 9600 is found at
    // 3, while 57600 is missing, is appended and returns 7.
    EXPECT_EQ(SelectChoice(field, 9600), 3);
    EXPECT_EQ(SelectChoice(field, 57600), 7);
    EXPECT_EQ(field.back(), (Choice{"57600", 57600}));
    EXPECT_EQ(SelectChoice(field, 57600), 7);  // and only once
    ChoiceList modes = TxModeChoices();
    // The third argument is the caption for an appended item, for values whose number alone would
    // say little to the user.
    EXPECT_EQ(SelectChoice(modes, 9, "Mode 9"), 7);
    EXPECT_EQ(modes.back().text, "Mode 9");
}

TEST(PortSettingsLists, IpResponseSecondsToMilliseconds) {
    // Results are held between 1500 and 600000 ms: 1.0 s and 0.75 s both rise to 1500, and 601 s
    // falls to 600000. The pair around 32.77 s goes past 32767, where a signed 16-bit count of
    // milliseconds would overflow.
    const std::pair<double, int32_t> cases[] = {{1.5, 1500},   {2.25, 2250},    {1.0, 1500},
                                                {0.75, 1500},  {32.768, 32768}, {32.77, 32770},
                                                {600, 600000}, {601, 600000}};
    for (const auto& [seconds, ms] : cases) EXPECT_EQ(IpResponseMsFromSeconds(seconds), ms) << seconds;
}

// The parameter is the engineering flag. It exists in the TEST_P case alone; a TEST_F on this same
// fixture must not call GetParam().
class PortSettingsTest : public PortToolTest, public ::testing::WithParamInterface<bool> {
  protected:
    // Opens the dialog through the main window's menu command and then looks it up by its window
    // ID. The ports must hold their test values before this call, because the dialog is filled
    // from them as it opens.
    formPortSettings* open() {
        main->RunCommand("menuUtilsPort");
        formPortSettings* w = form<PortSettingsWindow>(WindowId::formPortSettings);
        EXPECT_TRUE(w && w->loaded());
        return w;
    }
    // Looks the form up anew instead of keeping a pointer from open(), and takes a missing form
    // and an unloaded one alike as closed.
    bool isOpen() {
        formPortSettings* w = form<PortSettingsWindow>(WindowId::formPortSettings);
        return w && w->loaded();
    }
    // Values no list of the dialog names, on both ports.
    void storeOddValues() {
        classComm& p = portPrimary();
        p.baudRate = 57600;
        p.dataBits = 5;
        p.parityStr = "m";
        p.txModeValue = PortTxMode::KeyedDtrOn;
        p.dmpBaudRate = 12345;
        // Shown with two decimals this reads 1.50, which would convert back to 1500. The odd last
        // millisecond thus reveals whether OK rewrites a field nobody touched.
        p.ipResponseInterval = 1501;
        p.dcdTimeoutTime = 1.234;
        // Must not be zero, or the test that OK clears this member would have nothing to see.
        p.udpRemotePort = 4002;
        classComm& s = portSecondary();
        s.portNumber = 33;
        s.stopBits = 3;
        // An engineering rate that the field list lacks, so the secondary side needs an added item
        // as well.
        s.baudRate = 300;
        // The secondary's own advanced values, each unlike the primary's.
        s.ignoreDCD = !p.ignoreDCD;
        s.dcdTimeoutTime = 3.0;
        s.syncChar = 0x7E;
        s.escChar = 0x7D;
        s.ctsTimeoutTime = 2.5;
        s.ipResponseInterval = 9000;
        s.dmpBaudRate = 4800;
    }
};

// The notes beside each side's settings show their phrases a line each, with no runs of blanks where
// they wrap.
TEST_F(PortSettingsTest, TheNotesShowNoRunsOfBlanks) {
    formPortSettings* w = open();
    int notes = 0;
    for (QLabel* l : w->findChildren<QLabel*>()) {
        // Word wrap is what tells the notes from the other labels of the dialog.
        if (!l->wordWrap()) continue;
        ++notes;
        EXPECT_FALSE(l->text().contains("  ")) << l->text().toStdString();
    }
    // Without this count the loop would pass just as well if it had found no note at all.
    EXPECT_EQ(notes, 2);
    // Despite its name this holds the labels of the whole dialog. The search below wants one whose
    // text matches exactly, line breaks included.
    const auto primary = w->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(primary.begin(), primary.end(), [](const QLabel* l) {
        return l->text() ==
               "The Primary Port\n(Host/Local Port)\nis the Main Port\nfor the tools of\nthis App.";
    }));
}

TEST_F(PortSettingsTest, EachStoredValueSelectsItsItem) {
    storeOddValues();
    classComm& p = portPrimary();
    p.stopBits = 2;
    p.dtrEnabled = true;
    p.tcpRemoteHost = "10.1.2.3";
    p.tcpRemotePort = 4001;
    // Set together with a remote port of 4001, so that the number shown and the number remembered
    // differ.
    p.tcpUseNvxPort = true;
    formPortSettings* w = open();
    EXPECT_EQ(selected(w->primary.comboBaudRate), "57600");
    EXPECT_EQ(items(w->primary.comboBaudRate).size(), 8u);  // the field-mode seven and the stored one
    EXPECT_EQ(selected(w->primary.comboDataBits), "5");
    EXPECT_EQ(selected(w->primary.comboParity), "m");
    EXPECT_EQ(selected(w->primary.comboStopBits), "2");
    EXPECT_EQ(selected(w->primary.comboDtrEnable), "Yes");
    EXPECT_EQ(selected(w->primary.comboTxMode), "Mode 9");
    EXPECT_EQ(w->primary.textTcpRemoteHost->text().toStdString(), "10.1.2.3");
    EXPECT_TRUE(w->primary.optionTcpUseNvxPort->isChecked());
    // While NVX is selected the field shows 6666 and is locked; the port's own 4001 is kept behind
    // it.
    EXPECT_EQ(w->primary.textTcpRemotePort->Text().toStdString(), "6666");
    EXPECT_FALSE(w->primary.textTcpRemotePort->isEnabled());
    EXPECT_TRUE(w->primary.textTcpRemoteHost->isEnabled());
    // A side that runs over the network has no use for the serial line settings, so they are
    // locked.
    EXPECT_FALSE(w->primary.comboBaudRate->isEnabled());
    // Leaving NVX shows the remembered port again.
    w->primary.optionTcpUseIpPort->click();
    EXPECT_EQ(w->primary.textTcpRemotePort->Text().toStdString(), "4001");
    EXPECT_TRUE(w->primary.textTcpRemotePort->isEnabled());

    EXPECT_EQ(selected(w->secondary.comboPortNum), "COM33");
    EXPECT_EQ(selected(w->secondary.comboStopBits), "3");
    EXPECT_EQ(selected(w->secondary.comboBaudRate), "300");
    EXPECT_EQ(selected(w->comboDmpBaudrate), "12345");
    // The advanced tab shows the primary port's values.
    EXPECT_EQ(w->textIpResponseInterval->Text().toStdString(), "1.50");
    // The character code is shown as two hexadecimal digits without a prefix, and it is typed the
    // same way.
    EXPECT_EQ(w->textSyncChar->Text().toStdString(), "BA");
    w->tabPortSettings->setCurrentIndex(2);
    EXPECT_FALSE(w->textSyncChar->isEnabled());  // field mode
    EXPECT_TRUE(w->textIpResponseInterval->isEnabled());
}

TEST_F(PortSettingsTest, OkKeepsWhatTheUserLeftAloneAndWhatTheListsCannotNameAndSharesTheAdvanced) {
    storeOddValues();
    // Both images are taken before the dialog opens and are then edited into the state expected
    // after OK, so that whatever is not edited below must come back unchanged.
    PortImage primary = imageOf(portPrimary()), secondary = imageOf(portSecondary());
    // All but the UDP remote port, which every OK clears on both ports.
    ASSERT_NE(primary.udpRemotePort, 0);
    ASSERT_NE(secondary.udpRemotePort, 0);
    primary.udpRemotePort = secondary.udpRemotePort = 0;
    // The advanced settings are one set: the secondary's own give way to the primary's shown.
    secondary.ignoreDcd = primary.ignoreDcd;
    secondary.dcd = primary.dcd;
    secondary.syncChar = primary.syncChar;
    secondary.escChar = primary.escChar;
    secondary.cts = primary.cts;
    secondary.ipResponse = primary.ipResponse;
    secondary.dmpBaud = primary.dmpBaud;
    formPortSettings* w = open();
    w->buttonOk->click();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(imageOf(portPrimary()), primary);
    EXPECT_EQ(imageOf(portSecondary()), secondary);

    // One edit writes that one value, and only it.
    w = open();
    // Parity items are picked by the code of a lower-case letter, but the port receives the
    // upper-case "O". The untouched "m" of the first round keeps its case, since nothing was
    // picked there.
    pick(w->primary.comboParity, 'o');
    w->buttonOk->click();
    PortImage expected = primary;
    expected.parity = "O";
    EXPECT_EQ(imageOf(portPrimary()), expected);
    EXPECT_EQ(imageOf(portSecondary()), secondary);
}

TEST_P(PortSettingsTest, FillAndApplyOfEveryField) {
    engineeringFlag = GetParam();
    formPortSettings* w = open();
    // The IP option is clicked before the port is typed, so the number becomes the side's
    // remembered port. That matters for the secondary, which is switched to NVX afterwards.
    auto edit = [&](formPortSettings::Side& s, int com, int baud, int bits, int parity, int stop, int dtr,
                    int mode, const char* host, const char* port) {
        pick(s.comboPortNum, com);
        pick(s.comboBaudRate, baud);
        pick(s.comboDataBits, bits);
        pick(s.comboParity, parity);
        pick(s.comboStopBits, stop);
        pick(s.comboDtrEnable, dtr);
        pick(s.comboTxMode, mode);
        s.optionTcpUseIpPort->click();
        s.textTcpRemoteHost->setText(host);
        s.textTcpRemotePort->setText(port);
    };
    // 57600 is an item of the engineering list alone, so field mode picks 38400, which both lists
    // have.
    edit(w->primary, 7, GetParam() ? 57600 : 38400, 7, 'o', 2, 1, 3, "192.0.2.7", "4001");
    // The secondary frame is enabled while its own tab is in front, and a click on a disabled
    // button does nothing. The tab therefore has to change before the options of that side are
    // clicked.
    w->tabPortSettings->setCurrentIndex(1);
    edit(w->secondary, 9, 2400, 8, 'e', 1, 0, 6, "192.0.2.9", "4009");
    w->secondary.optionTcpUseNvxPort->click();
    EXPECT_EQ(w->secondary.textTcpRemotePort->Text().toStdString(), "6666");
    w->tabPortSettings->setCurrentIndex(2);
    EXPECT_EQ(w->checkIgnoreDCD->isEnabled(), GetParam());
    // setChecked works on a disabled box too, so the same steps serve field mode, where a user
    // could not click it.
    w->checkIgnoreDCD->setChecked(false);
    w->textDcdTimeout->setText("2.50");
    w->textSyncChar->setText("7E");
    w->textEscChar->setText("7D");
    w->textCtsTimeout->setText("3.25");
    w->textIpResponseInterval->setText("2.25");
    pick(w->comboDmpBaudrate, 19200);
    w->buttonOk->click();
    ASSERT_FALSE(isOpen());

    const classComm& p = portPrimary();
    EXPECT_EQ(p.portNumber, 7);
    EXPECT_EQ(p.baudRate, GetParam() ? 57600 : 38400);
    EXPECT_EQ(p.dataBits, 7);
    EXPECT_EQ(p.parityStr, "O");
    EXPECT_EQ(p.stopBits, 2);
    EXPECT_TRUE(p.dtrEnabled);
    EXPECT_EQ(p.txModeValue, PortTxMode::BufferedRtsCts);
    EXPECT_EQ(p.tcpRemoteHost, "192.0.2.7");
    // The dialog has one host field for each side, and OK writes it to both the TCP and the UDP
    // host.
    EXPECT_EQ(p.udpRemoteHost, "192.0.2.7");
    EXPECT_EQ(p.tcpRemotePort, 4001);
    EXPECT_TRUE(p.tcpUseIpPort);
    EXPECT_FALSE(p.tcpUseNvxPort);
    // The working value has to follow the stored one, so the new choice is in effect without any
    // further call.
    EXPECT_TRUE(p.GetWorkingTcpUseIpPort());
    const classComm& s = portSecondary();
    EXPECT_EQ(s.portNumber, 9);
    EXPECT_EQ(s.baudRate, 2400);
    EXPECT_EQ(s.parityStr, "E");
    EXPECT_FALSE(s.dtrEnabled);
    EXPECT_EQ(s.txModeValue, PortTxMode::Nvx);
    EXPECT_EQ(s.tcpRemotePort, 4009);  // the remembered port, not the 6666 shown
    EXPECT_FALSE(s.tcpUseIpPort);
    EXPECT_TRUE(s.tcpUseNvxPort);
    EXPECT_TRUE(s.GetWorkingTcpUseNvxPort());
    for (const classComm* port : {&p, &s}) {
        EXPECT_FALSE(port->ignoreDCD);
        EXPECT_DOUBLE_EQ(port->dcdTimeoutTime, 2.5);
        EXPECT_EQ(port->syncChar, 0x7E);
        EXPECT_EQ(port->escChar, 0x7D);
        EXPECT_DOUBLE_EQ(port->ctsTimeoutTime, 3.25);
        EXPECT_EQ(port->ipResponseInterval, 2250);
        EXPECT_EQ(port->dmpBaudRate, 19200);
    }
}

// The names make the two runs readable in the test list: false ends in Field, true in Engineering.
INSTANTIATE_TEST_SUITE_P(Modes, PortSettingsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Engineering" : "Field"; });

TEST_F(PortSettingsTest, EveryIpResponseTheFieldTakesReachesBothPorts) {
    // The lowest and the highest interval accepted, with one between them that lies above 32767
    // ms.
    const std::pair<const char*, int32_t> cases[] = {{"1.50", 1500}, {"32.77", 32770}, {"600.00", 600000}};
    for (const auto& [text, ms] : cases) {
        // OK closes the dialog, so each pass opens it again, now filled with the interval the pass
        // before stored.
        formPortSettings* w = open();
        w->textIpResponseInterval->setText(text);
        w->buttonOk->click();
        EXPECT_EQ(portPrimary().ipResponseInterval, ms) << text;
        EXPECT_EQ(portSecondary().ipResponseInterval, ms) << text;
    }
}

TEST_F(PortSettingsTest, IgnoreDcdEnablesTheTimeoutInEngineeringModeOnly) {
    engineeringFlag = true;
    formPortSettings* w = open();
    w->tabPortSettings->setCurrentIndex(2);
    // Swap belongs to the two port tabs; with the advanced tab in front it is disabled.
    EXPECT_FALSE(w->buttonSwap->isEnabled());
    // Setting the box from code sends no clicked signal, so the handler is called by hand. The
    // later click() unticks the box and takes the path a user would.
    w->checkIgnoreDCD->setChecked(true);
    w->checkIgnoreDCD_Click();
    EXPECT_FALSE(w->textDcdTimeout->isEnabled());
    w->checkIgnoreDCD->click();
    EXPECT_TRUE(w->textDcdTimeout->isEnabled());
    w->tabPortSettings->setCurrentIndex(1);
    EXPECT_TRUE(w->buttonSwap->isEnabled());
    EXPECT_TRUE(w->secondary.frame->isEnabled());
    EXPECT_FALSE(w->primary.frame->isEnabled());
}

TEST_F(PortSettingsTest, SwapCarriesTheRememberedPortsAcrossAnNvxSide) {
    classComm& p = portPrimary();
    p.tcpUseNvxPort = true;
    p.tcpRemotePort = 23;
    classComm& s = portSecondary();
    s.tcpUseIpPort = true;
    s.tcpRemotePort = 4001;
    formPortSettings* w = open();
    w->buttonSwap->click();
    EXPECT_TRUE(w->primary.optionTcpUseIpPort->isChecked());
    EXPECT_EQ(w->primary.textTcpRemotePort->Text().toStdString(), "4001");
    EXPECT_TRUE(w->secondary.optionTcpUseNvxPort->isChecked());
    EXPECT_EQ(w->secondary.textTcpRemotePort->Text().toStdString(), "6666");
    w->tabPortSettings->setCurrentIndex(1);
    w->secondary.optionTcpUseIpPort->click();
    // The 23 came over from the primary, where NVX had hidden it. A swap that carried the shown
    // text would have brought 6666 here.
    EXPECT_EQ(w->secondary.textTcpRemotePort->Text().toStdString(), "23");
    // Back to NVX before OK, to show that the hidden 23 is what gets stored for an NVX side.
    w->secondary.optionTcpUseNvxPort->click();
    w->buttonOk->click();
    EXPECT_EQ(p.tcpRemotePort, 4001);
    EXPECT_TRUE(p.tcpUseIpPort);
    EXPECT_FALSE(p.tcpUseNvxPort);
    EXPECT_EQ(s.tcpRemotePort, 23);
    EXPECT_TRUE(s.tcpUseNvxPort);
    EXPECT_FALSE(s.tcpUseIpPort);
    // The COM numbers change sides with the rest; the ports started as 1 and 2.
    EXPECT_EQ(p.portNumber, 2);
    EXPECT_EQ(s.portNumber, 1);
}

TEST_F(PortSettingsTest, SwapTwiceShowsWhatWasThereAndCancelKeepsThePorts) {
    storeOddValues();
    portPrimary().tcpUseNvxPort = true;
    const PortImage primary = imageOf(portPrimary()), secondary = imageOf(portSecondary());
    formPortSettings* w = open();
    const PortSettingsValues before = w->values();
    w->buttonSwap->click();
    EXPECT_EQ(selected(w->primary.comboPortNum), "COM33");
    EXPECT_EQ(selected(w->secondary.comboBaudRate), "57600");
    // Compares the whole set of values of the side, beyond the two captions checked above.
    EXPECT_EQ(w->values().primary, before.secondary);
    w->buttonSwap->click();
    EXPECT_EQ(w->values(), before);
    // A third swap leaves the dialog differing from the ports, so Cancel has something to throw
    // away.
    w->buttonSwap->click();
    w->buttonCancel->click();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(imageOf(portPrimary()), primary);
    EXPECT_EQ(imageOf(portSecondary()), secondary);
}

TEST_F(PortSettingsTest, OneComNumberOnBothSidesIsRefusedWhateverTheirKind) {
    formPortSettings* w = open();
    // The count so far is the baseline: opening the dialog may not be what the check at the end
    // measures, closing a port is.
    const size_t events = serialPrimary->lineEvents.size();
    pick(w->secondary.comboPortNum, 1);
    w->tabPortSettings->setCurrentIndex(1);
    w->secondary.optionTcpUseIpPort->click();
    // A valid edit waiting beside the invalid number. The refusal has to come before anything is
    // written, so the port must still be at 9600 afterwards.
    pick(w->primary.comboBaudRate, 1200);
    w->buttonOk->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Primary and Secondary Com Ports must be different!");
    EXPECT_EQ(boxes.shown()[0].title, "Port Number Error");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(portPrimary().baudRate, 9600);
    EXPECT_EQ(serialPrimary->lineEvents.size(), events);  // no port closed
}

TEST_F(PortSettingsTest, OkReopensOnlyThePortsInUseOnTheirNewSettings) {
    CommCallbacks user;
    // Registering a user is what opens the port; the secondary gets none and stays closed.
    portPrimary().RegisterForRawData(&user);
    ASSERT_TRUE(portPrimary().GetCommPortOpen());
    ASSERT_FALSE(portSecondary().GetCommPortOpen());
    formPortSettings* w = open();
    pick(w->primary.comboBaudRate, 38400);
    pick(w->primary.comboStopBits, 2);
    pick(w->secondary.comboBaudRate, 1200);
    w->buttonOk->click();
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), 38400);
    ASSERT_FALSE(serialPrimary->settingsApplied.empty());
    // Looks at what reached the fake serial line, since the port's own record of its rate could
    // change without the line being set.
    EXPECT_EQ(serialPrimary->settingsApplied.back().baud, 38400);
    EXPECT_EQ(serialPrimary->settingsApplied.back().stopBits, 2);
    EXPECT_FALSE(portSecondary().GetCommPortOpen());
    EXPECT_EQ(serialSecondary->openCount, 0);
    // The callbacks object is a local of the test, so it is taken off the port before it goes out
    // of scope.
    portPrimary().DeRegisterForAll(&user);
}

// A new DMP rate is the rate the primary port idles at between operations, forced open as the main
// window leaves it: at once, and again once a window that used the line has let it go. (It went back
// to the rate it was forced open at.)
TEST_F(PortSettingsTest, ANewDmpRateIsTheRateThePortIdlesAt) {
    portPrimary().ForceCommPortOpen(PortTxMode::Dmp, portPrimary().dmpBaudRate, 8, 1, "n");
    ASSERT_EQ(portPrimary().GetWorkingBaudRate(), 9600);
    formPortSettings* w = open();
    pick(w->comboDmpBaudrate, 19200);
    w->buttonOk->click();
    EXPECT_EQ(portPrimary().dmpBaudRate, 19200);
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), 19200);
    CommCallbacks user;
    portPrimary().RegisterForDmpData(&user);
    // Moves the line off the idle rate, so the return to 19200 after the last user leaves is a
    // real change and not a leftover.
    portPrimary().OverrideSettings(1200, false, 8, 1, "n");  // the window's own line settings
    portPrimary().DeRegisterForAll(&user);
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), 19200);
    EXPECT_EQ(serialPrimary->settings().baud, 19200);
}

TEST_F(PortSettingsTest, TheDeviceOfEachComNumberIsShownBesideIt) {
    // A device named with letters outside ASCII shows as the status bar shows a file's name.
    const std::string named = "/dev/serial/by-id/usb-Übertragung-ß-日本";
    // Written before the dialog opens. COM1, COM2 and COM10 are not listed, so the names expected
    // for them below are the program's defaults.
    writeFile(ini(), "[Serial Devices]\r\nCOM5=/dev/ttyXR7\r\nCOM6=" + named + "\r\n");
    formPortSettings* w = open();
    EXPECT_EQ(w->primary.labelDevice->text().toStdString(), "/dev/ttyS0");
    EXPECT_EQ(w->secondary.labelDevice->text().toStdString(), "/dev/ttyS1");
    pick(w->primary.comboPortNum, 5);
    EXPECT_EQ(w->primary.labelDevice->text().toStdString(), "/dev/ttyXR7");
    pick(w->primary.comboPortNum, 6);
    EXPECT_EQ(w->primary.labelDevice->text(), QString::fromUtf8(named));
    pick(w->primary.comboPortNum, 10);
    EXPECT_EQ(w->primary.labelDevice->text().toStdString(), "/dev/ttyACM1");
}

TEST_F(PortSettingsTest, SwapComPortsRefreshesTheOpenDialog) {
    portSecondary().baudRate = 2400;
    formPortSettings* w = open();
    w->tabPortSettings->setCurrentIndex(2);
    pick(w->primary.comboParity, 'o');  // an edit not applied
    main->RunCommand("menuUtilsSwapPorts");
    // The refresh also brings the first tab back to the front, from the advanced tab chosen above.
    EXPECT_EQ(w->tabPortSettings->currentIndex(), 0);
    EXPECT_EQ(selected(w->primary.comboPortNum), "COM2");
    EXPECT_EQ(selected(w->primary.comboBaudRate), "2400");
    // The parity picked above is gone: the refresh fills the dialog from the swapped ports and
    // drops edits that OK had not written.
    EXPECT_EQ(selected(w->primary.comboParity), "None");
    EXPECT_EQ(selected(w->secondary.comboPortNum), "COM1");
}

}  // namespace tgx::test
