#include "benchtest/remotecommands.h"

#include <cctype>
#include <cmath>

#include "util/numtext.h"

namespace tgx {

namespace {

// A whole number written as digits with an optional leading minus: nothing else.
std::optional<int64_t> WholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
    return std::stoll(text);
}

bool IsOfferedMode(int32_t mode) {
    return mode == 1 || mode == 3 || mode == 4 || mode == 5;
}

}  // namespace

RemoteCommands ParseRemoteCommands(const std::string& text) {
    RemoteCommands c;
    if (const auto freq = RemoteValue(text, "Freq=")) {
        c.freqKey = true;
        if (const auto mhz = TextToDouble(*freq)) {
            const double hz = std::nearbyint(*mhz * 1000000.0);
            if (hz >= kRemoteMinFreqHz && hz <= kRemoteMaxFreqHz) c.freqHz = static_cast<int32_t>(hz);
        }
    }
    if (const size_t at = text.find("Adjust"); at != std::string::npos) {
        const size_t eq = text.find('=', at);
        if (eq != std::string::npos) {
            c.adjustKey = true;
            const auto index = WholeNumber(text.substr(at + 6, eq - at - 6));
            const size_t end = text.find(' ', eq + 1);
            const auto value =
                WholeNumber(text.substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
            if (index && value && *index >= 0 && *index < kAdjustOptions) {
                const auto option = static_cast<AdjustOption>(*index);
                if (SettingInRange(option, *value)) {
                    c.adjustOption = option;
                    c.adjustValue = static_cast<int16_t>(*value);
                }
            }
        }
    }
    if (const size_t at = text.find("TXON "); at != std::string::npos) {
        c.txOnKey = true;
        if (at + 5 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 5])) &&
            (at + 6 == text.size() || text[at + 6] == ' ')) {
            const int32_t mode = text[at + 5] - '0';
            if (IsOfferedMode(mode)) c.txMode = mode;
        }
    }
    c.txOff = text.find("TXOFF") != std::string::npos;
    for (Reading r : {Reading::FwPower, Reading::Rssi, Reading::Diag}) {
        if (text.find(ReadingCommand(r)) != std::string::npos) {
            c.reading = r;
            break;
        }
    }
    if (const auto pair = RemoteValue(text, "Pair=")) {
        c.pairKey = true;
        if (const auto p = WholeNumber(*pair); p && *p >= 0 && *p <= 2) c.pair = static_cast<int32_t>(*p);
    }
    return c;
}

}  // namespace tgx
