// Online diagnostics reports: the eight-byte packet, the text line and the alarm word.
#include "diagnostics/onlinediag.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "userlocale.h"

namespace tgx {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the record's own
// namespace; a failed comparison then prints the fields by name. The stream is set back to decimal
// after the alarm word because std::hex stays in force.
void PrintTo(const OnlineDiagRecord& r, std::ostream* os) {
    *os << "{unit " << r.unitId << ", temp " << r.temperature << ", supply " << r.supply << ", remote "
        << r.remoteRssi << ", local " << r.localRssi << ", fwd " << r.fwdPower << ", " << r.goodCount << "/"
        << r.totalCount << ", alarms 0x" << std::hex << r.alarmBits << std::dec << ", at " << r.timeStamp
        << "}";
}
}  // namespace tgx

using namespace tgx;

namespace {

constexpr DiagDateTime kNow = 45000.25;
constexpr DiagDateTime kEarlier = 44000.5;

// Takes ints because values above 0x7F can be a narrowing error as chars, and appends them one at
// a time so that a 0x00 byte does not end the string as it would in a literal.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The values go in by position, in the order of the record's members. Supply and forward power are
// in tenths, a missing RSSI is -1, and the time is kNow in each record.
OnlineDiagRecord record(int32_t unit, int16_t temp, int16_t supply, int16_t remote, int16_t local,
                        int16_t fwd, int16_t good, int16_t total, uint16_t alarms) {
    return {unit, temp, supply, remote, local, fwd, good, total, alarms, kNow};
}

// The example report: unit 5, 25 degrees, 13.8 V, remote -85 dBm, local -90 dBm, 4.5 W, 12 of 15.
const std::string kPacket = bytes({0x00, 0x05, 0x19, 0x8A, 0x55, 0x5A, 0x2D, 0xCF});
// In kPacket 0x00 0x05 is the unit, 0x19 is 25 degrees, 0x8A is 138 tenths of a volt, 0x55 and
// 0x5A are 85 and 90 with the sign dropped, 0x2D is 45 tenths of a watt, and 0xCF holds 12 in its
// high four bits and 15 in its low four.
const OnlineDiagRecord kExample = record(5, 25, 138, -85, -90, 45, 12, 15, 0);
// The same report as text. The seventh field is the reverse power flag, which the packet carries
// in bit 6 of byte 6.
const std::string kLine = "0005,+025,13.8,-085,-090,04.5,0,012,015";

std::string withByte(size_t index, int value) {
    std::string p = kPacket;
    p[index] = static_cast<char>(value);
    return p;
}

TEST(OnlineDiagPacket, Decodes) {
    struct Case {
        std::string packet;
        OnlineDiagRecord expected;
    };
    // Byte 0 gives the top two bits of the unit: 0x03 0xFF is 1023, and 0x0D 0x0D is 1 * 256 + 13
    // = 269. The temperature is signed, so 0xAB, 171, reads as 171 - 256 = -85. An RSSI byte of 0
    // means no value and becomes -1 without an alarm. In byte 6 the low six bits are the power,
    // 0x7F giving 63 plus the reverse power bit, and bit 7 is ignored.
    for (const Case& c : {
             Case{kPacket, kExample},
             {withByte(0, 0xFC), kExample},  // only the low two bits of byte 0 count
             {bytes({0x03, 0xFF, 0x19, 0x8A, 0x55, 0x5A, 0x2D, 0xCF}),
              record(1023, 25, 138, -85, -90, 45, 12, 15, 0)},
             {withByte(2, 0xAB), record(5, -85, 138, -85, -90, 45, 12, 15, kAlarmLowTemperature)},
             {withByte(4, 0x00), record(5, 25, 138, -1, -90, 45, 12, 15, 0)},
             {withByte(5, 0x00), record(5, 25, 138, -85, -1, 45, 12, 15, 0)},
             {withByte(6, 0x7F),
              record(5, 25, 138, -85, -90, 63, 12, 15, kAlarmHighFwdPower | kAlarmReversePower)},
             {withByte(6, 0x80), record(5, 25, 138, -85, -90, 0, 12, 15, kAlarmLowFwdPower)},
             // Carriage returns are data: 1.3 V, and a good count of 0 out of 13.
             {withByte(3, 0x0D), record(5, 25, 13, -85, -90, 45, 12, 15, kAlarmLowBattery)},
             {withByte(7, 0x0D), record(5, 25, 138, -85, -90, 45, 0, 13, 0)},
             {bytes({0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D}),
              record(269, 13, 13, -13, -13, 13, 0, 13,
                     kAlarmLowBattery | kAlarmHighRemoteRssi | kAlarmHighLocalRssi | kAlarmLowFwdPower)},
             // A carriage return after the eight bytes ends the report; what follows it is not read.
             {kPacket + "\r", kExample},
             {kPacket + "\r\n", kExample},
             {kPacket + "\rmore text, 0005,+025", kExample},
             {withByte(7, 0x0D) + "\r\r", record(5, 25, 138, -85, -90, 45, 0, 13, 0)},
         }) {
        OnlineDiagRecord r;
        EXPECT_TRUE(DecodeDiagPacket(r, c.packet, kDefaultAlarmLimits, kNow));
        EXPECT_EQ(r, c.expected);
    }
}

TEST(OnlineDiagPacket, RefusesAnyOtherLength) {
    // Seven bytes and a carriage return, or a packet cut at its 13, are not a short packet ended.
    for (const std::string& packet :
         {kPacket.substr(0, 7), kPacket + "x", kPacket + "x\r", kPacket.substr(0, 7) + "\rmore",
          withByte(3, 0x0D).substr(0, 4), withByte(3, 0x0D).substr(0, 4) + "\rmore", std::string()}) {
        // Starting from a filled record shows that a refusal clears the old readings instead of
        // leaving them in place; the time stamp alone keeps its value.
        OnlineDiagRecord r = kExample;
        r.timeStamp = kEarlier;
        EXPECT_FALSE(DecodeDiagPacket(r, packet, kDefaultAlarmLimits, kNow)) << packet.size();
        OnlineDiagRecord cleared;
        cleared.timeStamp = kEarlier;
        EXPECT_EQ(r, cleared);
    }
}

class OnlineDiagLine : public ::testing::TestWithParam<const char*> {
  protected:
    // As a member it sets the separator before the test body runs and puts the period back
    // afterwards, even when an assertion ends the test early.
    test::UserLocale locale{GetParam()};
};

// Reports carry a period whatever the user's separator, so 13.8 must read as 138 under a comma as
// well.
INSTANTIATE_TEST_SUITE_P(Locales, OnlineDiagLine, ::testing::Values(".", ","));

TEST_P(OnlineDiagLine, Decodes) {
    struct Case {
        std::string line;
        OnlineDiagRecord expected;
    };
    // The unit comes from at most four digits, cut to ten bits: "12345" gives 2345, and 2345 - 2 *
    // 1024 = 297. A reverse power field of 1 or 64 sets the alarm alike. An RSSI without a value
    // is stored as -1 and raises no high alarm, although -1 lies above the limit. In the last case
    // the empty total is the ninth field, so all nine read as empty.
    for (const Case& c : {
             Case{kLine, kExample},
             {kLine + "\r\n", kExample},
             {kLine + "\r", kExample},
             {"XY" + kLine, kExample},  // only the digits right before the first comma count
             {"12345" + kLine.substr(4), record(297, 25, 138, -85, -90, 45, 12, 15, 0)},
             {" 5, 25, 13.8, -85, -90, 4.5, 0, 12, 15", kExample},
             {"0005,+025,13.8,-085,-090,04.5,64,012,015",
              record(5, 25, 138, -85, -90, 45, 12, 15, kAlarmReversePower)},
             {"0005,+025,13.8,-085,-090,04.5,1,012,015",
              record(5, 25, 138, -85, -90, 45, 12, 15, kAlarmReversePower)},
             {"0005,-010,06.4,0,-131,06.1,0,000,000",
              record(5, -10, 64, -1, -131, 61, 0, 0,
                     kAlarmLowBattery | kAlarmLowLocalRssi | kAlarmHighFwdPower)},
             {"0005,+025,13.8,-039,0,04.5,0,012,015",
              record(5, 25, 138, -39, -1, 45, 12, 15, kAlarmHighRemoteRssi)},
             // A field that is no number reads as 0, an RSSI as no value; the line is still taken.
             {"0005,+025,13.8,-085,abc,04.5,0,012,015", record(5, 25, 138, -85, -1, 45, 12, 15, 0)},
             {"0005,+025,13.8,-085,-090,4.5W,0,012,015",
              record(5, 25, 138, -85, -90, 0, 12, 15, kAlarmLowFwdPower)},
             {"0005X,+025,13.8,-085,-090,04.5,0,012,015", record(0, 25, 138, -85, -90, 45, 12, 15, 0)},
             {"0005,+025,13.8,-085,-090,04.5,0,012,99999",  // beyond 16 bits
              record(5, 25, 138, -85, -90, 45, 12, 0, 0)},
             // An empty field reads so, and so does every field before it, the unit ID included.
             {",+025,13.8,-085,-090,04.5,0,012,015", record(0, 25, 138, -85, -90, 45, 12, 15, 0)},
             {"0005,,13.8,-085,-090,04.5,0,012,015", record(0, 0, 138, -85, -90, 45, 12, 15, 0)},
             {"0005,+025,,-085,-090,04.5,0,012,015", record(0, 0, 0, -85, -90, 45, 12, 15, kAlarmLowBattery)},
             {"0005,+025,13.8,,-090,04.5,0,012,015", record(0, 0, 0, -1, -90, 45, 12, 15, kAlarmLowBattery)},
             {"0005,+025,13.8,-085,-090,04.5,0,012,",
              record(0, 0, 0, -1, -1, 0, 0, 0, kAlarmLowBattery | kAlarmLowFwdPower)},
         }) {
        OnlineDiagRecord r;
        EXPECT_TRUE(DecodeDiagLine(r, c.line, kDefaultAlarmLimits, kNow)) << c.line;
        EXPECT_EQ(r, c.expected) << c.line;
    }
}

// Nine fields need eight commas, and these lines have seven at most.
TEST_P(OnlineDiagLine, RefusesALineWithFewerThanEightCommas) {
    for (const std::string& line : {
             std::string("0005,+025,13.8,-085,-090,04.5,0,012"),
             std::string("0005,,13.8,-085,-090,04.5,0,012"),  // an empty field takes no comma's place
             std::string("0005 +025 13.8"),
             std::string(),
         }) {
        OnlineDiagRecord r = kExample;
        r.timeStamp = kEarlier;
        EXPECT_FALSE(DecodeDiagLine(r, line, kDefaultAlarmLimits, kNow)) << line;
        OnlineDiagRecord cleared;
        cleared.timeStamp = kEarlier;
        EXPECT_EQ(r, cleared) << line;
    }
}

TEST(OnlineDiagAlarms, EachLimitIsExclusive) {
    struct Case {
        const char* what;
        void (*change)(OnlineDiagRecord&);
        uint16_t bits;
    };
    // Each change starts from the example report, which raises no alarm, so the expected bits come
    // from that one reading. Pairs of values bracket a limit: 170 degrees passes and 171 is high,
    // 15 tenths of a watt passes and 14 is low. Unlike an RSSI without a value, a power of 0 does
    // count as low.
    for (const Case& c : {
             Case{"temperature 171", [](OnlineDiagRecord& r) { r.temperature = 171; }, kAlarmHighTemperature},
             {"temperature 170", [](OnlineDiagRecord& r) { r.temperature = 170; }, 0},
             {"temperature -71", [](OnlineDiagRecord& r) { r.temperature = -71; }, kAlarmLowTemperature},
             {"temperature -70", [](OnlineDiagRecord& r) { r.temperature = -70; }, 0},
             {"supply 6.4 V", [](OnlineDiagRecord& r) { r.supply = 64; }, kAlarmLowBattery},
             {"supply 6.5 V", [](OnlineDiagRecord& r) { r.supply = 65; }, 0},
             {"supply 20.1 V", [](OnlineDiagRecord& r) { r.supply = 201; }, kAlarmHighBattery},
             {"local -131", [](OnlineDiagRecord& r) { r.localRssi = -131; }, kAlarmLowLocalRssi},
             {"local -130", [](OnlineDiagRecord& r) { r.localRssi = -130; }, 0},
             {"local -39", [](OnlineDiagRecord& r) { r.localRssi = -39; }, kAlarmHighLocalRssi},
             {"remote -131", [](OnlineDiagRecord& r) { r.remoteRssi = -131; }, kAlarmLowRemoteRssi},
             {"remote -39", [](OnlineDiagRecord& r) { r.remoteRssi = -39; }, kAlarmHighRemoteRssi},
             {"forward 1.4 W", [](OnlineDiagRecord& r) { r.fwdPower = 14; }, kAlarmLowFwdPower},
             {"forward 1.5 W", [](OnlineDiagRecord& r) { r.fwdPower = 15; }, 0},
             {"forward 0 W", [](OnlineDiagRecord& r) { r.fwdPower = 0; }, kAlarmLowFwdPower},
             {"forward 6.1 W", [](OnlineDiagRecord& r) { r.fwdPower = 61; }, kAlarmHighFwdPower},
         }) {
        OnlineDiagRecord r = kExample;
        c.change(r);
        EXPECT_EQ(DiagAlarmWord(r, false, kDefaultAlarmLimits), c.bits) << c.what;
    }
}

TEST(OnlineDiagAlarms, DecodersUseTheModulesLimitsAndTheClock) {
    const DiagAlarmLimits saved = diagAlarmLimits;
    diagAlarmLimits = kDefaultAlarmLimits;
    // The example's 25 degrees pass the default limits, so the alarm proves that the two-argument
    // decoders read this global.
    diagAlarmLimits.highTemperature = 20;
    OnlineDiagRecord r;
    const DiagDateTime before = CurrentDiagDateTime();
    ASSERT_TRUE(DecodeDiagPacket(r, kPacket));
    EXPECT_EQ(r.alarmBits, kAlarmHighTemperature);
    // The clock is read before and after the call, which bounds the stamp without fixing its exact
    // value.
    EXPECT_GE(r.timeStamp, before);
    EXPECT_LE(r.timeStamp, CurrentDiagDateTime());
    ASSERT_TRUE(DecodeDiagLine(r, kLine));
    EXPECT_EQ(r.alarmBits, kAlarmHighTemperature);
    // Later tests in the same process share this global.
    diagAlarmLimits = saved;
}

}  // namespace
