#include "diagnostics/diagreports.h"

#include "core/util/text.h"
#include "diagnostics/diagconv.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/userfile.h"

namespace tgx {

namespace {

constexpr const char* kCrLf = "\r\n";

const char* DialogTitle(ReportKind kind) {
    return kind == ReportKind::Offline ? "Save Offline Diagnostics File As"
                                       : "Save Online Diagnostics File As";
}

constexpr std::array<size_t, kOnlineColumns> kOnlineWidths{4, 6, 2, 6, 2, 6, 2, 5, 2, 6, 9, 2, 9, 22};

}  // namespace

std::string OfflineReportLine(const OfflineUnitRecord& record) {
    const DiagValues& d = record.diag;
    return RightAligned(std::to_string(d.unitId), 5) + RightAligned(std::to_string(d.rssi), 6) +
           RightAligned(FormatPattern(BatteryVoltsFromRaw(d.supply), "0.0"), 7) +
           RightAligned(std::to_string(d.temperature), 7) +
           RightAligned(FormatPattern(PowerWattsFromRaw(d.fwdPower), "0.0"), 6) +
           RightAligned(FormatPattern(PowerWattsFromRaw(d.revPower), "0.0"), 6) +
           RightAligned(std::to_string(d.goodCount), 7) + RightAligned(std::to_string(d.totalCount), 7);
}

std::string OfflineReportText(const std::vector<OfflineUnitRecord>& records, DiagDateTime now,
                              const DateTimeSeparators& separators) {
    std::string text = FormatDiagTimeStamp(now, separators) + kCrLf + kOfflineReportHeader + kCrLf;
    for (const OfflineUnitRecord& r : records)
        if (r.diag.unitId != 0) text += OfflineReportLine(r) + kCrLf;
    return text + kCrLf + kCrLf;
}

std::string OnlineReportLine(const OnlineCells& row) {
    std::string line;
    for (size_t c = 0; c < kOnlineWidths.size(); ++c) line += RightAligned(row[c], kOnlineWidths[c]);
    return line;
}

std::string OnlineReportText(const std::deque<OnlineCells>& rows) {
    std::string text = std::string(kOnlineReportHeader) + kCrLf;
    for (const OnlineCells& row : rows) text += OnlineReportLine(row) + kCrLf;
    return text + kCrLf;
}

bool ChooseReportFile(ReportKind kind, std::string& path) {
    FileDialogRequest request;
    request.save = true;
    request.title = DialogTitle(kind);
    request.initialPath = path;
    request.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    // The question about an existing file is the report's own (overwrite, append or cancel).
    request.confirmOverwrite = false;
    const std::string chosen = ShowFileDialog(request);
    if (chosen.empty()) return false;
    path = chosen;
    return true;
}

bool WriteReportFile(ReportKind kind, const std::string& path, const std::string& text) {
    const auto failed = [&](const std::string& reason) {
        MsgBox("The report could not be written to " + path + ".\r\n" + reason, MsgButtons::Ok,
               MsgIcon::Exclamation, DialogTitle(kind));
        return false;
    };
    const platform::FileCheck existing = platform::CheckUserFile(path);
    if (existing.status == platform::FileStatus::NotAFile || existing.status == platform::FileStatus::Failed)
        return failed(existing.reason);
    bool append = false;
    if (existing.status == platform::FileStatus::Regular) {
        const std::string question =
            kind == ReportKind::Offline
                ? path +
                      " already exists!\r\nDo you want to over-write the file?\r\nClick Yes to Over-Write "
                      "File.\r\nClick No to Append Data to End of File.\r\nClick Cancel to Save Nothing."
                : path +
                      " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data to end of "
                      "file.\r\nClick Cancel to do nothing.";
        const MsgResult answer = MsgBox(question, MsgButtons::YesNoCancel, MsgIcon::None, DialogTitle(kind));
        if (answer == MsgResult::Cancel) return false;
        append = answer == MsgResult::No;
    }
    std::string reason;
    return platform::WriteUserFile(path, text, append, reason) || failed(reason);
}

}  // namespace tgx
