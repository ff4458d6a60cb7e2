// The parsers of the modem's measurement replies, under a point and a comma locale: the modem
// writes "." whatever the user's separator.
#include "diagnostics/diagreplies.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "userlocale.h"

namespace tgx {
// Feeds literal modem replies to the parsers and compares what comes back, each test running once
// with a point and once with a comma as the user's decimal separator. The full diagnostics tests
// start from one good reply and the record it should give; small helpers then cut, swap or
// lower-case parts of that text to make the variants. Single-value replies are checked from tables
// that pair a text with its parser and result. This printer lets GoogleTest show a mismatching
// record field by field instead of as raw bytes.
void PrintTo(const DiagValues& v, std::ostream* os) {
    *os << "{unit " << v.unitId << ", fwd " << v.fwdPower << ", rev " << v.revPower << ", rssi " << v.rssi
        << ", remote " << v.remoteRssi << ", temp " << v.temperature << ", supply " << v.supply << ", peak "
        << v.peak << ", ext " << v.ext1 << "/" << v.ext2 << ", " << v.goodCount << "/" << v.totalCount << "}";
}
}  // namespace tgx

using namespace tgx;

namespace {

const std::string kDiagReply =
    "005:Unit ID=005,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,TEMP=+025,SWB+=13.8,PEAK=01.2,"
    "EXT1=00.4,EXT2=12.0,Good=012,Total=015";

// The record holds whole numbers, so values with one decimal are kept in tenths: FPWR=04.5 gives
// 45, SWB+=13.8 gives 138 and EXT1=00.4 gives 4. RSSI, temperature and the counts are taken as
// they stand.
DiagValues exampleValues() {
    DiagValues v;
    v.unitId = 5;
    v.fwdPower = 45;
    v.revPower = 2;
    v.rssi = -85;
    v.remoteRssi = -90;
    v.temperature = 25;
    v.supply = 138;
    v.peak = 12;
    v.ext1 = 4;
    v.ext2 = 120;
    v.goodCount = 12;
    v.totalCount = 15;
    return v;
}

// The part must occur in the text. If it doesn't, erase throws out_of_range, so a misspelt part
// can't pass as a test of the unchanged reply.
std::string without(std::string text, const std::string& part) {
    text.erase(text.find(part), part.size());
    return text;
}

// Swaps the first occurrence only, and throws like the helper above when there is none.
std::string replaced(std::string text, const std::string& part, const std::string& by) {
    return text.replace(text.find(part), part.size(), by);
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class DiagReplies : public ::testing::TestWithParam<const char*> {
  protected:
    // Built before each test body and destroyed after it, so the separator is in force for the
    // whole test.
    test::UserLocale locale{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Locales, DiagReplies, ::testing::Values(".", ","));

// Each parser has its own failure value, and the table pins them: an unreadable RSSI number gives
// -130 but a reply of the wrong form gives 0, while a wrong key gives -1 for raw RSSI and raw
// power and -1000 for raw temperature.
TEST_P(DiagReplies, SingleValueReplies) {
    struct Case {
        const char* reply;
        int16_t (*parse)(std::string_view);
        int16_t expected;
    };
    // Raw values are hexadecimal: 5a is 90, A5 is 165 and 3C is 60. The first row names Case so
    // that the type of the list can be deduced.
    for (const Case& c : {
             Case{"005:RSSI: -85 Dbm", ParseRssiReply, -85},
             {"005:RSSI: -85 Dbm\r\n", ParseRssiReply, -85},
             {"005:RSSI: xx Dbm", ParseRssiReply, -130},
             {"005:RSSI: -85", ParseRssiReply, 0},
             {"005 RSSI -85 Dbm", ParseRssiReply, 0},  // no ":" at all
             {"005:Raw_RSSI: 5a", ParseRawRssiReply, 90},
             {"005:Raw_RSSI:", ParseRawRssiReply, 0},
             {"005:RSSI: -85 Dbm", ParseRawRssiReply, -1},
             {"005:Raw_Temperature: A5", ParseRawTempReply, 165},
             {"005:Raw_Temperature: A5\r\n", ParseRawTempReply, 165},
             {"005:Temperature: A5", ParseRawTempReply, -1000},
             {"005:Raw_Forward Power: 3C", ParseRawPowerReply, 60},
             {"005:Forward Power: 3C", ParseRawPowerReply, -1},
         })
        EXPECT_EQ(c.parse(c.reply), c.expected) << c.reply;
}

// The unit word is required and must follow a plain decimal number, so a missing Watts, a comma or
// an exponent gives -1, even where the user's own separator is a comma.
TEST_P(DiagReplies, PowerAndPeakReplies) {
    struct Case {
        const char* reply;
        float (*parse)(std::string_view);
        float expected;
    };
    for (const Case& c : {
             Case{"005:Forward Power: 4.5 Watts", ParsePowerReply, 4.5f},
             {"005:forward power: 4.5 watts\r\n", ParsePowerReply, 4.5f},
             {"005:Reverse Power: 0.3 Watts", ParsePowerReply, 0.3f},
             {"005:Forward Power: 4.5", ParsePowerReply, -1},
             {"005:Forward Power: 4.5\r005:Reverse Power: 0.3 Watts", ParsePowerReply, -1},
             {"005:Forward Power: 4,5 Watts", ParsePowerReply, -1},
             {"005:Forward Power: 4.5e1 Watts", ParsePowerReply, -1},
             {"005:Power: 4.5 Watts", ParsePowerReply, -1},
             {"005:Peak: 01.2 Volts", ParsePeakReply, 1.2f},
             {"005:Peak: 01.2", ParsePeakReply, -1},
         })
        EXPECT_EQ(c.parse(c.reply), c.expected) << c.reply;
}

// Both numbers are hexadecimal: 1A2B is 6699 and 3C is 60. The address is reset to 77 before each
// call to show whether the parser wrote it: it does so even when the value is missing, but not
// without the leading colon.
TEST_P(DiagReplies, MemoryReadReply) {
    int32_t address = 77;
    EXPECT_EQ(ParseMemReadReply(address, ":1A2B 3C"), 60);
    EXPECT_EQ(address, 6699);
    address = 77;
    EXPECT_EQ(ParseMemReadReply(address, ":1a2b"), 0);
    EXPECT_EQ(address, 6699);
    address = 77;
    EXPECT_EQ(ParseMemReadReply(address, ":B 3"), 3);
    EXPECT_EQ(address, 11);
    address = 77;
    EXPECT_EQ(ParseMemReadReply(address, "1A2B 3C"), 0);
    EXPECT_EQ(address, 77);
}

TEST_P(DiagReplies, CompleteDiagnosticsReply) {
    for (const std::string& reply : {kDiagReply, lower(kDiagReply), "\r\n" + kDiagReply + "\r\n"}) {
        DiagValues v;
        EXPECT_TRUE(ParseDiagUnitReply(v, reply)) << reply;
        EXPECT_EQ(v, exampleValues()) << reply;
    }
}

// The same record is used throughout, so these cases also show that a successful parse clears old
// values: supply held 138 before the unreadable 13.x turned it into 0.
TEST_P(DiagReplies, DiagnosticsReplyVariants) {
    DiagValues v;
    ASSERT_TRUE(ParseDiagUnitReply(v, without(kDiagReply, "Remote RSSI=-090,")));
    EXPECT_EQ(v.remoteRssi, 0);
    EXPECT_EQ(v.rssi, -85);

    // Only the low ten bits of the ID count: 1029 - 1024 = 5.
    ASSERT_TRUE(ParseDiagUnitReply(v, replaced(kDiagReply, "ID=005", "ID=1029")));
    EXPECT_EQ(v.unitId, 5);

    ASSERT_TRUE(ParseDiagUnitReply(v, kDiagReply + "\r"));
    EXPECT_EQ(v.totalCount, 15);

    ASSERT_TRUE(ParseDiagUnitReply(v, replaced(kDiagReply, "SWB+=13.8", "SWB+=13.x")));
    EXPECT_EQ(v.supply, 0);  // unreadable: the cleared value
    EXPECT_EQ(v.peak, 12);

    ASSERT_TRUE(ParseDiagUnitReply(v, replaced(kDiagReply, "Unit ID=", "Unit  ID=")));
    EXPECT_EQ(v.unitId, 0);  // the keys are there, but not "Unit ID=" as one
}

TEST_P(DiagReplies, IncompleteDiagnosticsReplyLeavesTheRecord) {
    const DiagValues before = exampleValues();
    for (const std::string& reply : {without(kDiagReply, "PEAK=01.2,"), without(kDiagReply, ",Total=015"),
                                     // the keys out of order
                                     replaced(kDiagReply, "FPWR=04.5,RPWR=00.2", "RPWR=00.2,FPWR=04.5"),
                                     std::string("005:nothing here"), std::string()}) {
        DiagValues v = before;
        // 999 is not the ID in any of these replies, so a parser that wrote the ID before finding
        // the reply incomplete would be caught.
        v.unitId = 999;
        EXPECT_FALSE(ParseDiagUnitReply(v, reply)) << reply;
        EXPECT_EQ(v.unitId, 999);
    }
}

}  // namespace
