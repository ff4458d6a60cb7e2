// The port object's TCP, UDP and ICMP members: each hands the work to its channel, and the
// overrides switch the channel the port runs over.
#include "link/classcomm.h"

#include "link/classcomm_internal.h"

namespace tgx {

using namespace detail;

// Returns whether the port object still exists once the box is closed, so a caller must stop on
// false and touch no member. While a SocketFailuresOnce is alive each text is shown once; with no
// such scope every call shows its box.
bool classComm::socketBox(const std::string& text, MsgIcon icon, const std::string& title) {
    if (failureScopes_ > 0) {
        // Only the text is compared, not the icon or title. A repeat answers true because no box
        // ran in which the port could have been destroyed.
        if (std::find(toldFailures_.begin(), toldFailures_.end(), text) != toldFailures_.end()) return true;
        // Noted before the box opens, so the same failure raised while the box is still up already
        // counts as told.
        toldFailures_.push_back(text);
    }
    // The box can run other code before it returns, and that code may delete this object. The
    // QPointer turns null then, so the result is read from it and not from a member.
    QPointer<classComm> self(this);
    MsgBox(text, MsgButtons::Ok, icon, title);
    return !self.isNull();
}

// An empty reason gives the plain sentence alone; otherwise the reason follows on a second line.
// The reason is part of the text socketBox compares, so two different reasons within one scope are
// both shown. The result is socketBox's: false means the port is gone.
bool classComm::openFailedBox(const std::string& why) {
    // The inner brackets join the line break to the std::string first; two plain C strings could
    // not be added to each other.
    return socketBox(why.empty() ? std::string(kUnableToConnect) : kUnableToConnect + ("\r\n" + why),
                     MsgIcon::None, kSocketError);
}

// Scopes nest by counting, so a method that opens one may be called from another that already has
// one.
classComm::SocketFailuresOnce::SocketFailuresOnce(classComm& port) : port_(&port) {
    ++port.failureScopes_;
}

classComm::SocketFailuresOnce::~SocketFailuresOnce() {
    // Only the outermost scope forgets what was told. With two nested, the count goes from 2 to 1
    // and the list stays, then from 1 to 0 and it is cleared, so the inner scope's end does not
    // let the outer one repeat a box.
    if (port_ && --port_->failureScopes_ == 0) port_->toldFailures_.clear();
}

// ---- the TCP channel --------------------------------------------------------------------------

void classComm::InitTcpCtrl(platform::Socket* newTcpCtrl) {
    tcp_.bind(newTcpCtrl);
    // These are the configured values, which the restore methods go back to;
    // ResetTcpWorkingHostAndPorts copies them to the channel.
    tcpRemoteHost = "127.0.0.1";
    tcpRemotePort = 23;
    tcpLocalPort = 23;
}

void classComm::SetupTcpConnection(bool makingConnection) {
    tcp_.setupConnection(makingConnection);
}
bool classComm::MakeTcpConnection(bool blocking) {
    return tcp_.makeConnection(blocking);
}
// Goes to the channel's listen, not to an outgoing connection; that one is made by ConnectTcp.
bool classComm::OpenTcp(const std::string& remoteHost, int32_t remotePort, int32_t localPort,
                        bool showErrors) {
    return tcp_.listen(remoteHost, remotePort, localPort, showErrors);
}
bool classComm::ConnectTcp(const std::string& remoteHost, int32_t remotePort, int32_t localPort,
                           bool blocking, bool showErrors) {
    return tcp_.connect(remoteHost, remotePort, localPort, blocking, showErrors);
}
void classComm::DisconnectTcp() {
    tcp_.disconnect();
}
bool classComm::GetTcpConnected() const {
    return tcp_.connected();
}
std::string classComm::GetTcpLocalName() const {
    return tcp_.localName();
}
std::string classComm::GetTcpLocalAddr() const {
    return tcp_.localAddr();
}
int32_t classComm::GetTcpLocalPort() const {
    return tcp_.localPort();
}
int32_t classComm::GetTcpRemotePort() const {
    return tcp_.remotePort();
}
int32_t classComm::GetTcpPeerPort() const {
    return tcp_.peerPort();
}
std::string classComm::GetTcpPeerName() const {
    return tcp_.peerName();
}
std::string classComm::GetTcpPeerAddr() const {
    return tcp_.peerAddr();
}
std::string classComm::GetTcpHostName() const {
    return tcp_.hostName();
}
std::string classComm::GetTcpHostAddr() const {
    return tcp_.hostAddr();
}
void classComm::SetTcpHostName(const std::string& hostName) {
    tcp_.setHostName(hostName);
}
void classComm::SetTcpHostAddr(const std::string& address) {
    tcp_.setHostAddr(address);
}
void classComm::SetTcpRemotePort(int32_t port) {
    tcp_.setRemotePort(port);
}
void classComm::SetTcpLocalPort(int32_t port) {
    tcp_.setLocalPort(port);
}

// Hands the configured host and ports to the channel. The remote port depends on the NVX flag as
// it stands at the call: with tcpRemotePort at 23 the channel gets 6666 while the flag is on and
// 23 while it is off. A caller that is about to change the flag must allow for that.
void classComm::ResetTcpWorkingHostAndPorts() {
    SetTcpHostName(tcpRemoteHost);
    SetTcpRemotePort(workingTcpUseNvxPort_ ? kNvxCommandPort : tcpRemotePort);
    SetTcpLocalPort(tcpLocalPort);
}

// Both TCP overrides end here; nvx picks which working flag is changed. The configured fields are
// left alone, so restoreTcp can return to them. A port that was closed is opened too, unlike in
// restoreTcp, which reopens only what was open.
void classComm::overrideTcp(bool nvx, const std::string& host, int32_t remotePort, int32_t localPort,
                            bool newFlag) {
    const bool wasOpen = GetCommPortOpen();
    bool& working = nvx ? workingTcpUseNvxPort_ : workingTcpUseIpPort_;
    // Switching off a mode that is not on changes nothing, not even the host and ports passed
    // along.
    if (!newFlag && !working) return;
    // Repeating the override in force is skipped so that a working connection is not dropped. The
    // port must also be open: the same values on a closed port go on and open it.
    if (newFlag == working && host == tcp_.workingHost() && remotePort == tcp_.workingRemotePort() &&
        localPort == tcp_.workingLocalPort() && wasOpen)
        return;
    SetTcpHostName(host);
    SetTcpRemotePort(remotePort);
    SetTcpLocalPort(localPort);
    // The order matters: the port is closed while the flag still names the mode it was opened in,
    // and opened only after the flag names the new one.
    if (wasOpen) CloseCommPort();
    working = newFlag;
    OpenCommPort(false);
}

// The last parameter is unnamed and has no effect.
void classComm::OverrideTcpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                     int32_t newLocalPort, bool newTcpUseIpPort, bool) {
    overrideTcp(false, newRemoteHost, newRemotePort, newLocalPort, newTcpUseIpPort);
}

void classComm::OverrideTcpUseNvxPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                      int32_t newLocalPort, bool newTcpUseNvxPort, bool) {
    overrideTcp(true, newRemoteHost, newRemotePort, newLocalPort, newTcpUseNvxPort);
}

// Brings the working flag, host and ports back to the configured ones. It can switch a mode on as
// well as off: a mode configured but not working is turned on again.
void classComm::restoreTcp(bool nvx) {
    const bool wasOpen = GetCommPortOpen();
    bool& working = nvx ? workingTcpUseNvxPort_ : workingTcpUseIpPort_;
    const bool configured = nvx ? tcpUseNvxPort : tcpUseIpPort;
    if (!configured && !working) return;
    // Leaving NVX mode goes back to the configured remote port; only NVX mode itself uses 6666.
    const int32_t remotePort = nvx ? (configured ? kNvxCommandPort : tcpRemotePort) : tcpRemotePort;
    // Whether the port is open plays no part here: when everything already matches, a closed port
    // stays closed.
    if (tcp_.workingHost() == tcpRemoteHost && configured == working &&
        tcp_.workingRemotePort() == remotePort && tcp_.workingLocalPort() == tcpLocalPort)
        return;
    // The NVX flag still holds the old mode at this point, so ResetTcpWorkingHostAndPorts would
    // pick the wrong port. Leaving NVX mode with tcpRemotePort at 23, it would set 6666, while
    // remotePort, worked out from the configured flag, is 23.
    if (nvx) {
        SetTcpHostName(tcpRemoteHost);
        SetTcpRemotePort(remotePort);
        SetTcpLocalPort(tcpLocalPort);
    } else {
        ResetTcpWorkingHostAndPorts();
    }
    if (wasOpen) CloseCommPort();
    working = configured;
    // Opened only if it was open on entry, so restoring the settings of a closed port does not
    // start a connection.
    if (wasOpen) OpenCommPort(true);
}

