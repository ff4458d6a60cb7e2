#include "deck/deckdump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/deckcodes.h"
#include "core/replies.h"
#include "core/rssiconv.h"
#include "core/specialfreqs.h"
#include "deck/synth.h"
#include "util/bytes.h"

namespace tgx {

namespace {

constexpr auto npos = std::string::npos;

int16_t signedByte(int16_t value) {
    return static_cast<int16_t>(value > 127 ? value - 256 : value);
}

int16_t clampWarp(int32_t warp) {
    return static_cast<int16_t>(std::clamp(warp, -128, 127));
}

// The data of the line that starts with `key` after `from`: up to the next CR (or the end).
struct Line {
    size_t dataStart = npos;
    size_t dataEnd = npos;
};

Line findLine(std::string_view section, std::string_view key, size_t from) {
    Line line;
    const size_t p = section.find(key, from);
    if (p == npos) return line;
    line.dataStart = p + key.size();
    line.dataEnd = section.find('\r', line.dataStart);
    if (line.dataEnd == npos) line.dataEnd = section.size();
    return line;
}

void decodeHeader(RadioInfo& radio, const std::array<int16_t, 1281>& b) {
    DecodeRadioTypeCode(radio, b[0]);
    radio.lowestFrequency = b[1] * 256 + b[2];
    radio.highestFrequency = b[3] * 256 + b[4];
    DecodeRangeCode(radio, b[5]);
    radio.rssiCal = signedByte(b[6]);
    radio.powerCal = b[7];
    for (int p = 0; p < 3; ++p) {
        radio.frontEndAdj[p] = b[8 + p];
        radio.modAdj[p] = b[11 + p];
        radio.powerAdj[p] = b[14 + p];
        radio.fcAdjust.RxMod8[p] = b[19 + p];
        radio.fcAdjust.RxMod5[p] = b[22 + p];
        radio.fcAdjust.TxMod8[p] = b[25 + p];
        radio.fcAdjust.TxMod5[p] = b[28 + p];
    }
    radio.rssiThreshold = RssiToRaw(b[17]);
    radio.specialChanFreqWarp = signedByte(b[18]);
    radio.q6x7Bw25kAvailable = b[31] & 1;
    radio.q6x7Bw12p5kAvailable = b[31] & 2;
    radio.q6x7Bw6p25kAvailable = b[31] & 4;
    radio.q657AltDevSet = b[32];
    radio.q657AltGainSet = b[33];
}

// Where the last deck header starts and ends: ":Radio Deck", zero to four blanks and the deck
// number, the first blank count that occurs after the previous find winning each round.
std::pair<size_t, size_t> lastHeader(std::string_view text, int16_t deckNumber) {
    std::pair<size_t, size_t> found{npos, npos};
    size_t pos = 0;
    for (bool again = true; again;) {
        again = false;
        for (int k = 0; k < 5; ++k) {
            const std::string header = ":Radio Deck" + std::string(k, ' ') + std::to_string(deckNumber);
            const size_t at = text.find(header, pos);
            if (at == npos) continue;
            pos = at + header.size();
            found = {at, pos};
            again = true;
            break;
        }
    }
    return found;
}

}  // namespace

std::string ParseRadioDeck(int16_t& linesFound, RadioInfo& radio, std::string_view reply, int16_t deckNumber,
                           int16_t minBytes, bool sixteenChannels, ByteSpan image) {
    const int n = sixteenChannels ? 16 : 1;
    std::string section = ExtractReplySection(reply, ":", "", static_cast<int16_t>(n + 2));
    if (section.empty()) return std::string(reply);
    // A repeated request leaves an earlier, incomplete dump in front of the one to read; the lines
    // are taken from the last header's line on, so the earlier dump cannot push them out.
    const size_t last = lastHeader(reply, deckNumber).first;
    if (last == npos) return section;
    const size_t lineStart = reply.find_last_of("\r\n", last);
    section = ExtractReplySection(reply.substr(lineStart == npos ? 0 : lineStart + 1), ":", "",
                                  static_cast<int16_t>(n + 2));
    const size_t pos = lastHeader(section, deckNumber).second;
    if (pos == npos) return section;

    // A line counts only when it carries a whole 40-byte block; a line cut short is still arriving.
    auto complete = [&section](const Line& line) {
        if (line.dataStart == npos) return false;
        const std::string_view data =
            std::string_view(section).substr(line.dataStart, line.dataEnd - line.dataStart);
        std::array<int16_t, kDeckBlockBytes> block{};
        return data.size() >= 80 && HexTextToIntArray(block, data, 0) >= kDeckBlockBytes;
    };
    std::vector<Line> lines;
    lines.push_back(findLine(section, "000:", pos));
    if (!complete(lines[0])) return section;
    const std::string pending = section;
    for (int c = 1; c <= n; ++c) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d:", c);
        if (c == n) section += "\r\n";  // the last line's CR may be missing
        Line line = findLine(section, key, lines.back().dataEnd);
        if (!complete(line)) return pending;
        lines.push_back(line);
        linesFound = static_cast<int16_t>(c);
    }

    // A fresh image for each parse, and each line's bytes at its own block, so that separators in
    // one line cannot shift the blocks after it.
    std::array<int16_t, 1281> bytes{};
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view data =
            std::string_view(section).substr(lines[i].dataStart, lines[i].dataEnd - lines[i].dataStart);
        std::array<int16_t, kDeckBlockBytes> block{};
        HexTextToIntArray(block, data, 0);
        std::copy(block.begin(), block.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(i) * kDeckBlockBytes);
        count += kDeckBlockBytes;
    }
    if (count < minBytes) return pending;
    std::copy_n(bytes.begin(), std::min(image.size(), static_cast<size_t>(count)), image.begin());

    decodeHeader(radio, bytes);
    bool sa7026 = false;
    for (int c = 0; c < n; ++c) {
        const int16_t* b = bytes.data() + kDeckBlockBytes * (1 + c);
        ChannelParms& ch = radio.channels[c];
        SynthBytes synth{};
        std::copy(b, b + kSynthBytes, synth.begin());
        if (synth[12] & 8) sa7026 = true;
        ch.rxFrequency = SynthToFreq(synth, radio.radioType, radio.radioRange, sa7026);
        ch.frontEndSet = b[13];
        ch.rxGainSet = b[14];
        std::copy(b + 15, b + 15 + kSynthBytes, synth.begin());
        if (synth[12] & 8) sa7026 = true;
        ch.txFrequency = SynthToFreq(synth, radio.radioType, radio.radioRange, sa7026);
        ch.modulationSet = b[28];
        ch.userPowerSet = b[29];
        ch.powerSet = b[30];
        ch.powerMeter = b[31];
        int32_t warp = b[32] - 128;
        ch.deviationSet = b[33];
        ch.deviationAdjust = b[34] != 0 ? b[34] : ch.deviationSet;
        ch.rxGainAdjust = b[35] != 0 ? b[35] : ch.rxGainSet;
        if (FindSpecialFreq(ch.rxFrequency, radio.radioType, radio.radioRange, radio.channelBandwidth) >= 0 ||
            FindSpecialFreq(ch.txFrequency, radio.radioType, radio.radioRange, radio.channelBandwidth) >= 0)
            warp -= radio.specialChanFreqWarp;
        ch.frequencyWarp = clampWarp(warp);
        if (c != 0 && ch.rxFrequency <= 0) ch = radio.channels[0];
    }
    radio.sa7026Synth = sa7026;
    return {};
}

}  // namespace tgx
