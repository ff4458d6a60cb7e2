// The shell's plain logic: command line, menu gating, status and identity texts, settings
// sections, help paths and the dBm conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/filenames.h"
#include "core/inifile.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "shell/cmdline.h"
#include "shell/formabout.h"
#include "shell/formdbm.h"
#include "shell/identity.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "testsupport.h"

namespace tgx {
namespace {

// One row of the command-line table: the switches, the mode flags before and after them, and what
// the call should report. A nonzero `boxes` also has the first box's text checked against `dmp`.
struct CmdCase {
    const char* text;
    ModeFlags before;
    ModeFlags after;
    int32_t dmp;
    bool ats;
    int boxes;
};

// Each row runs ApplyCommandLine on its own copy of the starting flags, because the call changes
// the flags in place and returns the baud rate and ats results separately. Switches are taken left
// to right: "/DebugTest   /FieldTest" first sets debug, then ends with no flag at all. The
// all-lower-case and all-capitals row shows that the spelling must match exactly.
TEST(CommandLine, SwitchesActOnlyUnderTheEngineeringFlag) {
    const ModeFlags none{}, eng{true, false, false}, all{true, true, true};
    const CmdCase cases[] = {
        {"", none, none, 0, false, 0},
        {"    ", eng, eng, 0, false, 0},
        {"/DebugTest /ProductionTest /DMP=19200 /ats=x.dat", none, none, 0, false, 0},
        {"/DebugTest", eng, {true, false, true}, 0, false, 0},
        {"-DebugTest", eng, {true, false, true}, 0, false, 0},
        {"/FieldTest", all, none, 0, false, 0},
        {"/ProductionTest", eng, {false, true, false}, 0, false, 0},
        // Once production mode took the engineering flag away, value switches no longer act.
        {"/ProductionTest /DMP=19200", eng, {false, true, false}, 0, false, 0},
        {"/DMP=19200", eng, eng, 19200, false, 1},
        {"-DMP=38400.5", eng, eng, 38400, false, 1},
        {"/DMP=abc", eng, eng, 0, false, 1},
        {"/dmp=19200 /debugtest /FIELDTEST", eng, eng, 0, false, 0},
        {"/ats=job.dat", eng, eng, 0, true, 0},
        {"  /DebugTest   /FieldTest  ", eng, none, 0, false, 0},
    };
    for (const CmdCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Created anew for each row and before the call, so the count checked below covers this
        // row alone.
        ScriptedMessageBoxes boxes;
        ModeFlags flags = c.before;
        const CommandLineResult r = ApplyCommandLine(c.text, flags);
        EXPECT_EQ(flags.engineering, c.after.engineering);
        EXPECT_EQ(flags.production, c.after.production);
        EXPECT_EQ(flags.debug, c.after.debug);
        EXPECT_EQ(r.dmpBaudRate, c.dmp);
        EXPECT_EQ(r.atsRun, c.ats);
        // An assertion rather than an expectation, since the next check indexes the first box. A
        // failure ends the whole test, so later rows are not tried.
        ASSERT_EQ(static_cast<int>(boxes.shown().size()), c.boxes);
        if (c.boxes) {
            // The box shows the number as parsed, not as typed: "-DMP=38400.5" is announced as
            // 38400, and "abc" as 0.
            EXPECT_EQ(boxes.shown()[0].text, "DMP Baud Rate = " + std::to_string(c.dmp) + "!");
        }
    }
}

// A name without a folder is joined to the program folder, while one that carries a path is kept
// as given. The engineering flag has to be set, or the switch would be ignored. The folder
// override outlives the test, so it is cleared at the end.
TEST(CommandLine, BareAtsFileLandsInTheProgramFolder) {
    test::ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    ModeFlags flags{true, false, false};
    EXPECT_EQ(ApplyCommandLine("/ats=unit7.dat", flags).atsFileName, dir.root() + "/unit7.dat");
    EXPECT_EQ(ApplyCommandLine("-ats=/data/unit7.dat", flags).atsFileName, "/data/unit7.dat");
    platform::SetProgramFolderForTests("");
}

// Blanks at either end or in a row yield no empty parts, so a line of blanks alone gives an empty
// list.
TEST(CommandLine, SplitsAtRunsOfBlanks) {
    EXPECT_EQ(SplitCommandLine("  a  b c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST(MenuGating, EachModeOffersItsMenus) {
    const ModeFlags field{}, eng{true, false, false}, prod{false, true, false};
    struct Row {
        const char* name;
        bool field, eng, prod;
    };
    // The columns run field, engineering, production. The rows cover entries offered in
    // engineering mode only, in production mode only, and in all three modes.
    const Row rows[] = {
        {"menuEng", false, true, false},
        {"menuEditCopyNvxParms", false, true, false},
        {"menuTest", false, false, true},
        {"menuEditReadAll", false, false, true},
        {"menuEditCopyAll", false, false, true},
        {"menuProgramBootCode", false, false, true},
        {"menuProgramSelectBoot", false, false, true},
        {"menuUtilsPingTest", true, true, true},
        {"menuUtilsTextTcp", true, true, true},
        {"menuFileOpen", true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const MenuEntry* e = FindMenuEntry(r.name);
        // Ends the test on an unknown name, before the entry is dereferenced.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(MenuOffered(e->gate, field), r.field);
        EXPECT_EQ(MenuOffered(e->gate, eng), r.eng);
        EXPECT_EQ(MenuOffered(e->gate, prod), r.prod);
    }
}

// Walks the whole menu table, so a newly added item is covered without a change here. Each item
// must name a parent that is itself in the table. Under a parent with no gate an item may carry a
// gate of its own, which is why only gated parents are compared.
TEST(MenuGating, ItemsOfGatedMenusShareTheirMenusGate) {
    for (const MenuEntry& e : MenuTable()) {
        if (e.kind != MenuKind::Item) continue;
        const MenuEntry* parent = FindMenuEntry(e.parent);
        ASSERT_NE(parent, nullptr) << e.name;
        if (parent->gate != MenuGate::None) {
            EXPECT_EQ(e.gate, parent->gate) << e.name;
        }
    }
}

TEST(MenuGating, AnItemWhoseWindowIsNotBuiltIsDisabled) {
    const ModeFlags field{};
    EXPECT_TRUE(MenuEnabled(*FindMenuEntry("menuEditReadParms"), field));
    EXPECT_FALSE(MenuEnabled(*FindMenuEntry("menuEditReadAll"), field));  // engineering only
    EXPECT_TRUE(MenuEnabled(*FindMenuEntry("menuFileSaveAs"), field));
    const MenuEntry& unbuilt = test::UnbuiltItem();
    EXPECT_FALSE(MenuEnabled(unbuilt, field)) << unbuilt.name;
    // This factory yields no window, yet the item becomes enabled: a factory being in place is
    // what counts, not a window it has made.
    SetToolWindowFactoryForTests(unbuilt.needs, [](ShellHost&) { return std::unique_ptr<ToolWindow>(); });
    EXPECT_TRUE(MenuEnabled(unbuilt, field)) << unbuilt.name;
    // An empty factory drops the override and brings the registered one back, which also leaves
    // the table intact for later tests.
    SetToolWindowFactoryForTests(unbuilt.needs, {});
    EXPECT_TRUE(MenuEnabled(unbuilt, field)) << "the registered window is back";
}

// The item is built by hand, so the real table stays untouched. Its gate is left at the default,
// and field mode is therefore enough to enable it even though its parent, menuEng, is offered in
// engineering mode only.
TEST(MenuGating, AnItemWithoutItsCommandWaitsForAFolderToRegisterOne) {
    MenuEntry item{MenuKind::Item, "menuEng", "menuEngUtils", "Engineer &Utils"};
    item.available = false;
    EXPECT_FALSE(MenuEnabled(item, ModeFlags{}));
    SetMenuCommandForTests("menuEngUtils", [](ShellHost&) {});
    EXPECT_TRUE(MenuEnabled(item, ModeFlags{}));
    // Removing the command disables the item again and clears the registration, which would
    // otherwise outlast this test.
    SetMenuCommandForTests("menuEngUtils", {});
    EXPECT_FALSE(MenuEnabled(item, ModeFlags{}));
}

// The counter is kept as text. An empty or non-numeric text counts as 0, so the next is "1"; 9999
// + 1 reaches 10000 and goes back to "0", not "1".
TEST(StatusTexts, RetryCounterWrapsAtTenThousand) {
    EXPECT_EQ(NextTestNumberText(""), "1");
    EXPECT_EQ(NextTestNumberText("2"), "3");
    EXPECT_EQ(NextTestNumberText("x"), "1");
    EXPECT_EQ(NextTestNumberText("9999"), "0");
}

// The first flag outranks the second: with both set the port reads "IP1", not "NVX1". The last
// argument of FilenamesText decides whether the test file is shown after the data file.
TEST(StatusTexts, PortsAndFiles) {
    EXPECT_EQ(PortDisplayText(false, false, 3), "Com3");
    EXPECT_EQ(PortDisplayText(false, true, 1), "NVX1");
    EXPECT_EQ(PortDisplayText(true, true, 1), "IP1");
    // Shown as named: in lower case, "/D/A.DAT" would name another file here.
    EXPECT_EQ(FilenamesText("/D/Site1.DAT", "T.TST", false), "/D/Site1.DAT");
    EXPECT_EQ(FilenamesText("/D/A.DAT", "/D/t.tst", true), "/D/A.DAT   |   /D/t.tst");
}

// Minor version and revision are padded to two digits, so 2, 4, 7 reads "2.04.07"; without a found
// revision that part is left out, giving "2.04 B". The same `v` and `t` are altered between the
// checks, so their order matters.
TEST(StatusTexts, IdentityDisplay) {
    VersionInfo v;
    v.modemType = "Talvora-GX";
    v.firmwareMajorVersion = 2;
    v.firmwareMinorVersion = 4;
    v.firmwareRevision = 7;
    v.firmwareRevisionFound = true;
    v.firmwareVersionString = "B";
    v.serialNumber = 26;
    v.shortId = 12;
    v.boardRev = 3;
    TableParms t;
    IdentityTexts x = RadioIdentityTexts(v, t, true, false);
    EXPECT_EQ(x.version, "Talvora-GX : 2.04.07 B");
    EXPECT_EQ(x.serialNumber, "AJ - 26");
    EXPECT_EQ(x.shortId, "12");
    EXPECT_EQ(x.boardRev, "3");
    EXPECT_EQ(x.tableInfo, "");
    v.firmwareRevisionFound = false;
    EXPECT_EQ(RadioIdentityTexts(v, t, false, true).version, "Talvora-GX : 2.04 B");
    EXPECT_EQ(RadioIdentityTexts(v, t, true, true).tableInfo, "Invalid RSSI, Pwr and\r\nTemp Comp Tables!!");
    // Valid tables replace the warning with their ids.
    t.tablesValid = true;
    t.RssiTableID = 5;
    t.PwrTableID = 6;
    t.RssiTempTableID = 7;
    EXPECT_EQ(RadioIdentityTexts(v, t, true, true).tableInfo, "RSSI:5  Pwr:6\r\nTemp Comp:7");
}

// The first read finds no file and so returns the values passed in. `saved` differs from `current`
// in every field, so a field that was not stored or read back would fall back to its current value
// and fail the comparison.
TEST(MainWindowSection, RoundTripsAndDefaultsToCurrentValues) {
    test::ScratchDir dir;
    const std::string ini = dir.path("s.ini");
    const MainWindowSettings current{false, 600, 600, 15000, 10800, true};
    EXPECT_EQ(ReadMainWindowSettings(ini, current), current);
    const MainWindowSettings saved{true, 150, 300, 14000, 9000, false};
    WriteMainWindowSettings(ini, saved);
    EXPECT_EQ(ReadMainWindowSettings(ini, current), saved);
    EXPECT_EQ(ReadIniValue(ini, "Main Window", "Tool Bar Enable", ""), "False");
}

TEST(FilenamesSection, DataAndTestOnlyWhenInUseBootOnlyUnderProduction) {
    test::ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    const std::string ini = dir.path("s.ini");
    test::writeFile(ini, "[Filenames]\r\nData=/old/a.dat\r\nTest=/old/t.tst\r\nBoot=/old/b.bin\r\n");
    // The file names are globals. The boot name expected below lies in the scratch folder, so the
    // program folder has to be set before the defaults are made.
    SetDefaultFileNames();
    ReadFileNames(ini, false);
    EXPECT_EQ(dataFileName, "/old/a.dat");
    EXPECT_EQ(bootFileName, dir.root() + "/talvoraboot.bin");
    ReadFileNames(ini, true);
    EXPECT_EQ(bootFileName, "/old/b.bin");
    dataFileName = "/new/a.dat";
    testFileName = "/new/t.tst";
    // With an empty data name, Data and Test keep their old entries although the globals have
    // changed; Code is written all the same.
    WriteFileNames(ini, "", false);
    EXPECT_EQ(ReadIniValue(ini, "Filenames", "Data", ""), "/old/a.dat");
    EXPECT_EQ(ReadIniValue(ini, "Filenames", "Test", ""), "/old/t.tst");
    EXPECT_EQ(ReadIniValue(ini, "Filenames", "Code", ""), firmwareFileName);
    // Passing the data name also lets Test through, whose value comes from the global
    // testFileName.
    WriteFileNames(ini, dataFileName, true);
    EXPECT_EQ(ReadIniValue(ini, "Filenames", "Data", ""), "/new/a.dat");
    EXPECT_EQ(ReadIniValue(ini, "Filenames", "Test", ""), "/new/t.tst");
    platform::SetProgramFolderForTests("");
}

// HelpFilePath trims blanks around the folder and does not double the slash when the folder is the
// root.
TEST(Help, FilePathAndMissingFileToldOnce) {
    EXPECT_EQ(HelpFilePath(" /opt/tools "), "/opt/tools/TalvoraGX.html");
    EXPECT_EQ(HelpFilePath("/"), "/TalvoraGX.html");
    test::ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    std::vector<std::string> urls;
    SetHelpOpenerForTests([&](const std::string& u) {
        urls.push_back(u);
        return true;
    });
    ResetHelpForTests();
    {
        // Two requests, one box: the missing file is reported on the first only. The scope ends
        // the scripted boxes before the help file is created.
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(ShowHelpContents());
        EXPECT_FALSE(ShowHelpContext(820));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("TalvoraGX.html"), std::string::npos);
    }
    test::writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    // No reset comes in between, so having reported the missing file must not keep a later request
    // from opening it. A topic is passed as a fragment, 820 becoming "#context-820".
    EXPECT_TRUE(ShowHelpContext(820));
    EXPECT_TRUE(ShowHelpContents());
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], "file://" + dir.root() + "/TalvoraGX.html#context-820");
    EXPECT_EQ(urls[1], "file://" + dir.root() + "/TalvoraGX.html");
    // The opener holds a reference to the local `urls`, so it must be removed before the test
    // returns.
    SetHelpOpenerForTests({});
    platform::SetProgramFolderForTests("");
}

// A desktop without a launcher opens nothing: each request is told, naming the file to open by hand.
TEST(Help, AViewerThatDoesNotOpenIsToldNamingTheFile) {
    test::ScratchDir dir;
    test::writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    platform::SetProgramFolderForTests(dir.root());
    SetHelpOpenerForTests([](const std::string&) { return false; });
    ResetHelpForTests();
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ShowHelpContents());
    EXPECT_FALSE(ShowHelpContext(kHelpRadioParms));
    // Two requests give two boxes here, unlike a missing file, which is reported once.
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& box : boxes.shown())
        EXPECT_NE(box.text.find(dir.root() + "/TalvoraGX.html could not be opened"), std::string::npos) << box.text;
    SetHelpOpenerForTests({});
    ResetHelpForTests();
    platform::SetProgramFolderForTests("");
}

