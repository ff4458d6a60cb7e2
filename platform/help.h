// Context help and contents. The help is one HTML file installed beside the executable, opened in
// the desktop's browser at the topic's anchor ("#context-820"); when the file is missing the user
// is told once per run and the program goes on; when nothing shows it (no launcher, or one that
// finds no browser) each request is told, naming the file.
#pragma once

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace tgx {

inline constexpr const char* kHelpFileName = "TalvoraGX.html";

// Every topic the program opens by number: a window's or control's "HelpContextID" property (F1
// and Help > Contents), a message box's Help button, a menu's help context. The help file holds an
// anchor for each, so a number used anywhere belongs in this list.
enum HelpContext : int {
    kHelpUpgrade = 120,          // firmware and boot code upgrades, modem compatibility
    kHelpRadioParms = 200,       // the parameter editor and its frequency warp warning
    kHelpTalvoraReset = 231,     // Apply Talvora Reset
    kHelpBootCodeVersion = 401,  // the flash window reading the boot code's version
    kHelpBootCodeUpgrade = 402,  // the flash window upgrading the boot code
    kHelpFileMenu = 810,
    kHelpEditMenu = 820,
    kHelpUtilitiesMenu = 830,
    kHelpProductionTestMenu = 850,
    kHelpEngineerMenu = 860,
    kHelpWindowMenu = 870,
    kHelpHelpMenu = 880,
};
inline constexpr std::array<int, 12> kHelpContexts{
    kHelpUpgrade,    kHelpRadioParms, kHelpTalvoraReset,  kHelpBootCodeVersion,    kHelpBootCodeUpgrade,
    kHelpFileMenu,   kHelpEditMenu,   kHelpUtilitiesMenu, kHelpProductionTestMenu, kHelpEngineerMenu,
    kHelpWindowMenu, kHelpHelpMenu,
};

// The folder trimmed of blanks, a separator unless it already ends with one, and the file name.
std::string HelpFilePath(const std::string& folder);

void InitHelp(QWidget* owner);  // the help file beside the executable, for the whole run
bool QuitHelp();
bool ShowHelpContext(int contextId);
bool ShowHelpContents();

// What was asked of the viewer: the URL opened. Tests replace the opener; an empty one restores
// the desktop's.
using HelpOpener = std::function<bool(const std::string& url)>;
void SetHelpOpenerForTests(HelpOpener opener);
// The program the help's URL is handed to, watched until it ends: the help is told as not opened
// when the program cannot start or ends with a failure. xdg-open unless a test names another (an
// empty name restores it); tests wait for HelpLaunchersRunning to come to 0.
void SetHelpLauncherForTests(std::string program);
int HelpLaunchersRunning();
// Forgets that the missing file was reported (tests).
void ResetHelpForTests();

}  // namespace tgx
