/*
 * Lets the user pick a report file and writes text to it, either fresh or at the end of what is
 * there. SaveReport runs the choice first and hands the resulting name to WriteReport, which
 * checks the path, asks about an existing file and only then writes. The two steps also work
 * separately, since WriteReport does its own check on whatever name it is given.
 */
#include "diagnostics/reportfile.h"

#include <QApplication>
#include <filesystem>

#include "core/inifile.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/userfile.h"

namespace tgx {

namespace {

// The busy pointer for as long as the file is being written.
struct BusyPointer {
    // Without an application object there is no cursor to override, so both ends test for one.
    BusyPointer() {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() {
        if (qApp) QApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors, so a copy would restore once more than was set.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

std::string crLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace

bool ChooseReportFile(const std::string& title, std::string& fileName) {
    FileDialogRequest request;
    request.save = true;
    request.title = title;
    request.initialPath = GetFolderPart(fileName) + "/" + GetFileNamePart(fileName);
    request.filter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";
    request.filterIndex = 2;
    // An existing file is met by our own prompt, which can also append.
    request.confirmOverwrite = false;
    std::string chosen = ShowFileDialog(request);
    if (chosen.empty()) return false;
    // "report" becomes "report.txt", while "report.log" stays as typed. An existing file without
    // an extension keeps its name, so that it can be chosen again.
    if (std::filesystem::path(chosen).extension().empty() && !std::filesystem::exists(chosen))
        chosen += ".txt";
    fileName = chosen;
    return true;
}

ReportResult WriteReport(const std::string& title, const std::string& fileName, const std::string& text,
                         const std::string& newFileHeader, const std::string& question) {
    const auto failed = [&](const std::string& reason) {
        MsgBoxNamingFiles("Could Not Write the Report File " + fileName + "\r\n" + reason, MsgButtons::Ok,
                          MsgIcon::Exclamation, title);
        return ReportResult::Failed;
    };
    const platform::FileCheck existing = platform::CheckUserFile(fileName);
    if (existing.status == platform::FileStatus::NotAFile || existing.status == platform::FileStatus::Failed)
        return failed(existing.reason);
    bool appending = false;
    if (existing.status == platform::FileStatus::Regular) {
        const MsgResult answer = MsgBoxNamingFiles(fileName + " already exists!\r\n" + question,
                                                   MsgButtons::YesNoCancel, MsgIcon::None, title);
        // An answer other than Yes or No, such as closing the box, counts as cancelling.
        if (answer != MsgResult::Yes && answer != MsgResult::No) return ReportResult::Cancelled;
        appending = answer == MsgResult::No;
    }
    std::string reason;
    bool written = false;
    {
        // The block ends before a failure is told, so the normal pointer is back when that message
        // box opens.
        BusyPointer busy;
        written =
            platform::WriteUserFile(fileName, appending ? text : newFileHeader + text, appending, reason);
    }
    return written ? ReportResult::Written : failed(reason);
}

ReportResult SaveReport(const std::string& title, std::string& fileName,
                        const std::vector<std::string>& lines,
                        const std::vector<std::string>& newFileHeader) {
    if (!ChooseReportFile(title, fileName)) return ReportResult::Cancelled;
    return WriteReport(title, fileName, crLfLines(lines), crLfLines(newFileHeader));
}

}  // namespace tgx
