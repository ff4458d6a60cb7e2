// The loader's replies and the block frame, byte by byte.
#include <gtest/gtest.h>

#include "programming/bootloader.h"

namespace tgx {

namespace {

// The statistics reply of a loader with the given header, its banks as the loader reports them.
std::string StatsReply(const std::string& header = "800304010000800C0000") {
    std::string line = header + "/";
    // The four blocks differ only in the digit b, so the logical bank number shows which block was
    // read into which slot.
    for (int b = 0; b < 4; ++b)
        line +=
            "A1B2C3D4/01A1B2C3D4FB73"
            "01020304"
            "000E4C0C"
            "02"
            "0" +
            std::to_string(b) + "80/";
    // The prompt is the very last character, so every shorter piece of the reply lacks it.
    return line + "\rBootloader v1.05 Jan 2003\r\n>";
}

}  // namespace

TEST(BootBannerTest, BannersAndWhatIsNoBanner) {
    struct Case {
        std::string text;
        bool prompt;
        bool parsed;
        double version;
        std::string bannerText, suffix, line;
    };
    // The version is held as a number: major times 100, plus minor, plus the third part in
    // hundredths, so 1.05.02 and 1.5.2 both give 105.02. A letter right behind the version becomes
    // the suffix, and the blank after it then stays in the banner text, hence the two blanks in
    // that case's line.
    const Case cases[] = {
        {"Bootloader v1.05 OK\r\n>", true, true, 105, "OK", "", "Bootloader V1.05 OK"},
        {"Bootloader v1.05.02 Jan 2003\r", false, true, 105.02, "Jan 2003", "",
         "Bootloader V1.05.02 Jan 2003"},
        {"Bootloader v1.05\r\n>", true, false, 0, "", "", ""},  // 19 characters
        {"Bootloader v1.05 OK, no prompt", true, false, 0, "", "", ""},
        {"Bootloader V2.1 rev A\r\n>", true, true, 0, "", "", "Bootloader V2.1 r V0.00 "},  // the v of rev
        {"Bootloader v1.5.2 Jan\r\n>", true, true, 105.02, "Jan", "", "Bootloader V1.05.02 Jan"},
        {"Bootloader v1.05a Jan 2003\r", false, true, 105, " Jan 2003", "a", "Bootloader V1.05a  Jan 2003"},
        {"no loader here at all, sorry", false, false, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BootBanner banner;
        // A marker, to show that a refused text leaves the banner as it was.
        banner.bannerText = "untouched";
        // The return value is what was not consumed: empty for a parsed banner, the whole text for
        // a refused one.
        const std::string rest = ParseBootBanner(banner, c.text, c.prompt);
        EXPECT_EQ(rest.empty(), c.parsed);
        if (!c.parsed) {
            EXPECT_EQ(rest, c.text);
            EXPECT_EQ(banner.bannerText, "untouched");
            continue;
        }
        EXPECT_DOUBLE_EQ(banner.version, c.version);
        EXPECT_EQ(banner.bannerText, c.bannerText);
        EXPECT_EQ(banner.versionSuffix, c.suffix);
        EXPECT_EQ(BootVersionLine(banner), c.line);
    }
}

TEST(FlashStatsTest, HeaderAndBanksAreRead) {
    FlashStats stats;
    BankStatsList banks{};
    ASSERT_EQ(ParseFlashStats(stats, banks, StatsReply()), "");
    // Header numbers have their high byte first: the digits 0100 are 0x100 and 0080 is 0x80.
    EXPECT_EQ(stats.productCode, 0x80);
    EXPECT_EQ(stats.bootInterfaceVersion, 3);
    EXPECT_EQ(stats.banksOfFlash, 4);
    EXPECT_EQ(stats.sectorsPerBank, 0x100);
    EXPECT_EQ(stats.bytesPerSector, 0x80);
    EXPECT_EQ(stats.startAddress, 0xC00);
    // Both CRCs come from the digits A1B2C3D4, but this one is read low byte first and the next
    // one high byte first.
    EXPECT_EQ(banks[2].crcBootCalc, 0xD4C3B2A1u);
    EXPECT_EQ(banks[2].crcLoadCalc, 0xA1B2C3D4u);
    // Low byte first as well: FB73 is 0x73FB, or 29691. In the same way 000E gives 0xE00 and 4C0C
    // gives 0xC4C below.
    EXPECT_EQ(banks[2].codeLength, 29691);
    EXPECT_EQ(banks[2].bankRev[3], 4);
    EXPECT_EQ(banks[2].exeStartAddress, 0xE00);
    EXPECT_EQ(banks[2].nmiVectorAddress, 0xC4C);
    EXPECT_EQ(banks[3].logicalBankNumber, 3);
}

TEST(FlashStatsTest, IncompleteOrOddRepliesKeepTheirDefaults) {
    FlashStats stats;
    BankStatsList banks{};
    const std::string whole = StatsReply();
    // Each piece short of the prompt is handed back unchanged.
    for (size_t n = 0; n < whole.size(); ++n)
        ASSERT_EQ(ParseFlashStats(stats, banks, whole.substr(0, n)), whole.substr(0, n));
    // A prompt in front of the statistics is dropped.
    ASSERT_EQ(ParseFlashStats(stats, banks, "0>" + StatsReply("800304020000400C0000")), "");
    EXPECT_EQ(stats.sectorsPerBank, 0x200);
    EXPECT_EQ(stats.bytesPerSector, 0x40);
    // A 19-digit header: every default stays, and the banks fail their length test.
    stats.bytesPerSector = 7;
    // The reply is complete, so it is consumed although its header is unusable; the 7 set above
    // must not survive.
    ASSERT_EQ(ParseFlashStats(stats, banks, StatsReply("800304010000800C000")), "");
    EXPECT_EQ(stats.bytesPerSector, 128);
    EXPECT_EQ(banks[0].crcBootCalc, 0u);
}

TEST(FlashBlockTest, FramesAreEscapedAndCarryTheCrcRegister) {
    // This is the complement of the usual CRC-32 check value 0xCBF43926: the register is taken
    // without the final inversion.
    EXPECT_EQ(FlashBlockCrc("123456789"), 0x340BC6D9u);
    // The number 24 goes low byte first as 18 00, and since 0x18 is CAN it gets a DLE (0x10) in
    // front.
    const std::string frame = FlashBlockFrame(24, std::string(128, '\xFF'));
    EXPECT_EQ(frame.substr(0, 4), std::string("W\x10\x18\x00", 4));
    EXPECT_EQ(frame.substr(4, 128), std::string(128, '\xFF'));
    EXPECT_EQ(frame.substr(132), "\xCF\xE3\x90\xBB\x03");
    // Both bytes of the number need escaping here: 10 becomes 10 10 and 03 becomes 10 03.
    EXPECT_EQ(FlashBlockFrame(0x0310, std::string(128, '\0')).substr(0, 5), "W\x10\x10\x10\x03");
    // Data bytes that are ETX, DLE or CAN are escaped; the CRC covers them unescaped.
    const std::string data = std::string("\x03\x10\x18", 3) + std::string(125, 'a');
    const std::string f = FlashBlockFrame(1, data);
    // Block number 1 needs no escape, so the data starts at offset 3, and its first three bytes
    // take up six.
    EXPECT_EQ(f.substr(3, 6), std::string("\x10\x03\x10\x10\x10\x18", 6));
}

}  // namespace tgx
