// Context help and contents. The help is one HTML file in the program folder, opened in the
// desktop's browser at the topic's anchor ("#context-820"); when the file is missing the user is
// told once per run and the program goes on.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tgx {

inline constexpr const char* kHelpFileName = "TalvoraGX.html";

// The folder trimmed of blanks, a separator unless it already ends with one, and the file name.
std::string HelpFilePath(const std::string& folder);

void InitHelp(QWidget* owner);  // the help file of the program folder, for the whole run
bool QuitHelp();
bool ShowHelpContext(int contextId);
bool ShowHelpContents();

// What was asked of the viewer: the URL opened. Tests replace the opener; an empty one restores
// the desktop's.
using HelpOpener = std::function<bool(const std::string& url)>;
void SetHelpOpenerForTests(HelpOpener opener);
// Forgets that the missing file was reported (tests).
void ResetHelpForTests();

}  // namespace tgx
