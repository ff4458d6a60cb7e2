/*
 * Works out the program's folders and name from the link /proc/self/exe, and fills a separate
 * settings folder from the installed files. The two real folders are worked out once per process
 * and kept, while the test values are looked at before them on every call. Copying starts only
 * when the two folders differ.
 */
#include "platform/progdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <tuple>

#include "platform/latin1.h"
#include "platform/userfile.h"

namespace tgx::platform {

namespace {
std::string testFolder, testName, testExeFolder;

std::string executablePath() {
    char buf[4096];
    // readlink adds no terminating zero, so the text is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string configFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    const std::string folder = base + "/talvoragx";
    QDir().mkpath(PathText(folder));
    return folder;
}
}  // namespace

std::string ProgramFolder() {
    if (!testFolder.empty()) return testFolder;
    // The write check runs on the first call only; a later change of permissions does not move the
    // settings while the program runs.
    static const std::string folder = [] {
        const std::string dir = ExecutableFolder();
        return ::access(dir.c_str(), W_OK) == 0 ? dir : configFolder();
    }();
    return folder;
}

std::string ExecutableFolder() {
    if (!testExeFolder.empty()) return testExeFolder;
    static const std::string folder = [] {
        const std::string exe = executablePath();
        return exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
    }();
    return folder;
}

std::string ProgramName() {
    if (!testName.empty()) return testName;
    const std::string exe = executablePath();
    // With no path, rfind gives npos and adding 1 wraps to 0, so the name is empty and the
    // fallback below applies.
    std::string name = exe.substr(exe.rfind('/') + 1);
    // Cuts at the first dot: "prog.bin.old" becomes "prog".
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    return name.empty() ? std::string("talvoragx") : name;
}

void CopyInstalledFiles(std::initializer_list<std::string> names, std::uintmax_t limit) {
    const std::string from = ExecutableFolder(), to = ProgramFolder();
    if (from == to) return;
    for (const std::string& name : names) {
        const std::string target = to + "/" + name;
        if (CheckUserFile(target, false).status != FileStatus::Missing) continue;
        std::string bytes, reason;
        // A file that cannot be copied leaves the program where it was without one: its defaults.
        if (ReadUserFile(from + "/" + name, bytes, limit, reason) == FileStatus::Regular)
            std::ignore = WriteUserFile(target, bytes, false, reason);
    }
}

void SetProgramFolderForTests(const std::string& folder, const std::string& name) {
    // Sets both folders, so a separate executable folder must be set after this call.
    testFolder = testExeFolder = folder;
    testName = folder.empty() ? std::string() : name;
}

void SetExecutableFolderForTests(const std::string& folder) {
    testExeFolder = folder;
}

}  // namespace tgx::platform
