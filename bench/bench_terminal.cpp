// The primary serial terminal (ASCII and hex) on a pseudo-terminal, fed a continuous stream at the
// line rate through the real port object and the termios serial control, as a modem would send it.
// Reported: whether every byte written reached the terminal and its pane (nothing dropped, none
// doubled), how far the writer fell behind the line rate (a reader that does not keep up fills the
// kernel's buffer and holds the writer back), how long the last bytes took to arrive once the
// writer stopped, the longest stall of the UI thread (the goal is under 16 ms, one frame) with
// the most processor time the thread itself spent between two of its turns, and what the user sees:
// the share of the samples taken during the stream (four a second) at which the pane showed its
// newest text, and whether it showed it at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QMdiArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "benchapp.h"
#include "link/classcomm.h"
#include "platform/serial.h"
#include "terminals/formhextext.h"
#include "util/bytes.h"
#include "windowbase/displaysink.h"
#include "windowbase/shellhost.h"

namespace {

using namespace tgx;

constexpr int kStreamMs = 4000;  // of stream per run
constexpr int kSettleMs = 300;   // after the window opens, before the stream starts
constexpr int kDrainMs = 3000;   // the most the tail may take to arrive after the writer stops

// The UI thread's own processor time: of a gap between heartbeats, what the thread did not spend
// working was the machine's doing (other processes), not the program's.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The main window's part for one terminal: a client area to live in, nothing else.
class BenchShell : public ShellHost {
  public:
    BenchShell() {
        area_ = new QMdiArea(&main_);
        main_.setCentralWidget(area_);
        main_.resize(900, 700);
        main_.show();
    }
    QWidget* mainWindow() override { return &main_; }
    QMdiArea* mdiArea() const override { return area_; }
    ToolWindow* toolWindow(WindowId) const override { return nullptr; }
    bool showOrFocus(WindowId, const WindowOptions&) override { return false; }
    bool userDataChanged() const override { return false; }
    void setUserDataChanged(bool) override {}
    void IncrementTestNumber(bool) override {}
    void DisplayFilenames() override {}
    bool SaveFileAs() override { return false; }
    void DisplayComPorts() override {}
    void ShowRadioIdentity(const VersionInfo&, const TableParms&, bool) override {}

