/*
 * Turns a port object's state into the texts and flags that the statistics window shows. A closed
 * port keeps the view's defaults, while the two caption builders read the port's working socket
 * flags, so they describe the kind of channel in use.
 */
#include "terminals/comstats_logic.h"

#include <cmath>
#include <cstdio>

#include "link/classcomm.h"

namespace tgx {

std::string CounterText(double value) {
    // Infinity or NaN would print as a word rather than a number, so it is shown as 0.
    if (!std::isfinite(value)) return "0";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::nearbyint(value));
    return text;
}

PortStatsView ReadPortStats(const classComm& port) {
    PortStatsView v;
    if (!port.GetCommPortOpen()) return v;
    v.open = true;
    v.baudRate = std::to_string(port.GetWorkingBaudRate());
    v.lines = {port.GetRTS(), port.GetDTR(), port.GetCTS(), port.DsrLine(), port.GetDCD()};
    v.txBytes = CounterText(port.GetTxBytes());
    v.rxBytes = CounterText(port.GetRxBytes());
    v.framingErrors = CounterText(port.GetFramingErrors());
    v.dribbleBytes = CounterText(port.GetDribbleBytes());
    return v;
}

std::string PortFrameCaption(const std::string& prefix, const classComm& port) {
    // The IP flag is tested first and wins if both are set; port 2 with neither gives "COM2".
    const char* kind = port.GetWorkingTcpUseIpPort() ? "IP" : port.GetWorkingTcpUseNvxPort() ? "NVX" : "COM";
    return prefix + kind + std::to_string(port.portNumber);
}

std::optional<std::string> PeerCaption(const std::string& baseCaption, const classComm& primary) {
    if (!(primary.GetWorkingTcpUseIpPort() || primary.GetWorkingTcpUseNvxPort()) ||
        !primary.GetTcpConnected())
        return std::nullopt;
    const std::string peer = primary.GetTcpPeerAddr();
    return baseCaption + " - " + peer + (peer == kMarkedPeerAddress ? "!" : "");
}

}  // namespace tgx
