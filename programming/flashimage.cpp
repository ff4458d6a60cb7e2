/*
 * Turns image files into sectors ready to send. Loading fills an array with 255s, copies the file
 * over its start, reads the header at 0xC00 and refuses what ImageFault finds; the table image
 * gets its header from constants instead. FormatFlashData then takes image and header together
 * with the loader's geometry, writes a CRC into each bank and copies the sectors into the caller's
 * records. It relies on the full array size that loading sets, and it changes the image in place.
 */
#include "programming/flashimage.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/userfile.h"

namespace tgx {

namespace {

// Low byte first: the bytes 34 12 give 0x1234. Callers make sure the range lies inside the image.
uint32_t Le(const FlashImage& image, int32_t offset, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | image[static_cast<size_t>(offset + k)];
    return v;
}

// The image file's bytes, read only when it is a file of at most `limit` bytes; else why not.
bool ReadImageFile(const std::string& fileName, std::string& bytes, size_t limit, std::string& reason) {
    const platform::FileStatus status = platform::ReadUserFile(fileName, bytes, limit, reason);
    if (status == platform::FileStatus::Missing)
        if (const std::string line = MissingImageLine(fileName); !line.empty()) reason += "\r\n" + line;
    return status == platform::FileStatus::Regular;
}

// The image is kImageSize long whatever the file's length, and the copy fits because both loaders'
// file limits, 65536 and 32768, are below 131072.
void Fill(FlashImage& image, const std::string& bytes) {
    image.assign(kImageSize, 255);
    std::copy(bytes.begin(), bytes.end(), image.begin());
}

std::string Refusal(const std::string& fileName, const char* what) {
    return "The File, " + fileName + "\r\nis NOT a Valid Talvora " + what + " File!";
}

uint32_t CodeCrc(const FlashImage& image, int32_t from, int32_t length) {
    const auto* p = reinterpret_cast<const char*>(image.data()) + from;
    return FlashBlockCrc(std::string_view(p, static_cast<size_t>(length)));
}

}  // namespace

std::string MissingImageLine(const std::string& fileName) {
    // Where a name without a folder is opened from, as much as one with its folder.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    if (fileName.empty() || error) return {};
    return "Put " + path.filename().string() + " in " + path.parent_path().string() +
           ", where the program looks for it.";
}

ImageHeader ReadImageHeader(const FlashImage& image) {
    ImageHeader h;
    // An image too short for the 17 header bytes gives an all-zero header, whose bank count of 0
    // ImageFault then refuses.
    if (image.size() < static_cast<size_t>(kHeaderOffset + 17)) return h;
    const int32_t o = kHeaderOffset;
    h.crc = Le(image, o, 4);
    h.codeLength = static_cast<int32_t>(Le(image, o + 4, 2));
    for (int k = 0; k < 4; ++k) h.bankRev[static_cast<size_t>(k)] = image[static_cast<size_t>(o + 6 + k)];
    h.exeStartAddress = static_cast<int32_t>(Le(image, o + 10, 2));
    h.nmiVectorAddress = static_cast<int32_t>(Le(image, o + 12, 2));
    h.banksForProgram = image[static_cast<size_t>(o + 14)];
    h.logicalBankNumber = image[static_cast<size_t>(o + 15)];
    h.productCode = image[static_cast<size_t>(o + 16)];
    return h;
}

int32_t FirstBankOf(ImageKind kind) {
    switch (kind) {
        case ImageKind::Boot:
            return 3;
        case ImageKind::Firmware:
            return 1;
        case ImageKind::Table:
            break;
    }
    return 0;
}

std::string ImageFault(const FlashImage& image, const ImageHeader& header, int32_t firstBank,
                       size_t fileSize) {
    const int32_t k = header.banksForProgram;
    if (k < 1 || firstBank + k > kFlashBanks)
        return "Its header names " + std::to_string(k) + " banks from bank " + std::to_string(firstBank) +
               ".";
    // The code starts behind the four CRC bytes, so its length can be at most 32768 - 3072 - 4 =
    // 29692.
    if (header.codeLength < 1 || kHeaderOffset + 4 + header.codeLength > kImageBankSize)
        return "Its header names a code length of " + std::to_string(header.codeLength) + ".";
    // A file cut short would otherwise go out padded with the 255s the image starts as, under a CRC
    // the formatter computes afresh over them: the loader would take it and the run would succeed.
    const int64_t codeEnd =
        static_cast<int64_t>(k - 1) * kImageBankSize + kHeaderOffset + 4 + header.codeLength;
    // Two banks with a length of 29691 end at 32768 + 3072 + 4 + 29691 = 65535, which a file of
    // 65536 bytes covers.
    if (codeEnd > static_cast<int64_t>(std::min(fileSize, image.size())))
        return "The file ends before the code of its last bank.";
    return {};
}

bool LoadFirmwareImage(const std::string& fileName, FlashImage& image, ImageHeader& header,
                       std::string& error) {
    std::string bytes, reason;
    if (!ReadImageFile(fileName, bytes, kFirmwareFileMax, reason)) {
        error = Refusal(fileName, "Firmware") + "\r\n" + reason;
        return false;
    }
    Fill(image, bytes);
    header = ReadImageHeader(image);
    if (const std::string why = ImageFault(image, header, FirstBankOf(ImageKind::Firmware), bytes.size());
        !why.empty()) {
        error = Refusal(fileName, "Firmware") + "\r\n" + why;
        return false;
    }
    return true;
}

bool LoadBootImage(const std::string& fileName, FlashImage& image, ImageHeader& header, BootBanner& banner,
                   std::string& error) {
    std::string bytes, reason;
    if (!ReadImageFile(fileName, bytes, kBootFileMax, reason)) {
        error = Refusal(fileName, "Boot Code") + "\r\n" + reason;
        return false;
    }
    Fill(image, bytes);
    bool found = false;
    // Each B from 0x7000 on is tried as a banner's start until the parser, which answers "" on
    // success, takes one. The 41 bytes may reach past 0x7FFF, where the array still holds 255s.
    for (int32_t i = 0x7000; i <= 0x7FFF && !found; ++i) {
        if (image[static_cast<size_t>(i)] != 'B') continue;
        const std::string text(image.begin() + i, image.begin() + i + 41);
        found = ParseBootBanner(banner, text, false).empty();
    }
    if (!found) {
        error = Refusal(fileName, "Boot Code");
        return false;
    }
    header = ReadImageHeader(image);
    if (const std::string why = ImageFault(image, header, FirstBankOf(ImageKind::Boot), bytes.size());
        !why.empty()) {
        error = Refusal(fileName, "Boot Code") + "\r\n" + why;
        return false;
    }
    return true;
}

void LoadTableImage(FlashImage& image, ImageHeader& header) {
    image.assign(kImageSize, 255);
    // A header read from an image of 255s would name 255 banks, so the fields are set by hand. The
    // code ends at 3072 + 4 + 29691 = 32767, inside one bank.
    header = ImageHeader{};
    header.codeLength = 29691;
    header.exeStartAddress = 0xE00;
    header.nmiVectorAddress = 0xC4C;
    header.banksForProgram = 1;
    header.productCode = 128;
}

int32_t FileModemTypeOf(const std::string& bytes) {
    constexpr std::string_view kWord = "Talvora-";
    // Blocks are searched apart, so a word lying across a multiple of 4096 is not found. The first
    // block with the word settles the answer, even when the letter falls into the next block,
    // which gives 6.
    for (size_t block = 0; block < bytes.size(); block += 4096) {
        const std::string_view b = std::string_view(bytes).substr(block, 4096);
        const size_t at = b.find(kWord);
        if (at == std::string_view::npos) continue;
        // The letter alone decides, "G" standing for the G and the GX alike: what follows it in the
        // model's name is not compared.
        const size_t letter = at + kWord.size();
        if (letter >= b.size()) return 6;
        switch (std::toupper(static_cast<unsigned char>(b[letter]))) {
            case 'G':
                return 2;
            case 'K':
                return 3;
            case 'N':
                return 4;
            default:
                return 6;
        }
    }
    return 6;
}

int32_t GetFileModemType(const std::string& fileName) {
    std::string bytes, reason;
    // A file that cannot be read gives 6 too, the same answer as an unknown letter.
    if (!ReadImageFile(fileName, bytes, kImageSize, reason)) return 6;
    return FileModemTypeOf(bytes);
}

std::string GeometryFault(const FlashStats& stats, const ImageHeader& header, int32_t firstBank) {
    // 64 bits, because products of the loader's 32-bit numbers could overflow before the checks
    // have bounded them.
    const int64_t s = stats.sectorsPerBank, b = stats.bytesPerSector, a = stats.startAddress;
    if (b < 1 || b > kMaxBytesPerSector) return "Bytes/Sector = " + std::to_string(b);
    // At most 16384 sectors a bank, so that block numbers over four banks stay below 65536 and fit
    // a frame's two bytes.
    if (s < 1 || s * kFlashBanks > 65536) return "Sectors/Bank = " + std::to_string(s);
    const int64_t bank = s * b;
    if (a < 0 || a + 4 + header.codeLength > bank) return "Start Address = " + std::to_string(a);
    if (firstBank + header.banksForProgram > kFlashBanks || header.banksForProgram * bank > kImageSize)
        return "Banks For Program = " + std::to_string(header.banksForProgram);
    return {};
}

SectorRange SectorRangeOf(const FlashStats& stats, const ImageHeader& header, int32_t firstBank) {
    SectorRange r;
    const int32_t s = stats.sectorsPerBank, b = stats.bytesPerSector, a = stats.startAddress;
    const int32_t k = header.banksForProgram;
    if (b < 1 || k < 1) return r;
    const int32_t s1 = a / b;
    // The last code byte is at a + 4 + codeLength - 1. Start 3072, length 29691 and 128-byte
    // sectors give s1 = 24 and s2 = 32766 / 128 = 255.
    const int32_t s2 = (a + header.codeLength + 3) / b;
    r.first = s1 + firstBank * s;
    r.last = s2 + (firstBank + k - 1) * s;
    // Two such banks from bank 1, 256 sectors each, give first 280, last 767 and count 464. That
    // is less than last - first + 1, as the second bank's 24 sectors below the start address are
    // left out.
    r.count = k * (s2 - s1 + 1);
    return r;
}

// records must already reach the range's last sector. Entries outside the range keep their marks,
// and a geometry fault returns the empty range with nothing changed.
SectorRange FormatFlashData(const FlashStats& stats, FlashImage& image, const ImageHeader& header,
                            int32_t firstBank, std::vector<SectorRecord>& records) {
    if (!GeometryFault(stats, header, firstBank).empty()) return {};
    const SectorRange r = SectorRangeOf(stats, header, firstBank);
    const int32_t s = stats.sectorsPerBank, b = stats.bytesPerSector, a = stats.startAddress;
    const int32_t s1 = a / b, s2 = (a + header.codeLength + 3) / b;
    for (int32_t bank = firstBank; bank < firstBank + header.banksForProgram; ++bank) {
        // The image counts banks from 0, the flash from firstBank: firmware's first bank is read
        // from offset 0 but goes to the records of bank 1.
        const int32_t o = (bank - firstBank) * s * b;
        // The CRC has to be in place before the sectors are cut, since sector s1 carries its first
        // byte. It leaves out its own four bytes, so formatting again gives the same value.
        const uint32_t crc = CodeCrc(image, o + a + 4, header.codeLength);
        for (int k = 0; k < 4; ++k)
            image[static_cast<size_t>(o + a + k)] = static_cast<uint8_t>(crc >> (8 * k));
        for (int32_t n = s1; n <= s2; ++n) {
            SectorRecord& rec = records[static_cast<size_t>(bank * s + n)];
            rec.send = true;
            const auto* from = reinterpret_cast<const char*>(image.data()) + o + n * b;
            rec.data.assign(from, static_cast<size_t>(b));
        }
    }
    return r;
}

}  // namespace tgx
