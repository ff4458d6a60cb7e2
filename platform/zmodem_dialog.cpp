/*
 * Shows the state of one ZMODEM sender and lets the user stop it. Everything visible is rebuilt in
 * refresh(), which runs on each progressed() signal and whenever the followed sender changes. The
 * dialog does not own the sender and copes with its deletion through a QPointer.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/latin1.h"
#include "platform/zmodem.h"

namespace tgx::platform {

ZmodemTransferDialog::ZmodemTransferDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("ZMODEM Upload");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    labelFile_ = new QLabel(this);
    labelBytes_ = new QLabel(this);
    labelStatus_ = new QLabel(this);
    labelStatus_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    // Thousandths of the file, matching the scaling in refresh().
    progress_->setRange(0, 1000);
    buttonCancel_ = new QPushButton("Cancel", this);
    for (QWidget* w : std::initializer_list<QWidget*>{labelFile_, labelBytes_, progress_, labelStatus_})
        layout->addWidget(w);
    layout->addWidget(buttonCancel_, 0, Qt::AlignRight);
    connect(buttonCancel_, &QPushButton::clicked, this, [this] { reject(); });
    setMinimumWidth(360);
    refresh();
}

void ZmodemTransferDialog::follow(ZmodemSender* sender) {
    // Without this the previous sender would go on triggering refreshes.
    if (sender_) sender_->disconnect(this);
    sender_ = sender;
    if (sender_) connect(sender_, &ZmodemSender::progressed, this, [this] { refresh(); });
    refresh();
}

void ZmodemTransferDialog::reject() {
    if (sender_ && sender_->running()) {
        // The dialog stays open: cancel() emits progressed(), which shows the outcome and turns
        // the button into Close.
        sender_->cancel();
        return;
    }
    QDialog::reject();
}

void ZmodemTransferDialog::refresh() {
    if (!sender_) {
        labelFile_->clear();
        labelBytes_->clear();
        labelStatus_->clear();
        progress_->setValue(0);
        buttonCancel_->setText("Close");
        return;
    }
    const std::string& path = sender_->filePath();
    labelFile_->setText("File: " + PathText(path));
    const int64_t size = sender_->fileSize(), sent = std::min(sender_->bytesSent(), size);
    labelBytes_->setText(QString("Bytes sent: %1 of %2").arg(sent).arg(size));
    // 500 of 2000 bytes gives 250; an empty file would divide by zero.
    progress_->setValue(size > 0 ? static_cast<int>(sent * 1000 / size) : 0);
    QString status;
    switch (sender_->status()) {
        case ZmodemStatus::Waiting:
            status = "Waiting for the receiver...";
            break;
        case ZmodemStatus::Sending:
            status = "Sending...";
            break;
        default:
            status = PathText(sender_->message());
            break;
    }
    // Fills the bar even for an empty file, or when the last byte count fell short.
    if (sender_->status() == ZmodemStatus::Complete) progress_->setValue(1000);
    labelStatus_->setText(status);
    buttonCancel_->setText(sender_->running() ? "Cancel" : "Close");
}

}  // namespace tgx::platform
