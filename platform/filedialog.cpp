#include "platform/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include "platform/latin1.h"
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
    const QString start = PathText(r.initialPath);
    const QStringList filters = qtFilters(r.filter);
    // Qt opens on the filter it is handed here; an index outside the list leaves the first.
    QString selected = filters.value(r.filterIndex - 1);
    // Made on the heap: the parent window may close while the dialog is open and take it along.
    QPointer<QFileDialog> dialog = new QFileDialog(DialogParent(), title, start, filters.join(";;"));
    dialog->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(r.save || !r.openExistingOnly ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, r.save && !r.confirmOverwrite);
    if (!selected.isEmpty()) dialog->selectNameFilter(selected);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return {};
    const QString chosen = accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog.data();
    return PathBytes(chosen);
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
