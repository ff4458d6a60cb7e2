#include "linktests/reportfile.h"

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "core/inifile.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

// The busy pointer for as long as the file is being written.
struct BusyPointer {
    BusyPointer() {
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
    // An existing file is met by our own prompt, which can also append.
    request.confirmOverwrite = false;
    std::string chosen = ShowFileDialog(request);
    if (chosen.empty()) return ReportResult::Cancelled;
    if (std::filesystem::path(chosen).extension().empty() && !std::filesystem::exists(chosen))
        chosen += ".txt";
    fileName = chosen;
    return WriteReport(title, fileName, lines, newFileHeader);
}

ReportResult WriteReport(const std::string& title, const std::string& fileName,
                         const std::vector<std::string>& lines,
                         const std::vector<std::string>& newFileHeader) {
    std::ios::openmode mode = std::ios::binary | std::ios::out | std::ios::trunc;
    std::error_code ec;
    bool appending = false;
    if (std::filesystem::exists(fileName, ec)) {
        const MsgResult answer =
            MsgBox(fileName +
                       " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data to end of "
                       "file.\r\nClick Cancel to do nothing.",
                   MsgButtons::YesNoCancel, MsgIcon::None, title);
        appending = answer == MsgResult::No;
        if (appending)
            mode = std::ios::binary | std::ios::out | std::ios::app;
        else if (answer != MsgResult::Yes)
            return ReportResult::Cancelled;
    }
    bool good = false;
    {
        BusyPointer busy;
        std::ofstream out(fileName, mode);
        if (!appending)
            for (const std::string& line : newFileHeader) out << line << "\r\n";
        for (const std::string& line : lines) out << line << "\r\n";
        out.flush();
        good = out.good();
    }
    if (good) return ReportResult::Written;
    MsgBox("Could Not Write the Report File " + fileName, MsgButtons::Ok, MsgIcon::Exclamation, title);
    return ReportResult::Failed;
}

}  // namespace tgx
