// The connect-wait dialog: the small modal window a port object shows while it opens a socket.
// For a TCP connect it starts the connection and waits on a timer, never blocking, until the
// connection is made, a connection error arrives, the user gives up or the pass limit runs out;
// for the other opens it only runs the port's socket set-up and closes. The opener judges the
// outcome from the socket afterwards and reports failures itself.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <string>

#include "link/callbacks.h"

class QLabel;
class QPushButton;

namespace tgx {

class classComm;

class formSocketDialog : public QDialog, public CommCallbacks {
  public:
    static constexpr int32_t kSocketTcp = 0;
    static constexpr int32_t kSocketIcmp = 1;
    static constexpr int32_t kSocketUdp = 17;
    // The wait is this many passes of kPassMs, a little over 50 s.
    static constexpr int kWaitPasses = 500;
    static constexpr int kPassMs = 100;

    // True while a dialog is up; other windows hold back their timed work meanwhile.
    static bool loaded();

    // Shows the dialog modally for `port`; a null port means the port object `comIntfcId` names
    // (1 the secondary, anything else the primary). Returns once the dialog has closed.
    static void Show(int32_t socketType, bool blocking, int16_t comIntfcId, bool makeConnection,
                     const std::string& labelText, classComm* port);

    // The connect text every opener shows.
    static std::string ConnectText(const std::string& host, int32_t port);

    // Test hooks: the dialog on screen (null when none) and a shorter pass for the limit test.
    static formSocketDialog* current();
    static void setPassIntervalMs(int ms);

    int32_t SocketType = kSocketTcp;
    bool Blocking = false;
    bool MakeConnection = false;
    int16_t ComIntfcId = 0;
    QLabel* labelDialog = nullptr;
    QPushButton* buttonCancel = nullptr;
    const std::string& labelText() const { return labelText_; }
    int passes() const { return counter_; }

    void RxTcpData(std::string&, std::string, int) override {}
    void TcpConnect(bool tmpConnected) override;
    void TcpLastError(int& errCode, std::string& errStr) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    formSocketDialog();
    ~formSocketDialog() override;
    void load();
    void activate();
    void unload();
    void pass();
    void finish();
    void giveUp();

    QPointer<classComm> port_;
    std::string labelText_;
    bool connectedSeen_ = false;
    bool errorSeen_ = false;
    bool loaded_ = false;
    bool activated_ = false;
    int counter_ = 0;
    QTimer passTimer_;
};

}  // namespace tgx
