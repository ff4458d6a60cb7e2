#include "core/replies.h"

#include <array>
#include <cstdlib>

#include "util/numtext.h"
#include "util/radioid.h"

namespace tgx {

namespace {

constexpr auto npos = std::string::npos;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// The text from `from` up to, not including, `to`; empty when the range is empty or outside.
std::string_view slice(std::string_view text, size_t from, size_t to) {
    if (from >= text.size() || to <= from) return {};
    return text.substr(from, to - from);
}

std::string_view digitRun(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && isDigit(text[end])) ++end;
    return slice(text, from, end);
}

// Step C of every parser: the section's final CR becomes a blank, or a blank is appended, so that
// every field, the last one included, ends in a blank.
// The section with its line end (CR, or CR LF) turned into one closing blank, so that the last
// word of a reply is never read with the line end inside it.
std::string workingText(std::string_view section) {
    while (!section.empty() && (section.back() == '\r' || section.back() == '\n')) section.remove_suffix(1);
    std::string work(section);
    work += ' ';
    return work;
}

// The unit number at the start of a text: leading blanks skipped, digits up to the first other
// character; no digits give 0, a number too large for 32 bits leaves `field` as it was.
void leadingNumber(std::string_view text, int32_t& field) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return;
    }
    field = static_cast<int32_t>(value);
}

template <typename Int>
void storeDecimal(std::string_view text, Int& field) {
    if (auto v = WireDecimal<Int>(text)) field = *v;
}

}  // namespace

template <typename Int>
std::optional<Int> WireDecimal(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    std::string plain;
    size_t i = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') plain += '-';
        i = 1;
    }
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        plain += c;
    }
    if (!digits || plain.size() > 40) return std::nullopt;
    return RoundToInt<Int>(std::strtod(plain.c_str(), nullptr));
}

template std::optional<int16_t> WireDecimal<int16_t>(std::string_view);
template std::optional<int32_t> WireDecimal<int32_t>(std::string_view);

std::string ExtractReplySection(std::string_view reply, std::string_view keyword, std::string_view terminator,
                                int16_t extraLines) {
    const size_t k = reply.find(keyword);
    if (k == npos || keyword.empty()) return {};
    size_t start = 0;
    if (k > 0 && isDigit(reply[k - 1])) {
        start = k - 1;
        while (start > 0 && isDigit(reply[start - 1])) --start;
    }
    // A negative line count has no meaning; it takes the section up to the next line end.
    const int cutAt = extraLines < 0 ? 1 : extraLines + 1;
    size_t end = reply.size();
    int crs = 0;
    size_t cut = npos;
    for (size_t i = start + 1; i < reply.size(); ++i) {
        if (reply[i] != '\r') continue;
        ++crs;
        if (crs == cutAt) cut = i;
        if (crs >= cutAt + 1) {
            end = cut;
            break;
        }
    }
    std::string section(reply.substr(start, end - start));
    section += terminator;
    return section;
}

namespace {

constexpr std::string_view kBannerWord = ":VANTORELL v";

// Whether the banner word at `at` opens its line: nothing but the unit number (and blanks) lies
// between it and the start of the text or the line end before it.
bool opensItsLine(std::string_view text, size_t at) {
    size_t start = at;
    while (start > 0 && isDigit(text[start - 1])) --start;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\0')) --start;
    return start == 0 || text[start - 1] == '\r' || text[start - 1] == '\n';
}

}  // namespace

