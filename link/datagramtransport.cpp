#include "link/datagramtransport.h"

#include "link/classcomm_internal.h"
#include "link/formsocketdialog.h"

#include <utility>

namespace tgx {

using namespace detail;

namespace {

// What a socket says of a write while it is closed.
const char* const kSocketNotOpen = "Socket not open";

}  // namespace

DatagramTransport::DatagramTransport(classComm& port, int list, int32_t socketKind, int protocol,
                                     int socketType, bool& opened)
    : port_(port),
      opened_(opened),
      list_(list),
      socketKind_(socketKind),
      protocol_(protocol),
      socketType_(socketType) {}

DatagramTransport::~DatagramTransport() {
    // The control outlives the port object; it must not call into it afterwards.
    closeSocket(ctrl_);
    unbindSocket(ctrl_);
}

void DatagramTransport::bind(platform::Socket* ctrl) {
    if (ctrl_ && ctrl_ != ctrl) unbindSocket(ctrl_);
    ctrl_ = ctrl;
    if (!ctrl_) return;
    ctrl_->setAddressFamily(platform::kAddressFamilyInet);
    ctrl_->setProtocol(protocol_);
    ctrl_->setSocketType(socketType_);
    ctrl_->onAccept = [this](int id, const std::string&) {
        if (ctrl_) ctrl_->refuse(id);
    };
    ctrl_->onError = [this](int code, const std::string& text) { errorEvent(code, text); };
    ctrl_->onRead = [this] { readEvent(); };
    ctrl_->onClose = [this] {
        if (ctrl_) ctrl_->disconnect();
        opened_ = false;
    };
}

void DatagramTransport::close() {
    closeSocket(ctrl_);
    opened_ = false;
}

bool DatagramTransport::openControl() {
    QPointer<classComm> self(&port_);
    bool failed = ctrl_ == nullptr;
    if (!failed) {
        formSocketDialog::Show(socketKind_, false, port_.portID(), false,
                               formSocketDialog::ConnectText(workingHost_, workingRemotePort_), &port_);
        if (!self) return false;
        failed = ctrl_ == nullptr || ctrl_->openDatagram() != 0;
    }
    if (failed) {
        // The reason goes with the box before the clean-up calls can replace it.
        const std::string why = ctrl_ ? ctrl_->lastError() : std::string();
        closeSocket(ctrl_);
        openFailed();
        opened_ = false;
        if (!port_.openFailedBox(why)) return false;
        opened_ = false;
    } else {
        openSucceeded();
        opened_ = true;
    }
    return opened_;
}

std::string DatagramTransport::localName() const {
    return ctrl_ ? ctrl_->localName() : std::string();
}
std::string DatagramTransport::localAddr() const {
    return ctrl_ ? ctrl_->localAddress() : std::string();
}
int32_t DatagramTransport::localPort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->localPort()) : 0;
}
std::string DatagramTransport::peerName() const {
    return ctrl_ ? ctrl_->peerName() : std::string();
}
std::string DatagramTransport::peerAddr() const {
    return ctrl_ ? ctrl_->peerAddress() : std::string();
}
int32_t DatagramTransport::peerPort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->peerPort()) : 0;
}
std::string DatagramTransport::hostName() const {
    return ctrl_ ? ctrl_->hostName() : std::string();
}
std::string DatagramTransport::hostAddr() const {
    return ctrl_ ? ctrl_->hostAddress() : std::string();
}
int32_t DatagramTransport::remotePort() const {
    return ctrl_ ? platform::FromControlPort(ctrl_->remotePort()) : 0;
}

void DatagramTransport::setLocalPort(int32_t port) {
    workingLocalPort_ = port;
    if (ctrl_) ctrl_->setLocalPort(platform::ToControlPort(port));
}
void DatagramTransport::setHostName(const std::string& host) {
    workingHost_ = host;
    if (ctrl_ && ctrl_->hostName() != host) ctrl_->setHostName(host);
}
void DatagramTransport::setHostAddr(const std::string& host) {
    workingHost_ = host;
    if (ctrl_ && ctrl_->hostAddress() != host) ctrl_->setHostAddress(host);
}
void DatagramTransport::setRemotePort(int32_t port) {
    workingRemotePort_ = port;
    if (ctrl_) ctrl_->setRemotePort(platform::ToControlPort(port));
}
void DatagramTransport::setupConnection() {
    setHostName(workingHost_);
    setRemotePort(workingRemotePort_);
    setLocalPort(workingLocalPort_);
}

void DatagramTransport::send(std::string_view text, int32_t len) {
    if (!ctrl_ || !readyToSend()) return;
    if (len < 0 || len > kMaxDatagramLength) return;
    const std::string_view datagram = text.substr(0, lengthToSend(text, len));
    // A datagram the control did not take is a send that failed, as a refused write on the serial
    // line is: the windows that compare the port's send failures across a send stop rather than wait
    // for an answer to nothing.
    if (ctrl_->write(datagram) != static_cast<int>(datagram.size())) {
        ++port_.sendFailures_;
        sendRefused(ctrl_->lastError());
    }
}

int32_t DatagramTransport::transmit(std::string& bytes) {
    send(bytes, static_cast<int32_t>(bytes.size()));
    return 0;
}

void DatagramTransport::tellSendRefused(const std::string& why) {
    port_.socketBox(why.empty() ? std::string(kCouldNotSend) : kCouldNotSend + ("\r\n" + why),
                    MsgIcon::Exclamation, kSocketError);
}

