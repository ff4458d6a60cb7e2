/*
 * Decodes the text a bootloader sends and builds the block frames for writing its flash. Both
 * parsers return the text unchanged, with their outputs untouched, while it lacks the marks they
 * look for, and return an empty string once they have taken it. FlashBlockFrame goes the other
 * way: it packs a sector number and data, appends the checksum from FlashBlockCrc and escapes the
 * control bytes.
 */
#include "programming/bootloader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "util/text.h"

namespace tgx {

namespace {

// A whole number of at most 32767, blanks around it allowed; 0 for anything else.
int16_t SmallInt(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // One sign is accepted, after the leading blanks; a second one is not a digit and gives 0.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return 0;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
        // Checking after each digit keeps `v` at 327679 or below, so a long run of digits cannot
        // overflow it.
        if (v > 32767) return 0;
    }
    return static_cast<int16_t>(negative ? -v : v);
}

// The run of digits from `pos`; `end` ends up just behind it.
int16_t DigitRun(const std::string& s, size_t pos, size_t& end) {
    // With no digit at `pos`, `end` stays at `pos` and the value is 0.
    end = pos;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    return SmallInt(std::string_view(s).substr(pos, end - pos));
}

// One character that is not a hex digit makes the whole value 0. Eight digits fill the result;
// "1F" gives 1 * 16 + 15 = 31.
uint32_t HexValue(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u)) return 0;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(u) ? u - '0' : std::toupper(u) - 'A' + 10);
    }
    return v;
}

// Digits that are the bytes of the number in memory order, least significant byte first.
uint32_t HexBytes(std::string_view s) {
    uint32_t v = 0;
    for (size_t i = 0; i + 2 <= s.size(); i += 2) {
        const uint32_t byte = HexValue(s.substr(i, 2));
        // `i` counts digits, two to a byte, so 4 * i is the shift in bits: "3412" gives 0x34 |
        // 0x12 << 8 = 0x1234.
        v |= byte << (4 * i);
    }
    return v;
}

}  // namespace

// From "Bootloader v1.02.03" it takes the name "Bootloader", major 1, minor 2 and revision 3. With
// `requirePrompt` the text is not taken until a '>' follows the version mark.
std::string ParseBootBanner(BootBanner& banner, const std::string& text, bool requirePrompt) {
    if (text.size() < 20) return text;
    const size_t p = text.find("Bootloader");
    if (p == std::string::npos) return text;
    size_t q = text.find('v', p + 10);
    if (q == std::string::npos) q = text.find('V', p + 10);
    if (q == std::string::npos) return text;
    if (requirePrompt && text.find('>', q + 1) == std::string::npos) return text;

    banner = BootBanner{};
    banner.bannerName = text.substr(p, q - p - 1);
    const size_t d1 = text.find('.', q + 1);
    // The text counts as taken even without a version number; only the name is filled in.
    if (d1 == std::string::npos) return "";
    banner.majorVersion = SmallInt(std::string_view(text).substr(q + 1, d1 - q - 1));
    size_t e = 0;
    const size_t d2 = text.find('.', d1 + 1);
    if (d2 == std::string::npos) {
        banner.minorVersion = DigitRun(text, d1 + 1, e);
    } else {
        banner.minorVersion = SmallInt(std::string_view(text).substr(d1 + 1, d2 - d1 - 1));
        banner.revision = DigitRun(text, d2 + 1, e);
        banner.revisionFound = true;
    }
    // Packs the parts into one comparable number: 1.02.03 becomes 100 + 2 + 0.03 = 102.03.
    banner.version = banner.majorVersion * 100.0 + banner.minorVersion + banner.revision / 100.0;
    if (const size_t blank = text.find(' ', e); blank != std::string::npos)
        banner.versionSuffix = text.substr(e, blank - e);
    for (size_t i = e + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The banner text ends at the first character outside printable ASCII, such as the CR.
        if (c < ' ' || c > '~') break;
        banner.bannerText += static_cast<char>(c);
    }
    return "";
}

