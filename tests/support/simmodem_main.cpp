// A simulated modem on a pseudo-terminal, for trying the program by hand without a radio:
//   simmodem [--baud N] [--line-end cr|crlf] [--ack every|awaited] [--frame-size N] [data file]
// prints the terminal to point a COM port at ("[Serial Devices] COM1=/dev/pts/N" in the settings
// file) and answers until interrupted, then prints what was programmed into it.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/defaults.h"
#include "core/radioparms.h"
#include "core/startup.h"
#include "core/util/radioid.h"
#include "deck/radiotables.h"
#include "simmodem.h"

namespace {

int stopPipe[2] = {-1, -1};
void onSignal(int) {
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], "x", 1);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: simmodem [--baud N] [--line-end cr|crlf] [--ack every|awaited] [--frame-size N] "
        "[data file]\n"
        "  --baud N        pace the replies at N baud (default: as fast as the terminal takes them)\n"
        "  --line-end      end reply lines with CR (default) or CR LF\n"
        "  --ack           acknowledge every request (default) or only the memory read and reset\n"
        "  --frame-size N  cut replies into frames of at most N data characters\n");
    return 2;
}

bool positive(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v <= 0 || v > 10000000) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tgx::InitStartTables();
    tgx::InitRadioTables();
    tgx::test::SimModem modem;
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
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    app.exec();

    std::printf("requests: %zu, resets: %d\nshort ID: %d\ncomment: \"%s\"\n", modem.commands.size(),
                modem.resets, modem.unitId, modem.live.comment.c_str());
    std::fflush(stdout);
    return 0;
}
