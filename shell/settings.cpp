/*
 * Moves the main window's state and the data, test, firmware and boot file names between the
 * settings file and memory. The file names live in shared variables: SetDefaultFileNames fills
 * them and has to run before ReadFileNames, which offers the current names as defaults and
 * replaces one only with a usable value. Reading and writing spell out the same keys separately,
 * so a key changed on one side must be changed on the other.
 */
#include "shell/settings.h"

#include <algorithm>
#include <cstdint>

#include "core/filenames.h"
#include "core/inifile.h"
#include "platform/progdir.h"
#include "platform/serial.h"
#include "windowbase/toolwindow.h"

namespace tgx {

const std::vector<std::string>& SettingsSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names = {kMainWindowSection,
                                          kFilenamesSection,
                                          kPrimaryPortSection,
                                          kSecondaryPortSection,
                                          platform::kSerialDevicesSection,
                                          kChecksumsSection};
        // A tool window without a section is left out, since making a std::string from a null
        // pointer is undefined.
        for (const ToolWindowEntry& entry : ToolWindowTable())
            if (entry.section) names.emplace_back(entry.section);
        return names;
    }();
    return sections;
}

MainWindowSettings ReadMainWindowSettings(const std::string& fileName, MainWindowSettings s) {
    const char* section = kMainWindowSection;
    ReadIniField(fileName, section, "Maximized", s.maximized);
    ReadWindowPlace(fileName, section, s.place, true);
    ReadIniField(fileName, section, "Tool Bar Enable", s.toolBar);
    return s;
}

void WriteMainWindowSettings(const std::string& fileName, const MainWindowSettings& s) {
    const char* section = kMainWindowSection;
    WriteSetting(fileName, section, "Maximized", s.maximized);
    WriteWindowPlace(fileName, section, s.place, true);
    WriteSetting(fileName, section, "Tool Bar Enable", s.toolBar);
}

QRect FitPlacement(const QRect& wanted, const QRect& available, const QSize& least) {
    if (available.isEmpty()) return wanted;
    auto size = [](int64_t stored, int64_t low, int64_t room) {
        // std::clamp needs a low bound no higher than the high one, so the least size gives way to
        // the room: a least of 800 in a room of 640 makes both bounds 640. In a room of 1920, a
        // stored 3000 becomes 1920 and a stored 100 becomes 800.
        return std::clamp(stored, std::min(low, room), room);
    };
    const QSize fitted(static_cast<int>(size(wanted.width(), least.width(), available.width())),
                       static_cast<int>(size(wanted.height(), least.height(), available.height())));
    // The position comes last because it depends on the fitted size, not the stored one.
    return {PullBackInside(wanted.topLeft(), fitted, available), fitted};
}

std::string DefaultFileName(const char* name) {
    return platform::ProgramFolder() + "/" + name;
}

void SetDefaultFileNames() {
    dataFileName = DefaultFileName("default.dat");
    testFileName = DefaultFileName("default.tst");
    firmwareFileName = DefaultFileName("talvorag.bin");
    bootFileName = DefaultFileName("talvoraboot.bin");
}

namespace {

// A name the program can show and open: not empty, no control characters (they would garble the
// status bar and the messages, and no file of the program has them), and not a folder.
bool IsFileNameText(std::string_view name) {
    if (name.empty() || name.back() == '/' || name.back() == '\\') return false;
    // Without the cast, where char is signed, bytes from 0x80 up would be negative, count as below
    // 0x20 and get names with UTF-8 letters refused.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

void ReadFileNames(const std::string& fileName, bool production) {
    PrepareSettingsFile(fileName);
    // A name that is no file name keeps the one in force (the program folder's default).
    auto read = [&](const char* key, std::string& name) {
        // Read into a string of its own, so that a refused value never touches the name.
        std::string value =
            StripTrailingNull(ReadIniValue(fileName, kFilenamesSection, key, std::string_view(name)));
        if (IsFileNameText(value)) name = std::move(value);
    };
    read("Data", dataFileName);
    read("Test", testFileName);
    read("Code", firmwareFileName);
    if (production) read("Boot", bootFileName);
}

void WriteFileNames(const std::string& fileName, const std::string& dataFile, bool testFileInUse) {
    if (!dataFile.empty()) WriteSetting(fileName, kFilenamesSection, "Data", std::string_view(dataFile));
    if (testFileInUse) WriteSetting(fileName, kFilenamesSection, "Test", std::string_view(testFileName));
    WriteSetting(fileName, kFilenamesSection, "Code", std::string_view(firmwareFileName));
    WriteSetting(fileName, kFilenamesSection, "Boot", std::string_view(bootFileName));
}

std::string UnsavedSettingsText(const std::vector<UnsavedFile>& files) {
    std::string text;
    for (const UnsavedFile& f : files) {
        // The gap goes in before each entry but the first; an empty list gives an empty text.
        if (!text.empty()) text += "\r\n\r\n";
        text += "The settings could not be saved to " + f.fileName + ".";
        if (!f.reason.empty()) text += "\r\n" + f.reason;
    }
    return text;
}

}  // namespace tgx