std::string ParseVersionReply(VersionInfo& version, std::string_view reply) {
    // The banner is read only from a line of its own. Where the banner word follows the tail of
    // another reply on one line (another window's dump cut off mid-line, then the banner), the digits
    // before it run into that reply's and no unit number can be told from them: the line is passed
    // over once it has ended (its line end kept, so that what follows starts a line), and the next
    // banner is read whole.
    for (size_t at = reply.find(kBannerWord); at != npos && !opensItsLine(reply, at);
         at = reply.find(kBannerWord)) {
        const size_t end = reply.find_first_of("\r\n", at);
        if (end == npos) return std::string(reply);
        reply.remove_prefix(end);
    }
    std::string section = ExtractReplySection(reply, ":", "", 2);
    if (section.empty()) return std::string(reply);
    // Lines of another reply ahead of the banner (a late answer to an earlier request) are no part
    // of it: the banner is read from its own line, so that their text cannot pass for its fields.
    if (const size_t at = reply.find(kBannerWord); at != npos) {
        size_t start = at;
        while (start > 0 && isDigit(reply[start - 1])) --start;
        if (start > 0) section = ExtractReplySection(reply.substr(start), ":", "", 2);
    }
    const size_t banner = section.find(kBannerWord);
    if (banner == npos) return section;
    const size_t modelWord = section.find("Talvora-", banner + 1);
    // The serial number and comment follow the model word: the banner is whole at its line end.
    if (modelWord == npos || section.find('\r', modelWord) == npos) return section;
    std::string work = workingText(section);

    const int16_t boardRev = version.boardRev;
    version = VersionInfo{};
    version.boardRev = boardRev;

    const size_t q1 = work.find('"');
    if (q1 != npos) {
        const size_t q2 = work.rfind('"');
        if (q2 != npos && q2 > q1) version.comment = work.substr(q1 + 1, q2 - q1 - 1);
        work.resize(q1);
    }

    const size_t lastBlank = work.rfind(' ');
    if (lastBlank != npos && lastBlank > 0) {
        const size_t prevBlank = work.rfind(' ', lastBlank - 1);
        if (prevBlank != npos) {
            const std::string_view word = slice(work, prevBlank + 1, lastBlank);
            bool letters = true;
            for (char c : word) letters = letters && c >= 'A' && c <= 'P';
            if (letters) {
                version.serialNumber = AlphaToId(word);
                version.serialNumberFound = !word.empty();
                work.resize(prevBlank + 1);
            }
        }
    }

    const size_t model = work.find("Talvora-");
    if (model != npos) {
        const size_t blank = work.find(' ', model);
        if (blank != npos) {
            version.modemType = work.substr(model, blank - model);
            const std::string& m = version.modemType;
            if (m.find("Talvora-GX") != npos)
                version.modemTypeCode = 2;
            else if (m.find("Talvora-G") != npos)
                version.modemTypeCode = 1;
            else if (m.find("Talvora-K") != npos)
                version.modemTypeCode = 3;
            else if (m.find("Talvora-NVX") != npos)
                version.modemTypeCode = 4;
            else
                version.modemTypeCode = 5;
        } else {
            version.modemTypeCode = 5;
        }
        work.resize(model);
    } else {
        version.modemTypeCode = 5;
    }

    const size_t v = work.find('v');
    if (v != npos) {
        const size_t d1 = work.find('.', v + 1);
        if (d1 != npos) {
            storeDecimal(slice(work, v + 1, d1), version.firmwareMajorVersion);
            const size_t d2 = work.find('.', d1 + 1);
            size_t afterDigits;
            if (d2 == npos) {
                const std::string_view minor = digitRun(work, d1 + 1);
                storeDecimal(minor, version.firmwareMinorVersion);
                afterDigits = d1 + 1 + minor.size();
            } else {
                storeDecimal(slice(work, d1 + 1, d2), version.firmwareMinorVersion);
                const std::string_view revision = digitRun(work, d2 + 1);
                storeDecimal(revision, version.firmwareRevision);
                version.firmwareRevisionFound = true;
                afterDigits = d2 + 1 + revision.size();
            }
            const int32_t whole = version.firmwareMajorVersion * 100 + version.firmwareMinorVersion;
            if (whole >= INT16_MIN && whole <= INT16_MAX)
                version.firmwareVersion = whole + version.firmwareRevision / 100.0;
            // The suffix runs up to the blank before the model word.
            if (model != npos && model > 0)
                version.firmwareVersionString = slice(work, afterDigits, model - 1);
        }
        work.resize(v);
    }

    if (const size_t unit = work.find(":VANTORELL "); unit != npos)
        leadingNumber(std::string_view(work).substr(0, unit), version.shortId);
    return {};
}

std::optional<double> BannerSerialNumber(const VersionInfo& version) {
    // A modem leaves the factory with the serial number 0 ("P") until it is given its own: every
    // such modem says the same, and the number tells none of them apart.
    if (!version.serialNumberFound || version.serialNumber == kFactorySerialNumber) return std::nullopt;
    return version.serialNumber;
}

std::optional<double> RecordSerialNumber(const VersionInfo& version) {
    if (version.serialNumber == kFactorySerialNumber) return std::nullopt;
    return version.serialNumber;
}