// Every topic the program opens by number lands on an anchor of the help file the build put beside
// the program, every menu's topic is among them, and the file's own links lead somewhere.
TEST(Help, ShippedFileHoldsEveryTopicTheProgramOpens) {
    const std::string html = test::readFile(TGX_SHIPPED_HELP_FILE);
    ASSERT_FALSE(html.empty()) << TGX_SHIPPED_HELP_FILE;
    std::set<std::string> ids;
    for (size_t at = html.find(" id=\""); at != std::string::npos; at = html.find(" id=\"", at + 1)) {
        // Five is the length of the searched text, so `from` is the first character of the id. The
        // leading blank keeps attributes that merely end in "id" from matching, so the help file
        // must write its ids in double quotes after a blank.
        const size_t from = at + 5;
        EXPECT_TRUE(ids.insert(html.substr(from, html.find('"', from) - from)).second) << "twice: " << at;
    }
    for (int context : kHelpContexts) EXPECT_TRUE(ids.count("context-" + std::to_string(context))) << context;
    for (const MenuEntry& e : MenuTable()) {
        // Zero marks an entry without a help topic.
        if (e.helpContext == 0) continue;
        EXPECT_NE(std::find(kHelpContexts.begin(), kHelpContexts.end(), e.helpContext), kHelpContexts.end())
            << e.name;
    }
    // Runs after the ids are collected, since a link may point forward in the file. Links to other
    // documents do not match and are not checked.
    for (size_t at = html.find("href=\"#"); at != std::string::npos; at = html.find("href=\"#", at + 1)) {
        const size_t from = at + 7;
        EXPECT_TRUE(ids.count(html.substr(from, html.find('"', from) - from))) << html.substr(from, 30);
    }
}

