// TalvoraGX: programs, tunes, tests and diagnoses TalvoraGX data radio modems.
#include <QApplication>
#include <cstdio>

#include "core/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tgx::InitStartTables();
    std::puts("TalvoraGX: the main window is not built yet; the utility tables are ready.");
    return 0;
}