bool ShowsNoModem(const VersionInfo& shown) {
    return shown.modemType.empty() && !shown.serialNumberFound && shown.serialNumber == 0;
}

bool ShowsModem(const VersionInfo& shown, const VersionInfo& onLine) {
    if (const auto serial = BannerSerialNumber(onLine)) return RecordSerialNumber(shown) == serial;
    return !RecordSerialNumber(shown) && shown.modemType == onLine.modemType &&
           shown.firmwareMajorVersion == onLine.firmwareMajorVersion &&
           shown.firmwareMinorVersion == onLine.firmwareMinorVersion &&
           shown.firmwareRevision == onLine.firmwareRevision &&
           shown.firmwareVersionString == onLine.firmwareVersionString;
}

bool NamesAnotherModem(const VersionInfo& record, const VersionInfo& onLine) {
    const std::optional<double> named = RecordSerialNumber(record);
    return named && named != BannerSerialNumber(onLine);
}

std::string ParseKeyedValueReply(VersionInfo& version, std::string_view reply) {
    // Another unit's line, and a repeat of the banner that came before the request, are passed
    // over: the revision comes from the first whole line of this unit, and until it has come the text
    // is kept. That line's value is the revision, or -1 when it is no number (a modem without one).
    std::string pending;
    for (size_t from = 0; from < reply.size();) {
        const std::string_view rest = reply.substr(from);
        const std::string section = ExtractReplySection(rest, ":", "", 2);
        if (section.empty()) break;
        const size_t colon = section.find(':');
        if (colon == npos) break;
        // Where the section starts in the text: at the unit number before the colon, else at once.
        const size_t keyAt = rest.find(':');
        const size_t sectionAt = keyAt > 0 && isDigit(rest[keyAt - 1]) ? keyAt - colon : 0;
        if (pending.empty()) pending = std::string(rest.substr(sectionAt));
        // The value is whole once the line that carries it has ended.
        size_t valueStart = colon + 1;
        while (valueStart < section.size() &&
               (section[valueStart] == '\0' || section[valueStart] == '\r' || section[valueStart] == '\n'))
            ++valueStart;
        const size_t lineEnd = section.find('\r', valueStart);
        if (lineEnd == npos) break;
        const auto unit = WireDecimal<int32_t>(std::string_view(section).substr(0, colon));
        std::string_view value = std::string_view(section).substr(valueStart, lineEnd - valueStart);
        value = value.substr(0, value.find_first_of("\r\n"));
        if (unit && *unit == version.shortId &&
            std::string_view(section).substr(0, lineEnd).find(kBannerWord) == npos) {
            version.boardRev = WireDecimal<int16_t>(value).value_or(-1);
            return {};
        }
        from += sectionAt + lineEnd + 1;
    }
    return pending.empty() ? std::string(reply) : pending;
}