// An installed program keeps its settings in the user's folder; the help stays beside the program.
TEST(Help, LooksBesideTheProgramWhenTheSettingsLiveElsewhere) {
    // Only `program` receives a help file. A lookup in `settings` would find none and show a box
    // instead of handing over a URL.
    test::ScratchDir settings, program;
    test::writeFile(program.path("TalvoraGX.html"), "<html></html>");
    platform::SetProgramFolderForTests(settings.root());
    platform::SetExecutableFolderForTests(program.root());
    std::vector<std::string> urls;
    SetHelpOpenerForTests([&](const std::string& u) {
        urls.push_back(u);
        return true;
    });
    ResetHelpForTests();
    InitHelp(nullptr);
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(ShowHelpContext(kHelpRadioParms));
    EXPECT_TRUE(ShowHelpContents());
    // The message after << is evaluated only when the check fails, so indexing the first box is
    // never done on an empty list.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(urls, (std::vector<std::string>{"file://" + program.root() + "/TalvoraGX.html#context-200",
                                              "file://" + program.root() + "/TalvoraGX.html"}));
    SetHelpOpenerForTests({});
    ResetHelpForTests();
    platform::SetProgramFolderForTests("");
}

// The major number is not padded, the other two take two digits. In the part number the first flag
// puts "#" in place of the last digit.
TEST(About, RevisionAndPartNumber) {
    EXPECT_EQ(RevisionText(2, 5, 7), "Revision 2.05.07");
    EXPECT_EQ(ProgramPartNumber(false, false), "118-7700-050");
    EXPECT_EQ(ProgramPartNumber(false, true), "118-7700-051");
    EXPECT_EQ(ProgramPartNumber(true, true), "118-7700-05#");
}

// The pairs follow watts = 10^((dBm - 30) / 10): 33 dBm is 10^0.3, about 1.995 W. The watts are
// rounded to three decimals, hence the tolerances; 0.501 W converts back to about 26.998 dBm.
TEST(DbmConversion, BothDirections) {
    const std::pair<double, double> pairs[] = {{30, 1},     {10, 0.01},  {50, 100},
                                               {33, 1.995}, {27, 0.501}, {37, 5.012}};
    for (auto [dbm, watts] : pairs) {
        EXPECT_NEAR(DbmToWatts(dbm), watts, 0.001) << dbm;
        EXPECT_NEAR(WattsToDbm(watts), dbm, 0.01) << watts;
    }
    // Zero and negative power have no logarithm, so the result is set to 0. That is also the true
    // value for 1 mW, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(WattsToDbm(0), 0);
    EXPECT_EQ(WattsToDbm(-1), 0);
}

}  // namespace
}  // namespace tgx
