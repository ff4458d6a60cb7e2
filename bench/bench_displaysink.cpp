// A receive box fed a continuous serial stream through its display sink, in real time, on a shown
// widget (offscreen), from below its limit to well beyond it: the longest turn of the UI thread
// while it runs, the figure that decides whether typing and the other windows stay smooth. Each row
// holds it to one frame (16 ms of the thread's own work) and fails when a turn takes longer, or when
// the stream never took the pane to its limit. Also the memory of a pane whose text changes its
// kind under a fast stream, and the cost of many small appends one by one against the same through
// the sink.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "benchapp.h"
#include "util/bytes.h"
#include "windowbase/displaysink.h"
#include "windowbase/editops.h"

namespace {

using namespace tgx;

constexpr int kLeastStreamMs = 4000;  // of stream per run at the least
constexpr int kMostStreamMs = 30000;  // and at the most, for a slow line into a large pane
constexpr int kFeedMs = 5;            // how often received bytes reach the window
constexpr double kFrameMs = 16;       // the longest turn of the UI the stream may cause
// How far the stream goes past the pane's limit, in limits: the text a full pane drops from its
// front piles up before it costs anything, so a short stream past the limit would miss the cost.
constexpr double kBeyondLimits = 2;
constexpr int kFillingMs = 500;  // of stream the pane takes in before it is at its limit

enum Shown { kNoLineEnds, kLines, kHex };

// What a terminal shows: readable lines with CR LF, a stream without line ends, or the hex
// terminal's rows (three characters a byte, no line ends).
std::string Pattern(Shown shown) {
    std::string p;
    if (shown == kHex) {
        for (int i = 0; i < 1031; ++i) p += static_cast<char>((i * 7) & 0xFF);
        return StringToHexText(p);
    }
    for (int i = 0; i < 64; ++i) {
        if (shown == kLines)
            p += "Unit 0017 RSSI -87 dBm  Fwd 4.9 W  Rev 0.1 W  Temp 31 C  Batt 13.6 V\r\n";
        else
            p += "0123456789ABCDEF";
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
// trimming, 2 the same without trimming), what is shown (0 no line ends, 1 lines with CR LF, 2 hex
// rows), and the millions of characters the pane already shows when the stream starts (more than a
// terminal pane keeps: it comes down to its limit while the stream runs).
//
// A pane that starts below its limit is first filled to half a second of stream below it, outside
// the measurement, so that the stream takes it to its limit; the stream then goes on until it has
// carried kBeyondLimits times the limit past that point.
//
// Counters: the longest turn, as the thread's own processor time (max_busy_ms, the figure held to
// the frame, which other processes on the machine do not inflate) and as wall time (max_stall_ms);
// the turns that took a frame or more of the thread's own time (turns_over_frame: a pane whose
// cost grows with what it holds shows them again and again; under a hypervisor whose processors are
// all taken, the guest may now and then charge a thread for time it spent descheduled);
// the share of the stream the UI thread was busy (ui_load: at 1 or more it no longer keeps up with
// the line); the characters the stream carried once the pane was full (past_limit); the time is the
// stream's, so bytes_per_second is the rate the pane took the bytes in, the line's rate when it
// keeps up.
void BM_DisplaySinkStream(benchmark::State& state) {
    bench::EnsureApplication();
    const int baud = static_cast<int>(state.range(0));
    const Scrollback scrollbacks[] = {{"terminal", {0, true, false}},
                                      {"32000 trim", {32000, true, false}},
                                      {"32000", {32000, false, false}}};
    const Scrollback& scrollback = scrollbacks[state.range(1)];
    const auto shownAs = static_cast<Shown>(state.range(2));
    const std::string pattern = Pattern(shownAs);
    // 8N1: ten bits a byte; a hex row shows each byte as three characters.
    const double charsPerMs = baud / 10.0 / 1000.0 * (shownAs == kHex ? 3 : 1);
    const std::size_t limit = scrollback.rules.maxLength > 0
                                  ? static_cast<std::size_t>(scrollback.rules.maxLength)
                                  : kDefaultScrollback;
    // A box that trims drops a chunk from its front once it holds four fifths of its limit: there
    // it is full.
    const bool trims = scrollback.rules.trim && scrollback.rules.maxLength > 0;
    const std::size_t full = trims ? limit * 7 / 10 : limit;
    const auto fillBelow = static_cast<std::size_t>(kFillingMs * charsPerMs);
    const double streamMsWanted =
        std::clamp((fillBelow + kBeyondLimits * static_cast<double>(limit)) / charsPerMs,
                   static_cast<double>(kLeastStreamMs), static_cast<double>(kMostStreamMs));
    // What the stream carries past the limit at the least (a slow line into a large pane stops
    // short of kBeyondLimits).
    const double leastPast =
        0.9 * std::min(kBeyondLimits * static_cast<double>(limit), streamMsWanted * charsPerMs - fillBelow);

    double worstStall = 0, worstBusy = 0, load = 0, pastLimit = 0;
    int updates = 0, slowTurns = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        ReceivePane box;
        box.resize(600, 400);
        if (const auto millions = state.range(3)) {
            QString before;
            const QString line = QString::fromLatin1(Pattern(kLines).substr(0, 70)) + '\n';
            while (before.size() < millions * 1000000) before += line;
            box.setPlainText(before);
        }
        box.show();
        QCoreApplication::processEvents();
        TerminalDisplaySink sink(&box, scrollback.rules);
        // The stream as it would have come so far: the pane fills to just below its limit.
        std::size_t offset = 0;
        auto feed = [&](std::size_t n) {
            while (n > 0) {
                const std::size_t piece = std::min(n, pattern.size() - offset);
                sink.append(std::string_view(pattern).substr(offset, piece));
                n -= piece;
                offset = (offset + piece) % pattern.size();
            }
        };
        while (box.length() + fillBelow < full) {
            feed(std::min<std::size_t>(full - fillBelow - box.length(), 64 * 1024));
            sink.flush();
        }
        // The pane shows its end, as one that follows a stream does; its layout and paint so far
        // are its opening, not the stream's.
        box.scrollToEnd();
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        const double startCpu = ThreadCpuMs();
        // The UI thread's heartbeat: the longest gap between its ticks is the longest stall, and
        // the processor time the thread spent within that gap the part that was its own work.
        qint64 lastBeat = 0;
        double lastCpu = 0, stall = 0, busy = 0;
        int overFrame = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            if (lastBeat != 0) {
                stall = std::max(stall, (now - lastBeat) / 1e6);
                busy = std::max(busy, cpu - lastCpu);
                if (cpu - lastCpu >= kFrameMs) ++overFrame;
            }
            lastBeat = now;
            lastCpu = cpu;
        });

        // The port: what the line has carried since the start, in pieces every few milliseconds.
        // The characters carried since the pane first held its limit count as past it.
        std::size_t delivered = 0, deliveredAtLimit = 0;
        bool atLimit = box.length() >= full;
        QTimer port;
        port.setTimerType(Qt::PreciseTimer);
        port.setInterval(kFeedMs);
        QObject::connect(&port, &QTimer::timeout, [&] {
            const auto due = static_cast<std::size_t>(clock.nsecsElapsed() / 1e6 * charsPerMs);
            if (!atLimit && box.length() >= full) {
                atLimit = true;
                deliveredAtLimit = delivered;
            }
            feed(due - std::min(due, delivered));
            delivered = std::max(delivered, due);
        });

        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(streamMsWanted), &loop, &QEventLoop::quit);
        heartbeat.start();
        port.start();
        loop.exec();
        port.stop();
        heartbeat.stop();
        const double streamMs = clock.nsecsElapsed() / 1e6;
        load = std::max(load, (ThreadCpuMs() - startCpu) / streamMs);
        state.SetIterationTime(streamMs / 1e3);
        sink.flush();

