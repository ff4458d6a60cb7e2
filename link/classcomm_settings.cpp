#include "link/classcomm.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/inifile.h"
#include "core/modes.h"
#include "link/classcomm_internal.h"

namespace tgx {

namespace {

// What a save writes for a value, as the settings file holds it.
std::string settingText(bool value) {
    return value ? "True" : "False";
}
std::string settingText(std::string_view value) {
    return std::string(value);
}
template <typename Number>
std::string settingText(Number value) {
    return FormatNumber(static_cast<double>(value));
}

// Reads a key whose value must lie in [lo, hi]; a value outside (or one that does not convert)
// leaves the field as it was, so a damaged settings file falls back to the defaults, and is noted.
template <typename T>
void readInRange(const std::string& f, const std::string& s, const char* key, T& field, T lo, T hi) {
    T value = field;
    ReadIniField(f, s, key, value);
    if (value >= lo && value <= hi)
        field = value;
    else
        NoteUnreadValue(f, s, key, settingText(field));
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
    UnreadValueLog unread(f);
    // Any number is the user's; one that is no COM number fails to open, naming it, rather than
    // another port's device being opened in its place.
    ReadIniField(f, s, "Comm Port", portNumber);
    readInRange<int32_t>(f, s, "Baud Rate", baudRate, 1, kMaxBaudRate);
    readInRange<int16_t>(f, s, "Data Bits", dataBits, 5, 8);
    readInRange<int16_t>(f, s, "Stop Bits", stopBits, 1, 2);
    std::string parity = parityStr;
    ReadIniField(f, s, "Parity", parity);
    const char p =
        parity.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(parity[0])));
    if (p != '\0' && std::string_view("neoms").find(p) != std::string_view::npos)
        parityStr = std::string(1, p);
    else
        NoteUnreadValue(f, s, "Parity", parityStr);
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
    if (interval <= kMaxIpResponseIntervalMs)
        ipResponseInterval = std::max(interval, 1500);
    else
        NoteUnreadValue(f, s, "IP Response Interval", settingText(ipResponseInterval));
    readInRange<int32_t>(f, s, "DMP Baud Rate", dmpBaudRate, 1, kMaxBaudRate);
    ReadIniField(f, s, "Remote Host", tcpRemoteHost);
    udpRemoteHost = tcpRemoteHost;
    // Past 16 bits a port would reach the socket wrapped onto another one (70000 onto 4464).
    readInRange<int32_t>(f, s, "Remote Port", tcpRemotePort, 1, 65535);
    tcp_.setWorkingTarget(tcpRemoteHost, tcpRemotePort);
    ReadIniField(f, s, "Use TCP/IP Port", tcpUseIpPort);
    workingTcpUseIpPort_ = tcpUseIpPort;
    ReadIniField(f, s, "Use NVX Port", tcpUseNvxPort);
    workingTcpUseNvxPort_ = tcpUseNvxPort;
    std::erase_if(settingsNotTaken_, [&](const KeptSetting& k) { return k.file == f && k.section == s; });
    for (UnreadValue& u : unread.take()) settingsNotTaken_.push_back({f, s, u.key, std::move(u.kept)});
}

void classComm::SaveClassParameters(const std::string& fileName, const std::string& sectionName) const {
    const auto& f = fileName;
    const auto& s = sectionName;
    // A value of the file the reader could not use stays as the user wrote it, unless the setting
    // has changed since.
    auto put = [&](const char* key, const auto& value) {
        const bool kept =
            std::any_of(settingsNotTaken_.begin(), settingsNotTaken_.end(), [&](const KeptSetting& k) {
                return k.file == f && k.section == s && k.key == key && k.kept == settingText(value);
            });
        if (!kept) WriteSetting(f, s, key, value);
    };
    put("Comm Port", portNumber);
    put("Baud Rate", baudRate);
    put("Data Bits", dataBits);
    put("Stop Bits", stopBits);
    put("Parity", std::string_view(parityStr));
    put("DTR Enabled", dtrEnabled);
    put("Mode Value", static_cast<int32_t>(txModeValue));
    if (engineeringFlag) {
        put("Ignore DCD", ignoreDCD);
        put("DCD Timeout", dcdTimeoutTime);
        put("Sync Char", syncChar);
        put("Esc Char", escChar);
        put("CTS Timeout", ctsTimeoutTime);
    }
    put("IP Response Interval", ipResponseInterval);
    put("DMP Baud Rate", dmpBaudRate);
    put("Remote Host", std::string_view(tcpRemoteHost));
    put("Remote Port", tcpRemotePort);
    put("Use TCP/IP Port", tcpUseIpPort);
    put("Use NVX Port", tcpUseNvxPort);
}

}  // namespace tgx
