// Image files, their checks, the model word and the sector ranges.
#include "flash_fixture.h"
#include "testsupport.h"

namespace tgx::test {

TEST(FlashImageTest, SectorRanges) {
    FlashStats stats;
    ImageHeader header;
    header.codeLength = 29691;
    header.banksForProgram = 2;
    SectorRange r = SectorRangeOf(stats, header, FirstBankOf(ImageKind::Firmware));
    EXPECT_EQ(r.first, 280);
    EXPECT_EQ(r.last, 767);
    EXPECT_EQ(r.count, 464);
    header.banksForProgram = 1;
    r = SectorRangeOf(stats, header, FirstBankOf(ImageKind::Boot));
    EXPECT_EQ(r.first, 792);
    EXPECT_EQ(r.last, 1023);
    // Code that ends inside a sector: that sector is sent too (its last byte is at 0xC00 + 1003).
    header.codeLength = 1000;
    r = SectorRangeOf(stats, header, 0);
    EXPECT_EQ(r.first, 24);
    EXPECT_EQ(r.last, 31);
    header.codeLength = 1;  // CRC and one byte: 0xC00 to 0xC04, one sector
    r = SectorRangeOf(stats, header, 0);
    EXPECT_EQ(r.last, 24);
    EXPECT_EQ(r.count, 1);
}

TEST(FlashImageTest, FormattingWritesEachBanksCrcAndMarksItsSectors) {
    FlashImage image(kImageSize, 255);
    const std::string file = FirmwareFile();
    std::copy(file.begin(), file.end(), image.begin());
    for (int k = 0; k < 4; ++k) image[static_cast<size_t>(0x8C00 + k)] = 0;  // the CRC is computed afresh
    const ImageHeader header = ReadImageHeader(image);
    FlashStats stats;
    std::vector<SectorRecord> records(1024);
    const SectorRange r = FormatFlashData(stats, image, header, 1, records);
    EXPECT_EQ(r.count, 464);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const SectorRecord& s) { return s.send; }),
              464);
    EXPECT_FALSE(records[279].send);
    EXPECT_TRUE(records[280].send);
    EXPECT_TRUE(records[767].send);
    EXPECT_FALSE(records[536 - 1].send);
    EXPECT_EQ(records[536].data.substr(0, 4), file.substr(0x8C00, 4));
    EXPECT_EQ(records[300].data, file.substr((300 - 256) * 128, 128));
}

