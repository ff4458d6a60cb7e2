// The main window's own settings section and the "Filenames" section, the list of every settings
// section, and the words for settings that could not be saved.
#pragma once

#include <QRect>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "windowbase/windowplace.h"

namespace tgx {

inline constexpr const char* kMainWindowSection = "Main Window";
inline constexpr const char* kFilenamesSection = "Filenames";
inline constexpr const char* kPrimaryPortSection = "Primary Port Settings";
inline constexpr const char* kSecondaryPortSection = "Secondary Port Settings";

// Every section the program keeps settings in: the main window's, each tool window's, the two
// ports', "Filenames", "Serial Devices" and "Checksums".
const std::vector<std::string>& SettingsSections();

// Placement in twips, of the window in its normal (not maximised) state.
struct MainWindowSettings {
    bool maximized = false;
    WindowPlace place;
    bool toolBar = true;
    bool operator==(const MainWindowSettings&) const = default;
};

// Each key with the value passed in as its default.
MainWindowSettings ReadMainWindowSettings(const std::string& fileName, MainWindowSettings current);
void WriteMainWindowSettings(const std::string& fileName, const MainWindowSettings& settings);

// A stored placement (pixels) kept on the screen that is there now: no larger than the available
// area, no smaller than `least` where the area allows it, and wholly inside the area.
QRect FitPlacement(const QRect& wanted, const QRect& available, const QSize& least);

// The four file names of core/filenames.h: their defaults, and the "Filenames" section.
std::string DefaultFileName(const char* name);  // in the program folder
void SetDefaultFileNames();
// "Boot" is read only under the production flag. A value that is no file name (empty, holding
// control characters, or ending in a folder separator) leaves the name as it was.
void ReadFileNames(const std::string& fileName, bool production);
// "Data" names `dataFile`, left as it is when that is empty (no data file was opened in this run);
// "Test" only when a test file is in use.
void WriteFileNames(const std::string& fileName, const std::string& dataFile, bool testFileInUse);

// What the shut-down tells, in one box, of the files its settings save could not write: each with
// the reason.
std::string UnsavedSettingsText(const std::vector<UnsavedFile>& files);

}  // namespace tgx
