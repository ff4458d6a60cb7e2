/*
 * Saves lines of text to a file the user picks, in two stages. SaveReport settles the name through
 * the file dialog and hands over to WriteReport, which checks the file, asks what to do with an
 * existing one, joins the text and writes it. Both stages report the outcome as a ReportResult,
 * and a failed check or write also shows a message box first.
 */
#include "linktests/reportfile.h"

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
    BusyPointer() {
        // Qt stacks override cursors, so each set needs exactly one restore; a copy would restore
        // twice, hence the deleted copying.
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() {
        if (qApp) QApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

ReportResult SaveReport(const std::string& title, std::string& fileName,
                        const std::vector<std::string>& lines,
                        const std::vector<std::string>& newFileHeader) {
    FileDialogRequest request;
    request.save = true;
    request.title = title;
    request.initialPath = GetFolderPart(fileName) + "/" + GetFileNamePart(fileName);
    request.filter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";
    request.filterIndex = 2;
    // An existing file is met by our own prompt, which can also append.
    request.confirmOverwrite = false;
    std::string chosen = ShowFileDialog(request);
    if (chosen.empty()) return ReportResult::Cancelled;
    // Only a new name without an extension gains one: "log" becomes "log.txt", but an existing
    // file "log" keeps its name. WriteReport then checks the final name, so an existing "log.txt"
    // still brings up the prompt.
    if (std::filesystem::path(chosen).extension().empty() && !std::filesystem::exists(chosen))
        chosen += ".txt";
    fileName = chosen;
    return WriteReport(title, fileName, lines, newFileHeader);
}

ReportResult WriteReport(const std::string& title, const std::string& fileName,
                         const std::vector<std::string>& lines,
                         const std::vector<std::string>& newFileHeader) {
    const auto failed = [&](const std::string& reason) {
        MsgBox("Could Not Write the Report File " + fileName + "\r\n" + reason, MsgButtons::Ok,
               MsgIcon::Exclamation, title);
        return ReportResult::Failed;
    };
    const platform::FileCheck existing = platform::CheckUserFile(fileName);
    if (existing.status == platform::FileStatus::NotAFile || existing.status == platform::FileStatus::Failed)
        return failed(existing.reason);
    bool appending = false;
    if (existing.status == platform::FileStatus::Regular) {
        const MsgResult answer =
            MsgBox(fileName +
                       " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data to end of "
                       "file.\r\nClick Cancel to do nothing.",
                   MsgButtons::YesNoCancel, MsgIcon::None, title);
        // Any answer but Yes or No leaves the file untouched.
        if (answer != MsgResult::Yes && answer != MsgResult::No) return ReportResult::Cancelled;
        appending = answer == MsgResult::No;
    }
    std::string text;
    // A file that does not exist yet skips the prompt with appending still false, so it gets the
    // header as well.
    if (!appending)
        for (const std::string& line : newFileHeader) text += line + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    std::string reason;
    bool written = false;
    {
        // The inner block ends before failed() can run, so the normal pointer is back when the
        // message box opens.
        BusyPointer busy;
        written = platform::WriteUserFile(fileName, text, appending, reason);
    }
    return written ? ReportResult::Written : failed(reason);
}

}  // namespace tgx
