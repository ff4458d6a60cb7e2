#include "shell/settings.h"

#include "core/filenames.h"
#include "core/inifile.h"
#include "platform/progdir.h"

namespace tgx {

MainWindowSettings ReadMainWindowSettings(const std::string& fileName, MainWindowSettings s) {
    const char* section = kMainWindowSection;
    ReadIniField(fileName, section, "Maximized", s.maximized);
    ReadIniField(fileName, section, "Left", s.left);
    ReadIniField(fileName, section, "Top", s.top);
    ReadIniField(fileName, section, "Width", s.width);
    ReadIniField(fileName, section, "Height", s.height);
    ReadIniField(fileName, section, "Tool Bar Enable", s.toolBar);
    return s;
}

void WriteMainWindowSettings(const std::string& fileName, const MainWindowSettings& s) {
    const char* section = kMainWindowSection;
    WriteIniValue(fileName, section, "Maximized", s.maximized);
    WriteIniValue(fileName, section, "Left", s.left);
    WriteIniValue(fileName, section, "Top", s.top);
    WriteIniValue(fileName, section, "Width", s.width);
    WriteIniValue(fileName, section, "Height", s.height);
    WriteIniValue(fileName, section, "Tool Bar Enable", s.toolBar);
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

void ReadFileNames(const std::string& fileName, bool production) {
    auto read = [&](const char* key, std::string& name) {
        name = StripTrailingNull(ReadIniValue(fileName, kFilenamesSection, key, std::string_view(name)));
    };
    read("Data", dataFileName);
    read("Test", testFileName);
    read("Code", firmwareFileName);
    if (production) read("Boot", bootFileName);
}

void WriteFileNames(const std::string& fileName, bool dataFileOpened, bool testFileInUse) {
    if (dataFileOpened) WriteIniValue(fileName, kFilenamesSection, "Data", std::string_view(dataFileName));
    if (testFileInUse) WriteIniValue(fileName, kFilenamesSection, "Test", std::string_view(testFileName));
    WriteIniValue(fileName, kFilenamesSection, "Code", std::string_view(firmwareFileName));
    WriteIniValue(fileName, kFilenamesSection, "Boot", std::string_view(bootFileName));
}

}  // namespace tgx
