/*
 * Looks up and appends register pairs, and turns the text of a device dump into such a list. The
 * parser keeps no state between calls: it rescans the whole text each time, so a caller passes the
 * returned text again with newer input added. Only an empty result means the list is complete.
 */
#include "core/parmlists.h"

namespace tgx {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Three decimal digits at `at`, or -1 when any of them is missing or no digit.
int threeDigits(std::string_view text, size_t at) {
    if (at + 3 > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + 3; ++i) {
        if (!isDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

int16_t FindParmPair(const ParmList& list, int16_t parmNumber, int16_t defaultValue) {
    for (const ParmPair& pair : list)
        if (pair.parmNumber == parmNumber) return pair.parmValue;
    return defaultValue;
}

void AddParmPair(ParmList& list, int16_t parmNumber, int16_t parmValue) {
    list.push_back({parmNumber, parmValue});
}

std::string ParseDeviceDump(ParmList& list, std::string_view reply, int16_t deviceNumber,
                            int16_t minLastIndex) {
    // The dump starts after the last header: a repeated request leaves two in the pending text.
    std::string headers[5];
    // The number may be padded with zero to four blanks after the word, so each spacing is
    // searched for.
    for (int k = 0; k < 5; ++k) headers[k] = ":Device" + std::string(k, ' ') + std::to_string(deviceNumber);
    size_t pos = 0;
    bool found = false;
    for (bool again = true; again;) {
        again = false;
        for (const std::string& header : headers) {
            const size_t at = reply.find(header, pos);
            if (at == std::string_view::npos) continue;
            pos = at + header.size();
            found = again = true;
            break;
        }
    }
    if (!found) return std::string(reply);
    // Checked before the list is cleared, so a dump still arriving leaves the earlier pairs in
    // place.
    if (reply.find("255:0", pos) == std::string_view::npos || reply.find(':', pos) == std::string_view::npos)
        return std::string(reply);

    list.clear();
    for (size_t colon = reply.find(':', pos); colon != std::string_view::npos;
         colon = reply.find(':', colon + 1)) {
        // "012:034" gives register 12, value 34. The colon >= 3 test keeps the unsigned
        // subtraction from wrapping.
        const int number = colon >= 3 ? threeDigits(reply, colon - 3) : -1;
        const int value = threeDigits(reply, colon + 1);
        // A malformed or cut pair ends the parse with the list already partly refilled.
        if (number < 0 || value < 0) return std::string(reply);
        AddParmPair(list, static_cast<int16_t>(number), static_cast<int16_t>(value));
    }
    // With minLastIndex 255 the list needs 256 pairs.
    if (!list.empty() && list.back().parmNumber == 255 && static_cast<int>(list.size()) - 1 >= minLastIndex)
        return {};
    return std::string(reply);
}

}  // namespace tgx