  private:
    QMainWindow main_;
    QMdiArea* area_ = nullptr;
};

// Counts what the port hands its raw-data windows, the terminal among them, in the same turn.
struct RawCounter : CommCallbacks {
    void RxRawData(std::string& rxStr) override { bytes += rxStr.size(); }
    std::size_t bytes = 0;
};

// What the modem sends: readable status lines for an ASCII terminal, every byte value (0xFF, which
// the serial control receives doubled, and NUL included) for a hex one.
std::string Pattern(bool ascii) {
    std::string p;
    if (ascii) {
        for (int i = 0; i < 64; ++i)
            p += "Unit 0017 RSSI -87 dBm  Fwd 4.9 W  Rev 0.1 W  Temp 31 C  Batt 13.6 V " + std::to_string(i) +
                 "\r\n";
    } else {
        for (int i = 0; i < 1031; ++i) p += static_cast<char>((i * 7) & 0xFF);  // a length prime to 256
    }
    return p;
}

// The view of a user who has not scrolled: the scroll bar at its end and the last character of the
// pane inside its viewport.
bool ShowsTheEnd(ReceivePane* pane) {
    const QScrollBar* bar = pane->verticalScrollBar();
    return bar->value() == bar->maximum() &&
           pane->viewport()->rect().contains(pane->positionRect(static_cast<int>(pane->length())).center());
}

std::string WithoutLineEnds(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// The modem's side of the line: writes the pattern to the pseudo-terminal's master at the line
// rate (8N1, ten bits a byte), in the pieces that fall due each millisecond.
class PacedWriter {
  public:
    PacedWriter(int fd, std::string pattern, int baud)
        : fd_(fd), pattern_(std::move(pattern)), bytesPerSecond_(baud / 10.0) {}
    ~PacedWriter() { stop(); }

    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::size_t written() const { return written_; }
    double maxLagMs() const { return maxLagMs_; }
    const std::string& sent() const { return sent_; }  // valid once stopped

  private:
    void run() {
        const auto begin = std::chrono::steady_clock::now();
        std::size_t offset = 0;
        while (!stop_) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const auto due = static_cast<std::size_t>(elapsed * bytesPerSecond_);
            if (due > written_) maxLagMs_ = std::max(maxLagMs_, (due - written_) / bytesPerSecond_ * 1e3);
            while (written_ < due && !stop_) {
                const std::size_t n = std::min(due - written_, pattern_.size() - offset);
                const ssize_t w = ::write(fd_, pattern_.data() + offset, n);
                if (w <= 0) {
                    if (w < 0 && errno == EINTR) continue;
                    if (w < 0 && errno == EAGAIN) break;  // the kernel's buffer is full: the reader is behind
                    return;
                }
                sent_.append(pattern_, offset, static_cast<std::size_t>(w));
                written_ += static_cast<std::size_t>(w);
                offset = (offset + static_cast<std::size_t>(w)) % pattern_.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int fd_;
    std::string pattern_;
    double bytesPerSecond_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> written_{0};
    double maxLagMs_ = 0;
    std::string sent_;
};

// Args: baud rate, 1 for the ASCII terminal or 0 for the hex one.
void BM_TerminalPtyStream(benchmark::State& state) {
    bench::EnsureApplication();
    const int baud = static_cast<int>(state.range(0));
    const bool ascii = state.range(1) != 0;
    const WindowId id = ascii ? WindowId::terminalTextPrimary : WindowId::terminalHexPrimary;

    double worstStall = 0, worstBusy = 0, worstLag = 0, worstTail = 0;
    std::size_t written = 0, received = 0, shown = 0, expected = 0;
    bool paneMatches = true, viewAtEnd = true;
    int samples = 0, samplesAtEnd = 0;
    for (auto _ : state) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
            state.SkipWithError("no pseudo-terminal available");
            if (master >= 0) ::close(master);
            break;
        }
        platform::TermiosSerialPort termios;
        termios.setDeviceOverride(::ptsname(master));
        QTimer polling;  // the main window's port tick
        classComm& port = portPrimary();
        port.InitCommCtrl(&termios, 0, 1, &polling);
        port.baudRate = baud;

        BenchShell shell;
        TerminalWindow terminal(shell, TerminalKindOf(id)->formType);
        terminal.show({});
        RawCounter counter;
        port.RegisterForRawData(&counter, false);
        if (!terminal.loaded() || !port.GetCommPortOpen()) {
            state.SkipWithError(("the port did not open: " + termios.lastError()).c_str());
            port.DeRegisterForAll(&counter);
            terminal.unload();
            ReleaseCommPorts();
            ::close(master);
            break;
        }
        ReceivePane* pane = terminal.window()->textRxedData;
        QEventLoop loop;
        // The window's first layout and paint (and the fonts' first lookup) are the opening's cost,
        // not the stream's: they are over before the measurement starts.
        QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
        loop.exec();

        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = 0;
        double lastCpu = 0, stall = 0, busy = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            if (lastBeat != 0) {
                stall = std::max(stall, (now - lastBeat) / 1e6);
                busy = std::max(busy, cpu - lastCpu);
            }
            lastBeat = now;
            lastCpu = cpu;
        });
        heartbeat.start();

        QTimer view;
        view.setInterval(250);
        QObject::connect(&view, &QTimer::timeout, [&] {
            ++samples;
            if (ShowsTheEnd(pane)) ++samplesAtEnd;
        });

        PacedWriter writer(master, Pattern(ascii), baud);
        writer.start();
        view.start();
        QTimer::singleShot(kStreamMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        view.stop();
        writer.stop();

        // The tail: what the kernel still holds arrives in the next turns.
        const qint64 stopped = clock.nsecsElapsed();
        QTimer drain;
        drain.setInterval(1);
        QObject::connect(&drain, &QTimer::timeout, &loop, [&] {
            if (counter.bytes >= writer.written() || clock.nsecsElapsed() - stopped > kDrainMs * 1000000LL)
                loop.quit();
        });
        drain.start();
        loop.exec();
        drain.stop();
        const double tail = (clock.nsecsElapsed() - stopped) / 1e6;
        heartbeat.stop();

        terminal.window()->rxSink()->flush();
        QCoreApplication::processEvents();  // the paint after the last edit
        viewAtEnd = viewAtEnd && ShowsTheEnd(pane);
        const std::string pane_text = WithoutLineEnds(pane->toPlainText().toLatin1().toStdString());
        const std::string sent = WithoutLineEnds(ascii ? writer.sent() : StringToHexText(writer.sent()));
        // The pane keeps the end of the stream when it reaches its scrollback.
        paneMatches = paneMatches && pane_text.size() <= sent.size() &&
                      sent.compare(sent.size() - pane_text.size(), std::string::npos, pane_text) == 0;

        worstStall = std::max(worstStall, stall);
        worstBusy = std::max(worstBusy, busy);
        worstLag = std::max(worstLag, writer.maxLagMs());
        worstTail = std::max(worstTail, tail);
        written = writer.written();
        received = counter.bytes;
        shown = pane_text.size();
        expected = sent.size();
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(written));

        port.DeRegisterForAll(&counter);
        terminal.unload();
        ReleaseCommPorts();
        ::close(master);
    }
    state.counters["max_stall_ms"] = worstStall;
    state.counters["max_busy_ms"] = worstBusy;
    state.counters["writer_lag_ms"] = worstLag;
    state.counters["tail_ms"] = worstTail;
    state.counters["written"] = static_cast<double>(written);
    state.counters["received"] = static_cast<double>(received);
    state.counters["dropped"] = static_cast<double>(written) - static_cast<double>(received);
    state.counters["pane_chars"] = static_cast<double>(shown);
    state.counters["pane_expected"] = static_cast<double>(expected);
    state.counters["pane_ok"] = paneMatches ? 1 : 0;
    state.counters["view_at_end_pct"] = samples > 0 ? 100.0 * samplesAtEnd / samples : 0;
    state.counters["view_end_ok"] = viewAtEnd ? 1 : 0;
    state.SetLabel(ascii ? "ascii" : "hex");
}

BENCHMARK(BM_TerminalPtyStream)
    ->ArgsProduct({{115200, 921600}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
