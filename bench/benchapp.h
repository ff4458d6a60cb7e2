// The one application object of the benchmarks. Some of them need widgets, so it is a widget
// application (offscreen unless a platform is named), whichever benchmark runs first.
#pragma once

#include <QApplication>

namespace tgx::bench {

inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tgx_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives to the end of the process
}

}  // namespace tgx::bench
