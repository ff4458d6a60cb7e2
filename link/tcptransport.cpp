/*
 * Keeps one socket control in step with the port object's working target and tells the port and
 * its windows what happens on the socket. Opening goes through listen() or connect(), which drop
 * the socket when the target or the role changes and then wait in the socket dialog; the control's
 * events update the same connected and listening flags meanwhile. Dialogs, boxes and callbacks can
 * destroy the port object, so code that goes on after them first checks a QPointer or the box's
 * result. Outgoing bytes pass through send(), and transmit() leaves a completion pending that a
 * write event or the next tick delivers.
 */
#include "link/tcptransport.h"

#include "link/classcomm_internal.h"
#include "link/formsocketdialog.h"

namespace tgx {

using namespace detail;

TcpTransport::TcpTransport(classComm& port) : port_(port) {}

TcpTransport::~TcpTransport() {
    // The control outlives the port object; it must not call into it afterwards.
    resetSocket();
    unbindSocket(ctrl_);
}

// Unbinding a replaced control first matters because its handlers capture this object and would go
// on reporting into the port. Binding the same control again just sets its options and handlers
// once more, and null leaves the transport without a control, a case the other methods test for.
void TcpTransport::bind(platform::Socket* ctrl) {
    if (ctrl_ && ctrl_ != ctrl) unbindSocket(ctrl_);
    ctrl_ = ctrl;
    if (!ctrl_) return;
    ctrl_->setAddressFamily(platform::kAddressFamilyInet);
    ctrl_->setProtocol(platform::kProtocolDefault);
    ctrl_->setSocketType(platform::kSocketTypeStream);
    ctrl_->onAccept = [this](int id, const std::string& peer) { port_.tcpAccept(id, peer); };
    ctrl_->onConnect = [this] { port_.tcpConnectEvent(); };
    ctrl_->onClose = [this] { port_.tcpCloseEvent(); };
    ctrl_->onError = [this](int code, const std::string& text) { port_.tcpErrorEvent(code, text); };
    ctrl_->onRead = [this] { port_.tcpReadEvent(); };
    ctrl_->onWrite = [this] { port_.tcpWriteEvent(); };
}

bool TcpTransport::portRunsOverTcp() const {
    return port_.workingTcpUseIpPort_ || port_.workingTcpUseNvxPort_;
}

// An outgoing connection gets local port 0, which lets the system pick a free one. That 0 goes
// straight to the control, not through setLocalPort(), so workingLocalPort_ keeps the configured
// number that sameTarget() compares. The listening branch treats the remote port in the same way.
void TcpTransport::setupConnection(bool makingConnection) {
    setHostName(workingHost_);
    if (makingConnection) {
        setRemotePort(workingRemotePort_);
        if (ctrl_) ctrl_->setLocalPort(0);
    } else {
        if (ctrl_) ctrl_->setRemotePort(0);
        setLocalPort(workingLocalPort_);
    }
}

bool TcpTransport::makeConnection(bool blocking) {
    setupConnection(true);
    int result = -1;
    if (ctrl_) {
        ctrl_->setBlocking(blocking);
        result = ctrl_->connect();
        // Blocking mode lasts for the connect call alone; reads and writes afterwards run without
        // it.
        if (blocking) ctrl_->setBlocking(false);
        // A connect the socket refused before it began (a local port it could not bind, the network
        // module missing) raises no error event: its reason is kept as the event's would be, for the
        // connect's one box.
        if (result != 0 && waiting_) {
            errorKept_ = true;
            keptCode_ = result;
            keptText_ = ctrl_->lastError();
        }
    }
    listening_ = false;
    // The flag records that a connect was started, and a non-blocking one may still be under way
    // here. Whether the link is up is decided by connected(), which also asks the control.
    connected_ = true;
    wasConnected_ = true;
    return result == 0;
}

// Leaves the connected and listening flags as they are; listen() and connect() clear them
// themselves after calling it.
void TcpTransport::resetSocket() {
    closeSocket(ctrl_);
}

// For an NVX port the remote port passed in is not compared. The target counts as unchanged while
// the working remote port is still the NVX command port, with host and local port equal.
bool TcpTransport::sameTarget(const std::string& host, int32_t remotePort, int32_t localPort) const {
    if (port_.workingTcpUseNvxPort_)
        return host == workingHost_ && workingRemotePort_ == kNvxCommandPort &&
               localPort == workingLocalPort_;
    return host == workingHost_ && remotePort == workingRemotePort_ && localPort == workingLocalPort_;
}

bool TcpTransport::listen(const std::string& host, int32_t remotePort, int32_t localPort, bool showErrors) {
    QPointer<classComm> self(&port_);
    bool failed = ctrl_ == nullptr;
    // A socket that is connected has to be dropped before it can listen, even for the same target.
    // One already listening for that target is kept, and the call returns true without a dialog.
    bool reset = connected_;
    if (!sameTarget(host, remotePort, localPort)) {
        listening_ = false;
        reset = true;
    }
    if (reset) {
        resetSocket();
        listening_ = false;
        connected_ = false;
    }
    if (!listening_ && !failed) {
        setHostName(host);
        setRemotePort(remotePort);
        setLocalPort(localPort);
        formSocketDialog::Show(formSocketDialog::kSocketTcp, false, port_.portID(), false,
                               formSocketDialog::ConnectText(workingHost_, workingRemotePort_), &port_);
        // The port may have been destroyed while the dialog was up, and this object with it, so no
        // member is touched before this check.
        if (!self) return false;
        failed = ctrl_ == nullptr || ctrl_->listen() != 0;
        listening_ = true;
    }
    if (failed) {
        // The control says why (a local port below 1024 without the privilege, one in use).
        const std::string why = ctrl_ ? ctrl_->lastError() : std::string();
        resetSocket();
        if (showErrors && !port_.openFailedBox(why)) return false;
        listening_ = false;
    }
    return listening_;
}

// Opens the connection, or returns true at once when the same target is already connected. An
// error raised while the dialog waits is stored by errorEvent() or makeConnection() and told here,
// together with the outcome. Without a control the dialog is skipped and the call goes directly to
// the failure branch.
bool TcpTransport::connect(const std::string& host, int32_t remotePort, int32_t localPort, bool blocking,
                           bool showErrors) {
    QPointer<classComm> self(&port_);
    bool failed = ctrl_ == nullptr;
    bool reset = listening_;
    if (!sameTarget(host, remotePort, localPort)) {
        connected_ = false;
        wasConnected_ = false;
        reset = true;
    }
    if (reset) {
        resetSocket();
        listening_ = false;
        connected_ = false;
    }
    // An error left from an earlier attempt must not be reported as the reason for this one.
    errorKept_ = false;
    if (!connected_ && !failed) {
        setHostName(host);
        setRemotePort(remotePort);
        setLocalPort(localPort);
        waiting_ = true;
        formSocketDialog::Show(formSocketDialog::kSocketTcp, blocking, port_.portID(), true,
                               formSocketDialog::ConnectText(workingHost_, workingRemotePort_), &port_);
        if (!self) return false;
        waiting_ = false;
    }
    if (failed || !connected()) {
        // The reset also ends a listen the socket's error event started meanwhile.
        resetSocket();
        listening_ = false;
        // One failure, one box: the socket's error and the opener's verdict go together.
        const std::string error = errorKept_ ? std::to_string(keptCode_) + " - " + keptText_ : std::string();
        // Compared before the target is noted below, so the first refusal still gets its box. With
        // showErrors off, a second send to the same refused host fails silently, until
        // connectEvent() clears the note or another target is refused.
        const bool told = errorKept_ && toldHost_ == workingHost_ && toldPort_ == workingRemotePort_;
        if (errorKept_) {
            toldHost_ = workingHost_;
            toldPort_ = workingRemotePort_;
        }
        errorKept_ = false;
        if (showErrors) {
            const std::string text =
                error.empty() ? std::string(kUnableToConnect) : kUnableToConnect + ("\r\n" + error);
            if (!port_.socketBox(text, MsgIcon::None, kSocketError)) return false;
        } else if (!error.empty() && !told) {
            if (!port_.socketBox(error, MsgIcon::Exclamation, kAppTitle)) return false;
        }
        connected_ = false;
    }
    return connected_;
}

void TcpTransport::disconnect() {
    if (!connected_) return;
    if (ctrl_) ctrl_->disconnect();
    connected_ = false;
}

// Both sides must agree: the control reports a live link and this object has not given the
// connection up.
bool TcpTransport::connected() const {
    return ctrl_ && ctrl_->isConnected() && connected_;
}

std::string TcpTransport::localName() const {
    return ctrl_ ? ctrl_->localName() : std::string();
}
std::string TcpTransport::localAddr() const {
    return ctrl_ ? ctrl_->localAddress() : std::string();
}
int32_t TcpTransport::localPort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->portInUse()) : 0;
}
int32_t TcpTransport::remotePort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->remotePort()) : 0;
}
int32_t TcpTransport::peerPort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->peerPort()) : 0;
}
std::string TcpTransport::peerName() const {
    return ctrl_ ? ctrl_->peerName() : std::string();
}
std::string TcpTransport::peerAddr() const {
    return ctrl_ ? ctrl_->peerAddress() : std::string();
}
std::string TcpTransport::hostName() const {
    return ctrl_ ? ctrl_->hostName() : std::string();
}
std::string TcpTransport::hostAddr() const {
    return ctrl_ ? ctrl_->hostAddress() : std::string();
}