TEST(FlashImageTest, ImagesWhoseHeaderIsWrongAreRefused) {
    ScratchDir dir;
    FlashImage image;
    ImageHeader header;
    BootBanner banner;
    std::string error;
    const std::string good = FirmwareFile();
    EXPECT_TRUE(LoadFirmwareImage(WriteScratch(dir, "fi_good.bin", good), image, header, error)) << error;
    EXPECT_EQ(image.size(), static_cast<size_t>(kImageSize));
    EXPECT_EQ(image[65536], 255);
    // The code of the second bank ends one byte before the end of the file.
    EXPECT_TRUE(
        LoadFirmwareImage(WriteScratch(dir, "fi_last.bin", good.substr(0, 65535)), image, header, error))
        << error;

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string threeBanks = good;
    threeBanks[0xC0E] = 3;
    std::string noBanks = good;
    noBanks[0xC0E] = 0;
    std::string erased = good;
    erased.replace(0xC00, 17, std::string(17, '\xFF'));
    const Case cases[] = {{"banks beyond the flash", threeBanks},
                          {"no banks", noBanks},
                          {"an erased header", erased},
                          {"a byte too long", good + "x"},
                          {"cut short inside the second bank", good.substr(0, 40000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteScratch(dir, "fi_bad.bin", c.bytes);
        EXPECT_FALSE(LoadFirmwareImage(path, image, header, error));
        EXPECT_EQ(error.substr(0, error.find("\r\n", error.find("\r\n") + 2)),
                  "The File, " + path + "\r\nis NOT a Valid Talvora Firmware File!");
    }

    // The boot code: its banner between 0x7000 and 0x7FFF, and the same header checks.
    EXPECT_TRUE(LoadBootImage(WriteScratch(dir, "fi_boot.bin", BootFile()), image, header, banner, error))
        << error;
    EXPECT_DOUBLE_EQ(banner.version, 107);
    std::string bootTwoBanks = BootFile();
    bootTwoBanks[0xC0E] = 2;
    for (const std::string& bytes : {bootTwoBanks, BootFile() + "x"}) {
        const std::string path = WriteScratch(dir, "fi_boot_bad.bin", bytes);
        EXPECT_FALSE(LoadBootImage(path, image, header, banner, error));
        EXPECT_NE(error.find("is NOT a Valid Talvora Boot Code File!"), std::string::npos);
    }

    // Boot code whose last bytes are erased flash (255): cut off, they would come back as the padding
    // the image starts as, the CRC would still match, and the loader would be given a short file.
    std::string erasedTail = BootFile();
    erasedTail.replace(0x7F80, erasedTail.size() - 0x7F80, erasedTail.size() - 0x7F80, '\xFF');
    const uint32_t crc = FlashBlockCrc(std::string_view(erasedTail).substr(0xC04, 29691));
    for (int k = 0; k < 4; ++k)
        erasedTail[static_cast<size_t>(0xC00 + k)] = static_cast<char>((crc >> (8 * k)) & 255);
    EXPECT_TRUE(
        LoadBootImage(WriteScratch(dir, "fi_boot_tail.bin", erasedTail), image, header, banner, error))
        << error;
    const std::string cutPath = WriteScratch(dir, "fi_boot_cut.bin", erasedTail.substr(0, 0x7F80));
    EXPECT_FALSE(LoadBootImage(cutPath, image, header, banner, error));
    EXPECT_EQ(
        error,
        "The File, " + cutPath +
            "\r\nis NOT a Valid Talvora Boot Code File!\r\nThe file ends before the code of its last bank.");
}

// The CRC a file carries is not looked at: a file whose CRC matches its code and one whose CRC does
// not (left blank by its build, or its code changed since) load alike, and each goes out with the
// CRC of the code it holds, written as the image is formatted.
TEST(FlashImageTest, TheCrcAFileCarriesIsWrittenAfreshOverItsCode) {
    ScratchDir dir;
    const std::string good = FirmwareFile();
    std::string blank = good;
    for (const int bank : {0, 0x8000}) blank.replace(static_cast<size_t>(bank + 0xC00), 4, 4, '\0');
    std::string changed = good;
    changed[0x1000] = static_cast<char>(changed[0x1000] ^ 1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"its CRC over its code", good}, Case{"a blank CRC", blank},
                          Case{"a byte of code changed", changed}}) {
        SCOPED_TRACE(c.what);
        FlashImage image;
        ImageHeader header;
        std::string error;
        ASSERT_TRUE(LoadFirmwareImage(WriteScratch(dir, "fi_crc.bin", c.bytes), image, header, error))
            << error;
        std::vector<SectorRecord> records(1024);
        FormatFlashData(FlashStats{}, image, header, 1, records);
        for (const int sector : {280, 536}) {
            const size_t bank = static_cast<size_t>(sector - 280) / 256 * 0x8000;
            const uint32_t crc = FlashBlockCrc(std::string_view(c.bytes).substr(bank + 0xC04, 29691));
            std::string lsbFirst;
            for (int k = 0; k < 4; ++k) lsbFirst += static_cast<char>((crc >> (8 * k)) & 255);
            EXPECT_EQ(records[static_cast<size_t>(sector)].data.substr(0, 4), lsbFirst)
                << "sector " << sector;
        }
    }
}