        worstStall = std::max(worstStall, stall);
        worstBusy = std::max(worstBusy, busy);
        slowTurns = std::max(slowTurns, overFrame);
        pastLimit = atLimit ? static_cast<double>(delivered - deliveredAtLimit) : 0;
        updates = sink.updates();
        shown = box.length();
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(delivered));
    }
    state.counters["max_stall_ms"] = worstStall;
    state.counters["max_busy_ms"] = worstBusy;
    state.counters["updates"] = updates;
    state.counters["chars_shown"] = static_cast<double>(shown);
    state.counters["past_limit"] = pastLimit;
    state.counters["turns_over_frame"] = slowTurns;
    state.counters["ui_load"] = load;
    const char* const shownNames[] = {", no line ends", "", ", hex"};
    const std::string held = state.range(3) ? ", " + std::to_string(state.range(3)) + " M held" : "";
    const std::string label = scrollback.name + std::string(shownNames[shownAs]) + held;
    state.SetLabel(label);
    char failure[240] = "";
    if (worstBusy >= kFrameMs || load >= 1)
        std::snprintf(failure, sizeof failure,
                      "%s: a turn of the UI took %.1f ms of its own work, the frame is %.0f ms; UI load %.2f",
                      label.c_str(), worstBusy, kFrameMs, load);
    else if (pastLimit < leastPast)
        std::snprintf(failure, sizeof failure,
                      "%s: the stream carried only %.0f characters past the limit of %zu", label.c_str(),
                      pastLimit, limit);
    if (failure[0]) state.SkipWithError(failure);
}

