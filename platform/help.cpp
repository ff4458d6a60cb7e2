#include "platform/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>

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
    const std::string text = url.toString().toStdString();
    if (s.opener ? s.opener(text) : QDesktopServices::openUrl(url)) return true;
    // Without a desktop launcher nothing opens and nothing else says so: name the file so that
    // the user can open it by hand. Each request is told, as each one was asked for.
    MsgBoxNamingFiles("The help file " + s.file +
                          " could not be opened: no program to show it was found.\r\n"
                          "Open the file in a web browser, or install xdg-open (the xdg-utils package) "
                          "and a web browser for Help to open it.",
                      MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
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

void ResetHelpForTests() {
    State().missingReported = false;
    State().file.clear();
}

}  // namespace tgx
