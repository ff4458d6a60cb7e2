// The terminal window, one class in eight kinds: an ASCII and a hex terminal for the primary and
// secondary serial ports and for the primary port's TCP and UDP channels. The receive pane shows what
// arrives through a display sink that batches appends and caps the scrollback; the entry line sends
// text lines or hex bytes; the socket kinds carry their channel controls; the ASCII kinds offer the
// device-management and S-record test modes in production mode.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/callbacks.h"
#include "terminals/terminal_logic.h"
#include "windowbase/displaysink.h"
#include "windowbase/loadedform.h"
#include "windowbase/toolwindow.h"
#include "windowbase/windowplace.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tgx {

class Spinval;
class controlFramefit;
class classComm;
namespace platform {
class DdeClient;
class DdeSource;
}  // namespace platform

// The remote-control topic of a kind: "VorErididev" and the channel word.
std::string TerminalTopic(const TerminalKind& kind);
// The program a peer names for the link back, with "App=", "Topic=" and "Item=": each value stands
// until a later command names it again, so the three may come in separate commands.
struct DdePeerLink {
    std::string app, topic, item;
    bool complete() const { return !app.empty() && !topic.empty() && !item.empty(); }
};
// Takes into `link` the value of each of "App=", "Topic=" and "Item=" the command holds (its first
// place, wherever it stands; a value runs to the next blank); false when it holds none.
bool TakeDdeLinkValues(const std::string& command, DdePeerLink& link);

// What a terminal keeps from one opening to the next and in its settings section.
struct TerminalFields {
    WindowPlace place;  // with its size
    bool openedThisRun = false;
    int32_t localPort = 23;
    std::string remoteAddress = "127.0.0.1";
    int32_t remotePort = 23;
};

class formHexText : public LoadedForm, public CommCallbacks {
  public:
    formHexText(ShellHost& shell, int formType, TerminalFields& fields);
    ~formHexText() override;

    ReceivePane* textRxedData = nullptr;
    ReceivePane* textTxedData = nullptr;
    QLineEdit* textTxData = nullptr;
    QCheckBox* checkPause = nullptr;
    QPushButton* buttonSend = nullptr;
    QPushButton* buttonClearRx = nullptr;
    QPushButton* buttonClearTx = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkSRecordTest = nullptr;
    QCheckBox* checkDmpTest = nullptr;
    QCheckBox* checkPacketNumbers = nullptr;
    QLineEdit* textLocalAddr = nullptr;
    Spinval* textLocalPort = nullptr;
    QLineEdit* textRemoteHost = nullptr;
    Spinval* textRemotePort = nullptr;
    QPushButton* buttonTcpUdp = nullptr;
    // UDP kinds: whether a datagram's sender becomes the destination.
    QCheckBox* checkReplyToSender = nullptr;
    QLabel* labelDestination = nullptr;
    Spinval* textDmpID = nullptr;
    Spinval* textDmpPort = nullptr;
    Spinval* textDmpFunc = nullptr;
    QTimer* timerTcpDelay = nullptr;
    // The remote-control service: off until the user ticks it; then other programs of this user may
    // send lines through the window.
    QCheckBox* checkRemoteControl = nullptr;
    // Production with debug: the window's own lines go to the peer program instead of the port.
    QCheckBox* checkDdeEnable = nullptr;
    // Keeps the window at least its design size, or the size its text needs where that is larger.
    controlFramefit* sizerControl = nullptr;

    // The window's least size in twips as designed: wider for the socket kinds' channel column and
    // for a serial terminal's device-management column.
    static constexpr int kMinTrackWidth = 6135;
    static constexpr int kMinTrackHeight = 6210;
    static constexpr int kSocketWidth = 7890;
    static constexpr int kDmpColumnWidth = 1260;

    const TerminalKind& kind() const { return kind_; }
    classComm* commPort() const { return commPort_; }
    TerminalDisplaySink* rxSink() const { return rxSink_.get(); }
    TerminalDisplaySink* txSink() const { return txSink_.get(); }

    void Form_Activate() override;
    // The user's Send (the button, Enter in the entry line): a port that cannot send says so each
    // time. A peer's line goes the same way but is the program's own send.
    void SendTxLine();
    void ConnectOrSetPorts();
    void ReopenIpChannel();
    void UpdateCaptionAddresses();
    void checkDmpTest_Click();
    void checkSRecordTest_Click();
    void buttonClearRx_Click();
    void buttonClearTx_Click();
    // Another window writes into the receive pane.
    void RxSpecial(const std::string& text);
    void checkRemoteControl_Click();
    void checkDdeEnable_Click();
    // A peer's command on the window's topic; false: refused.
    bool LinkExecute(const std::string& command);
    // Engineering mode: F12 adds the test row to the entry line; false when the key is not taken.
    bool keyTestRow();
    // Whether the window is wider by the device-management column.
    bool dmpColumnShown() const;
    // The sizer's least size: the design's, or what the controls now shown need where that is more.
    void fitMinimum();
    void LinkClose();
    void DdeSendText(const std::string& text);
    platform::DdeSource* ddeSource() const { return ddeSource_.get(); }
    platform::DdeClient* ddeDestination() const { return ddeDst_.get(); }

