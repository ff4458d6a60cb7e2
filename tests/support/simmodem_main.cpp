// A simulated modem on a pseudo-terminal, for trying the program by hand without a radio:
//   simmodem [options] [data file]
// prints the terminal to point a COM port at ("[Serial Devices] COM1=/dev/pts/N" in the settings
// file) and answers until interrupted, then prints what was programmed into it. Besides the read
// and program commands it answers the diagnostics (its own unit and the remote units it reaches),
// the test mode and readings of the bench windows and the link test, and it can send online
// diagnostics reports by itself.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/defaults.h"
#include "core/radioparms.h"
#include "core/startup.h"
#include "deck/radiotables.h"
#include "simmodem.h"
#include "simmodem/diagnostics.h"
#include "util/radioid.h"

namespace {

int stopPipe[2] = {-1, -1};
void onSignal(int) {
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], "x", 1);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: simmodem [options] [data file]\n"
        "  --baud N              pace the replies at N baud (default: as fast as the terminal takes them)\n"
        "  --line-end cr|crlf    end reply lines with CR (default) or CR LF\n"
        "  --ack every|awaited   acknowledge every request (default) or only the memory read and reset\n"
        "  --frame-size N        cut replies into frames of at most N data characters\n"
        "  --remote-units LIST   the remote units the modem reaches over the radio, answering the\n"
        "                        diagnostics and the link test (default 2,3; none for none)\n"
        "  --prefer GROUP        who answers the commands several windows use (DIAG, the readings,\n"
        "                        keying): diagnostics (default), testmode (tuning and engineering\n"
        "                        bench) or userbench (user test, LED test)\n"
        "  --online-every S      every S seconds each unit sends its online diagnostics report\n"
        "  --online-lines        send those reports as text lines, not device-management frames\n");
    return 2;
}

bool positive(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v <= 0 || v > 10000000) return false;
    value = static_cast<int>(v);
    return true;
}

// "2,3" or "none"; short IDs 1 to 1023.
bool unitList(const char* text, std::set<int>& units) {
    units.clear();
    if (!std::strcmp(text, "none")) return true;
    for (const char* p = text;;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < 1 || v > 1023) return false;
        units.insert(static_cast<int>(v));
        if (*end == '\0') return true;
        if (*end != ',') return false;
        p = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tgx::InitStartTables();
    tgx::InitRadioTables();
    tgx::test::SimModem modem;
    // Out of the box the modem answers what every window of the program asks: the diagnostics
    // group is on (in the tests it stays silent unless a test switches it on) and two remote
    // units are in reach.
    modem.group<tgx::test::SimDiagnostics>()->on = true;
    modem.remoteUnits = {2, 3};
    int onlineSeconds = 0;
    bool onlineLines = false;
    const char* dataFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int number = 0;
        if (arg == "--baud" && hasValue && positive(argv[i + 1], number)) {
            modem.paceBaud = number;
        } else if (arg == "--frame-size" && hasValue && positive(argv[i + 1], number)) {
            modem.maxFrameData = static_cast<size_t>(number);
        } else if (arg == "--line-end" && hasValue &&
                   (!std::strcmp(argv[i + 1], "cr") || !std::strcmp(argv[i + 1], "crlf"))) {
            modem.lineEnd = std::strcmp(argv[i + 1], "cr") ? tgx::test::SimModem::LineEnd::CrLf
                                                           : tgx::test::SimModem::LineEnd::Cr;
        } else if (arg == "--ack" && hasValue &&
                   (!std::strcmp(argv[i + 1], "every") || !std::strcmp(argv[i + 1], "awaited"))) {
            modem.ack = std::strcmp(argv[i + 1], "every") ? tgx::test::SimModem::Ack::WhereAwaited
                                                          : tgx::test::SimModem::Ack::EveryRequest;
        } else if (arg == "--remote-units" && hasValue && unitList(argv[i + 1], modem.remoteUnits)) {
            // read into the modem's list as it was checked
        } else if (arg == "--prefer" && hasValue &&
                   (!std::strcmp(argv[i + 1], "diagnostics") || !std::strcmp(argv[i + 1], "testmode") ||
                    !std::strcmp(argv[i + 1], "userbench"))) {
            modem.prefer(argv[i + 1]);
        } else if (arg == "--online-every" && hasValue && positive(argv[i + 1], number)) {
            onlineSeconds = number;
        } else if (arg == "--online-lines") {
            onlineLines = true;
            continue;
        } else if (arg.rfind("--", 0) != 0 && !dataFile) {
            dataFile = argv[i];
            continue;
        } else {
            return usage();
        }
        ++i;
    }
    if (dataFile) {
        if (!modem.loadDataFile(dataFile)) {
            std::fprintf(stderr, "simmodem: cannot read %s\n", dataFile);
            return 2;
        }
    } else {
        modem.loadRecord(tgx::test::SimModem::DefaultRecord());
    }
    if (!modem.openPty()) {
        std::fprintf(stderr, "simmodem: no pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", modem.ptySlaveName().c_str());
    std::fflush(stdout);

    if (::pipe(stopPipe) != 0) return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer online;
    QObject::connect(&online, &QTimer::timeout, &modem,
                     [&] { modem.group<tgx::test::SimDiagnostics>()->sendOnlineReports(onlineLines); });
    if (onlineSeconds > 0) online.start(onlineSeconds * 1000);
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    app.exec();

    std::printf("requests: %zu, resets: %d\nshort ID: %d\ncomment: \"%s\"\n", modem.commands.size(),
                modem.resets, modem.unitId, modem.live.comment.c_str());
    std::fflush(stdout);
    return 0;
}
