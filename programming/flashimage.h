// The images the boot loader writes: the raw boot code and firmware files, the application header
// each carries at 0xC00, the model word a firmware file names, the checks an image and the
// loader's flash geometry must pass, and the cutting of an image into the sectors sent one by one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programming/bootloader.h"

namespace tgx {

inline constexpr int32_t kImageSize = 0x20000;      // elements of each image array
inline constexpr int32_t kFirmwareFileMax = 65536;  // bytes
inline constexpr int32_t kBootFileMax = 32768;
inline constexpr int32_t kHeaderOffset = 0xC00;
inline constexpr int32_t kImageBankSize = 32768;  // the banks the files are laid out in
inline constexpr int32_t kFlashBanks = 4;

// The images the loader writes.
enum class ImageKind { Boot, Firmware, Table };

struct ImageHeader {
    uint32_t crc = 0;
    int32_t codeLength = 0;
    std::array<int16_t, 4> bankRev{};
    int32_t exeStartAddress = 0;
    int32_t nmiVectorAddress = 0;
    int16_t banksForProgram = 0;
    int16_t logicalBankNumber = 0;
    int16_t productCode = 0;
};

using FlashImage = std::vector<uint8_t>;

ImageHeader ReadImageHeader(const FlashImage& image);
// The bank the image's first sector goes to: boot code 3, firmware 1, table 0.
int32_t FirstBankOf(ImageKind kind);

// Why the header does not describe code that lies in the file's banks (`fileSize` bytes read into
// the image); empty when it does. The CRC the file carries is not looked at: each bank's is written
// afresh over the code as the image is formatted.
std::string ImageFault(const FlashImage& image, const ImageHeader& header, int32_t firstBank,
                       size_t fileSize);

// The line a message about an image file that is not there adds: the folder the program looks for
// it in, where it belongs. "" for no name.
std::string MissingImageLine(const std::string& fileName);

// Reading a file into an image of 255s; false with `error` holding the message for the user.
bool LoadFirmwareImage(const std::string& fileName, FlashImage& image, ImageHeader& header,
                       std::string& error);
bool LoadBootImage(const std::string& fileName, FlashImage& image, ImageHeader& header, BootBanner& banner,
                   std::string& error);
// The channel table: no words in this program, so bank 0 from 0xC04 on stays erased.
void LoadTableImage(FlashImage& image, ImageHeader& header);

// The modem type a firmware file is for, by the letter after the first "Talvora-" that a block of
// 4096 bytes holds: 2 "G" (the G and the GX), 3 "K", 4 "N", 6 any other letter or none.
int32_t FileModemTypeOf(const std::string& bytes);
int32_t GetFileModemType(const std::string& fileName);

// Why the loader's geometry cannot take this image; empty when it can.
std::string GeometryFault(const FlashStats& stats, const ImageHeader& header, int32_t firstBank);

struct SectorRange {
    int32_t first = 0, last = -1, count = 0;
};
// Sectors of one bank that hold the header and code: from the one holding the start address to
// the one holding the code's last byte; then across the image's banks.
SectorRange SectorRangeOf(const FlashStats& stats, const ImageHeader& header, int32_t firstBank);

struct SectorRecord {
    bool send = false;
    std::string data;  // bytesPerSector bytes
};

// Writes each bank's CRC over its code into the image and marks the image's sectors for sending.
SectorRange FormatFlashData(const FlashStats& stats, FlashImage& image, const ImageHeader& header,
                            int32_t firstBank, std::vector<SectorRecord>& records);

}  // namespace tgx
