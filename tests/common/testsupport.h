// Small helpers shared by the test programs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/msgbox.h"

class QWidget;
class QTimer;

// A failed comparison shows a QString as its text and a QRect as its corners and size, not their
// bytes. Every test file sees these (tests/CMakeLists.txt includes this header in each), so that no
// file prints them otherwise.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QRect& rect, std::ostream* os);

namespace tgx {
// An enum of the program prints as its number.
template <typename E>
requires std::is_enum_v<E>
void PrintTo(const E& value, std::ostream* os) {
    *os << static_cast<long long>(value);
}
}  // namespace tgx

namespace tgx::test {

class SimModem;

// A scratch folder removed with the test.
class ScratchDir {
  public:
    ScratchDir();
    std::string path(const std::string& name) const;  // a file inside it
    std::string root() const;

  private:
    QTemporaryDir dir_;
};

// The warnings (qWarning) logged while it lives, kept rather than printed; other messages pass on.
class WarningLog {
  public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    // Whether one warning holds every one of the words.
    bool has(std::initializer_list<std::string> words) const;

  private:
    std::vector<std::string> lines_;
    QtMessageHandler previous_ = nullptr;
    WarningLog* outer_ = nullptr;
};

// Makes a folder the process's current folder while it lives, so that what the program writes under
// a bare name lands there and nowhere else.
class InFolder {
  public:
    explicit InFolder(const std::string& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool entered() const { return entered_; }

  private:
    QString previous_;
    bool entered_ = false;
};

// Real message boxes, shown as the program shows them and answered as a person would, a moment after
// each opens: the box's window takes the activation and hands it back when it closes, which scripted
// answers skip. Each box is answered with the first of `answers` it offers (the box's default button
// when it offers none of them); its text is kept. The default scripted answers come back with the
// end of its life.
class ClickedBoxes {
  public:
    explicit ClickedBoxes(std::vector<MsgResult> answers = {MsgResult::Yes, MsgResult::Ok});
    ~ClickedBoxes();
    ClickedBoxes(const ClickedBoxes&) = delete;
    ClickedBoxes& operator=(const ClickedBoxes&) = delete;
    // Each text followed by "|".
    std::string texts() const;

  private:
    std::vector<MsgResult> answers_;
    std::vector<std::string> texts_;
    QTimer* timer_ = nullptr;
};

// The texts of the boxes shown, each followed by "|", for a test that looks for one among them.
std::string BoxTexts(const ScriptedMessageBoxes& boxes);
// A test-mode command as the tests compare it: the hex block after its colon cut off, the
// "DEV00SET" settings whole.
std::string CommandWord(const std::string& command);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The longest a test waits for an event before it gives up: far above what any machine needs, busy
// or not, sanitized or optimised, so that only a fault reaches it.
inline constexpr int kEventLimitMs = 60000;
// Hands the event loop what has arrived, or sleeps until something does or `maxMs` has passed. A
// loop that waits on a condition calls it in place of processEvents(flags, ms), which returns at once
// when nothing is pending: spinning, it takes a core from the program it waits on, and the suite runs
// many test programs side by side.
void waitForEvents(int maxMs = 5);
// Runs the event loop until `done` holds; returns whether it held. It gives up only once both
// `timeoutMs` and kEventLimitMs have passed: a bound written at a call was a guess of what a machine
// needs, and a busy one needs more. A test that lets time pass on purpose uses runEventsFor.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = kEventLimitMs);
// Runs the event loop for `ms`, for a test that looks at what the program's own timers did, or must
// not have done, in that time.
void runEventsFor(int ms);
// How long a test waits for a port number the protocol fixes while another test holds it: test
// programs run side by side, and each holds such a port only for a moment.
inline constexpr int kFixedPortWaitMs = 30000;

// The longest a test lets the simulated modem's replies on their way arrive: far more than any
// reply of a test on the fake control takes.
inline constexpr int kSettleLimitMs = 5000;
// Lets what the simulated modem has on its way arrive: runs the event loop until the modem has
// nothing more to send (at most kSettleLimitMs), then once more for what the last arrival posted.
// Whether everything arrived.
bool settle(const SimModem& modem);

// A left double-click, as the user makes it: press, double-click, release.
void doubleClick(QWidget* widget);

// What a user may give where a file is wanted: a named pipe, a device node, a folder and a link to
// each, which are no files, and a regular file (empty) and a link to it, which are.
struct FileNode {
    std::string what;  // "named pipe", "link to folder", ...
    std::string path;
    bool regular = false;
};
std::vector<FileNode> fileNodes(const ScratchDir& dir);

struct ChildOptions {
    int timeoutMs = 5000;
    // Runs without the superuser's power to read and write whatever the permissions say (the
    // child keeps its user, so the folders it owns stay open to it).
    bool withoutFileOverride = false;
};
// Runs `body` in a child process and hands back what it returned; nothing when it had not
// returned within the time-out (the child is killed then), so that a call that would hang fails
// its test rather than stopping the run. Where the superuser's override cannot be given up, the
// result is kCannotDropOverride.
inline constexpr const char* kCannotDropOverride = "(cannot give up the file override)";
std::optional<std::string> runInChild(const std::function<std::string()>& body, ChildOptions options = {});

}  // namespace tgx::test