    void RxDecodedData(int& rxOpCode, int& rxLength, std::vector<int16_t>& rxData) override;
    void RxDmpData(int rxDmpIndex) override;
    void RxSRecordData(int rxSRecordIndex) override;
    void RxRawData(std::string& rxStr) override;
    void RxCrLfData(std::string rxStr) override;
    void RxTcpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) override;
    void TcpConnect(bool tmpConnected) override;
    void RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) override;

  protected:
    void load() override;
    void unloaded() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool socketKind() const { return kind_.channel != TerminalChannel::Serial; }
    // The entry line's bytes and back: Windows-1252 in the ASCII kinds, byte for byte in the hex ones.
    std::string lineBytes(const QString& text) const;
    QString lineText(const std::string& bytes) const;
    bool paused() const;
    void show(const PaneText& text);
    // A line sent, listed in the transmitted pane.
    void echo(const std::string& line, bool lines);
    void takeFields();
    bool sendText(const std::string& text, PortTxMode mode);
    // False only where the port refused what the line made (sendText).
    bool sendTextLine(const std::string& line, PortTxMode mode);
    bool sendHexLine(const std::string& line, PortTxMode mode);
    void applyTestOverrides();
    void hexLineChanged();
    bool hexKeyPress(int key, const QString& text);

    const TerminalKind& kind_;
    TerminalFields& fields_;
    QPointer<classComm> commPort_;
    std::unique_ptr<TerminalDisplaySink> rxSink_;
    std::unique_ptr<TerminalDisplaySink> txSink_;
    std::string localAddrText_;
    std::string currentPeerAddr_;
    std::string lastShownPeer_;
    bool sendRemoteLine(const std::string& line);
    // A peer's command or update: the names for the link back, or a line for the port. False where
    // the port refused the line.
    bool remoteText(const std::string& text);
    // A line for the port (or the peer, while the window sends there), as SendTxLine sends the
    // entry line; false where the port refused it.
    bool sendLine(const std::string& line);
    bool remoteTextChanges(const std::string& text);
    bool destinationLinked() const;
    void closeDestination();
    void linkDestination(const std::string& app, const std::string& topic, const std::string& item);

    std::unique_ptr<platform::DdeSource> ddeSource_;
    std::unique_ptr<platform::DdeClient> ddeDst_;
    std::string lastDdeText_;
    DdePeerLink ddeLink_;
    // The last command or update a peer gave: the same again changes nothing and sends nothing.
    std::string lastRemoteText_;
    ConnectDelay connectDelay_;
    bool connectWaits_ = false;  // a Connect of this window waits for its connection
    bool tcpConnected_ = false;
    std::optional<QSize> subFrame_;  // what the sub-window adds around the window
    bool spacing_ = false;
};

// The tool-window entry of one terminal: it lives for the whole run and keeps the window's fields
// while the window is closed.
class TerminalWindow : public ToolWindow {
  public:
    TerminalWindow(ShellHost& shell, int formType);
    ~TerminalWindow() override;

    bool loaded() const override { return window_ && window_->loaded(); }
    void show(const WindowOptions& options) override;
    void focus() override;
    void unload() override;
    std::string caption() const override { return kind_.caption; }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void ClearRxData() override {
        if (window_) window_->buttonClearRx_Click();
    }
    void RxSpecial(const std::string& text) override {
        if (loaded()) window_->RxSpecial(text);
    }
    bool holdsWidget(const QWidget* widget) const override { return window_ && window_ == widget; }
    const CommCallbacks* portCallbacks() const override { return loaded() ? window_.data() : nullptr; }
    void runActivation() override {
        if (loaded()) window_->Form_Activate();
    }

    int thisFormType() const { return kind_.formType; }
    formHexText* window() const { return window_; }
    const TerminalFields& fields() const { return fields_; }

  private:
    ShellHost& shell_;
    const TerminalKind& kind_;
    TerminalFields fields_;
    QPointer<formHexText> window_;
    QMetaObject::Connection activation_;
};

}  // namespace tgx
