#include "link/portswap.h"

#include <QPointer>
#include <QtGlobal>
#include <string>

#include "link/classcomm.h"
#include "util/caught.h"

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

bool PortInUse(classComm& port) {
    return port.AnyCommFormRegistered() || port.comPortOpen ||
           ((port.tcpUseIpPort || port.tcpUseNvxPort) && port.GetTcpWasConnected());
}

bool PortChangeRefused(RefusalFront front, classComm& primary, classComm& secondary) {
    // A person's command: no window acts for it.
    return primary.Refuses(nullptr, classComm::LineAct::Swap, front) ||
           secondary.Refuses(nullptr, classComm::LineAct::Swap, front);
}

std::string RunRefusalText(const std::string& caption) {
    return "Must close " + caption + " before performing this operation.";
}

bool ChangePorts(classComm& primary, classComm& secondary, const std::function<void()>& change,
                 RefusalFront front, const std::function<void()>& refresh) {
    if (PortChangeRefused(front, primary, secondary)) return false;
    const bool primaryInUse = PortInUse(primary);
    const bool secondaryInUse = PortInUse(secondary);
    const int16_t primaryLine = primary.portNumber;
    const int16_t secondaryLine = secondary.portNumber;
    const bool primaryHeld = primary.BootLoaderHeld();
    const bool secondaryHeld = secondary.BootLoaderHeld();
    primary.CloseCommPort();
    secondary.CloseCommPort();

    change();
    // The modem in its loader is on the line, whichever port object now works with it; a port moved
    // off that line talks to another modem, which the hold must not silence.
    for (classComm* p : {&primary, &secondary}) {
        const bool held = (p->portNumber == primaryLine && primaryHeld) ||
                          (p->portNumber == secondaryLine && secondaryHeld);
        if (held) {
            p->HoldForBootLoader();
        } else {
            p->ReleaseBootLoaderHold();
        }
    }

    // Opening the first port may show a box, during which the program can be shutting down. A port
    // whose UDP socket the change already opened is open on its new settings.
    const QPointer<classComm> first(&primary), second(&secondary);
    if (primaryInUse && !primary.GetCommPortOpen()) primary.OpenCommPort(true);
    if (secondaryInUse && second && !second->GetCommPortOpen()) second->OpenCommPort(true);

    // The reopen was each line's try, told in its own box when it failed: the windows refreshed now
    // do not try the line again, which would only tell the same failure twice.
    for (const QPointer<classComm>& p : {first, second})
        if (p) p->SetRetryHeld(true);
    if (refresh) {
        try {
            refresh();
        } catch (...) {
            // A window whose refresh fails is no error for the user: the change is made all the same.
            qWarning("Changing the ports: a window's refresh threw (%s); the ports stay changed",
                     CaughtExceptionText().c_str());
        }
    }
    for (const QPointer<classComm>& p : {first, second})
        if (p) p->SetRetryHeld(false);
    return true;
}

bool SwapPorts() {
    return SwapPorts(portPrimary(), portSecondary());
}

bool SwapPorts(classComm& primary, classComm& secondary) {
    const SwappedSettings fromSecondary = settingsOf(secondary);
    const SwappedSettings fromPrimary = settingsOf(primary);
    return ChangePorts(
        primary, secondary,
        [&] {
            applySettings(primary, fromSecondary);
            applySettings(secondary, fromPrimary);
        },
        RefusalFront::RunningWindow,
        [] {
            const SwapPortsHooks h = hooks();
            if (h.portSettingsLoaded && h.portSettingsLoaded() && h.updatePortSettings)
                h.updatePortSettings();
            if (h.displayComPorts) h.displayComPorts();
            if (h.activateActiveChild) h.activateActiveChild();
        });
}

}  // namespace tgx
