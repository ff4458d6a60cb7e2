// The reply parsers: real reply texts, each also fed in two pieces split at every position, the
// way a reading window collects messages into its pending text.
#include "core/replies.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "util/radioid.h"

using namespace tgx;

namespace {

// Feeds `reply` whole, then split in two at every position; each split must end with the parser
// done, and the outcome must equal the whole parse whether or not the first piece was kept pending.
template <typename Record>
void expectPendingProtocol(const std::string& reply, const Record& start,
                           const std::function<std::string(Record&, const std::string&)>& parse) {
    Record whole = start;
    ASSERT_EQ(parse(whole, reply), "");
    for (size_t i = 1; i < reply.size(); ++i) {
        Record r = start;
        std::string pending = parse(r, reply.substr(0, i));
        if (pending.empty()) {
            // Taken as complete from the first piece: it must not have lost what was still coming.
            EXPECT_EQ(r, whole) << "complete after only " << i << " characters";
            continue;
        }
        pending += reply.substr(i);
        EXPECT_EQ(parse(r, pending), "") << "split at " << i;
        EXPECT_EQ(r, whole) << "split at " << i;
    }
}

}  // namespace

TEST(ExtractReplySection, FindsTheLinesOfOneReply) {
    EXPECT_EQ(ExtractReplySection("no keyword here", ":", "X", 2), "");
    EXPECT_EQ(ExtractReplySection("junk 0042:abc\r", ":", "", 2), "0042:abc\r");
    EXPECT_EQ(ExtractReplySection("junk\r\n:abc\r", ":", "", 2), "junk\r\n:abc\r");
    EXPECT_EQ(ExtractReplySection(":abc", ":", " ", 2), ":abc ");
    EXPECT_EQ(ExtractReplySection("1:a\r2\r3\r", ":", "", 2), "1:a\r2\r3\r");
    EXPECT_EQ(ExtractReplySection("1:a\r2\r3\r4\r", ":", "", 2), "1:a\r2\r3");
    EXPECT_EQ(ExtractReplySection("1:a\r2\r3\r4\r", ":", ",", 0), "1:a,");
    EXPECT_EQ(ExtractReplySection("1:a\r2\r3\r", ":", "", -5), "1:a");
}

