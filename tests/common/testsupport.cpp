/*
 * Gives the tests their surroundings: scratch files, captured Qt warnings, clicked message boxes,
 * held or counted timers, bounded waits on the event loop, and a forked child to run code in.
 * Several helpers change state of the whole process while they live (the Qt message handler, the
 * current folder, the message box handler, an event filter on the application) and change it again
 * in their destructors, so nested ones have to end in reverse order. The waits are built on one
 * short wait that wakes on any event, with the caller testing its own condition again after each
 * wake.
 */
#include "testsupport.h"

#include <linux/capability.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "heapbytes.h"
#include "simmodem.h"
#include "windowclock.h"

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& rect, std::ostream* os) {
    *os << "QRect(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}

// Weak, so the program links without a sanitizer too; the address is then null, which is what the
// functions below test before calling it.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace tgx::test {

size_t HeapBytesInUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    // Blocks the allocator maps on their own are counted in hblkhd and not in uordblks, so a large
    // allocation would be missed without the sum.
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool HeapCountIsSanitizers() {
    return __sanitizer_get_current_allocated_bytes != nullptr;
}

ScratchDir::ScratchDir() = default;

std::string ScratchDir::path(const std::string& name) const {
    return root() + "/" + name;
}

std::string ScratchDir::root() const {
    return dir_.path().toStdString();
}

namespace {
// The innermost live log. Qt takes a plain function pointer as handler, which can capture nothing,
// so the handler finds its log here.
WarningLog* currentWarningLog = nullptr;
}  // namespace

WarningLog::WarningLog() : outer_(currentWarningLog) {
    currentWarningLog = this;
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            // A warning goes to the innermost log alone and is not printed; other message types
            // are passed on below.
            if (type == QtWarningMsg && currentWarningLog) {
                currentWarningLog->lines_.push_back(text.toStdString());
                return;
            }
            // The handler before the outermost log: the inner ones were given this same one.
            const WarningLog* first = currentWarningLog;
            while (first && first->outer_) first = first->outer_;
            // Calling an inner log's previous_ would enter this same handler again without end,
            // hence the walk to the outermost log.
            if (first && first->previous_) first->previous_(type, context, text);
        });
}

WarningLog::~WarningLog() {
    qInstallMessageHandler(previous_);
    currentWarningLog = outer_;
}

// True when one single line holds all the words, in any order; words spread over several lines do
// not count.
bool WarningLog::has(std::initializer_list<std::string> words) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
        return std::all_of(words.begin(), words.end(),
                           [&](const std::string& w) { return line.find(w) != std::string::npos; });
    });
}

// The old path must be read before the folder changes, which relies on previous_ being declared
// ahead of entered_.
InFolder::InFolder(const std::string& folder)
    : previous_(QDir::currentPath()), entered_(QDir::setCurrent(QString::fromStdString(folder))) {}

InFolder::~InFolder() {
    if (entered_) QDir::setCurrent(previous_);
}

// Each text is followed by a bar, so boxes "a" and "b" give "a|b|" and no box gives an empty
// string.
std::string BoxTexts(const ScriptedMessageBoxes& boxes) {
    std::string all;
    for (const auto& b : boxes.shown()) all += b.text + "|";
    return all;
}

// Cuts a command after its first colon, so "DEV00NOVSET 221:002" becomes "DEV00NOVSET 221:". A
// command starting with DEV00SET, or one without a colon, comes back whole.
std::string CommandWord(const std::string& command) {
    const size_t colon = command.find(':');
    return command.rfind("DEV00SET", 0) == 0 || colon == std::string::npos ? command
                                                                           : command.substr(0, colon + 1);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

ClickedBoxes::ClickedBoxes(std::vector<MsgResult> answers) : answers_(std::move(answers)) {
    SetMessageBoxHandler({});
    timer_ = new QTimer;
    timer_->setInterval(50);
    QObject::connect(timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        texts_.push_back(box->text().toLatin1().toStdString());
        QAbstractButton* pick = box->defaultButton();
        // The answers are a preference list, not a script: nothing is used up, and the first one
        // the box has a button for wins. With {No, Ok}, a box offering only Ok gets Ok; a box
        // offering none of them gets its default button.
        for (MsgResult answer : answers_) {
            const auto standard = answer == MsgResult::Yes  ? QMessageBox::Yes
                                  : answer == MsgResult::No ? QMessageBox::No
                                  : answer == MsgResult::Ok ? QMessageBox::Ok
                                                            : QMessageBox::Cancel;
            if (QAbstractButton* b = box->button(standard)) {
                pick = b;
                break;
            }
        }
        if (pick) pick->click();
    });
    timer_->start();
}

// Sees every tick of the timers it picks, on their way to the timer; holds them back or counts them.
class TimerFilter : public QObject {
  public:
    TimerFilter(std::function<bool(const QObject*)> which, bool hold)
        : which_(std::move(which)), hold_(hold) {
        // A filter on the application sees an event before the object it is meant for.
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || watched == passing || !qobject_cast<QTimer*>(watched) ||
            !which_(watched))
            return false;
        // Counted before the hold is applied, so held ticks count as well.
        ++ticks;
        return hold_;
    }
    int ticks = 0;
    const QObject* passing = nullptr;  // the timer whose tick the test lets through

  private:
    std::function<bool(const QObject*)> which_;
    bool hold_;
};

