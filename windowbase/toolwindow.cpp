/*
 * Holds the fixed table of tool windows, a count that tells whether fronting a window should stay
 * quiet, and two builders of window options. The table is constant and is looked up by id. The
 * count is the only state that changes: each live QuietFront adds one to it, and FrontIsQuiet
 * reads it. The builders start from the defaults of WindowOptions and return a fresh value that
 * the caller may still alter.
 */
#include "windowbase/toolwindow.h"

namespace tgx {

// The row order is a rule the compiler does not check: a row out of place hands its neighbour's
// name and section to ToolWindowInfo. Too few rows also compile, and leave the last ones with null
// names and the id formRadioParms, whose number is 0.
const std::array<ToolWindowEntry, kWindowCount>& ToolWindowTable() {
    using W = WindowId;
    static const std::array<ToolWindowEntry, kWindowCount> table{{
        {W::formRadioParms, "formRadioParms", "Radio Parms Window"},
        {W::formVerReqst, "formVerReqst", "Version Window"},
        {W::formListRequest, "formListRequest", "List Info Window"},
        {W::formProgCommentID, "formProgCommentID", "Comment ID Window"},
        {W::formPortSettings, "formPortSettings", "Port Settings Window"},
        {W::formComStats, "formComStats", "Port Stats Window"},
        {W::formLinkTst, "formLinkTst", "Link Test Window"},
        {W::formOffLine, "formOffLine", "Offline Diagnostics Window"},
        {W::formOnLine, "formOnLine", "Online Diagnostics Window"},
        {W::formDiagFilt, "formDiagFilt", "Diagnostics Filter Window"},
        {W::formUserTest, "formUserTest", "User Test Window"},
        {W::formPingTest, "formPingTest", "Ping Test Window"},
        {W::terminalTextPrimary, "terminalTextPrimary", "Primary Text Window"},
        {W::terminalTextSecondary, "terminalTextSecondary", "Secondary Text Window"},
        {W::terminalTextTcp, "terminalTextTcp", "TCP Socket Text Window"},
        {W::terminalTextUdp, "terminalTextUdp", "UDP Socket Text Window"},
        {W::terminalHexPrimary, "terminalHexPrimary", "Primary Hex Window"},
        {W::terminalHexSecondary, "terminalHexSecondary", "Secondary Hex Window"},
        {W::terminalHexTcp, "terminalHexTcp", "TCP Socket Hex Window"},
        {W::terminalHexUdp, "terminalHexUdp", "UDP Socket Hex Window"},
        {W::formProgFlash, "formProgFlash", "Program Code Window"},
        {W::formProdTest, "formProdTest", "Production Test Window"},
        {W::formProdFreqs, "formProdFreqs", "Production Freq Window"},
        {W::formTune, "formTune", "Tune Test Window"},
        {W::formDacVals, "formDacVals", "Default DAC Window"},
        {W::formRxGain, "formRxGain", "Auto Rx Gain Window"},
        {W::formProgRssi, "formProgRssi", "RSSI Tune Window"},
        {W::formProgPwr, "formProgPwr", "Power Tune Window"},
        {W::formTestLEDs, "formTestLEDs", "Test LEDs"},
        {W::formProgSN, "formProgSN", "Program Serial Number"},
        {W::formEngTest, "formEngTest", "Engineer Window"},
        {W::formTempComp, "formTempComp", "RSSI Temp Comp Window"},
        {W::formMemRead, "formMemRead", "Memory Read Window"},
        {W::formPacketTst, "formPacketTst", "Packet Test Window"},
        {W::formTstArray, "formTstArray", "Test Array Window"},
        {W::formDiagTst, "formDiagTst", "Test Diags Window"},
        {W::formPortTest, "formPortTest", "Eng Test Window"},
        {W::formMicroScada, "formMicroScada", "Micro Scada Window"},
        {W::formParmsRdWr, "formParmsRdWr", "Parms Read/Write Window"},
        {W::formParmsGetCurrent, "formParmsGetCurrent", nullptr},
    }};
    return table;
}

namespace {

// A depth and not a flag, so that guards can nest: with two alive it is 2, the inner one's end
// leaves 1, which is still quiet, and the outer one's end brings it to 0. It is a plain int, so
// keep all guards on one thread.
int& quietFronts() {
    static int depth = 0;
    return depth;
}

}  // namespace

QuietFront::QuietFront() {
    ++quietFronts();
}

QuietFront::~QuietFront() {
    --quietFronts();
}

bool FrontIsQuiet() {
    return quietFronts() > 0;
}

// The id is used as an index with no range check, so it must name a real window: None equals
// Count, 40, one past the last row, 39.
const ToolWindowEntry& ToolWindowInfo(WindowId id) {
    return ToolWindowTable()[static_cast<int>(id)];
}

WindowOptions CalibrationOptions(int32_t rxFreqOffset, int32_t txFreqOffset, float autoRxGainVpp) {
    WindowOptions options;
    options.rxFreqOffset = rxFreqOffset;
    options.txFreqOffset = txFreqOffset;
    options.autoRxGainVpp = autoRxGainVpp;
    return options;
}

// The false and zero values repeat the defaults of WindowOptions, so an unattended run keeps them
// even if those defaults change. forRun stays null, which means opened by the user; a run that
// opens the window for itself must set it on the result.
WindowOptions UnattendedTransferOptions(ParmsRdWrMode mode, int32_t nvxShortID) {
    WindowOptions options;
    options.autoStart = true;
    options.autoReset = true;
    options.promptProgChans = false;
    options.check4ParmChanges = false;
    options.parmMode = mode;
    options.dstID = 0;
    options.nvxShortID = nvxShortID;
    return options;
}

}  // namespace tgx
