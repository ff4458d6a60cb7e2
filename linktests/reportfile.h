// The report files of the test windows: the save dialog (a new name is welcome), the prompt that
// overwrites, appends to or leaves an existing file, and the writing of one block of lines.
#pragma once

#include <string>
#include <vector>

namespace tgx {

enum class ReportResult { Written, Cancelled, Failed };

// Asks for the file under `title`, starting from `fileName`, which takes the chosen name (also when
// the prompt is then cancelled). Each line is written with CR LF, after `newFileHeader` when the
// file is new or overwritten; a write that fails is told.
ReportResult SaveReport(const std::string& title, std::string& fileName,
                        const std::vector<std::string>& lines,
                        const std::vector<std::string>& newFileHeader = {});

// The same without the dialog: the prompt for an existing file, and the write.
ReportResult WriteReport(const std::string& title, const std::string& fileName,
                         const std::vector<std::string>& lines,
                         const std::vector<std::string>& newFileHeader = {});

}  // namespace tgx
