// Small helpers shared by the test programs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <string>

class QWidget;

namespace tgx::test {

// A scratch folder removed with the test.
class ScratchDir {
  public:
    ScratchDir();
    std::string path(const std::string& name) const;  // a file inside it
    std::string root() const;

  private:
    QTemporaryDir dir_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// A left double-click, as the user makes it: press, double-click, release.
void doubleClick(QWidget* widget);

}  // namespace tgx::test
