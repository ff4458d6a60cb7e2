// The firmware feature checks: thresholds per modem type and the two port-mode conditions.
#include "core/features.h"

#include <gtest/gtest.h>

using namespace tgx;

namespace {

VersionInfo modem(int32_t type, double firmware) {
    VersionInfo v;
    v.modemTypeCode = type;
    v.firmwareVersion = firmware;
    return v;
}

// The predicates in the order of the expectation strings below.
using Predicate = bool (*)(const VersionInfo&);
// The position in this array is the position in the expected strings, so a new predicate belongs
// at the end or all strings must be rewritten. Two checks take a second argument; captureless
// lambdas fix it to false so that they fit the common pointer type.
constexpr Predicate kAll[] = {[](const VersionInfo& v) { return SupportsXStationReset(v, false); },
                              SupportsDeferredDelivery,
                              [](const VersionInfo& v) { return SupportsCwid(v, false); },
                              SupportsCsmaModes,
                              SupportsFanControl,
                              SupportsQuarterChannel,
                              SupportsGetRev,
                              SupportsExtendedShortId,
                              SupportsExtOutputSelect,
                              SupportsSixteenChannels,
                              SupportsAutoUnkey};

// One character for each predicate, 1 for supported, so a failure shows at once which feature
// differs.
std::string answers(const VersionInfo& v) {
    std::string out;
    for (Predicate p : kAll) out += p(v) ? '1' : '0';
    return out;
}

}  // namespace

TEST(FirmwareFeatures, ThresholdsByModemType) {
    struct Case {
        int32_t type;
        double firmware;
        const char* expected;
    };
    // Thresholds include their own number: 202.99 supports nothing and 203 the first feature. Type
    // 3 gains the seventh, SupportsGetRev, at 301; type 4 gains the sixth, SupportsQuarterChannel,
    // at 102. A type 4 firmware of 0 already counts, but -1 does not, and types 1 and 5 get
    // nothing even at 9999.
    const Case cases[] = {
        {2, 202.99, "00000000000"}, {2, 203, "10000000000"},  {2, 204, "11111110000"},
        {2, 221, "11111111110"},    {2, 9999, "11111111110"}, {3, 300, "11000000000"},
        {3, 301, "11000010000"},    {3, 9999, "11111111111"}, {4, 0, "11111011100"},
        {4, 101, "11111011100"},    {4, 102, "11111111100"},  {4, 9999, "11111111111"},
        {4, -1, "00000000000"},     {1, 9999, "00000000000"}, {5, 9999, "00000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers(modem(c.type, c.firmware)), c.expected) << c.type << " " << c.firmware;
}

TEST(FirmwareFeatures, NvxLinkRulesOutResetAndCwid) {
    // This modem has both features when the flag is false, so the refusals come from the flag
    // alone.
    const VersionInfo nvx = modem(4, 500);
    EXPECT_FALSE(SupportsXStationReset(nvx, true));
    EXPECT_TRUE(SupportsXStationReset(nvx, false));
    EXPECT_FALSE(SupportsCwid(nvx, true));
    EXPECT_TRUE(SupportsCwid(nvx, false));
}