void TcpTransport::setHostName(const std::string& host) {
    workingHost_ = host;
    if (ctrl_ && ctrl_->hostName() != host) ctrl_->setHostName(host);
}
void TcpTransport::setHostAddr(const std::string& host) {
    workingHost_ = host;
    if (ctrl_ && ctrl_->hostAddress() != host) ctrl_->setHostAddress(host);
}
void TcpTransport::setRemotePort(int32_t port) {
    workingRemotePort_ = port;
    if (ctrl_) ctrl_->setRemotePort(platform::ToControlPort(port));
}
void TcpTransport::setLocalPort(int32_t port) {
    workingLocalPort_ = port;
    if (ctrl_) ctrl_->setLocalPort(platform::ToControlPort(port));
}

// Brings the connection up first when the port runs over TCP or a TCP window is registered, using
// a blocking connect without the opener's error box. A result of 0 can also mean that the port was
// destroyed during that connect, so callers must not touch it on 0 without checking.
int32_t TcpTransport::send(std::string& text, int32_t len) {
    QPointer<classComm> self(&port_);
    if (portRunsOverTcp() || port_.anyAlive(classComm::TcpData) ||
        port_.anyAlive(classComm::TcpConnectList)) {
        if (!connected()) {
            connect(workingHost_, workingRemotePort_, workingLocalPort_, true, false);
            if (!self || !connected()) return 0;
            // What was built for the modem at the end of the connection that ended goes nowhere.
            if (port_.sessionRefused()) return 0;
        }
    }
    if (text.empty()) text = "\r";
    if (!connected()) return 0;
    const size_t wanted = lengthToSend(text, len);
    size_t sent = 0;
    // The socket may take a long text in parts; the rest follows until it takes no more.
    while (sent < wanted) {
        const int n = ctrl_->write(std::string_view(text).substr(sent, wanted - sent));
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    port_.addCounter(port_.txBytes_, static_cast<uint32_t>(sent));
    return static_cast<int32_t>(sent);
}

// When the working host is a name, it cannot match a numeric peer address directly, so the address
// the control holds for that host is compared instead.
bool TcpTransport::peerIsHost(const std::string& peerAddress) const {
    if (platform::SameHostAddress(peerAddress, workingHost_)) return true;
    return ctrl_ && !platform::IsHostAddress(workingHost_) &&
           platform::SameHostAddress(peerAddress, ctrl_->hostAddress());
}

void TcpTransport::acceptEvent(int id, const std::string& peerAddress) {
    if (!ctrl_) return;
    // A listening modem channel takes its modem, not whoever reaches the port first.
    if (listening_ && peerIsHost(peerAddress))
        ctrl_->accept(id);
    else
        ctrl_->refuse(id);
}

void TcpTransport::connectEvent() {
    toldHost_.clear();
    toldPort_ = -1;
    listening_ = false;
    connected_ = true;
    wasConnected_ = true;
    // A new connection is a new stream: nothing half-read on an earlier one continues in it, and the
    // modem at its far end may be another, whose session begins only with its read.
    port_.lineInterrupted();
    if (portRunsOverTcp())
        port_.modemLeft(ModemLeft::Reopened);
    else
        port_.NoteModemUnit(-1);
    port_.dispatch(classComm::TcpConnectList, [](CommCallbacks& w) { w.TcpConnect(true); });
}

// The connected flag is cleared after the callbacks, and only if the port survived them, because
// this object goes with it.
void TcpTransport::closeEvent() {
    QPointer<classComm> self(&port_);
    if (ctrl_) ctrl_->disconnect();
    port_.dispatch(classComm::TcpConnectList, [](CommCallbacks& w) { w.TcpConnect(false); });
    if (!self) return;
    connected_ = false;
}

void TcpTransport::errorEvent(int errCode, std::string errStr) {
    // During a connect the error is just stored, since connect() shows it once its dialog ends.
    // The windows are still told at once through TcpLastError.
    if (waiting_) {
        errorKept_ = true;
        keptCode_ = errCode;
        keptText_ = errStr;
    } else if (!port_.socketBox(std::to_string(errCode) + " - " + errStr, MsgIcon::Exclamation, kAppTitle)) {
        return;
    }
    QPointer<classComm> self(&port_);
    port_.dispatch(classComm::TcpData, [&](CommCallbacks& w) { w.TcpLastError(errCode, errStr); });
    if (!self) return;
    // The socket listens again at once, on whatever target it holds, so that a listening channel
    // stays open after a connection that failed; only its host is let in (acceptEvent).
    connected_ = false;
    // When this runs inside a waiting connect(), the listen started here is ended again by the
    // reset in that method's failure branch.
    listening_ = ctrl_ && ctrl_->listen() == 0;
    if (listening_) return;
    const std::string why = ctrl_ ? ctrl_->lastError() : std::string();
    port_.socketBox(std::string(kCouldNotListen) + "\r\n" + why, MsgIcon::Exclamation, kSocketError);
}

// The port's own receive processing comes before the TCP windows, and it may destroy the port,
// hence the check in between. The control is tested again inside the callback because an earlier
// window may have unbound it.
void TcpTransport::readEvent() {
    if (!ctrl_) return;
    QPointer<classComm> self(&port_);
    std::string rxStr = ctrl_->read(kSocketReadMax);
    port_.addCounter(port_.rxBytes_, static_cast<uint32_t>(rxStr.size()));
    if (portRunsOverTcp()) {
        port_.ProcessRx(rxStr);
        if (!self) return;
    }
    port_.dispatch(classComm::TcpData, [&](CommCallbacks& w) {
        const std::string peer = ctrl_ ? ctrl_->peerAddress() : std::string();
        const int peerPort = ctrl_ ? ctrl_->peerPort() : 0;
        w.RxTcpData(rxStr, peer, peerPort);
    });
}

void TcpTransport::completeTransmission() {
    if (!txCompletePending_) return;
    // Cleared before the call, so a transmission started from within ProcessTxComplete can set it
    // again and get its own completion. It also keeps a write event and a tick from reporting the
    // same transmission twice.
    txCompletePending_ = false;
    port_.ProcessTxComplete();
}

void TcpTransport::writeEvent() {
    if (portRunsOverTcp()) completeTransmission();
}

// Returns true whatever the connect gave; isOpen() tells whether the link is up. No member is read
// after connect(), which may have ended with the port destroyed.
bool TcpTransport::openForPort() {
    connect(workingHost_, workingRemotePort_, workingLocalPort_, true, false);
    return true;
}

int32_t TcpTransport::transmit(std::string& bytes) {
    // What the socket really took is what counts; TxComplete is owed only for that.
    const int32_t sent = send(bytes, static_cast<int32_t>(bytes.size()));
    // Testing sent first also protects against a port destroyed inside send(), which returns 0 in
    // that case, so port_ is not reached.
    if (sent > 0 && port_.anyAlive(classComm::TxCompleteList)) txCompletePending_ = true;
    return sent;
}

// Delivers a completion that no write event has picked up yet; without one pending it does
// nothing.
void TcpTransport::tick() {
    completeTransmission();
}

}  // namespace tgx
