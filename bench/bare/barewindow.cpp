// The baseline of the start-up benchmark (bench/startup.sh): the least a Qt program with a main
// window shows, a QMainWindow with a menu bar, started and ended the way the program is.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare window");
    window.menuBar()->addMenu("&File")->addAction("E&xit", &app, &QCoreApplication::quit);
    window.menuBar()->addMenu("&Help");
    window.resize(1000, 720);
    window.show();
    if (qEnvironmentVariableIsSet("TALVORAGX_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