TEST(ParseVersionReply, Banners) {
    struct Case {
        std::string reply;
        VersionInfo expected;
    };
    auto v = [](int32_t id, const char* type, int32_t code, int16_t major, int16_t minor, int16_t rev,
                bool found, double fw, const char* suffix, std::optional<double> serial,
                const char* comment) {
        VersionInfo r;
        r.shortId = id;
        r.modemType = type;
        r.modemTypeCode = code;
        r.firmwareMajorVersion = major;
        r.firmwareMinorVersion = minor;
        r.firmwareRevision = rev;
        r.firmwareRevisionFound = found;
        r.firmwareVersion = fw;
        r.firmwareVersionString = suffix;
        r.serialNumber = serial.value_or(0);
        r.serialNumberFound = serial.has_value();
        r.comment = comment;
        r.boardRev = 7;
        return r;
    };
    const Case cases[] = {
        {"001:VANTORELL v2.21.03 Talvora-GX ABCD \"Pump 4\"\r\n",
         v(1, "Talvora-GX", 2, 2, 21, 3, true, 221.03, "", AlphaToId("ABCD"), "Pump 4")},
        {"7:VANTORELL v2.04Beta Talvora-G P \"a \"quoted\" note\"\r",
         v(7, "Talvora-G", 1, 2, 4, 0, false, 204, "Beta", 0, "a \"quoted\" note")},
        // A word of other letters is no serial number, and neither is none at all: the record says so.
        {"012:VANTORELL v3.01 Talvora-K ABZ \"x\"\r",
         v(12, "Talvora-K", 3, 3, 1, 0, false, 301, "", std::nullopt, "x")},
        {"001:VANTORELL v2.21.03 Talvora-GX \"x\"\r",
         v(1, "Talvora-GX", 2, 2, 21, 3, true, 221.03, "", std::nullopt, "x")},
        {"001:VANTORELL v2.21.03 Talvora-GX  \"x\"\r",
         v(1, "Talvora-GX", 2, 2, 21, 3, true, 221.03, "", std::nullopt, "x")},
        // Without a comment the serial number is the last word, the line end not part of it.
        {"001:VANTORELL v1.02 Talvora-NVX AB\r\n",
         v(1, "Talvora-NVX", 4, 1, 2, 0, false, 102, "", AlphaToId("AB"), "")},
        {"001:VANTORELL v1.02 Talvora-XL9 B \"c\"\r",
         v(1, "Talvora-XL9", 5, 1, 2, 0, false, 102, "", 2, "c")},
        // "Talvora-" only inside the comment: no model word.
        {"001:VANTORELL v1.02 A \"Talvora-G\"\r", v(1, "", 5, 1, 2, 0, false, 102, "", 1, "Talvora-G")},
        // The 16-bit part overflows: no version number, the fields still stand.
        {"001:VANTORELL v400.00 Talvora-GX A \"\"\r", v(1, "Talvora-GX", 2, 400, 0, 0, false, 0, "", 1, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        VersionInfo start;
        start.boardRev = 7;
        start.shortId = 99;
        start.comment = "old";
        expectPendingProtocol<VersionInfo>(c.reply, start, ParseVersionReply);
        VersionInfo r = start;
        EXPECT_EQ(ParseVersionReply(r, c.reply), "");
        EXPECT_EQ(r, c.expected);
    }
}

// Only a serial number that tells one modem from another identifies it: the factory's "P" is
// every new modem's.
TEST(BannerSerialNumber, OnlyASerialOfItsOwn) {
    const struct {
        const char* serialWord;
        std::optional<double> serial;
    } cases[] = {{"ABCD", AlphaToId("ABCD")}, {"AP", 16},        {"A", 1}, {"P", std::nullopt},
                 {"PPP", std::nullopt},       {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serialWord);
        VersionInfo r;
        ASSERT_EQ(
            ParseVersionReply(r, std::string("001:VANTORELL v2.21 Talvora-GX ") + c.serialWord + " \"x\"\r"),
            "");
        EXPECT_EQ(BannerSerialNumber(r), c.serial);
    }
    EXPECT_EQ(BannerSerialNumber(VersionInfo{}), std::nullopt);
}

// The banner is read from its own line whatever came before it in the collected text: a line where
// another reply runs into the banner word is passed over, and the next whole banner is read.
TEST(ParseVersionReply, OnlyFromItsOwnLine) {
    const std::string banner = "007:VANTORELL v2.10 Talvora-GX AB \"c\"\r";
    using namespace std::string_literals;
    const struct {
        std::string before;
        bool readFromFirst;  // else only a second banner, the resend's, is read
    } cases[] = {
        {"", true},
        {"001:Device  2\r", true},                   // a whole earlier reply
        {"011:014\r\n", true},                       // a dump's last line, ended
        {"001:Ok\r \0"s, true},                      // blank and NUL before the unit number
        {"001:Device  0\r000:001, 011:014", false},  // a dump cut off mid-line
        {"011:014", false},                          // the cut-off tail alone
    };
    for (const auto& c : cases) {
        const std::string& before = c.before;
        SCOPED_TRACE(testing::PrintToString(before));
        VersionInfo r;
        r.shortId = 99;
        const std::string first = ParseVersionReply(r, before + banner);
        if (c.readFromFirst) {
            EXPECT_EQ(first, "");
            expectPendingProtocol<VersionInfo>(before + banner, VersionInfo{}, ParseVersionReply);
        } else {
            EXPECT_NE(first, "");
            EXPECT_EQ(r.shortId, 99);  // untouched
            // Wherever the text is split into the messages it came in.
            const std::string whole = before + banner;
            for (size_t i = 1; i < whole.size(); ++i) {
                VersionInfo split;
                split.shortId = 99;
                const std::string pending = ParseVersionReply(split, whole.substr(0, i));
                EXPECT_NE(ParseVersionReply(split, pending + whole.substr(i)), "") << "split at " << i;
                EXPECT_EQ(split.shortId, 99) << "split at " << i;
            }
            // The line passed over ended with its line end: a banner after it is read whole.
            EXPECT_EQ(ParseVersionReply(r, first + banner), "");
        }
        EXPECT_EQ(r.shortId, 7);
        EXPECT_EQ(r.firmwareMinorVersion, 10);
        EXPECT_EQ(r.serialNumber, AlphaToId("AB"));
        EXPECT_EQ(r.comment, "c");
    }
}

TEST(ParseVersionReply, ForeignTextIsKeptAndRecordUntouched) {
    VersionInfo r;
    r.comment = "keep";
    EXPECT_EQ(ParseVersionReply(r, "no colon yet"), "no colon yet");
    EXPECT_EQ(ParseVersionReply(r, "001:VANTORELL v2.2"), "001:VANTORELL v2.2");
    EXPECT_EQ(ParseVersionReply(r, "xx 001:OK\r"), "001:OK\r");  // the reply's own lines
    EXPECT_EQ(r.comment, "keep");
}

// A late reply ahead of the banner lends it none of its text.
TEST(ParseVersionReply, EarlierReplyAheadOfTheBanner) {
    VersionInfo r;
    EXPECT_EQ(ParseVersionReply(r, "001:Device  2\r001:VANTORELL v2.21.03 Talvora-GX AB \"c\"\r"), "");
    EXPECT_EQ(r.firmwareMajorVersion, 2);
    EXPECT_EQ(r.firmwareMinorVersion, 21);
    EXPECT_EQ(r.shortId, 1);
    EXPECT_EQ(r.comment, "c");
}

TEST(ParseKeyedValueReply, BoardRevisionOfTheAddressedUnit) {
    VersionInfo v;
    v.shortId = 1;
    v.boardRev = 9;
    expectPendingProtocol<VersionInfo>("001:3\r\n", v, ParseKeyedValueReply);
    EXPECT_EQ(ParseKeyedValueReply(v, "001:3\r\n"), "");
    EXPECT_EQ(v.boardRev, 3);
    EXPECT_EQ(ParseKeyedValueReply(v, "002:4\r"), "002:4\r");  // another unit
    EXPECT_EQ(v.boardRev, 3);
    EXPECT_EQ(ParseKeyedValueReply(v, "001:\r\n12\r"), "");
    EXPECT_EQ(v.boardRev, 12);
    // A repeat of the banner, another unit's line: passed over for the revision line after them.
    EXPECT_EQ(ParseKeyedValueReply(v, "001:VANTORELL v2.21 Talvora-GX\r\n002:4\r001:5\r"), "");
    EXPECT_EQ(v.boardRev, 5);
    EXPECT_EQ(ParseKeyedValueReply(v, "001:7\r\n001:VANTORELL v2.21 Talvora-GX\r\n"), "");
    EXPECT_EQ(v.boardRev, 7);
    // This unit's line without a number is a modem without a revision: the read goes on with -1.
    for (const char* none : {"001:N/A\r\n", "001:x\r", "001: \r"}) {
        v.boardRev = 12;
        EXPECT_EQ(ParseKeyedValueReply(v, none), "") << none;
        EXPECT_EQ(v.boardRev, -1) << none;
    }
}

TEST(ParseListInfoReply, FullReply) {
    const std::string reply =
        "001: V2.04 P=0010 A=000F R=0002 N=0001 US=3F RT=0000012C MT=05 SM=01 T1=0A X02 T2=0C PM=01 RM=00 "
        "DM=02 BF=0010+0003/0020 SB=00FF\r\n";
    ListInfo start;
    start.txFuseError = true;
    expectPendingProtocol<ListInfo>(reply, start, ParseListInfoReply);
    ListInfo l = start;
    ASSERT_EQ(ParseListInfoReply(l, reply), "");
    EXPECT_EQ(l.shortId, 1);
    EXPECT_EQ(l.majorVersion, 2);
    EXPECT_EQ(l.minorVersion, 4);
    EXPECT_EQ(l.packetsSent, 16);
    EXPECT_EQ(l.packetsAccepted, 15);
    EXPECT_EQ(l.retriesSent, 2);
    EXPECT_EQ(l.noAcknowledges, 1);
    EXPECT_EQ(l.unitStatus, 63);
    EXPECT_TRUE(l.romChecksumError && l.ramChecksumError && l.novRamCrcError && l.txFuseError &&
                l.txSwrError && l.novRamBatteryError);
    EXPECT_DOUBLE_EQ(l.runningTime, 100.0);
    EXPECT_EQ(l.maxTries, 5);
    EXPECT_EQ(l.stationMode, 1);
    EXPECT_EQ(l.txTurnOn, 10);
    EXPECT_EQ(l.txMultiplier, 2);
    EXPECT_EQ(l.txTurnOff, 12);
    EXPECT_EQ(l.parmsVer, 1);
    EXPECT_EQ(l.radioVer, 0);
    EXPECT_EQ(l.diagsVer, 2);
    EXPECT_EQ(l.buffersFree, 16);
    EXPECT_TRUE(l.buffersFreeDeltaFound);
    EXPECT_EQ(l.buffersFreeDelta, 3);
    EXPECT_EQ(l.buffersTotal, 32);
    EXPECT_TRUE(l.subBandMaskFound);
    EXPECT_EQ(l.subBandMask, 255);
}

TEST(ParseListInfoReply, ShortAndIncompleteReplies) {
    ListInfo l;
    l.maxTries = 3;
    const std::string noT2 = "001: V2.04 P=0010 A=000F R=0002 N=0001 US=00 RT=00000000 MT=05 SM=01 T1=0A\r";
    EXPECT_EQ(ParseListInfoReply(l, noT2), noT2);
    EXPECT_EQ(l.maxTries, 3);
    // Cut inside "BF=": the text comes back and the record is not touched until the line is whole.
    const std::string cut =
        "001: V2.04 P=0010 A=000F R=0002 N=0001 US=00 RT=00000000 MT=05 SM=01 T1=0A X02 T2=0C PM=01 RM=00 "
        "DM=02 BF=00";
    EXPECT_EQ(ParseListInfoReply(l, cut), cut);
    EXPECT_EQ(l.maxTries, 3);
    EXPECT_FALSE(l.romChecksumError);
    // No "+" delta, no sub-band mask.
    const std::string plain =
        "001: V2.04 P=0010 A=000F R=0002 N=0001 US=00 RT=00000000 MT=05 SM=01 T1=0A X02 T2=0C PM=01 RM=00 "
        "DM=02 BF=0010/0020\r";
    EXPECT_EQ(ParseListInfoReply(l, plain), "");
    EXPECT_FALSE(l.buffersFreeDeltaFound);
    EXPECT_FALSE(l.subBandMaskFound);
    EXPECT_EQ(l.buffersTotal, 32);
}

TEST(ParseCwidReply, IntervalAndText) {
    const std::string reply = "001:CWID is  005,\"KX1ABC\",K\r\n";
    expectPendingProtocol<CwidInfo>(reply, CwidInfo{}, ParseCwidReply);
    CwidInfo c;
    ASSERT_EQ(ParseCwidReply(c, reply), "");
    EXPECT_EQ(c.interval, 5);
    EXPECT_EQ(c.string, "KX1ABC");
    CwidInfo cut;
    // The pending text comes back as received, so the rest of the reply still completes it.
    EXPECT_EQ(ParseCwidReply(cut, "001:CWID is  030,"), "001:CWID is  030,");
    EXPECT_EQ(cut.interval, 30);
    EXPECT_EQ(ParseCwidReply(cut, "001:CWID is  030,\"AB\""), "001:CWID is  030,\"AB\"");
    EXPECT_EQ(ParseCwidReply(cut, "001:CWID is  030,\"AB\",K\r"), "");
    EXPECT_EQ(cut.string, "AB");
    EXPECT_EQ(ParseCwidReply(cut, "001:OK\r"), "001:OK\r");
}

TEST(ParseDeckTableReply, OneBlock) {
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += ByteToHex(static_cast<int16_t>(i + 100));
    const std::string reply = "001:Radio Deck 0 Table \r0020:" + hex + "\r\n";
    auto parse = [](std::array<int16_t, 800>& bytes, const std::string& text) {
        return ParseDeckTableReply(bytes, text, 1);
    };
    expectPendingProtocol<std::array<int16_t, 800>>(reply, {}, parse);
    std::array<int16_t, 800> bytes{};
    ASSERT_EQ(ParseDeckTableReply(bytes, reply, 1), "");
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(bytes[32], 100);
    EXPECT_EQ(bytes[63], 131);
    EXPECT_EQ(bytes[64], 0);
    // The emulator ends its header line without the blank after "Table".
    std::array<int16_t, 800> emu{};
    EXPECT_EQ(ParseDeckTableReply(emu, "001:Radio Deck 0 Table\r0020:" + hex + "\r", 1), "");
    EXPECT_EQ(emu, bytes);
}

TEST(ParseDeckTableReply, OtherOrIncompleteBlocksStayPending) {
    std::array<int16_t, 800> bytes{};
    const std::string other = "001:Radio Deck 0 Table \r0040:" + std::string(64, '1') + "\r";
    EXPECT_EQ(ParseDeckTableReply(bytes, other, 1), other);
    EXPECT_EQ(ParseDeckTableReply(bytes, "001:Radio Deck 0 Table \r", 1), "001:Radio Deck 0 Table \r");
    EXPECT_EQ(ParseDeckTableReply(bytes, "001:Radio Deck 0 Table \r00", 1), "001:Radio Deck 0 Table \r00");
    const std::string halfData = "001:Radio Deck 0 Table \r0020:" + std::string(40, '1') + "\r";
    EXPECT_EQ(ParseDeckTableReply(bytes, halfData, 1), halfData);
    EXPECT_EQ(bytes, (std::array<int16_t, 800>{}));
}
