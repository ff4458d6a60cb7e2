// TalvoraGX: programs, tunes, tests and diagnoses TalvoraGX data radio modems.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <string>

#include "core/startup.h"
#include "shell/mdimain.h"
#include "shell/version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(tgx::kProductName);
    tgx::InitStartTables();

    // The switches are matched word by word, so the arguments are joined as one command line.
    std::string commandLine;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += args[i].toLocal8Bit().toStdString();
    }

    tgx::MDIMain mainWindow(commandLine);
    // A logout, a kill, the terminal closing or Ctrl+C in it, and the session manager going away end
    // the program as File > Exit does, asking first.
    const auto endsFromOutside = tgx::TakeEndsFromOutside(mainWindow);
    mainWindow.show();
    // The start-up benchmark measures the process up to the shown main window and then ends it.
    if (qEnvironmentVariableIsSet("TALVORAGX_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int status = QApplication::exec();
    return status != 0 ? status : mainWindow.exitStatus();
}
