// The report files of the diagnostics and test windows: the save dialog (a new name is welcome, and
// a bare one becomes a text file), the prompt that overwrites, appends to or leaves an existing
// file, and the writing of the report.
#pragma once

#include <string>
#include <vector>

namespace tgx {

enum class ReportResult { Written, Cancelled, Failed };

// What the prompt for an existing file asks under the file's path.
inline constexpr const char* kReportExistsQuestion =
    "Click Yes to Over-Write.\r\nClick No to Append data to end of file.\r\nClick Cancel to do nothing.";

// Asks for the file under `title`, starting from `fileName`, which takes the chosen name; false
// (the name unchanged) when the user cancelled. The dialog opens on "Text Files", and a new name
// without an extension gets ".txt".
bool ChooseReportFile(const std::string& title, std::string& fileName);

// Writes `text` (whole lines, each ended by CR LF) into the file, after `newFileHeader` when the
// file is new or overwritten. An existing file is met by a prompt under `title` that asks
// `question`: Yes overwrites, No appends, Cancel writes nothing. A write that fails is told.
ReportResult WriteReport(const std::string& title, const std::string& fileName, const std::string& text,
                         const std::string& newFileHeader = {},
                         const std::string& question = kReportExistsQuestion);

// Both in turn, for a report of lines: `fileName` takes the chosen name (also when the prompt is
// then cancelled), and each line and header line is written with CR LF.
ReportResult SaveReport(const std::string& title, std::string& fileName,
                        const std::vector<std::string>& lines,
                        const std::vector<std::string>& newFileHeader = {});

}  // namespace tgx