// The statistics are expected on the first line, ahead of the line with the banner, and a '>' must
// follow both.
std::string ParseFlashStats(FlashStats& stats, BankStatsList& banks, const std::string& text) {
    if (text.size() < 200) return text;
    const size_t word = text.find("Bootloader");
    if (word == std::string::npos) return text;
    const size_t bannerEnd = text.find('\r', word);
    if (bannerEnd == std::string::npos || text.find('>', bannerEnd + 1) == std::string::npos) return text;
    const size_t firstCr = text.find('\r');
    if (firstCr >= bannerEnd) return text;

    std::string line = text.substr(0, firstCr);
    // Drops a prompt near the start of the line, together with whatever precedes it.
    if (const size_t gt = line.find('>'); gt != std::string::npos && gt < 14) line.erase(0, gt + 1);
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A closing slash lets the last group be measured by the same search as the others.
    if (line.empty() || line.back() != '/') line += '/';
    const std::string_view l(line);

    stats = FlashStats{};
    for (size_t b = 0; b < banks.size(); ++b) {
        banks[b] = BankStats{};
        // A bank keeps its own index as its number unless its second group is read below.
        banks[b].logicalBankNumber = static_cast<int16_t>(b);
    }
    size_t pos = 0;  // the character before the next group
    // The header counts only when its slash stands right behind 20 digits.
    if (line.find('/', 1) == 20) {
        stats.productCode = static_cast<int16_t>(HexValue(l.substr(0, 2)));
        stats.bootInterfaceVersion = static_cast<int16_t>(HexValue(l.substr(2, 2)));
        stats.banksOfFlash = static_cast<int16_t>(HexValue(l.substr(4, 2)));
        stats.sectorsPerBank = static_cast<int32_t>(HexValue(l.substr(6, 4)));
        stats.bytesPerSector = static_cast<int32_t>(HexValue(l.substr(10, 4)));
        stats.startAddress = static_cast<int32_t>(HexValue(l.substr(14, 4)));
        stats.firstBank = static_cast<int16_t>(HexValue(l.substr(18, 2)));
        pos = 20;
    }
    // The reported bank count is capped by the room in `banks`.
    const int count = std::min<int>(stats.banksOfFlash, static_cast<int>(banks.size()));
    for (int b = 0; b < count; ++b) {
        pos += 1;
        // Each bank has a group of 8 digits and one of 36. With the header's slash at 20 the first
        // group spans 21 to 28 and its slash is at 29. A wrong length ends the loop, and the
        // remaining banks keep their defaults.
        if (line.find('/', pos + 1) != pos + 8) break;
        BankStats& k = banks[static_cast<size_t>(b)];
        k.crcBootCalc = HexBytes(l.substr(pos, 8));
        pos += 9;
        if (line.find('/', pos + 1) != pos + 36) break;
        const std::string_view f = l.substr(pos, 36);
        k.crcValid = static_cast<int16_t>(HexValue(f.substr(0, 2)));
        k.crcLoadCalc = HexValue(f.substr(2, 8));
        // Fields read with HexBytes arrive low byte first, those read with HexValue high digit
        // first; mixing them up swaps the bytes.
        k.codeLength = static_cast<int32_t>(HexBytes(f.substr(10, 4)));
        for (size_t r = 0; r < 4; ++r) k.bankRev[r] = static_cast<int16_t>(HexValue(f.substr(14 + 2 * r, 2)));
        k.exeStartAddress = static_cast<int32_t>(HexBytes(f.substr(22, 4)));
        k.nmiVectorAddress = static_cast<int32_t>(HexBytes(f.substr(26, 4)));
        k.banksForProgram = static_cast<int16_t>(HexValue(f.substr(30, 2)));
        k.logicalBankNumber = static_cast<int16_t>(HexValue(f.substr(32, 2)));
        k.productCode = static_cast<int16_t>(HexValue(f.substr(34, 2)));
        pos += 36;
    }
    return "";
}

std::string BootVersionLine(const BootBanner& banner) {
    char digits[16];
    std::string line = banner.bannerName + " V" + std::to_string(banner.majorVersion) + ".";
    // Two digits restore the leading zero lost in parsing, so minor 2 prints as "02".
    std::snprintf(digits, sizeof digits, "%02d", banner.minorVersion);
    line += digits;
    if (banner.revisionFound) {
        std::snprintf(digits, sizeof digits, "%02d", banner.revision);
        line += std::string(".") + digits;
    }
    return Latin1AsUtf8(line + banner.versionSuffix + " " + banner.bannerText);
}

// Bitwise CRC-32 with the reflected polynomial and no final inversion, so the result of one piece
// can be passed as `start` for the next.
uint32_t FlashBlockCrc(std::string_view bytes, uint32_t start) {
    uint32_t c = start;
    for (char ch : bytes) {
        c ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

std::string FlashBlockFrame(int32_t sector, std::string_view data) {
    std::string payload;
    payload.reserve(data.size() + 2);
    payload += static_cast<char>(sector & 255);
    payload += static_cast<char>((sector >> 8) & 255);
    payload.append(data);
    // Covers the sector number and the data before escaping; its four bytes follow low byte first.
    const uint32_t crc = FlashBlockCrc(payload);
    for (int k = 0; k < 4; ++k) payload += static_cast<char>((crc >> (8 * k)) & 255);

    std::string frame(1, 'W');
    frame.reserve(payload.size() + 16);
    for (char ch : payload) {
        // 0x03 ends the frame, so inside the payload it gets 0x10 in front, as do 0x10 itself and
        // 0x18. Sector 259 has the bytes 03 01 and goes out as 10 03 01. The leading 'W' and the
        // closing 0x03 stay unescaped.
        if (ch == 0x03 || ch == 0x10 || ch == 0x18) frame += '\x10';
        frame += ch;
    }
    frame += '\x03';
    return frame;
}

}  // namespace tgx