void classComm::RestoreTcpUseIpPort() {
    restoreTcp(false);
}
void classComm::RestoreTcpUseNvxPort() {
    restoreTcp(true);
}

// Drops the connection if asked, listens if asked and not connected, then lists the window. The
// result of the listening is not looked at, so the window is listed even when it failed and can
// hear of a later connection.
bool classComm::RegisterForTcpData(CommCallbacks* frm, bool closeFirst, bool connectNow) {
    QPointer<classComm> self(this);
    if (closeFirst) DisconnectTcp();
    if (connectNow && !tcp_.connected()) {
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
        // OpenTcp is asked to show its errors, and the port may be deleted while a box is up;
        // adding to its list would then touch a dead object.
        if (!self) return false;
    }
    return addToList(TcpData, frm);
}

// Same steps as RegisterForTcpData, but for the separate list of windows told of connections. A
// window that wants both must register in both.
bool classComm::RegisterForTcpConnect(CommCallbacks* frm, bool closeFirst, bool connectNow) {
    QPointer<classComm> self(this);
    if (closeFirst) DisconnectTcp();
    if (connectNow && !tcp_.connected()) {
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
        if (!self) return false;
    }
    return addToList(TcpConnectList, frm);
}

bool classComm::DeRegisterForTcpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(TcpData, frm);
    // The connection is shared by the data and the connect lists, so it is dropped only when
    // neither has a live window left. This is checked even if frm was not in the list.
    if (disconnectTcpIfZeroRegistered && !anyAlive(TcpData) && !anyAlive(TcpConnectList)) DisconnectTcp();
    return found;
}

bool classComm::DeRegisterForTcpConnect(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(TcpConnectList, frm);
    if (disconnectTcpIfZeroRegistered && !anyAlive(TcpData) && !anyAlive(TcpConnectList)) DisconnectTcp();
    return found;
}

// For the last window, registered in both lists, the first call still finds it in the connect list
// and leaves the connection up; the second finds both lists empty and drops it.
void classComm::DeRegisterForAllTcp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForTcpData(frm, disconnectTcpIfZeroRegistered);
    DeRegisterForTcpConnect(frm, disconnectTcpIfZeroRegistered);
}

// A window refused because another's run holds the line gets 0 back and the channel is not called.
int32_t classComm::SendStrTcp(std::string& text, int32_t length) {
    if (actorRefused(LineAct::Send)) return 0;
    return tcp_.send(text, length);
}

// Each value gives one byte, its low eight bits, so 0x0141 is sent as 0x41. The size of the built
// text is passed on, not the length asked for: 3 values with a length of 10 send 3 bytes, and a
// length of 0 or less gives an empty text.
int32_t classComm::SendBufTcp(const std::vector<int16_t>& values, int32_t length) {
    std::string text = textOf(values, length);
    return SendStrTcp(text, static_cast<int32_t>(text.size()));
}

void classComm::tcpAccept(int id, const std::string& peerAddress) {
    tcp_.acceptEvent(id, peerAddress);
}
void classComm::tcpConnectEvent() {
    tcp_.connectEvent();
}
void classComm::tcpCloseEvent() {
    tcp_.closeEvent();
}
void classComm::tcpErrorEvent(int errCode, std::string errStr) {
    tcp_.errorEvent(errCode, std::move(errStr));
}
void classComm::tcpReadEvent() {
    tcp_.readEvent();
}
void classComm::tcpWriteEvent() {
    tcp_.writeEvent();
}

// ---- the UDP channel --------------------------------------------------------------------------