bool DatagramTransport::registerWindow(CommCallbacks* frm, bool closeFirst, bool makeConnection) {
    QPointer<classComm> self(&port_);
    if (closeFirst) close();
    if (makeConnection && !opened_) {
        openConfigured();
        if (!self) return false;
    }
    return port_.addToList(static_cast<classComm::List>(list_), frm);
}

bool DatagramTransport::deregisterWindow(CommCallbacks* frm, bool closeIfNoneLeft) {
    const auto list = static_cast<classComm::List>(list_);
    const bool found = port_.removeFromList(list, frm);
    if (!port_.anyAlive(list) && closeIfNoneLeft) close();
    return found;
}

void DatagramTransport::readEvent() {
    if (!ctrl_) return;
    std::string rxStr = ctrl_->read(kSocketReadMax);
    port_.dispatch(static_cast<classComm::List>(list_), [&](CommCallbacks& w) {
        const std::string peer = ctrl_ ? ctrl_->peerAddress() : std::string();
        const int peerPort = ctrl_ ? ctrl_->peerPort() : 0;
        deliver(w, rxStr, peer, peerPort);
    });
}

void DatagramTransport::errorEvent(int errCode, std::string errStr) {
    if (!port_.socketBox(std::to_string(errCode) + " - " + errStr, MsgIcon::Exclamation, kAppTitle)) return;
    QPointer<classComm> self(&port_);
    port_.dispatch(static_cast<classComm::List>(list_),
                   [&](CommCallbacks& w) { deliverError(w, errCode, errStr); });
    if (!self) return;
    // Listen again at once, so that the channel stays open after a datagram that failed.
    const int result = ctrl_ ? ctrl_->openDatagram() : -1;
    opened_ = result == 0;
    if (opened_) return;
    const std::string detail = ctrl_ ? ctrl_->lastError() : std::string();
    port_.socketBox(std::string(kCouldNotListen) + "\r\n" + detail, MsgIcon::Exclamation, kSocketError);
}

// ---- UDP ----------------------------------------------------------------------------------------

UdpTransport::UdpTransport(classComm& port)
    : DatagramTransport(port, classComm::UdpData, formSocketDialog::kSocketUdp, platform::kProtocolDefault,
                        platform::kSocketTypeDatagram, openFlag_) {}

bool UdpTransport::open(const std::string& host, int32_t remotePort, int32_t localPort) {
    closeSocket(ctrl_);
    setLocalPort(localPort);
    setHostName(host);
    setRemotePort(remotePort);
    return openControl();
}

bool UdpTransport::openForPort() {
    open(workingHost_, workingRemotePort_, workingLocalPort_);
    return true;
}

void UdpTransport::closeForPort() {
    close();
}

void UdpTransport::openConfigured() {
    open(port_.udpRemoteHost, port_.udpRemotePort, port_.udpLocalPort);
}

bool UdpTransport::readyToSend() {
    // A channel that closed (its socket failed and could not listen again) sends nothing: a send
    // then is one that failed, as on a closed serial port, not one that went unseen.
    if (!opened_) {
        ++port_.sendFailures_;
        sendRefused(kSocketNotOpen);
        return false;
    }
    if (ctrl_->hostName() != workingHost_) ctrl_->setHostName(workingHost_);
    ctrl_->setRemotePort(platform::ToControlPort(workingRemotePort_));
    ctrl_->setLocalPort(platform::ToControlPort(workingLocalPort_));
    return true;
}

// A person's Send is answered, once, with the reason; what the port sends for a request over UDP is
// not: that request fails on its own time-out with its own message.
void UdpTransport::sendRefused(const std::string& why) {
    if (port_.takePersonAsk()) tellSendRefused(why);
}

void UdpTransport::deliver(CommCallbacks& w, std::string& data, const std::string& peer, int peerPort) {
    w.RxUdpData(data, peer, peerPort);
}

void UdpTransport::deliverError(CommCallbacks& w, int& errCode, std::string& errStr) {
    w.UdpLastError(errCode, errStr);
}

// ---- ICMP ---------------------------------------------------------------------------------------

IcmpTransport::IcmpTransport(classComm& port, bool& isOpen, bool& wasOpen)
    : DatagramTransport(port, classComm::IcmpData, formSocketDialog::kSocketIcmp, platform::kProtocolIcmp,
                        platform::kSocketTypeRaw, isOpen),
      wasOpen_(wasOpen) {}

bool IcmpTransport::open(bool useWorking) {
    if (opened_ && ctrl_) {
        openSucceeded();
        return opened_;
    }
    if (!useWorking && ctrl_) {
        workingHost_ = port_.icmpRemoteHost;
        workingRemotePort_ = port_.icmpRemotePort;
        workingLocalPort_ = port_.icmpLocalPort;
    }
    return openControl();
}

void IcmpTransport::openConfigured() {
    open(false);
}

bool IcmpTransport::readyToSend() {
    if (opened_) return true;
    // Only a window's registration opens the channel (its dialog and its box said why it did not);
    // a send on a closed one is a send that failed, told for each send.
    ++port_.sendFailures_;
    sendRefused(kSocketNotOpen);
    return false;
}

void IcmpTransport::sendRefused(const std::string& why) {
    tellSendRefused(why);
}

void IcmpTransport::deliver(CommCallbacks& w, std::string& data, const std::string& peer, int peerPort) {
    w.RxIcmpData(data, peer, peerPort);
}

void IcmpTransport::deliverError(CommCallbacks& w, int& errCode, std::string& errStr) {
    w.IcmpLastError(errCode, errStr);
}

}  // namespace tgx
