/*
 * Turns offline records and online rows into report text, then hands that text to the shared
 * report writer. Each line function pads its values to fixed widths that match a header, and the
 * text functions add the header, CR LF ends and closing empty lines. ReportKind picks only the
 * dialog title and the question about an existing file.
 */
#include "diagnostics/diagreports.h"

#include "diagnostics/diagconv.h"
#include "diagnostics/reportfile.h"
#include "util/text.h"

namespace tgx {

namespace {

constexpr const char* kCrLf = "\r\n";

const char* DialogTitle(ReportKind kind) {
    return kind == ReportKind::Offline ? "Save Offline Diagnostics File As"
                                       : "Save Online Diagnostics File As";
}

// The offline report words its question about an existing file its own way.
constexpr const char* kOfflineExistsQuestion =
    "Do you want to over-write the file?\r\nClick Yes to Over-Write File.\r\nClick No to Append Data to "
    "End of File.\r\nClick Cancel to Save Nothing.";

// The 2-wide columns fall under the header's "A" marks, and the last width, 22, spans both Time
// and Date. Change a width only together with kOnlineReportHeader.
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
    // The last line already ends in CR LF, so these two make two empty lines, which keep a report
    // appended later apart.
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
    // The title is a const char*, so this picks the overload in reportfile.h and does not recurse.
    return ChooseReportFile(DialogTitle(kind), path);
}

bool WriteReportFile(ReportKind kind, const std::string& path, const std::string& text) {
    const char* question = kind == ReportKind::Offline ? kOfflineExistsQuestion : kReportExistsQuestion;
    // Any result but Written gives false, so a caller cannot tell a cancel from a failed write.
    return WriteReport(DialogTitle(kind), path, text, {}, question) == ReportResult::Written;
}

}  // namespace tgx
