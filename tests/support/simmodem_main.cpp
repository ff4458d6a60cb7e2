// A simulated modem on a pseudo-terminal, for trying the program by hand without a radio:
//   simmodem [data file]
// prints the terminal to point a COM port at ("[Serial Devices] COM1=/dev/pts/N" in the settings
// file) and answers until interrupted, then prints what was programmed into it.
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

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
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tgx::InitStartTables();
    tgx::test::SimModem modem;
    if (argc > 1) {
        if (!modem.loadDataFile(argv[1])) {
            std::fprintf(stderr, "simmodem: cannot read %s\n", argv[1]);
            return 2;
        }
    } else {
        // Without a file the modem holds the default parameters of its deck.
        tgx::InitRadioTables();
        tgx::RadioParms record{};
        tgx::BuildDefaultParameters(record, true);
        record.VersionInfo.comment = "Simulated modem";
        modem.loadRecord(record);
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

    std::printf("requests: %zu, resets: %d\ncomment: \"%s\"\nserial: %s\n", modem.commands.size(),
                modem.resets, modem.live.comment.c_str(), tgx::IdToAlpha(modem.live.serialNumber).c_str());
    std::fflush(stdout);
    return 0;
}
