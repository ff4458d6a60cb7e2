// Swap COM Ports runs the activation of the window in front, which puts what the window sets on its
// port in force again on the port's new line: the transfer and query windows their device-management
// override, the array test and the serial terminals their own handshaking.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell_fixture.h"

namespace tgx::test {
namespace {

struct SwapCase {
    const char* name;
    const char* command;  // opens the window, which then stands in front
    bool dmpOverride;     // the window works with device-management frames: the port's DMP settings
};

const SwapCase kSwapCases[] = {
    {"Transfer", "menuEditProgram", true},
    {"VersionRequest", "menuEditVersion", true},
    {"ListInformation", "menuEditListInfo", true},
    {"ArrayTest", "menuUtilsArrayTest", false},
    {"AsciiTerminal", "menuUtilsTextPrimary", false},
    {"HexTerminal", "menuUtilsHexPrimary", false},
};

class SwapActivation : public ShellTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapActivation, TheWindowInFrontPutsItsPortSettingsInForceAgain) {
    const SwapCase& c = GetParam();
    start();
    showPastSplash();
    classComm& port = portPrimary();
    port.dmpBaudRate = 19200;
    main->RunCommand(c.command);
    QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(front && front->widget()) << c.command << BoxTexts(boxes);
    // The line as the window would not leave it, so that only its activation can set it right.
    if (c.dmpOverride) {
        port.RestoreHandshaking();
        port.RestoreSettings(false);
    } else {
        port.OverrideHandshaking(PortTxMode::Dmp, false, 0);
        port.OverrideSettings(port.dmpBaudRate, false, 8, 1, "n");
    }
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), front);
    if (c.dmpOverride) {
        EXPECT_EQ(port.GetWorkingTxMode(), PortTxMode::Dmp);
        EXPECT_EQ(port.GetWorkingBaudRate(), 19200);
    } else {
        EXPECT_EQ(port.GetWorkingTxMode(), port.txModeValue);
        EXPECT_EQ(port.GetWorkingBaudRate(), port.baudRate);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SwapActivation, ::testing::ValuesIn(kSwapCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tgx::test
