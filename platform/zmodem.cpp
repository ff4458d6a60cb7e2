#include "platform/zmodem.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <charconv>

#include "platform/latin1.h"
#include "platform/userfile.h"

namespace tgx::platform {

// ---- sz's report ------------------------------------------------------------------------------------

namespace {

// A report line longer than this is no line of sz's; what is kept of it is cut.
constexpr size_t kMaxReportLine = 4096;

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole number at the start of `text` after blanks; advances `text` past it.
bool takeNumber(std::string_view& text, int64_t* value) {
    text = text.substr(std::min(text.size(), text.find_first_not_of(' ')));
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    if (ec != std::errc() || *value < 0) return false;
    text = text.substr(static_cast<size_t>(end - text.data()));
    return true;
}

}  // namespace

bool ZmodemReportParser::line(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return false;
    if (text.rfind("Sending:", 0) == 0) {
        const bool changed = !answered_;
        answered_ = true;
        return changed;
    }
    if (text.rfind("Bytes Sent:", 0) == 0) {
        std::string_view rest = text.substr(11);
        int64_t sent = 0, size = size_;
        if (!takeNumber(rest, &sent)) return false;
        if (!rest.empty() && rest[0] == '/') {
            rest.remove_prefix(1);
            if (!takeNumber(rest, &size)) return false;
        }
        const bool changed = sent != sent_ || size != size_ || !answered_;
        answered_ = true;
        sent_ = sent;
        size_ = size;
        return changed;
    }
    if (text.rfind("Transfer complete", 0) == 0) {
        complete_ = true;
        return false;
    }
    lastMessage_ = std::string(text.substr(0, kMaxReportLine));
    return false;
}

bool ZmodemReportParser::feed(std::string_view text) {
    bool changed = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            changed = line(partial_) || changed;
            partial_.clear();
        } else if (partial_.size() < kMaxReportLine) {
            partial_.push_back(c);
        }
    }
    return changed;
}

// ---- the sender -----------------------------------------------------------------------------------

ZmodemSender::ZmodemSender(QObject* parent) : QObject(parent) {
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { timedOut(); });
}

ZmodemSender::~ZmodemSender() {
    // A killed sz not yet reaped is reaped here; after SIGKILL that takes no time.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect();
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished(1000);
    }
}

bool ZmodemSender::start(const std::string& filePath) {
    if (running()) return false;  // the running upload goes on
    filePath_ = filePath;
    message_.clear();
    report_ = ZmodemReportParser();
    fileSize_ = 0;
    auto refuse = [this](const std::string& why) {
        status_ = ZmodemStatus::Failed;
        message_ = why;
        Q_EMIT progressed();
        return false;
    };
    // The sender reads the file by itself: what the program could not read is not handed to it.
    if (UserFile readable = UserFile::open(filePath, FileAccess::Read); !readable.isOpen())
        return refuse("Cannot read the file " + filePath + ". " + readable.reason());
    // An absolute path cannot be taken for an option, whatever the file is called.
    const QFileInfo file(PathText(filePath));
    const QString program =
        program_.empty() ? QStandardPaths::findExecutable("sz") : QString::fromStdString(program_);
    if (program.isEmpty()) return refuse("The ZMODEM sender sz (package lrzsz) is not installed.");
    fileSize_ = file.size();

    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments({"-vv", "--binary", "--windowsize", QString::number(kZmodemWindowBytes), "--",
                            file.absoluteFilePath()});
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
    connect(process_, &QProcess::readyReadStandardError, this, [this] { readReport(); });
    connect(process_, &QProcess::finished, this, &ZmodemSender::processEnded);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the end comes as finished
        // Qt may report this from inside start(); the outcome comes from the event loop.
        QTimer::singleShot(0, this, [this] {
            if (running())
                end(ZmodemStatus::Failed, "The ZMODEM sender sz (package lrzsz) could not be started.");
        });
    });
    status_ = ZmodemStatus::Waiting;
    idleTimer_.start(timeoutMs_);
    process_->start();
    Q_EMIT progressed();
    return true;
}

void ZmodemSender::feed(std::string_view bytes) {
    if (!running() || !process_ || bytes.empty()) return;
    if (process_->bytesToWrite() + static_cast<int64_t>(bytes.size()) > kZmodemMaxUnreadBytes) {
        end(ZmodemStatus::Failed, "The ZMODEM sender stopped reading the line.");
        return;
    }
    // The count written says nothing here: while sz runs the process takes every byte into its
    // buffer (it refuses only before the start or once its write channel is closed, which this
    // sender never does). A sender that stops reading shows as that buffer growing, ended above;
    // one that dies comes as finished.
    process_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void ZmodemSender::cancel() {
    if (running()) end(ZmodemStatus::Cancelled, "The transfer was cancelled.");
}

void ZmodemSender::readOutput() {
    if (!process_) return;
    const QByteArray bytes = process_->readAllStandardOutput();
    if (bytes.isEmpty() || !running() || !onWrite) return;
    auto write = onWrite;  // the port may drop the sender from inside
    write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void ZmodemSender::readReport() {
    if (!process_) return;
    const QByteArray text = process_->readAllStandardError();
    if (!report_.feed(std::string_view(text.constData(), static_cast<size_t>(text.size())))) return;
    if (!running()) return;
    status_ = ZmodemStatus::Sending;
    idleTimer_.start(timeoutMs_);
    Q_EMIT progressed();
}

void ZmodemSender::processEnded(int exitCode, QProcess::ExitStatus exitStatus) {
    if (!running()) return;
    readReport();
    readOutput();  // the last of the protocol's closing exchange
    if (!running()) return;
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        end(ZmodemStatus::Complete, "Transfer complete.");
        return;
    }
    std::string why = report_.lastMessage();
    if (why.empty()) why = "The ZMODEM sender ended with code " + std::to_string(exitCode) + ".";
    end(ZmodemStatus::Failed, why);
}

void ZmodemSender::timedOut() {
    if (!running()) return;
    end(ZmodemStatus::TimedOut,
        report_.answered() ? "The transfer stalled." : "The receiver did not answer.");
}

void ZmodemSender::end(ZmodemStatus status, const std::string& message) {
    status_ = status;
    message_ = message;
    idleTimer_.stop();
    bool killed = false;
    if (process_) {
        process_->disconnect(this);
        if (process_->state() == QProcess::NotRunning) {
            process_->deleteLater();
        } else {
            // Reaped from the event loop once it is gone; deleting it here would wait for it.
            connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
            process_->kill();
            killed = true;
        }
        process_ = nullptr;
    }
    // sz cannot tell the receiver any more; a receiver left waiting would hold the modem.
    if (killed && onWrite) {
        auto write = onWrite;
        write(kZmodemCancel);
    }
    Q_EMIT progressed();
    Q_EMIT finished(status == ZmodemStatus::Complete);
}

}  // namespace tgx::platform
