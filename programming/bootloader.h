// The boot loader's own dialogue on the setup port: the parsed banner and flash statistics, the
// "W" block frame with its CRC, and the request texts. Parsers take the text collected so far and
// hand it back unchanged until the reply is whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tgx {

inline constexpr char kWakeUpRequest[] = "BOOT-ME!\r";
inline constexpr char kStatsRequest[] = "I";
inline constexpr char kEraseRequest[] = "EnVR";
inline constexpr char kResetRequest[] = "R";
inline constexpr char kBlockAck[] = "0>";

struct BootBanner {
    std::string bannerName;
    int16_t majorVersion = 0;
    int16_t minorVersion = 0;
    int16_t revision = 0;
    bool revisionFound = false;
    double version = 0;
    std::string versionSuffix;
    std::string bannerText;
};

struct FlashStats {
    int16_t productCode = 128;
    int16_t bootInterfaceVersion = 3;
    int16_t banksOfFlash = 4;
    int32_t sectorsPerBank = 256;
    int32_t bytesPerSector = 128;
    int32_t startAddress = 0xC00;
    int16_t firstBank = 0;
};

struct BankStats {
    uint32_t crcBootCalc = 0;
    int16_t crcValid = 1;
    uint32_t crcLoadCalc = 0;
    int32_t codeLength = 0x73FB;
    std::array<int16_t, 4> bankRev{};
    int32_t exeStartAddress = 0xE00;
    int32_t nmiVectorAddress = 0xC4C;
    int16_t banksForProgram = 2;
    int16_t logicalBankNumber = 0;
    int16_t productCode = 128;
};
using BankStatsList = std::array<BankStats, 4>;

// Fills `banner` and returns "" when `text` holds a banner (with the prompt ">" behind the version
// letter when `requirePrompt`); otherwise returns `text` and leaves `banner` alone.
std::string ParseBootBanner(BootBanner& banner, const std::string& text, bool requirePrompt);

// Fills `stats` and `banks` (defaults first) and returns "" when `text` holds a whole statistics
// reply: the statistics line, the banner line and the prompt; otherwise returns `text`.
std::string ParseFlashStats(FlashStats& stats, BankStatsList& banks, const std::string& text);

// "Bootloader V1.05.02 Jan 2003": what the window shows of a banner, as the system's text that the
// window's labels are, each of the loader's bytes as its character.
std::string BootVersionLine(const BootBanner& banner);

// The CRC register over the bytes: reflected 0xEDB88320, preset all ones, not inverted at the end.
uint32_t FlashBlockCrc(std::string_view bytes, uint32_t start = 0xFFFFFFFFu);

// The frame that writes one sector: "W", the escaped block number (low byte first), data and CRC
// (low byte first), ETX.
std::string FlashBlockFrame(int32_t sector, std::string_view data);

// The largest sector a frame carries: two block-number bytes and the data fill 256 bytes.
inline constexpr int32_t kMaxBytesPerSector = 254;

}  // namespace tgx