std::string ParseListInfoReply(ListInfo& list, std::string_view reply) {
    const std::string section = ExtractReplySection(reply, ":", "", 2);
    if (section.empty()) return std::string(reply);
    size_t at = npos;
    for (const char* key : {" P=", " A=", " R=", " N=", " US=", " RT=", " MT=", " SM=", " T1=", " T2="}) {
        at = section.find(key, at == npos ? 0 : at + 1);
        if (at == npos) return section;
    }
    // The buffer fields follow: the reply is whole at its line end.
    if (section.find('\r', at) == npos) return section;
    std::string work = workingText(section);
    list = ListInfo{};

    // The value of a key: from after it to the next blank; the text is then cut before the key.
    auto take = [&work](std::string_view key, auto store) {
        const size_t k = work.find(key);
        if (k == npos) return;
        const size_t from = k + key.size();
        const size_t blank = work.find(' ', from);
        if (blank != npos) store(std::string_view(work).substr(from, blank - from));
        work.resize(k);
    };
    auto byte = [](int16_t& field) {
        return [&field](std::string_view v) { field = static_cast<int16_t>(HexToByte(v)); };
    };
    auto word = [](int32_t& field) { return [&field](std::string_view v) { field = HexToWord(v); }; };

    take("SB=", [&list](std::string_view v) {
        list.subBandMask = HexToWord(v);
        list.subBandMaskFound = true;
    });
    if (const size_t k = work.find("BF="); k != npos) {
        const size_t s = k + 3;
        const size_t slash = work.find('/', s);
        if (slash == npos) return work.substr(0, work.size() - 1);
        list.buffersFree = HexToWord(slice(work, s, slash));
        if (const size_t plus = work.find('+', s); plus != npos) {
            list.buffersFreeDeltaFound = true;
            list.buffersFreeDelta = HexToWord(slice(work, plus + 1, slash + 1));
        }
        if (const size_t blank = work.find(' ', slash); blank != npos)
            list.buffersTotal = HexToWord(slice(work, slash + 1, blank));
        work.resize(slash);
    }
    take("DM=", byte(list.diagsVer));
    take("RM=", byte(list.radioVer));
    take("PM=", byte(list.parmsVer));
    take("T2=", byte(list.txTurnOff));
    take("X", byte(list.txMultiplier));
    take("T1=", byte(list.txTurnOn));
    take("SM=", byte(list.stationMode));
    take("MT=", byte(list.maxTries));
    take("RT=", [&list](std::string_view v) { list.runningTime = HexToDWord(v) / 3.0; });
    take("US=", [&list](std::string_view v) {
        list.unitStatus = static_cast<int16_t>(HexToByte(v));
        const int s = list.unitStatus;
        list.romChecksumError = s & 1;
        list.ramChecksumError = s & 2;
        list.novRamCrcError = s & 4;
        list.txFuseError = s & 8;
        list.txSwrError = s & 16;
        list.novRamBatteryError = s & 32;
    });
    take("N=", word(list.noAcknowledges));
    take("R=", word(list.retriesSent));
    take("A=", word(list.packetsAccepted));
    take("P=", word(list.packetsSent));
    if (const size_t v = work.find('V'); v != npos) {
        const size_t d = work.find('.', v + 1);
        if (d != npos) {
            storeDecimal(slice(work, v + 1, d), list.majorVersion);
            storeDecimal(slice(work, d + 1, d + 3), list.minorVersion);
        }
        work.resize(v);
    }
    if (const size_t c = work.find(':'); c != npos) storeDecimal(slice(work, 0, c), list.shortId);
    return {};
}

std::string ParseCwidReply(CwidInfo& cwid, std::string_view reply) {
    const std::string section = ExtractReplySection(reply, ":", "", 2);
    if (section.empty()) return std::string(reply);
    constexpr std::string_view kKey = ":CWID is ";
    if (section.find(kKey) == npos) return section;
    std::string work = workingText(section);
    const size_t s = work.find(kKey) + kKey.size();
    const size_t c = work.find(',', s);
    if (c != npos) {
        storeDecimal(slice(work, s, c), cwid.interval);
        const size_t q = work.find(",\"");
        if (q != npos) {
            const size_t e = work.find("\",", q + 2);
            if (e != npos) {
                cwid.string = work.substr(q + 2, e - q - 2);
                return {};
            }
        }
    }
    // The received text, not the working copy: a blank appended here would land inside the reply
    // once the rest arrives, and the quoted text could then never be found.
    return section;
}

std::string ParseDeckTableReply(ByteSpan tableBytes, std::string_view reply, int16_t blockNumber) {
    const std::string section = ExtractReplySection(reply, ":", "", 2);
    if (section.empty()) return std::string(reply);
    const size_t deck = section.find(":Radio Deck ");
    if (deck == npos) return section;
    const size_t table = section.find(" Table", deck + 1);
    if (table == npos) return section;
    // The block stays pending until its address line has arrived whole: a header alone, or an
    // address line cut short, is not a handled block.
    const size_t lineEnd = section.find('\r', table);
    if (lineEnd == npos) return section;
    const size_t s = lineEnd + 1;
    const size_t c = section.find(':', s);
    if (c == npos) return section;
    std::string_view address = slice(section, s, c);
    if (address.size() > 4) address = address.substr(address.size() - 4);
    const int32_t start = HexToWord(address);
    if (start != static_cast<int32_t>(blockNumber) * 32) return section;
    // The data line is whole at its line end; before that its last byte may be half there.
    const size_t dataEnd = section.find('\r', c);
    if (dataEnd == npos) return section;
    const std::string_view data = slice(section, c + 1, dataEnd);
    std::array<int16_t, 32> block{};
    if (HexTextToIntArray(block, data, 0) < static_cast<int>(block.size())) return section;
    HexTextToIntArray(tableBytes, data, start);
    return {};
}

}  // namespace tgx
