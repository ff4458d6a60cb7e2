#include "platform/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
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

// What a dialog shows of each file it lists (its picture and its type) comes from the file's name and
// its kind on disk, never from its contents. The toolkit guesses the type of a file whose name says
// nothing by reading it, on the UI thread: a file that never answers (/proc/kmsg, a file another
// program holds) would hold the whole program for good.
class IconsByName : public QFileIconProvider {
  public:
    IconsByName() { setOptions(DontUseCustomDirectoryIcons); }
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        if (!info.isFile()) return icon(File);
        const QMimeType type = mimeType(info);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
    }
    QString type(const QFileInfo& info) const override {
        // Folders, drives, links and what is no plain file are told by their kind alone.
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType type = mimeType(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

  private:
    static QMimeType mimeType(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

std::string showQt(const FileDialogRequest& r) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    const QString title = QString::fromLatin1(r.title);
    const QString start = PathText(r.initialPath);
    const QStringList filters = qtFilters(r.filter);
    // Qt opens on the filter it is handed here; an index outside the list leaves the first.
    QString selected = filters.value(r.filterIndex - 1);
    // Outlives the dialog, whichever way the dialog goes.
    IconsByName icons;
    // Made on the heap: the parent window may close while the dialog is open and take it along.
    QPointer<QFileDialog> dialog = new QFileDialog(DialogParent(), title, start, filters.join(";;"));
    // The dialog of the desktop's own would judge the files its own way.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons);
    dialog->setIconProvider(&icons);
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
