/*
 * Holds the menu bar as rows of a constant table and answers which of them may be shown and which
 * may be used. BuildTable makes the rows once, MenuTable hands out that one copy and FindMenuEntry
 * searches it by name. MenuEnabled builds on MenuOffered: the gate is tested first, then whether
 * the command is there, then whether the window it needs is built, the last two by asking the tool
 * window code. The table is the only state kept here, and the mode flags are passed in with each
 * call. WindowListText stands apart and only makes the text for an open window.
 */
#include "shell/menus.h"

namespace tgx {

namespace {

using K = MenuKind;
using G = MenuGate;
using W = WindowId;

// The name is empty, so a lookup cannot tell one separator from another, and the gate stays None
// even inside a gated menu. Only the pointer to the parent's name is kept, so that text must live
// as long as the table; the string literals passed below do.
MenuEntry Sep(const char* parent) {
    return {K::Separator, parent, "", ""};
}

// Each menu or submenu comes before the rows that name it as parent: menuUtilsText stands ahead of
// menuUtilsTextPrimary. Only this text ties the two together, so renaming a menu means changing
// the parent in all its rows, and the compiler will not notice a missed one.
std::vector<MenuEntry> BuildTable() {
    // Fields are filled by position, and those left out take the defaults in MenuEntry. To reach a
    // later field a row must spell out the ones between: menuFile gives an empty shortcut, no gate
    // and no window just to set its help context of 810, while menuFileOpen stops after its
    // caption. The items of menuTest and menuEng repeat their menu's gate, because MenuEnabled
    // looks at an entry's own gate and not at its parent's.
    return {
        {K::Menu, "", "menuFile", "&File", "", G::None, W::None, 810},
        {K::Item, "menuFile", "menuFileOpen", "&Open Data File"},
        {K::Item, "menuFile", "menuFileSave", "&Save Data File"},
        {K::Item, "menuFile", "menuFileSaveAs", "Save Data File &As"},
        Sep("menuFile"),
        {K::Item, "menuFile", "menuFileOpenTalvora", "Open &Talvora Data File"},
        Sep("menuFile"),
        {K::Item, "menuFile", "menuFileExit", "E&xit"},

        {K::Menu, "", "menuEdit", "&Edit", "", G::None, W::None, 820},
        {K::Item, "menuEdit", "menuEditSetup", "&Setup Modem/Radio Parameters", "", G::None,
         W::formRadioParms},
        Sep("menuEdit"),
        {K::Item, "menuEdit", "menuEditVersion", "Version Re&quest", "", G::None, W::formVerReqst},
        {K::Item, "menuEdit", "menuEditListInfo", "Lis&t Information", "", G::None, W::formListRequest},
        {K::Item, "menuEdit", "menuEditTalvoraReset", "&Apply Talvora Reset", "", G::None, W::formParmsRdWr},
        Sep("menuEdit"),
        {K::Item, "menuEdit", "menuEditProgCommentID", "Program Comment / &ID", "", G::None,
         W::formProgCommentID},
        Sep("menuEdit"),
        {K::Item, "menuEdit", "menuEditProgram", "&Program Parameters", "", G::None, W::formParmsRdWr},
        Sep("menuEdit"),
        {K::Item, "menuEdit", "menuEditReadParms", "&Read Parameters", "", G::None, W::formParmsRdWr},
        {K::Item, "menuEdit", "menuEditCopyParms", "Cop&y Parameters", "", G::None, W::formParmsRdWr},
        {K::Item, "menuEdit", "menuEditReadAll", "Rea&d All Parameters", "", G::Production, W::formParmsRdWr},
        {K::Item, "menuEdit", "menuEditCopyAll", "Copy A&ll Parameters", "", G::Production, W::formParmsRdWr},
        {K::Item, "menuEdit", "menuEditCopyNvxParms", "Copy &NVX Parameters", "", G::Engineering,
         W::formParmsRdWr},
        Sep("menuEdit"),
        {K::Item, "menuEdit", "menuEditCut", "Cut (&X)", "Ctrl+X"},
        {K::Item, "menuEdit", "menuEditCopy", "Copy (&C)", "Ctrl+C"},
        {K::Item, "menuEdit", "menuEditPaste", "Paste (&V)", "Ctrl+V"},

        {K::Menu, "", "menuUtils", "&Utilities", "", G::None, W::None, 830},
        {K::Item, "menuUtils", "menuUtilsToolBar", "Tool &Bar Enable"},
        Sep("menuUtils"),
        {K::Item, "menuUtils", "menuUtilsPort", "&Port Settings", "", G::None, W::formPortSettings},
        {K::Item, "menuUtils", "menuUtilsSwapPorts", "S&wap COM Ports"},
        {K::Item, "menuUtils", "menuUtilsPortStats", "Port S&tatistics", "", G::None, W::formComStats},
        Sep("menuUtils"),
        {K::Item, "menuUtils", "menuUtilsLinkTst", "Offline &Link Test", "", G::None, W::formLinkTst},
        {K::Item, "menuUtils", "menuUtilsOffLineDiags", "Offline &Diagnostics", "", G::None, W::formOffLine},
        {K::Item, "menuUtils", "menuUtilsOnLineDiags", "Online D&iagnostics", "", G::None, W::formOnLine},
        {K::Item, "menuUtils", "menuUtilsDiagFilter", "Dia&gnostic IDs and Alarms", "", G::None,
         W::formDiagFilt},
        Sep("menuUtils"),
        {K::Item, "menuUtils", "menuUtilsUserTest", "&User Test", "", G::None, W::formUserTest},
        {K::Item, "menuUtils", "menuUtilsPacketTest", "Pac&ket Test", "", G::None, W::formPacketTst},
        {K::Item, "menuUtils", "menuUtilsArrayTest", "Arra&y Test", "", G::None, W::formTstArray},
        {K::Item, "menuUtils", "menuUtilsPingTest", "Pin&g Test", "", G::None, W::formPingTest},
        Sep("menuUtils"),
        {K::Submenu, "menuUtils", "menuUtilsText", "&ASCII Terminal"},
        {K::Item, "menuUtilsText", "menuUtilsTextPrimary", "&Primary", "", G::None, W::terminalTextPrimary},
        {K::Item, "menuUtilsText", "menuUtilsTextSecondary", "&Secondary", "", G::None,
         W::terminalTextSecondary},
        {K::Item, "menuUtilsText", "menuUtilsTextTcp", "&TCP Socket", "", G::None, W::terminalTextTcp},
        {K::Item, "menuUtilsText", "menuUtilsTextUdp", "&UDP Socket", "", G::None, W::terminalTextUdp},
        {K::Submenu, "menuUtils", "menuUtilsHex", "&Hex Terminal"},
        {K::Item, "menuUtilsHex", "menuUtilsHexPrimary", "&Primary", "", G::None, W::terminalHexPrimary},
        {K::Item, "menuUtilsHex", "menuUtilsHexSecondary", "&Secondary", "", G::None,
         W::terminalHexSecondary},
        {K::Item, "menuUtilsHex", "menuUtilsHexTcp", "&TCP Socket", "", G::None, W::terminalHexTcp},
        {K::Item, "menuUtilsHex", "menuUtilsHexUdp", "&UDP Socket", "", G::None, W::terminalHexUdp},

        {K::Menu, "", "menuProgram", "Progra&m Code"},
        {K::Item, "menuProgram", "menuProgramFirmware", "Program &Firmware", "", G::None, W::formProgFlash},
        {K::Item, "menuProgram", "menuProgramBootCode", "Program &Boot Code / Firmware", "", G::Production,
         W::formProgFlash},
        Sep("menuProgram"),
        {K::Item, "menuProgram", "menuProgramReadBootCodeVer", "Read Boot Code &Version", "", G::None,
         W::formProgFlash},
        Sep("menuProgram"),
        {K::Item, "menuProgram", "menuProgramSelectFirmware", "Select Fi&rmware File"},
        {K::Item, "menuProgram", "menuProgramSelectBoot", "Select Boot C&ode File", "", G::Production},
        Sep("menuProgram"),
        {K::Item, "menuProgram", "menuProgramUpgradeBootcode", "Upgrade Boot &Code", "", G::None,
         W::formProgFlash},

        {K::Menu, "", "menuTest", "&Production Test", "", G::Production, W::None, 850},
        {K::Item, "menuTest", "menuTestSelect", "Production &Test", "", G::Production, W::formProdTest},
        {K::Item, "menuTest", "menuTestEdit", "&Edit Production Parameters", "", G::Production,
         W::formProdFreqs},
        Sep("menuTest"),
        {K::Item, "menuTest", "menuTestTune", "Tune &Radio", "", G::Production, W::formTune},
        Sep("menuTest"),
        {K::Item, "menuTest", "menuTestReadParms", "Re&ad Production Parameters", "", G::Production,
         W::formParmsRdWr},
        {K::Item, "menuTest", "menuTestWriteParms", "Wr&ite Production Parameters", "", G::Production,
         W::formParmsRdWr},
        Sep("menuTest"),
        {K::Item, "menuTest", "menuTestPacketTest", "&Packet Test", "", G::Production, W::formPacketTst},
        Sep("menuTest"),
        {K::Item, "menuTest", "menuTestOpen", "&Open Test File", "", G::Production},
        {K::Item, "menuTest", "menuTestSave", "&Save Test File", "", G::Production},
        {K::Item, "menuTest", "menuTestSaveAs", "Save Test File &As", "", G::Production},
        Sep("menuTest"),
        {K::Item, "menuTest", "menuTestLEDs", "Test &LEDs", "", G::Production, W::formTestLEDs},
        {K::Item, "menuTest", "menuTestProgSN", "Pro&gram SN", "", G::Production, W::formProgSN},

        {K::Menu, "", "menuEng", "E&ngineer", "", G::Engineering, W::None, 860},
        {K::Item, "menuEng", "menuEngTest", "&Engineer Test", "", G::Engineering, W::formEngTest},
        {K::Item, "menuEng", "menuEngTempComp", "RSSI Temp &Comp", "", G::Engineering, W::formTempComp},
        Sep("menuEng"),
        {K::Item, "menuEng", "menuEngUtils", "Engineer &Utils", "", G::Engineering},
        Sep("menuEng"),
        {K::Item, "menuEng", "menuEngReadMem", "&Read Memory", "", G::Engineering, W::formMemRead},
        {K::Item, "menuEng", "menuEngGetCurrent", "&Get Current Settings", "", G::Engineering,
         W::formParmsGetCurrent},
        {K::Item, "menuEng", "menuEngEraseParameters", "&Erase Parameters", "", G::Engineering,
         W::formProgFlash},
        Sep("menuEng"),
        {K::Item, "menuEng", "menuEngPacketTest", "&Packet Test", "", G::Engineering, W::formPacketTst},
        {K::Item, "menuEng", "menuEngArrayTest", "&Array Test", "", G::Engineering, W::formTstArray},
        {K::Item, "menuEng", "menuEngDiagTest", "&Diag Test", "", G::Engineering, W::formDiagTst},
        Sep("menuEng"),
        {K::Item, "menuEng", "menuEngPortTest", "Port &Test", "", G::Engineering, W::formPortTest},
        Sep("menuEng"),
        {K::Item, "menuEng", "menuEngMicroScada", "Micro &SCADA Test", "", G::Engineering, W::formMicroScada},

        {K::Menu, "", "menuWindow", "&Window", "", G::None, W::None, 870},
        {K::Item, "menuWindow", "menuWindowArrange0", "&Cascade"},
        {K::Item, "menuWindow", "menuWindowArrange1", "Tile &Horizontally"},
        {K::Item, "menuWindow", "menuWindowArrange2", "&Tile Vertically"},
        {K::Item, "menuWindow", "menuWindowArrange3", "Arrange &Icons"},

        {K::Menu, "", "menuHelp", "&Help", "", G::None, W::None, 880},
        {K::Item, "menuHelp", "menuHelpContents", "Help &Contents", "F1"},
        Sep("menuHelp"),
        {K::Item, "menuHelp", "menuHelpAbout", "&About"},
    };
}

}  // namespace

// The vector is const and is not changed once built, so pointers and references to its rows stay
// good until the statics are destroyed at exit.
const std::vector<MenuEntry>& MenuTable() {
    static const std::vector<MenuEntry> table = BuildTable();
    return table;
}

// The match is exact, case included, and the first row that fits wins. An empty name therefore
// finds the first separator, the one below menuFileSaveAs. The pointer leads into the shared
// table, so the caller must not delete it.
const MenuEntry* FindMenuEntry(const std::string& name) {
    // With a std::string on one side, == compares the characters; two plain const char pointers
    // would be compared by address.
    for (const auto& e : MenuTable())
        if (name == e.name) return &e;
    // No row has this name, so callers must test for null before they use the result.
    return nullptr;
}

// Each gate reads its own flag alone. With engineering set and production clear, menuEng is
// offered and menuTest is not.
bool MenuOffered(MenuGate gate, const ModeFlags& flags) {
    switch (gate) {
        case MenuGate::Engineering:
            return flags.engineering;
        case MenuGate::Production:
            return flags.production;
        case MenuGate::None:
            break;
    }
    // Reached for None, but also for a gate added to the enum without a case above, which would
    // then be offered in every mode.
    return true;
}

// With production clear, menuEditReadAll already fails at the gate; with it set, the answer
// depends on whether formParmsRdWr is built.
bool MenuEnabled(const MenuEntry& entry, const ModeFlags& flags) {
    if (!MenuOffered(entry.gate, flags)) return false;
    // A registered command makes up for an entry marked unavailable; for an available one the
    // lookup is skipped. Getting past this line is not enough, as the window test below still
    // applies.
    if (!entry.available && !RegisteredMenuCommand(entry.name)) return false;
    // None has to be tested first: ToolWindowBuilt answers false for it, so an entry that needs no
    // window, such as menuFileOpen, would otherwise stay disabled.
    return entry.needs == WindowId::None || ToolWindowBuilt(entry.needs);
}

// Number 3 with the caption R&D gives "&3 R&&D", and number 12 gives "12 R&&D".
QString WindowListText(int number, const QString& caption) {
    QString shown = caption;
    // This has to happen before the key is put in front. Done on the joined text, it would also
    // double the mark in "&3", which would then show as a plain character and give no access key.
    shown.replace('&', "&&");
    const QString digits = QString::number(number);
    // An access key is a single character, so "&10" would make 1 the key, which the first window
    // already has.
    const QString key = number <= 9 ? "&" + digits : digits;
    return key + ' ' + shown;
}

}  // namespace tgx
