#include "platform/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/modal.h"

namespace tgx {

namespace {

FileDialogHandler& handlerSlot() {
    static FileDialogHandler handler;
    return handler;
}

// "Data Files (*.dat)|*.dat|All Files|*.*" → {"Data Files (*.dat)", "All Files (*.*)"}
QStringList qtFilters(const std::string& filter) {
    const QStringList parts = QString::fromLatin1(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString label = parts[i];
        if (!label.contains('(')) label += " (" + patterns + ")";
        out << label;
    }
    return out;
}

std::string showQt(const FileDialogRequest& r) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    const QString title = QString::fromLatin1(r.title);
    const QString start = QString::fromLocal8Bit(r.initialPath.c_str());
    const QStringList filters = qtFilters(r.filter);
    // Qt opens on the filter it is handed here; an index outside the list leaves the first.
    QString selected = filters.value(r.filterIndex - 1);
    QString chosen;
    if (r.save) {
        chosen = QFileDialog::getSaveFileName(
            nullptr, title, start, filters.join(";;"), &selected,
            r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    } else {
        chosen = QFileDialog::getOpenFileName(nullptr, title, start, filters.join(";;"), &selected);
    }
    return chosen.toLocal8Bit().toStdString();
}

}  // namespace

std::string ShowFileDialog(const FileDialogRequest& request) {
    const ModalScope modal;
    if (auto& handler = handlerSlot()) return handler(request);
    return showQt(request);
}

void SetFileDialogHandler(FileDialogHandler handler) {
    handlerSlot() = std::move(handler);
}

ScriptedFileDialogs::ScriptedFileDialogs() {
    SetFileDialogHandler([this](const FileDialogRequest& request) {
        shown_.push_back(request);
        if (answers_.empty()) return std::string();
        std::string answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    SetFileDialogHandler({});
}

}  // namespace tgx
