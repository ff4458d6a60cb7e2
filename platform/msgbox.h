// Every message box of the program goes through here. The program shows real Qt message boxes;
// tests install a script that answers from a queue and records what would have been shown.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tgx {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// What a box's text and title are made of. Bytes: each byte is the character of the same value
// (Latin-1), as in every text that carries a modem's words, a field's value or a file's contents.
// System: the system's own text (UTF-8), as a file's name and the system's words for a failure are;
// a text that names a file is one, so that the name shows as the status bar shows it. Bytes that go
// into a system text go in through Latin1AsUtf8 (util/text.h).
enum class MsgTextCoding { Bytes, System };

struct MsgBoxRequest {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 1;  // 1 to 3, left to right
    int helpContext = 0;    // 0: no help button
    MsgTextCoding coding = MsgTextCoding::Bytes;
};

// Shows the box modally and returns the button pressed. Closing the box with Escape or the
// window's close button answers Cancel where the box has one, else its only or last button.
MsgResult ShowMessageBox(const MsgBoxRequest& request);

// The usual call: text, buttons and icon, title.
MsgResult MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const std::string& title = "TalvoraGX", int defaultButton = 1, int helpContext = 0);

// The usual call for a text that names files: `text` (and `title`) are the system's text.
MsgResult MsgBoxNamingFiles(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                            MsgIcon icon = MsgIcon::None, const std::string& title = "TalvoraGX",
                            int defaultButton = 1, int helpContext = 0);

// The text as the box shows it, in UTF-8: what a person reads, whatever the request's coding.
std::string ShownText(const MsgBoxRequest& request);

// The answer a box gives when nobody picks one: its default button.
MsgResult DefaultAnswer(const MsgBoxRequest& request);

// Replaces what ShowMessageBox does; an empty function restores the real boxes.
using MsgBoxHandler = std::function<MsgResult(const MsgBoxRequest&)>;
void SetMessageBoxHandler(MsgBoxHandler handler);

// The test double: answers from a queue (the box's default button once the queue is empty) and
// keeps every request in order.
class ScriptedMessageBoxes {
  public:
    ScriptedMessageBoxes();   // installs itself
    ~ScriptedMessageBoxes();  // restores the real boxes
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void queueAnswer(MsgResult answer) { answers_.push_back(answer); }
    const std::vector<MsgBoxRequest>& shown() const { return shown_; }
    void clear() {
        shown_.clear();
        answers_.clear();
    }
    // Called with each box as it opens, before it is answered: what the windows show under the box.
    std::function<void(const MsgBoxRequest&)> onShow;

  private:
    std::deque<MsgResult> answers_;
    std::vector<MsgBoxRequest> shown_;
};

}  // namespace tgx
