#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"

namespace tgx {

namespace {

struct HelpState {
    QPointer<QWidget> owner;
    std::string file;
    bool missingReported = false;
    HelpOpener opener;
    std::string launcher;  // a test's own; empty: the desktop's
    // The launchers not ended yet: they are watched, never waited for, and may run as long as the
    // browser they started (xdg-open waits for a browser it had to start); one still running when the
    // program ends is left running, with the page it shows.
    std::vector<QPointer<QProcess>> running;
};

HelpState& State() {
    static HelpState state;
    return state;
}

std::string Trim(const std::string& text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

constexpr const char* kDesktopLauncher = "xdg-open";

// Without a browser or a launcher nothing opens and nothing else says so: name the file so that the
// user can open it by hand. Each request is told, as each one was asked for. `why` is what the
// launcher did, when one ran; what to install is what was missing: the launcher, or, where it ran,
// the browser it looks for.
void TellNotOpened(const std::string& file, const std::string& why, bool launcherRan = false) {
    MsgBoxNamingFiles(
        "The help file " + file +
            " could not be opened: " + (why.empty() ? std::string("no program to show it was found.") : why) +
            (launcherRan ? "\r\nOpen the file in a web browser, or install a web browser (and make "
                           "it the desktop's browser) for Help to open it."
                         : "\r\nOpen the file in a web browser, or install xdg-open (the "
                           "xdg-utils package) and a web browser for Help to open it."),
        MsgButtons::Ok, MsgIcon::Exclamation);
}

// xdg-open's status for a tool it needs that is not there: no browser, no desktop's opener.
constexpr int kLauncherFoundNoBrowser = 3;

// Starts the launcher on the URL and watches it: it tells whether it found a browser only by how it
// ends (xdg-open prints "no method available" and ends with status 3), so its start is no success.
bool Launch(const QUrl& url, const std::string& file) {
    HelpState& s = State();
    const std::string name = s.launcher.empty() ? kDesktopLauncher : s.launcher;
    const QString program = QStandardPaths::findExecutable(PathText(name));
    // No xdg-open here: Qt's own search for a browser is all there is, and its start is all it says.
    if (program.isEmpty() && s.launcher.empty()) {
        if (QDesktopServices::openUrl(url)) return true;
        TellNotOpened(file, {});
        return false;
    }
    auto* process = new QProcess;
    process->setProgram(program.isEmpty() ? PathText(name) : program);
    process->setArguments({url.toString()});
    // What the launcher says goes where the program's own output goes, as a launcher's did.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    s.running.emplace_back(process);
    auto ended = [process] {
        auto& running = State().running;
        running.erase(std::remove(running.begin(), running.end(), process), running.end());
        process->deleteLater();
    };
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, file, name, ended](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;  // a crash also ends it: finished tells that one
            TellNotOpened(file,
                          name + " could not be started: " + process->errorString().toStdString() + ".");
            ended();
        });
    QObject::connect(
        process, &QProcess::finished, process, [file, name, ended](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit)
                TellNotOpened(file, name + " stopped before it showed it.", true);
            else if (code == kLauncherFoundNoBrowser)
                TellNotOpened(file, name + " found no web browser to show it.", true);
            else if (code != 0)
                TellNotOpened(file,
                              name + " did not show it: it ended with status " + std::to_string(code) + ".",
                              true);
            ended();
        });
    process->start();
    return true;
}

bool Open(const std::string& anchor) {
    HelpState& s = State();
    if (s.file.empty()) s.file = HelpFilePath(platform::ExecutableFolder());
    if (!QFileInfo::exists(PathText(s.file))) {
        if (!s.missingReported) {
            s.missingReported = true;
            MsgBoxNamingFiles("The help file " + s.file + " can not be found.", MsgButtons::Ok,
                              MsgIcon::Exclamation);
        }
        return false;
    }
    QUrl url = QUrl::fromLocalFile(PathText(s.file));
    if (!anchor.empty()) url.setFragment(QString::fromLatin1(anchor.c_str()));
    if (s.opener) {
        if (s.opener(url.toString().toStdString())) return true;
        TellNotOpened(s.file, {});
        return false;
    }
    return Launch(url, s.file);
}

}  // namespace

std::string HelpFilePath(const std::string& folder) {
    std::string path = Trim(folder);
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    return path + kHelpFileName;
}

void InitHelp(QWidget* owner) {
    State().owner = owner;
    State().file = HelpFilePath(platform::ExecutableFolder());
}

// The browser is a program of its own; there is nothing of ours to close.
bool QuitHelp() {
    return true;
}

bool ShowHelpContext(int contextId) {
    return Open("context-" + std::to_string(contextId));
}

bool ShowHelpContents() {
    return Open({});
}

void SetHelpOpenerForTests(HelpOpener opener) {
    State().opener = std::move(opener);
}

void SetHelpLauncherForTests(std::string program) {
    State().launcher = std::move(program);
}

int HelpLaunchersRunning() {
    auto& running = State().running;
    running.erase(std::remove(running.begin(), running.end(), nullptr), running.end());
    return static_cast<int>(running.size());
}

void ResetHelpForTests() {
    State().missingReported = false;
    State().file.clear();
}

}  // namespace tgx
