// Register pair lists and the ":Device" dump parser.
#include "core/parmlists.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tgx;

namespace {

// A dump as the modem writes it: header, then pairs "rrr:vvv" joined by ", " with a CR after
// every fourth pair, ending with 255:000.
std::string dumpText(const std::string& header, int pairCount) {
    std::string text = "001" + header + "\r";
    for (int i = 0; i < pairCount; ++i) {
        char pair[16];
        const bool last = i == pairCount - 1;
        std::snprintf(pair, sizeof pair, "%03d:%03d", last ? 255 : i + 1, last ? 0 : (i * 7) % 256);
        text += pair;
        text += last ? "\r" : (i % 4 == 3 ? "\r" : ", ");
    }
    return text;
}

}  // namespace

TEST(ParmList, FindAndAdd) {
    ParmList list;
    EXPECT_EQ(FindParmPair(list, 3, -7), -7);
    AddParmPair(list, 3, 10);
    AddParmPair(list, 4, 11);
    AddParmPair(list, 3, 12);
    EXPECT_EQ(list.front(), (ParmPair{3, 10}));
    EXPECT_EQ(FindParmPair(list, 3, -7), 10);
    EXPECT_EQ(FindParmPair(list, 4, -7), 11);
    EXPECT_EQ(FindParmPair(list, 5, -7), -7);
}

TEST(ParseDeviceDump, CompleteDumpSplitAnywhere) {
    const std::string dump = dumpText(":Device  0", 37);
    ParmList whole;
    ASSERT_EQ(ParseDeviceDump(whole, dump, 0, 36), "");
    ASSERT_EQ(whole.size(), 37u);
    EXPECT_EQ(whole[1], (ParmPair{2, 7}));
    EXPECT_EQ(whole.back(), (ParmPair{255, 0}));
    for (size_t i = 1; i < dump.size(); ++i) {
        ParmList list;
        const std::string first = ParseDeviceDump(list, dump.substr(0, i), 0, 36);
        // Only the final line end may be missing from a dump taken as complete.
        if (i < dump.size() - 1) {
            ASSERT_EQ(first, dump.substr(0, i)) << "split at " << i;
        }
        if (!first.empty()) {
            EXPECT_EQ(ParseDeviceDump(list, first + dump.substr(i), 0, 36), "");
        }
        EXPECT_EQ(list, whole);
    }
}

TEST(ParseDeviceDump, HeadersAndIncompleteDumps) {
    ParmList list{{9, 9}};
    for (const char* header : {":Device0", ":Device 0", ":Device    0"}) {
        EXPECT_EQ(ParseDeviceDump(list, dumpText(header, 27), 0, 26), "") << header;
    }
    for (const char* header : {":Device     0", ":Device 1"}) {
        list = {{9, 9}};
        const std::string dump = dumpText(header, 27);
        EXPECT_EQ(ParseDeviceDump(list, dump, 0, 26), dump) << header;
        EXPECT_EQ(list, (ParmList{{9, 9}}));
    }
    // Too few pairs: complete-looking but still pending.
    const std::string shortDump = dumpText(":Device 2", 25);
    EXPECT_EQ(ParseDeviceDump(list, shortDump, 2, 25), shortDump);
    EXPECT_EQ(list.size(), 25u);
    // A pair with two digits makes it incomplete; so does any stray colon.
    for (const std::string bad :
         {"001:Device 1\r01:005, 255:000\r", "001:Device 1\r001:005, a:b 255:000\r"}) {
        EXPECT_EQ(ParseDeviceDump(list, bad, 1, 0), bad);
    }
    // Line ends and blanks after the last pair do not matter.
    EXPECT_EQ(ParseDeviceDump(list, "x:Device 1\r001:005, 255:000\r\n  ", 1, 1), "");
    EXPECT_EQ(list, (ParmList{{1, 5}, {255, 0}}));
}

TEST(ParseDeviceDump, RepeatedRequestParsesTheLastDump) {
    const std::string text =
        "001:Device 1\r004:001, 255:000\r" + std::string("001:Device 1\r004:002, 255:000\r");
    ParmList list;
    EXPECT_EQ(ParseDeviceDump(list, text, 1, 1), "");
    EXPECT_EQ(list, (ParmList{{4, 2}, {255, 0}}));
}
