// The diagnostics report files of the offline and online windows: plain text with CR LF line ends,
// fixed-width right-aligned columns under one header line. The layouts are built here from the
// windows' data; saving asks for the file, whether to overwrite or append, and reports a failed
// write.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/diagformat.h"
#include "diagnostics/offline_logic.h"
#include "diagnostics/online_logic.h"

namespace tgx {

inline constexpr const char* kOfflineReportHeader = "   ID  RSSI  BattV  TempC  FwdW  RevW   Good  Total";
inline constexpr const char* kOnlineReportHeader =
    "  ID  Temp A  Batt A  RSSI A  Fwd A   Rev  RemRSSI A  Quality      Time        Date";
inline constexpr const char* kDefaultOfflineReport = "OffDiags.txt";
inline constexpr const char* kDefaultOnlineReport = "OnDiags.txt";

// One line per record whose unit ID is not 0, in store order (the local modem first).
std::string OfflineReportLine(const OfflineUnitRecord& record);
// The whole offline report: time and date, header, unit lines and two empty lines.
std::string OfflineReportText(const std::vector<OfflineUnitRecord>& records, DiagDateTime now,
                              const DateTimeSeparators& separators);
std::string OnlineReportLine(const OnlineCells& row);
// The whole online report: header, a line per used row, one empty line.
std::string OnlineReportText(const std::deque<OnlineCells>& rows);

enum class ReportKind { Offline, Online };

// Asks for the report file, starting at `path`, and keeps the choice in it (diagnostics/reportfile.h).
// False when the user cancelled.
bool ChooseReportFile(ReportKind kind, std::string& path);
// Writes the text into the file: a new file is created; an existing one is overwritten or appended
// to as the user says (Cancel writes nothing), in the words of the window's own prompt. A write that
// fails is told. True once written.
bool WriteReportFile(ReportKind kind, const std::string& path, const std::string& text);

}  // namespace tgx
