// Every open and save dialog of the program goes through here, so that tests can answer them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tgx {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialPath;  // folder or file
    std::string filter;       // "Data Files (*.dat)|*.dat|All Files (*.*)|*.*"
    bool confirmOverwrite = true;
    int filterIndex = 1;  // the filter the dialog opens on, counted from 1 as the pairs in `filter`
    // An open dialog takes only a file that is there, unless its caller looks for the file itself
    // (a name typed without its extension, "site1" for "site1.dat", is not there as typed).
    bool openExistingOnly = true;
};

// The chosen path, or "" when the user cancelled.
std::string ShowFileDialog(const FileDialogRequest& request);

using FileDialogHandler = std::function<std::string(const FileDialogRequest&)>;
void SetFileDialogHandler(FileDialogHandler handler);

// The test double: answers from a queue ("" = cancel once the queue is empty) and records requests.
class ScriptedFileDialogs {
  public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    void queueAnswer(std::string path) { answers_.push_back(std::move(path)); }
    const std::vector<FileDialogRequest>& shown() const { return shown_; }

  private:
    std::deque<std::string> answers_;
    std::vector<FileDialogRequest> shown_;
};

}  // namespace tgx
