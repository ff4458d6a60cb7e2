#include "link/portswap.h"

#include <QtGlobal>
#include <string>

#include "core/util/caught.h"
#include "link/classcomm.h"

namespace tgx {

namespace {

SwapPortsHooks& hooks() {
    static SwapPortsHooks h;
    return h;
}

struct SwappedSettings {
    int16_t portNumber;
    int32_t baudRate;
    int16_t dataBits;
    std::string parityStr;
    int16_t stopBits;
    bool dtrEnabled;
    PortTxMode txModeValue;
    std::string tcpRemoteHost;
    int32_t tcpRemotePort;
    bool tcpUseIpPort;
    bool tcpUseNvxPort;
    std::string udpRemoteHost;
    int32_t udpRemotePort;
    bool udpUseIpPort;
};

SwappedSettings settingsOf(const classComm& p) {
    return {p.portNumber,    p.baudRate,      p.dataBits,      p.parityStr,     p.stopBits,
            p.dtrEnabled,    p.txModeValue,   p.tcpRemoteHost, p.tcpRemotePort, p.tcpUseIpPort,
            p.tcpUseNvxPort, p.udpRemoteHost, p.udpRemotePort, p.udpUseIpPort};
}

bool isActive(classComm& p) {
    return p.AnyCommFormRegistered() || p.comPortOpen ||
           ((p.tcpUseIpPort || p.tcpUseNvxPort) && p.GetTcpWasConnected());
}

void applySettings(classComm& p, const SwappedSettings& s) {
    p.portNumber = s.portNumber;
    p.baudRate = s.baudRate;
    p.dataBits = s.dataBits;
    p.parityStr = s.parityStr;
    p.stopBits = s.stopBits;
    p.dtrEnabled = s.dtrEnabled;
    p.txModeValue = s.txModeValue;
    p.tcpRemoteHost = s.tcpRemoteHost;
    p.tcpRemotePort = s.tcpRemotePort;
    p.tcpUseIpPort = s.tcpUseIpPort;
    p.RestoreTcpUseIpPort();
    p.tcpUseNvxPort = s.tcpUseNvxPort;
    p.RestoreTcpUseNvxPort();
    p.udpRemoteHost = s.udpRemoteHost;
    p.udpRemotePort = s.udpRemotePort;
    p.udpUseIpPort = s.udpUseIpPort;
    // Each port keeps its own UDP local port, and a UDP socket is opened only where the new
    // settings use UDP: the two ports must not both claim one fixed local port.
    p.RestoreUdpUseIpPort();
    if (p.udpUseIpPort) p.OpenUdp(p.udpRemoteHost, p.udpRemotePort, p.udpLocalPort);
}

}  // namespace

void SetSwapPortsHooks(SwapPortsHooks h) {
    hooks() = std::move(h);
}

void SwapPorts() {
    SwapPorts(portPrimary(), portSecondary());
}

void SwapPorts(classComm& primary, classComm& secondary) {
    const bool primaryActive = isActive(primary);
    const SwappedSettings fromSecondary = settingsOf(secondary);
    const bool secondaryActive = isActive(secondary);
    const SwappedSettings fromPrimary = settingsOf(primary);
    primary.CloseCommPort();
    secondary.CloseCommPort();

    applySettings(primary, fromSecondary);
    applySettings(secondary, fromPrimary);
    // A port whose UDP socket the swap already opened is open on its new settings.
    if (primaryActive && !primary.GetCommPortOpen()) primary.OpenCommPort(true);
    if (secondaryActive && !secondary.GetCommPortOpen()) secondary.OpenCommPort(true);

    const SwapPortsHooks h = hooks();
    if (h.portSettingsLoaded && h.portSettingsLoaded() && h.updatePortSettings) h.updatePortSettings();
    if (h.displayComPorts) h.displayComPorts();
    if (h.activateActiveChild) {
        try {
            h.activateActiveChild();
        } catch (...) {
            // A child whose refresh fails is no error for the user: the swap is done all the same.
            qWarning("Swap COM Ports: the active window's refresh threw (%s); the ports stay swapped",
                     CaughtExceptionText().c_str());
        }
    }
}

}  // namespace tgx