HeldTimers::HeldTimers(std::function<bool(const QObject* timer)> which)
    : filter_(std::make_unique<TimerFilter>(std::move(which), true)) {}

HeldTimers::~HeldTimers() = default;

void HeldTimers::release() {
    filter_.reset();
}

// Delivers one tick at once, even while the filter holds this timer back. False means the timer is
// null or not running, and nothing was sent.
bool HeldTimers::fire(QTimer* timer) {
    if (!timer || !timer->isActive()) return false;
    QTimerEvent tick(timer->timerId());
    if (filter_) filter_->passing = timer;
    QCoreApplication::sendEvent(timer, &tick);
    // Tested again because the timer's slot may have called release() and destroyed the filter.
    if (filter_) filter_->passing = nullptr;
    return true;
}

// Picks timers whose parent is a widget placed directly in an MDI subwindow; a timer without a
// parent is not picked.
bool ToolWindowTimer(const QObject* timer) {
    const auto* window = qobject_cast<const QWidget*>(timer->parent());
    return window && qobject_cast<const QMdiSubWindow*>(window->parentWidget());
}

TimerTicks::TimerTicks(std::function<bool(const QObject* timer)> which)
    : filter_(std::make_unique<TimerFilter>(std::move(which), false)) {}

TimerTicks::~TimerTicks() = default;

int TimerTicks::count() const {
    return filter_->ticks;
}

ClickedBoxes::~ClickedBoxes() {
    delete timer_;
    // Puts back the default answers, not whatever handler was set before the constructor.
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
}

std::string ClickedBoxes::texts() const {
    std::string all;
    for (const auto& t : texts_) all += t + "|";
    return all;
}

void waitForEvents(int maxMs) {
    // Something that is no event (a child's exit, a file, the clock) is looked at again by the caller
    // once this wakes.
    QTimer wake;
    wake.setSingleShot(true);
    // Bounds the wait below, which would otherwise block until some other event came.
    wake.start(std::max(maxMs, 0));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    // The caller's time-out can only lengthen the wait: one below kEventLimitMs is raised to it.
    const int limitMs = std::max(timeoutMs, kEventLimitMs);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        waitForEvents();
    }
    return true;
}

void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    // A wait may end early on any event, so the time left is taken from the clock each round. With
    // nothing happening, 12 ms runs as about 5, 5 and 2.
    for (qint64 left = ms; left > 0; left = ms - timer.elapsed())
        waitForEvents(static_cast<int>(std::min<qint64>(left, 5)));
}

bool settle(const SimModem& modem) {
    const bool arrived = runEventsUntil([&] { return modem.pendingReplies() == 0; }, kSettleLimitMs);
    // One more pass, for events still queued once the last reply has left the modem.
    QCoreApplication::processEvents();
    return arrived;
}

void doubleClick(QWidget* widget) {
    const QPointF at(2, 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

std::vector<FileNode> fileNodes(const ScratchDir& dir) {
    std::vector<FileNode> nodes{
        {"named pipe", dir.path("pipe"), false},
        {"device node", "/dev/null", false},
        {"folder", dir.path("folder"), false},
        {"regular file", dir.path("file"), true},
    };
    ::mkfifo(nodes[0].path.c_str(), 0600);
    ::mkdir(nodes[2].path.c_str(), 0700);
    writeFile(nodes[3].path, "");
    // The count is fixed before the loop because the loop appends: four nodes become eight, and
    // links to links are never made.
    for (size_t i = 0, n = nodes.size(); i < n; ++i) {
        const std::string link = dir.path("link to " + nodes[i].what);
        ::symlink(nodes[i].path.c_str(), link.c_str());
        nodes.push_back({"link to " + nodes[i].what, link, nodes[i].regular});
    }
    return nodes;
}

namespace {

// Gives up reading and writing past the permissions, keeping every other power and the user.
bool dropFileOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        // Each data element holds 32 capabilities, so cap / 32 picks the element and cap % 32 the
        // bit. Clearing the permitted set as well keeps the process from simply raising the
        // capability again.
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

void writeAllTo(int fd, const std::string& bytes) {
    // A pipe may take only part of the bytes, so writing resumes where the last call stopped.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

// Runs body in a forked child and returns the text it gives, sent back through a pipe. Nothing
// else the body changes in memory reaches the parent. The result is empty (nullopt) when the pipe
// cannot be made or the time runs out, and partial output is then dropped.
std::optional<std::string> runInChild(const std::function<std::string()>& body, ChildOptions options) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Done after the fork, so the test program itself keeps its capabilities.
        const bool dropped = !options.withoutFileOverride || dropFileOverride();
        writeAllTo(fds[1], dropped ? body() : std::string(kCannotDropOverride));
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    while (!ended) {
        // Measured from the start, so the time-out covers the whole run and not each read.
        const qint64 left = options.timeoutMs - timer.elapsed();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means every write end is closed, which needs the parent's own copy closed
        // above.
        if (n <= 0)
            ended = true;
        else
            out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Killed before the wait below, which would otherwise last as long as the stuck child.
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie stays behind; a signal only restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) return std::nullopt;
    return out;
}

}  // namespace tgx::test