// A firmware or boot code file that is a pipe, a device or a folder is refused with the reason, and
// nothing waits on it; a file, also through a link, is taken.
TEST(FlashImageTest, OnlyAFileIsTakenForAnImageAndNothingWaitsOnAnythingElse) {
    ScratchDir dir;
    const std::string notAFile = "\r\nIt is not a file but a device, a pipe or a folder.";
    for (const FileNode& node : fileNodes(dir)) {
        SCOPED_TRACE(node.what);
        if (node.regular) writeFile(node.path, FirmwareFile());
        const auto firmware = runInChild([&] {
            FlashImage image;
            ImageHeader header;
            std::string error;
            const bool taken = LoadFirmwareImage(node.path, image, header, error);
            return (taken ? std::string("taken") : error) + "|model " +
                   std::to_string(GetFileModemType(node.path));
        });
        ASSERT_TRUE(firmware) << "the firmware read did not return";
        EXPECT_EQ(*firmware, node.regular
                                 ? std::string("taken|model 2")
                                 : "The File, " + node.path + "\r\nis NOT a Valid Talvora Firmware File!" +
                                       notAFile + "|model 6");

        if (node.regular) writeFile(node.path, BootFile());
        const auto boot = runInChild([&] {
            FlashImage image;
            ImageHeader header;
            BootBanner banner;
            std::string error;
            return LoadBootImage(node.path, image, header, banner, error) ? std::string("taken") : error;
        });
        ASSERT_TRUE(boot) << "the boot code read did not return";
        EXPECT_EQ(*boot, node.regular ? std::string("taken")
                                      : "The File, " + node.path +
                                            "\r\nis NOT a Valid Talvora Boot Code File!" + notAFile);
    }
}

// The letter after "Talvora-" names the modem type a file is for; what follows it is not compared.
TEST(FlashImageTest, TheLetterAfterTheModelWordNamesTheModemType) {
    struct Case {
        std::string text;
        int32_t type;
    };
    const Case cases[] = {{"Talvora-GX", 2}, {"Talvora-G", 2},  {"Talvora-g ", 2},  {"Talvora-GXT", 2},
                          {"Talvora-K", 3},  {"Talvora-K2", 3}, {"Talvora-NVX", 4}, {"Talvora-Nova", 4},
                          {"Talvora-N", 4},  {"Talvora-X", 6},  {"Talvora- G", 6},  {"Talvora-", 6},
                          {"nothing", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string bytes(8192, '\0');
        bytes.replace(100, c.text.size(), c.text);
        EXPECT_EQ(FileModemTypeOf(bytes), c.type);
    }
    // A word cut by the end of a block of 4096 bytes names no model, nor does one that ends its block.
    std::string cut(8192, '\0');
    cut.replace(4096 - 8, 10, "Talvora-GX");
    EXPECT_EQ(FileModemTypeOf(cut), 6);
    EXPECT_EQ(FileModemTypeOf(std::string(4088, '\0') + "Talvora-"), 6);
}

TEST(FlashImageTest, GeometryFaults) {
    ImageHeader header;
    header.codeLength = 29691;
    header.banksForProgram = 2;
    struct Case {
        int32_t sectors, bytes, start;
        bool fits;
    };
    const Case cases[] = {{256, 128, 0xC00, true},  {512, 64, 0xC00, true},    {256, 254, 0xC00, true},
                          {256, 255, 0xC00, false}, {256, 0, 0xC00, false},    {0, 128, 0xC00, false},
                          {256, 128, -1, false},    {256, 128, 0x1000, false}, {128, 128, 0xC00, false},
                          {16385, 2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + "/" + std::to_string(c.bytes) + "/" +
                     std::to_string(c.start));
        FlashStats stats;
        stats.sectorsPerBank = c.sectors;
        stats.bytesPerSector = c.bytes;
        stats.startAddress = c.start;
        EXPECT_EQ(GeometryFault(stats, header, 1).empty(), c.fits);
    }
}

}  // namespace tgx::test
