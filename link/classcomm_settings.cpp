#include "link/classcomm.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/inifile.h"
#include "core/modes.h"
#include "link/classcomm_internal.h"

namespace tgx {

namespace {

// Reads a key whose value must lie in [lo, hi]; a value outside (or one that does not convert)
// leaves the field as it was, so a damaged settings file falls back to the defaults.
template <typename T>
void readInRange(const std::string& f, const std::string& s, const char* key, T& field, T lo, T hi) {
    T value = field;
    ReadIniField(f, s, key, value);
    if (value >= lo && value <= hi) field = value;
}

// Beyond what any serial line or driver takes.
constexpr int32_t kMaxBaudRate = 4000000;
// Longer than anyone waits for a line; keeps the tick counts well inside their range.
constexpr double kMaxLineTimeoutSeconds = 3600;
// The longest reply interval the port settings offer.
constexpr int32_t kMaxIpResponseIntervalMs = 600000;

}  // namespace

void classComm::RestoreClassParameters(const std::string& fileName, const std::string& sectionName) {
    const auto& f = fileName;
    const auto& s = sectionName;
    readInRange<int16_t>(f, s, "Comm Port", portNumber, 1, 32);
    readInRange<int32_t>(f, s, "Baud Rate", baudRate, 1, kMaxBaudRate);
    readInRange<int16_t>(f, s, "Data Bits", dataBits, 5, 8);
    readInRange<int16_t>(f, s, "Stop Bits", stopBits, 1, 2);
    std::string parity = parityStr;
    ReadIniField(f, s, "Parity", parity);
    if (!parity.empty()) {
        const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(parity[0])));
        if (std::string_view("neoms").find(p) != std::string_view::npos) parityStr = std::string(1, p);
    }
    ReadIniField(f, s, "DTR Enabled", dtrEnabled);
    int32_t mode = static_cast<int32_t>(txModeValue);
    readInRange<int32_t>(f, s, "Mode Value", mode, 0, static_cast<int32_t>(PortTxMode::Last));
    txModeValue = static_cast<PortTxMode>(mode);
    if (engineeringFlag) {
        ReadIniField(f, s, "Ignore DCD", ignoreDCD);
        readInRange(f, s, "DCD Timeout", dcdTimeoutTime, 0.0, kMaxLineTimeoutSeconds);
        readInRange<int16_t>(f, s, "Sync Char", syncChar, 0, 255);
        readInRange<int16_t>(f, s, "Esc Char", escChar, 0, 255);
        readInRange(f, s, "CTS Timeout", ctsTimeoutTime, 0.0, kMaxLineTimeoutSeconds);
    }
    int32_t interval = ipResponseInterval;
    ReadIniField(f, s, "IP Response Interval", interval);
    if (interval <= kMaxIpResponseIntervalMs) ipResponseInterval = std::max(interval, 1500);
    readInRange<int32_t>(f, s, "DMP Baud Rate", dmpBaudRate, 1, kMaxBaudRate);
    ReadIniField(f, s, "Remote Host", tcpRemoteHost);
    udpRemoteHost = tcpRemoteHost;
    readInRange<int32_t>(f, s, "Remote Port", tcpRemotePort, 1, 65535);
    tcp_.setWorkingTarget(tcpRemoteHost, tcpRemotePort);
    ReadIniField(f, s, "Use TCP/IP Port", tcpUseIpPort);
    workingTcpUseIpPort_ = tcpUseIpPort;
    ReadIniField(f, s, "Use NVX Port", tcpUseNvxPort);
    workingTcpUseNvxPort_ = tcpUseNvxPort;
}

void classComm::SaveClassParameters(const std::string& fileName, const std::string& sectionName) const {
    const auto& f = fileName;
    const auto& s = sectionName;
    WriteSetting(f, s, "Comm Port", portNumber);
    WriteSetting(f, s, "Baud Rate", baudRate);
    WriteSetting(f, s, "Data Bits", dataBits);
    WriteSetting(f, s, "Stop Bits", stopBits);
    WriteSetting(f, s, "Parity", std::string_view(parityStr));
    WriteSetting(f, s, "DTR Enabled", dtrEnabled);
    WriteSetting(f, s, "Mode Value", static_cast<int32_t>(txModeValue));
    if (engineeringFlag) {
        WriteSetting(f, s, "Ignore DCD", ignoreDCD);
        WriteSetting(f, s, "DCD Timeout", dcdTimeoutTime);
        WriteSetting(f, s, "Sync Char", syncChar);
        WriteSetting(f, s, "Esc Char", escChar);
        WriteSetting(f, s, "CTS Timeout", ctsTimeoutTime);
    }
    WriteSetting(f, s, "IP Response Interval", ipResponseInterval);
    WriteSetting(f, s, "DMP Baud Rate", dmpBaudRate);
    WriteSetting(f, s, "Remote Host", std::string_view(tcpRemoteHost));
    WriteSetting(f, s, "Remote Port", tcpRemotePort);
    WriteSetting(f, s, "Use TCP/IP Port", tcpUseIpPort);
    WriteSetting(f, s, "Use NVX Port", tcpUseNvxPort);
}

}  // namespace tgx
