/*
 * Splits the command line into words and applies them first to last to the caller's mode flags,
 * gathering what the value switches ask for in a result. The flags change on the way, so order
 * matters: once a word has cleared the engineering flag, later debug, production and value words
 * do nothing.
 */
#include "shell/cmdline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/inifile.h"
#include "platform/msgbox.h"
#include "shell/version.h"

namespace tgx {

std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // is gathered.
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word may have no blank after it to end it.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

int32_t LeadingNumber(std::string_view text) {
    std::string s(text);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t digits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
    }
    // A sign or a point without a digit, as in "-.", counts as no number.
    if (digits == 0) return 0;
    // Only the scanned characters go to strtod, which would also take exponents and hexadecimal by
    // itself: "1e3" gives 1, not 1000.
    const double value = std::strtod(s.substr(i, j - i).c_str(), nullptr);
    const double rounded = std::nearbyint(value);
    // An out-of-range rate is no rate at all rather than a wrapped one.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(rounded);
}

namespace {

// The whole word must match, in the same letter case, after either switch character.
bool Is(const std::string& word, const char* name) {
    return word == std::string("/") + name || word == std::string("-") + name;
}

void ApplyValueSwitches(const std::string& word, CommandLineResult& result) {
    if (word.find("/DMP=") != std::string::npos || word.find("-DMP=") != std::string::npos) {
        // A rate below 1 baud is no rate: the ports keep their own, as for a value without a number.
        result.dmpBaudRate = std::max(LeadingNumber(word.substr(5)), 0);
        MsgBox("DMP Baud Rate = " + std::to_string(result.dmpBaudRate) + "!", MsgButtons::Ok, MsgIcon::None,
               kProgramTitle);
    }
    if (word.find("/ats=") != std::string::npos || word.find("-ats=") != std::string::npos) {
        result.atsFileName = word.substr(5);
        result.atsFileName = GetFolderPart(result.atsFileName) + "/" + GetFileNamePart(result.atsFileName);
        result.atsRun = true;
    }
}

}  // namespace

CommandLineResult ApplyCommandLine(std::string_view text, ModeFlags& flags) {
    CommandLineResult result;
    for (const std::string& word : SplitCommandLine(text)) {
        if (Is(word, "DebugTest")) {
            if (flags.engineering) flags.debug = true;
        } else if (Is(word, "FieldTest")) {
            // All three flags drop, so in "/FieldTest /DMP=9600" the second word is ignored and
            // the rate stays 0.
            flags = ModeFlags{};
        } else if (Is(word, "ProductionTest")) {
            if (flags.engineering) {
                // A debug flag set by an earlier word stays set.
                flags.engineering = false;
                flags.production = true;
            }
        } else if (flags.engineering) {
            ApplyValueSwitches(word, result);
        }
    }
    return result;
}

}  // namespace tgx
