// A receive box fed a continuous serial stream through its display sink, in real time, on a shown
// widget (offscreen): the longest turn of the UI thread while it runs, the figure that decides
// whether typing and the other windows stay smooth. Each row holds it to one frame (16 ms of the
// thread's own work) and fails when a turn takes longer. Also the cost of many small appends one by
// one against the same through the sink.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "benchapp.h"
#include "windowbase/displaysink.h"
#include "windowbase/editops.h"

namespace {

using namespace tgx;

constexpr int kStreamMs = 4000;  // of stream per run
constexpr int kFeedMs = 5;       // how often received bytes reach the window
constexpr double kFrameMs = 16;  // the longest turn of the UI the stream may cause

// What a terminal shows: readable lines with CR LF, or (lines = false) a stream without line ends.
std::string Pattern(bool lines) {
    std::string p;
    for (int i = 0; i < 64; ++i) {
        if (lines)
            p += "Unit 0017 RSSI -87 dBm  Fwd 4.9 W  Rev 0.1 W  Temp 31 C  Batt 13.6 V";
        else
            p += "0123456789ABCDEF";
        if (lines) p += "\r\n";
    }
    return p;
}

// The UI thread's own processor time: a gap between heartbeats that it did not spend working was
// the machine's doing (other processes), not the program's.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Scrollback {
    const char* name;
    ReceiveRules rules;
};

// Args: baud rate, scrollback (0 a terminal pane without MaxLength, 1 a 32000-character box with
// trimming, 2 the same without trimming), 1 for lines with CR LF or 0 for none, and the millions
// of characters the pane already shows when the stream starts (more than a terminal pane keeps: it
// comes down to its limit while the stream runs).
//
// Counters: the longest turn, as the thread's own processor time (max_busy_ms, the figure held to
// the frame, which other processes on the machine do not inflate) and as wall time (max_stall_ms);
// the share of the stream the UI thread was busy (ui_load: at 1 or more it no longer keeps up with
// the line); the time is the stream's, so bytes_per_second is the rate the pane took the bytes in,
// the line's rate when it keeps up.
void BM_DisplaySinkStream(benchmark::State& state) {
    bench::EnsureApplication();
    const int baud = static_cast<int>(state.range(0));
    const Scrollback scrollbacks[] = {{"terminal", {0, true, false}},
                                      {"32000 trim", {32000, true, false}},
                                      {"32000", {32000, false, false}}};
    const Scrollback& scrollback = scrollbacks[state.range(1)];
    const std::string pattern = Pattern(state.range(2) != 0);
    const double bytesPerMs = baud / 10.0 / 1000.0;  // 8N1: ten bits a byte

    double worstStall = 0, worstBusy = 0, load = 0;
    int updates = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        ReceivePane box;
        box.setReadOnly(true);
        box.resize(600, 400);
        if (const auto millions = state.range(3)) {
            QString before;
            const QString line = QString::fromLatin1(Pattern(true).substr(0, 70)) + '\n';
            while (before.size() < millions * 1000000) before += line;
            box.setPlainText(before);
        }
        box.show();
        // The pane shows its end, as one that follows a stream does; its first layout and paint
        // are its opening, not the stream's.
        ScrollReceiveBoxToEnd(&box);
        QCoreApplication::processEvents();
        TerminalDisplaySink sink(&box, scrollback.rules);
        QElapsedTimer clock;
        clock.start();
        const double startCpu = ThreadCpuMs();

        // The UI thread's heartbeat: the longest gap between its ticks is the longest stall, and
        // the processor time the thread spent within that gap the part that was its own work.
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

        // The port: what the line has carried since the start, in pieces every few milliseconds.
        std::size_t delivered = 0, offset = 0;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        feed.setInterval(kFeedMs);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            const auto due = static_cast<std::size_t>(clock.nsecsElapsed() / 1e6 * bytesPerMs);
            while (delivered < due) {
                const std::size_t n = std::min(due - delivered, pattern.size() - offset);
                sink.append(std::string_view(pattern).substr(offset, n));
                delivered += n;
                offset = (offset + n) % pattern.size();
            }
        });

        QEventLoop loop;
        QTimer::singleShot(kStreamMs, &loop, &QEventLoop::quit);
        heartbeat.start();
        feed.start();
        loop.exec();
        feed.stop();
        heartbeat.stop();
        const double streamMs = clock.nsecsElapsed() / 1e6;
        load = std::max(load, (ThreadCpuMs() - startCpu) / streamMs);
        state.SetIterationTime(streamMs / 1e3);
        sink.flush();

        worstStall = std::max(worstStall, stall);
        worstBusy = std::max(worstBusy, busy);
        updates = sink.updates();
        shown = static_cast<std::size_t>(box.document()->characterCount() - 1);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(delivered));
    }
    state.counters["max_stall_ms"] = worstStall;
    state.counters["max_busy_ms"] = worstBusy;
    state.counters["updates"] = updates;
    state.counters["chars_shown"] = static_cast<double>(shown);
    state.counters["ui_load"] = load;
    const std::string held = state.range(3) ? ", " + std::to_string(state.range(3)) + " M held" : "";
    state.SetLabel(scrollback.name + held);
    if (worstBusy >= kFrameMs || load >= 1) {
        char failure[200];
        std::snprintf(
            failure, sizeof failure,
            "%s%s: a turn of the UI took %.1f ms of its own work, the frame is %.0f ms; UI load %.2f",
            scrollback.name, held.c_str(), worstBusy, kFrameMs, load);
        state.SkipWithError(failure);
    }
}

BENCHMARK(BM_DisplaySinkStream)
    ->ArgsProduct({{115200, 921600}, {0, 1, 2}, {1}, {0}})
    ->Args({921600, 0, 0, 0})
    ->Args({921600, 0, 1, 1})
    ->Args({921600, 0, 1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// 20,000 appends of 8 bytes to a shown box: one by one (AppendReceivedText) against the sink, which
// shows them in one edit.
void BM_TwentyThousandAppends(benchmark::State& state) {
    bench::EnsureApplication();
    const bool sink = state.range(0) != 0;
    for (auto _ : state) {
        ReceivePane box;
        box.resize(600, 400);
        box.show();
        TerminalDisplaySink batched(&box);
        for (int i = 0; i < 20000; ++i) {
            const std::string piece = "rx " + std::to_string(i % 10000) + (i % 8 == 7 ? "\r\n" : " ");
            const std::string_view eight = std::string_view(piece).substr(0, 8);
            if (sink)
                batched.append(eight);
            else
                AppendReceivedText(&box, 0, eight, true);
        }
        batched.flush();
        QCoreApplication::processEvents();  // the repaint
    }
    state.SetLabel(sink ? "display sink" : "one by one");
}

BENCHMARK(BM_TwentyThousandAppends)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
