// What the port statistics window shows of a port object: open or not, kind and number, baud rate
// in use, the five modem-control lines and the four counters. Widget-free.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tgx {

class classComm;

// The private address whose TCP peer the engineering caption marks with "!".
inline constexpr const char* kMarkedPeerAddress = "192.168.1.1";

struct PortStatsView {
    bool open = false;
    std::string baudRate = "0";
    std::array<bool, 5> lines{};  // RTS, DTR, CTS, DSR, DCD
    std::string txBytes = "0", rxBytes = "0", framingErrors = "0", dribbleBytes = "0";
    bool operator==(const PortStatsView&) const = default;
};

PortStatsView ReadPortStats(const classComm& port);
// "Primary Port - COM1", "Primary Port - IP2", "Secondary Port - NVX3".
std::string PortFrameCaption(const std::string& prefix, const classComm& port);
// In engineering mode, the caption naming the primary port's TCP peer while it is connected;
// nothing when the caption is to stay as it is.
std::optional<std::string> PeerCaption(const std::string& baseCaption, const classComm& primary);
// A counter as a plain whole number.
std::string CounterText(double value);

}  // namespace tgx
