// The frequency text of screens and files.
#include "core/freqtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "util/numtext.h"

using namespace tgx;

namespace {

// Checks that whole hertz come out as megahertz text with six decimals and the separator held in
// the global decimalSeparator, which the fixture saves when built and TearDown restores, so a test
// may change it.
class FrequencyText : public ::testing::Test {
  protected:
    void TearDown() override { decimalSeparator = saved_; }
    std::string saved_ = decimalSeparator;
};

TEST_F(FrequencyText, SixDecimalsAndTheUsersSeparator) {
    decimalSeparator = ".";
    EXPECT_EQ(FormatFreqHz(406000000), "406.000000");
    EXPECT_EQ(FormatFreqHz(406100000), "406.100000");
    EXPECT_EQ(FormatFreqHz(154456250), "154.456250");
    EXPECT_EQ(FormatFreqHz(0), "0.000000");
    EXPECT_EQ(FormatFreqHz(999), "0.000999");
    EXPECT_EQ(FormatFreqHz(-25000), "-0.025000");
    EXPECT_EQ(FormatFreqHz(INT_MAX), "2147.483647");
    // INT_MIN has no positive int counterpart, so taking its magnitude in 32 bits would overflow.
    EXPECT_EQ(FormatFreqHz(INT_MIN), "-2147.483648");
    EXPECT_EQ(FormatFreqMHz(928000000), "928.000000 MHz");
    decimalSeparator = ",";
    EXPECT_EQ(FormatFreqHz(406000000), "406,000000");
}

}  // namespace