void classComm::InitUdpCtrl(platform::Socket* newUdpCtrl) {
    udp_.bind(newUdpCtrl);
    udpRemoteHost = "127.0.0.1";
    udpRemotePort = 23;
    udpLocalPort = 23;
}

void classComm::SetupUdpConnection() {
    udp_.setupConnection();
}
bool classComm::OpenUdp(const std::string& remoteHost, int32_t remotePort, int32_t localPort) {
    return udp_.open(remoteHost, remotePort, localPort);
}
void classComm::CloseUdp() {
    udp_.close();
}
std::string classComm::GetUdpLocalName() const {
    return udp_.localName();
}
std::string classComm::GetUdpLocalAddr() const {
    return udp_.localAddr();
}
int32_t classComm::GetUdpLocalPort() const {
    return udp_.localPort();
}
int32_t classComm::GetUdpPeerPort() const {
    return udp_.peerPort();
}
std::string classComm::GetUdpPeerName() const {
    return udp_.peerName();
}
std::string classComm::GetUdpPeerAddr() const {
    return udp_.peerAddr();
}
std::string classComm::GetUdpHostName() const {
    return udp_.hostName();
}
std::string classComm::GetUdpHostAddr() const {
    return udp_.hostAddr();
}
int32_t classComm::GetUdpRemotePort() const {
    return udp_.remotePort();
}
void classComm::SetUdpLocalPort(int32_t port) {
    udp_.setLocalPort(port);
}
void classComm::SetUdpHostName(const std::string& hostName) {
    udp_.setHostName(hostName);
}
void classComm::SetUdpHostAddr(const std::string& address) {
    udp_.setHostAddr(address);
}
void classComm::SetUdpRemotePort(int32_t port) {
    udp_.setRemotePort(port);
}

void classComm::ResetUdpWorkingHostAndPorts() {
    SetUdpHostName(udpRemoteHost);
    SetUdpRemotePort(udpRemotePort);
    SetUdpLocalPort(udpLocalPort);
}

// Switches the UDP mode, host and ports in force, opening the port even if it was closed. The last
// parameter is unnamed and has no effect.
void classComm::OverrideUdpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                     int32_t newLocalPort, bool newUdpUseIpPort, bool) {
    // A SetLine refusal shows no box and is not counted as a failed send, so the caller sees
    // nothing of it.
    if (actorRefused(LineAct::SetLine)) return;
    QPointer<classComm> self(this);
    // In the use-UDP mode the socket is opened twice; a failure is told once.
    SocketFailuresOnce once(*this);
    const bool wasOpen = GetCommPortOpen();
    if (!newUdpUseIpPort && !workingUdpUseIpPort_) return;
    if (newUdpUseIpPort == workingUdpUseIpPort_ && newRemoteHost == udp_.workingHost() &&
        newRemotePort == udp_.workingRemotePort() && newLocalPort == udp_.workingLocalPort() && wasOpen)
        return;
    SetUdpHostName(newRemoteHost);
    SetUdpRemotePort(newRemotePort);
    SetUdpLocalPort(newLocalPort);
    if (wasOpen) CloseCommPort();
    workingUdpUseIpPort_ = newUdpUseIpPort;
    OpenCommPort(true);
    // The port may be deleted during the opening, so the second opening must not be reached
    // through a dead object.
    if (!self) return;
    OpenUdp(newRemoteHost, newRemotePort, newLocalPort);
}

void classComm::RestoreUdpUseIpPort() {
    const bool wasOpen = GetCommPortOpen();
    if (!udpUseIpPort && !workingUdpUseIpPort_) return;
    if (udp_.workingHost() == udpRemoteHost && udpUseIpPort == workingUdpUseIpPort_ &&
        udpRemotePort == udp_.workingRemotePort() && udpLocalPort == udp_.workingLocalPort())
        return;
    // Unlike in restoreTcp, this may run before the flag changes, since the UDP ports do not
    // depend on a mode.
    ResetUdpWorkingHostAndPorts();
    if (wasOpen) CloseCommPort();
    workingUdpUseIpPort_ = udpUseIpPort;
    if (wasOpen) OpenCommPort(true);
}

