#include "shell/toolwindows.h"

#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"

#include "editors/formradioparms.h"

namespace tgx {

namespace {

std::array<ToolWindowEntry, kWindowCount>& Table() {
    using W = WindowId;
    static std::array<ToolWindowEntry, kWindowCount> table{{
        {W::formRadioParms, "formRadioParms", "Radio Parms Window",
         [](MDIMain& main) { return std::make_unique<formRadioParms>(&main); }},
        {W::formVerReqst, "formVerReqst", "Version Window",
         [](MDIMain& m) { return std::make_unique<VerReqstWindow>(m, "Version Request"); }},
        {W::formListRequest, "formListRequest", "List Info Window",
         [](MDIMain& m) { return std::make_unique<ListRequestWindow>(m, "List Request"); }},
        {W::formProgCommentID, "formProgCommentID", "Comment ID Window", {}},
        {W::formPortSettings, "formPortSettings", "Port Settings Window", {}},
        {W::formComStats, "formComStats", "Port Stats Window", {}},
        {W::formLinkTst, "formLinkTst", "Link Test Window", {}},
        {W::formOffLine, "formOffLine", "Offline Diagnostics Window", {}},
        {W::formOnLine, "formOnLine", "Online Diagnostics Window", {}},
        {W::formDiagFilt, "formDiagFilt", "Diagnostics Filter Window", {}},
        {W::formUserTest, "formUserTest", "User Test Window", {}},
        {W::formPingTest, "formPingTest", "Ping Test Window", {}},
        {W::terminalTextPrimary, "terminalTextPrimary", "Primary Text Window", {}},
        {W::terminalTextSecondary, "terminalTextSecondary", "Secondary Text Window", {}},
        {W::terminalTextTcp, "terminalTextTcp", "TCP Socket Text Window", {}},
        {W::terminalTextUdp, "terminalTextUdp", "UDP Socket Text Window", {}},
        {W::terminalHexPrimary, "terminalHexPrimary", "Primary Hex Window", {}},
        {W::terminalHexSecondary, "terminalHexSecondary", "Secondary Hex Window", {}},
        {W::terminalHexTcp, "terminalHexTcp", "TCP Socket Hex Window", {}},
        {W::terminalHexUdp, "terminalHexUdp", "UDP Socket Hex Window", {}},
        {W::formProgFlash, "formProgFlash", "Program Code Window", {}},
        {W::formProdTest, "formProdTest", "Production Test Window", {}},
        {W::formProdFreqs, "formProdFreqs", "Production Freq Window", {}},
        {W::formTune, "formTune", "Tune Test Window", {}},
        {W::formDacVals, "formDacVals", "Default DAC Window", {}},
        {W::formRxGain, "formRxGain", "Auto Rx Gain Window", {}},
        {W::formProgRssi, "formProgRssi", "RSSI Tune Window", {}},
        {W::formProgPwr, "formProgPwr", "Power Tune Window", {}},
        {W::formTestLEDs, "formTestLEDs", "Test LEDs", {}},
        {W::formProgSN, "formProgSN", "Program Serial Number", {}},
        {W::formEngTest, "formEngTest", "Engineer Window", {}},
        {W::formTempComp, "formTempComp", "RSSI Temp Comp Window", {}},
        {W::formMemRead, "formMemRead", "Memory Read Window",
         [](MDIMain& m) { return std::make_unique<MemReadWindow>(m, "Memory Read"); }},
        {W::formPacketTst, "formPacketTst", "Packet Test Window", {}},
        {W::formTstArray, "formTstArray", "Test Array Window", {}},
        {W::formDiagTst, "formDiagTst", "Test Diags Window", {}},
        {W::formPortTest, "formPortTest", "Eng Test Window", {}},
        {W::formMicroScada, "formMicroScada", "Micro Scada Window", {}},
        {W::formParmsRdWr, "formParmsRdWr", "Parms Read/Write Window",
         [](MDIMain& m) { return std::make_unique<ParmsRdWrWindow>(m); }},
        {W::formParmsGetCurrent, "formParmsGetCurrent", nullptr,
         [](MDIMain& m) { return std::make_unique<ParmsGetCurrentWindow>(m); }},
    }};
    return table;
}

std::array<ToolWindowFactory, kWindowCount>& TestFactories() {
    static std::array<ToolWindowFactory, kWindowCount> factories;
    return factories;
}

const ToolWindowFactory& FactoryOf(WindowId id) {
    const auto& test = TestFactories()[static_cast<int>(id)];
    return test ? test : Table()[static_cast<int>(id)].factory;
}

}  // namespace

const std::array<ToolWindowEntry, kWindowCount>& ToolWindowTable() {
    return Table();
}

const ToolWindowEntry& ToolWindowInfo(WindowId id) {
    return Table()[static_cast<int>(id)];
}

bool ToolWindowBuilt(WindowId id) {
    return id != WindowId::None && static_cast<bool>(FactoryOf(id));
}

void SetToolWindowFactoryForTests(WindowId id, ToolWindowFactory factory) {
    TestFactories()[static_cast<int>(id)] = std::move(factory);
}

void WindowBook::create(MDIMain& main) {
    for (const auto& entry : Table())
        if (const auto& factory = FactoryOf(entry.id)) windows_[static_cast<int>(entry.id)] = factory(main);
}

void WindowBook::clear() {
    for (auto& w : windows_) w.reset();
}

bool WindowBook::loaded(WindowId id) const {
    const ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    return w && w->loaded();
}

bool WindowBook::showOrFocus(WindowId id, const WindowOptions& options) {
    ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    if (!w) return false;
    if (w->loaded())
        w->focus();
    else
        w->show(options);
    return true;
}

bool WindowBook::openAfresh(WindowId id, const WindowOptions& options) {
    ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    if (!w) return false;
    if (w->loaded()) {
        // Closing a window in the middle of writing a modem's flash can leave the modem unusable.
        if (w->busy()) {
            w->focus();
            return false;
        }
        w->unload();
        if (w->loaded()) {
            w->focus();
            return false;
        }
    }
    w->show(options);
    return true;
}

void WindowBook::restoreAll(const std::string& fileName) {
    for (const auto& entry : Table())
        if (ToolWindow* w = get(entry.id); w && entry.section)
            w->RestoreFormParameters(fileName, entry.section);
}

void WindowBook::saveAll(const std::string& fileName) {
    for (const auto& entry : Table())
        if (ToolWindow* w = get(entry.id); w && entry.section) w->SaveFormParameters(fileName, entry.section);
}

}  // namespace tgx
