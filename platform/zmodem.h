// The ZMODEM file upload of a serial port: the lrzsz sender `sz` runs as a child process and the
// port relays between it and the line; the port keeps the line, so the sender is fed what the line
// receives (feed) and hands over what to write (onWrite), over a real or a fake port alike.
// `ZmodemTransferDialog` is the transfer dialog that follows an upload and can cancel it.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tgx::platform {

// The transfer status the port passes on as a 16-bit number.
enum class ZmodemStatus : int16_t {
    Idle = 0,     // no upload since the port was made
    Waiting = 1,  // sz runs; the receiver has not answered yet
    Sending = 2,  // the receiver answered; the file is on its way
    Complete = 3,
    Failed = 4,  // no file, no sz, sz gave up, or the receiver refused
    Cancelled = 5,
    TimedOut = 6,  // the receiver never answered, or the transfer stalled
};

// How long the receiver may take to answer, and then between two signs of progress.
inline constexpr int kZmodemTimeoutMs = 30000;
// sz waits for the receiver's acknowledgement after this many bytes, so that what waits for a slow
// line stays small.
inline constexpr int kZmodemWindowBytes = 16384;
// Line bytes sz has not read yet before the upload is given up.
inline constexpr int64_t kZmodemMaxUnreadBytes = 1 << 20;
// What a ZMODEM receiver takes as the end of a transfer: eight CAN, then backspaces over them.
inline constexpr std::string_view kZmodemCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";

// Reads sz's verbose report: "Sending: <name>" once the receiver has answered, then
// "Bytes Sent: <sent>/<size> BPS:..." repeatedly (ended by CR), "Transfer complete" at the end, and
// otherwise lines that say what went wrong. Keeps a partial line until it ends.
class ZmodemReportParser {
  public:
    // True when something changed (answered, bytes sent, size).
    bool feed(std::string_view text);
    bool answered() const { return answered_; }
    bool complete() const { return complete_; }
    int64_t bytesSent() const { return sent_; }
    int64_t fileSize() const { return size_; }
    const std::string& lastMessage() const { return lastMessage_; }  // the last other line

  private:
    bool line(std::string_view text);
    std::string partial_, lastMessage_;
    bool answered_ = false, complete_ = false;
    int64_t sent_ = 0, size_ = 0;
};

class ZmodemSender : public QObject {
    Q_OBJECT

  public:
    explicit ZmodemSender(QObject* parent = nullptr);
    ~ZmodemSender() override;  // a running sz is killed
    ZmodemSender(const ZmodemSender&) = delete;
    ZmodemSender& operator=(const ZmodemSender&) = delete;

    // The sender program; empty (the default) finds "sz" on the PATH.
    void setProgram(std::string program) { program_ = std::move(program); }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // Starts the upload; its outcome comes as finished(), from the event loop. False when it cannot
    // begin: an upload already runs (which goes on), or the file cannot be read or sz is not
    // installed (status Failed, message() says why, no finished()).
    bool start(const std::string& filePath);
    // Bytes the line received while the upload runs; ignored otherwise.
    void feed(std::string_view bytes);
    // Kills sz and tells the receiver to give up.
    void cancel();

    bool running() const { return status_ == ZmodemStatus::Waiting || status_ == ZmodemStatus::Sending; }
    ZmodemStatus status() const { return status_; }
    int16_t statusCode() const { return static_cast<int16_t>(status_); }
    const std::string& filePath() const { return filePath_; }
    int64_t bytesSent() const { return report_.bytesSent(); }
    int64_t fileSize() const { return fileSize_; }
    const std::string& message() const { return message_; }  // what ended it, or ""

    // Bytes for the line, in order.
    std::function<void(std::string_view bytes)> onWrite;

  Q_SIGNALS:
    void progressed();            // status, bytes sent or size changed
    void finished(bool success);  // the upload ended; message() says how

  private:
    void readOutput();
    void readReport();
    void processEnded(int exitCode, QProcess::ExitStatus exitStatus);
    void end(ZmodemStatus status, const std::string& message);
    void timedOut();

    std::string program_, filePath_, message_;
    int timeoutMs_ = kZmodemTimeoutMs;
    ZmodemStatus status_ = ZmodemStatus::Idle;
    int64_t fileSize_ = 0;
    ZmodemReportParser report_;
    QProcess* process_ = nullptr;
    QTimer idleTimer_;
};

// The transfer dialog: the file, the bytes sent, a progress bar and what happens; Cancel ends a
// running upload and becomes Close afterwards. Modeless; its size and position are the caller's
// to read and set (the port centres it on the main window).
class ZmodemTransferDialog : public QDialog {
  public:
    explicit ZmodemTransferDialog(QWidget* parent = nullptr);

    // Shows this sender's upload from now on.
    void follow(ZmodemSender* sender);

  protected:
    void reject() override;  // Esc and the window's close button: Cancel while running

  private:
    void refresh();

    QPointer<ZmodemSender> sender_;
    QLabel* labelFile_;
    QLabel* labelBytes_;
    QLabel* labelStatus_;
    QProgressBar* progress_;
    QPushButton* buttonCancel_;
};

}  // namespace tgx::platform
