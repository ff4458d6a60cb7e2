#include "benchtest/remotecommands.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "util/numtext.h"

namespace tgx {

namespace {

// The leading whole number of a text as a partner writes it: blanks, a sign and digits, the rest
// not read. No digits read as the number 0.
struct LeadingWhole {
    bool negative = false;
    std::string_view digits;
};

LeadingWhole leadingWhole(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    LeadingWhole n;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) n.negative = text[i++] == '-';
    size_t end = i;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    n.digits = text.substr(i, end - i);
    return n;
}

// The leading whole number; nothing where it has more digits than any index could.
std::optional<int> leadingIndex(std::string_view text) {
    const LeadingWhole n = leadingWhole(text);
    if (n.digits.size() > 9) return std::nullopt;
    int value = 0;
    for (char d : n.digits) value = value * 10 + (d - '0');
    return n.negative ? -value : value;
}

// The low 8 bits of the leading whole number, however many digits it has (a negative number's as
// two's complement holds them).
int leadingLowByte(std::string_view text) {
    const LeadingWhole n = leadingWhole(text);
    int low = 0;
    for (char d : n.digits) low = (low * 10 + (d - '0')) % 256;
    return n.negative ? (256 - low) % 256 : low;
}

}  // namespace

RemoteCommands ParseRemoteCommands(const std::string& text) {
    RemoteCommands c;
    if (const auto freq = RemoteValue(text, "Freq=")) {
        c.freqKey = true;
        const double hz = std::nearbyint(TextToDouble(*freq).value_or(0) * 1000000.0);
        if (hz >= kRemoteMinFreqHz && hz <= kRemoteMaxFreqHz) c.freqHz = static_cast<int32_t>(hz);
    }
    if (const size_t at = text.find("Adjust"); at != std::string::npos) {
        const size_t eq = text.find('=', at);
        if (eq != std::string::npos) {
            c.adjustKey = true;
            const auto index = leadingIndex(std::string_view(text).substr(at + 6, eq - at - 6));
            if (index && *index >= 0 && *index < kAdjustOptions) {
                c.adjustOption = static_cast<AdjustOption>(*index);
                c.adjustValue =
                    WrappedSetting(*c.adjustOption, leadingLowByte(std::string_view(text).substr(eq + 1)));
            }
        }
    }
    if (const size_t at = text.find("TXON "); at != std::string::npos) {
        c.txOnKey = true;
        if (at + 5 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 5])))
            c.txMode = text[at + 5] - '0';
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
        if (const auto p = leadingIndex(*pair); p && *p >= 0 && *p <= 2) c.pair = *p;
    }
    return c;
}

}  // namespace tgx