// Closing, opening and listing are all left to the channel here, where the TCP registrations do
// these steps themselves.
bool classComm::RegisterForUdpData(CommCallbacks* frm, bool closeFirst, bool connectNow) {
    return udp_.registerWindow(frm, closeFirst, connectNow);
}
// Despite its name the flag is handed to the UDP channel.
bool classComm::DeRegisterForUdpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    return udp_.deregisterWindow(frm, disconnectTcpIfZeroRegistered);
}
void classComm::DeRegisterForAllUdp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForUdpData(frm, disconnectTcpIfZeroRegistered);
}
// There is no result, so a caller cannot tell from the call that the send was refused.
void classComm::SendStrUdp(const std::string& text, int32_t length) {
    if (actorRefused(LineAct::Send)) return;
    udp_.send(text, length);
}
// textOf has already cut the text to the length, so a length of 0 gives an empty text here,
// although for SendStrUdp it stands for the whole text.
void classComm::SendBufUdp(const std::vector<int16_t>& values, int32_t length) {
    SendStrUdp(textOf(values, length), length);
}
void classComm::udpReadEvent() {
    udp_.readEvent();
}
void classComm::udpErrorEvent(int errCode, std::string errStr) {
    udp_.errorEvent(errCode, std::move(errStr));
}

// ---- the ICMP channel -------------------------------------------------------------------------

void classComm::InitIcmpCtrl(platform::Socket* newIcmpCtrl) {
    icmp_.bind(newIcmpCtrl);
    icmpRemoteHost = "127.0.0.1";
    // ICMP has no ports, so both stay at 0 where TCP and UDP start at 23.
    icmpRemotePort = 0;
    icmpLocalPort = 0;
}

void classComm::SetupIcmpConnection() {
    icmp_.setupConnection();
}
bool classComm::OpenIcmp(bool useWorking) {
    return icmp_.open(useWorking);
}
void classComm::CloseIcmp() {
    icmp_.close();
}
std::string classComm::GetIcmpLocalName() const {
    return icmp_.localName();
}
std::string classComm::GetIcmpLocalAddr() const {
    return icmp_.localAddr();
}
int32_t classComm::GetIcmpLocalPort() const {
    return icmp_.localPort();
}
std::string classComm::GetIcmpPeerName() const {
    return icmp_.peerName();
}
std::string classComm::GetIcmpPeerAddr() const {
    return icmp_.peerAddr();
}
int32_t classComm::GetIcmpPeerPort() const {
    return icmp_.peerPort();
}
std::string classComm::GetIcmpHostName() const {
    return icmp_.hostName();
}
std::string classComm::GetIcmpHostAddr() const {
    return icmp_.hostAddr();
}
int32_t classComm::GetIcmpRemotePort() const {
    return icmp_.remotePort();
}
void classComm::SetIcmpLocalPort(int32_t port) {
    icmp_.setLocalPort(port);
}
void classComm::SetIcmpHostName(const std::string& hostName) {
    icmp_.setHostName(hostName);
}
void classComm::SetIcmpHostAddr(const std::string& address) {
    icmp_.setHostAddr(address);
}
void classComm::SetIcmpRemotePort(int32_t port) {
    icmp_.setRemotePort(port);
}
bool classComm::RegisterForIcmpData(CommCallbacks* frm, bool closeFirst, bool connectNow) {
    return icmp_.registerWindow(frm, closeFirst, connectNow);
}
bool classComm::DeRegisterForIcmpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    return icmp_.deregisterWindow(frm, disconnectTcpIfZeroRegistered);
}
// ICMP has a single registration to undo, so this is the same as DeRegisterForIcmpData without its
// result.
void classComm::DeRegisterForAllIcmp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForIcmpData(frm, disconnectTcpIfZeroRegistered);
}
void classComm::SendStrIcmp(const std::string& text, int32_t length) {
    icmp_.send(text, length);
}
// Bytes are built as in SendBufTcp, one from the low half of each value, and a negative length
// copies none.
void classComm::SendBufIcmp(const std::vector<int16_t>& values, int32_t length) {
    SendStrIcmp(textOf(values, length), length);
}
void classComm::icmpReadEvent() {
    icmp_.readEvent();
}
void classComm::icmpErrorEvent(int errCode, std::string errStr) {
    icmp_.errorEvent(errCode, std::move(errStr));
}

}  // namespace tgx