BENCHMARK(BM_DisplaySinkStream)
    ->ArgsProduct({{115200, 921600}, {0, 1, 2}, {kLines}, {0}})
    ->Args({921600, 0, kNoLineEnds, 0})
    ->Args({921600, 0, kHex, 0})
    ->Args({921600, 0, kLines, 1})
    ->Args({921600, 0, kLines, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The process's resident memory now, and at its peak since the peak was last reset, in bytes.
std::size_t ResidentBytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    std::size_t kb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::strtoull(line + n + 1, nullptr, 10);
    std::fclose(status);
    return kb * 1024;
}
void ResetResidentPeak() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}
// What the process's allocations hold now, in bytes.
std::size_t HeapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}
double Mb(double bytes) {
    return bytes / 1048576;
}

// A pane whose text changes its kind under a fast stream, as a terminal's does when a device sends
// long lines, then text without line ends, then bare line ends at full speed: what it holds stays
// within its bound in bytes at every turn, and the process's memory at its peak (resident, the
// high-water mark of the whole run, appends included) within a fixed multiple of that bound. Each phase
// streams twice the pane's limit in characters (the last one, bare line ends, as many line ends as twenty
// times the lines the pane holds), in turns of 64 KB.
//
// Counters, in megabytes above the process at the start: the pane's own count at its largest
// (held_mb), the allocations at their largest after a turn (heap_mb), the resident peak
// (peak_rss_mb), and what stays resident and allocated once Clear emptied the pane
// (cleared_rss_mb, cleared_heap_mb).
void BM_PaneAfterAChangeOfText(benchmark::State& state) {
    bench::EnsureApplication();
    constexpr std::size_t kTurnBytes = 64 * 1024;
    double held = 0, heap = 0, peakRss = 0, clearedRss = 0, clearedHeap = 0;
    for (auto _ : state) {
        const std::size_t startRss = ResidentBytes("VmRSS");
        const std::size_t startHeap = HeapBytes();
        ResetResidentPeak();
        {
            ReceivePane box;
            box.resize(600, 400);
            box.show();
            QCoreApplication::processEvents();
            TerminalDisplaySink sink(&box);
            auto stream = [&](const std::string& pattern, std::size_t total) {
                std::string turn;
                while (turn.size() < kTurnBytes) turn += pattern;
                for (std::size_t sent = 0; sent < total; sent += turn.size()) {
                    sink.append(turn);
                    sink.flush();
                    QCoreApplication::processEvents();
                    held = std::max(held, static_cast<double>(box.heldBytes()));
                    heap = std::max(heap, static_cast<double>(HeapBytes()) - static_cast<double>(startHeap));
                }
            };
            stream(std::string(3000, 'L') + "\r\n", 2 * kDefaultScrollback);
            std::string noLineEnds;
            for (int i = 0; i < 64; ++i) noLineEnds += "0123456789ABCDEF";
            stream(noLineEnds, 2 * kDefaultScrollback);
            stream("\r\n", 20 * 2 * (kScrollbackBytes / 64));
            peakRss = static_cast<double>(ResidentBytes("VmHWM")) - static_cast<double>(startRss);
            sink.clear();
            QCoreApplication::processEvents();
            clearedRss = static_cast<double>(ResidentBytes("VmRSS")) - static_cast<double>(startRss);
            clearedHeap = static_cast<double>(HeapBytes()) - static_cast<double>(startHeap);
        }
    }
    state.counters["held_mb"] = Mb(held);
    state.counters["heap_mb"] = Mb(heap);
    state.counters["peak_rss_mb"] = Mb(peakRss);
    state.counters["cleared_rss_mb"] = Mb(clearedRss);
    state.counters["cleared_heap_mb"] = Mb(clearedHeap);
    // The pane's bound, and as much again twice over for what a turn holds on its way in (the sink's
    // pending text, the pane's copy of it, a long line's block while it moves into a larger one)
    // and what the allocator keeps of the blocks the pane gave back.
    const double most = 3.0 * kScrollbackBytes;
    const bool failed = held > static_cast<double>(kScrollbackBytes) || peakRss > most;
    char figures[240];
    std::snprintf(
        figures, sizeof figures,
        "%sthe pane held %.1f MB (its bound %.1f), allocations %.1f MB, resident peak +%.1f MB (the "
        "most %.1f), after Clear +%.1f MB resident, +%.1f MB allocated",
        failed ? "over: " : "", Mb(held), Mb(kScrollbackBytes), Mb(heap), Mb(peakRss), Mb(most),
        Mb(clearedRss), Mb(clearedHeap));
    if (failed)
        state.SkipWithError(figures);
    else
        state.SetLabel(figures);
}

BENCHMARK(BM_PaneAfterAChangeOfText)->Iterations(1)->Unit(benchmark::kMillisecond);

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
