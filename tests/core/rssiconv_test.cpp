// RSSI levels between the raw scale and the magnitude the files hold.
#include "core/rssiconv.h"

#include <gtest/gtest.h>

using namespace tgx;

TEST(RssiConversion, BetweenRawAndMagnitude) {
    EXPECT_EQ(RssiFromRaw(20), 110);
    EXPECT_EQ(RssiFromRaw(200), -70);
    EXPECT_EQ(RssiFromRaw(-32700), 0);  // does not fit
    EXPECT_EQ(RssiToRaw(110), 20);
    EXPECT_EQ(RssiToRaw(-110), 20);
    EXPECT_EQ(RssiToRaw(0), 130);
    EXPECT_EQ(RssiToRaw(-32768), -32638);
}
