/*
 * Writes the records of a flash run as text: a hex dump of the image, the loader's statistics and
 * the sectors marked for sending. Each writer builds its whole text in memory and passes it to
 * WriteDebugFile, which asks FlashDebugFolder for the folder every time. The dump has to be
 * written before the statistics, which are appended under the same file name. The remembered
 * folder is the only state kept between calls.
 */
#include "programming/flashdebug.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/inifile.h"
#include "platform/userfile.h"

namespace tgx {

namespace {

// The digits are a least width, not a limit: at 4, 0x1A gives 001A while 0x12345 keeps all five.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

struct PrivateFolder {
    std::string base;  // the temporary folder it was made in
    std::string path;
};

PrivateFolder& privateFolder() {
    static PrivateFolder folder;
    return folder;
}

// Still the folder we made: a folder, not a link, ours, and closed to everyone else.
bool StillOurs(const std::string& path) {
    // lstat looks at the name itself, so a link in the folder's place fails S_ISDIR instead of
    // being followed. Mask 077 covers group and others: mode 0700 passes, 0750 does not.
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Writes the text into a file of the private folder, without following a link at its name. A file
// that cannot be written does not stop the run it describes; the log says which and why.
void WriteDebugFile(const std::string& file, const std::string& text, bool append) {
    const std::string folder = FlashDebugFolder();
    if (folder.empty()) {
        qWarning("Flash debug: no private folder could be made; %s was not written", file.c_str());
        return;
    }
    const std::string path = folder + "/" + file;
    platform::UserFile out = platform::UserFile::open(
        path, append ? platform::FileAccess::Append : platform::FileAccess::Write, false);
    if (out.isOpen() && out.write(text) && out.close()) return;
    qWarning("Flash debug: %s was not written: %s", path.c_str(), out.reason().c_str());
}

}  // namespace

std::string FlashDebugFolder() {
    std::error_code ec;
    const auto tmp = std::filesystem::temp_directory_path(ec);
    const std::string base = ec ? std::string("/tmp") : tmp.string();
    PrivateFolder& folder = privateFolder();
    // Checked again at each call, as the folder may have been removed or changed since the last
    // write, or the temporary folder may now be another.
    if (folder.base == base && StillOurs(folder.path)) return folder.path;
    std::string path = base + "/talvoragx-flash-XXXXXX";
    // mkdtemp puts the six characters into path itself, and the folder is remembered only once
    // that succeeded.
    if (!::mkdtemp(path.data())) return {};
    folder = {base, path};
    return path;
}

std::string FlashDebugFile(ImageKind kind, const std::string& displayName) {
    if (kind == ImageKind::Table) return "ChanTable.txt";
    return ChangeFileExtension(displayName, "txt");
}

void WriteImageDebug(ImageKind kind, const std::string& displayName, const FlashImage& image,
                     const ImageHeader& header) {
    std::ostringstream out;
    out << "[Code File]\r\n";
    // With 128 bytes to a row, 256 rows make a bank of 32768, listed from 0000 to 7F80. The max
    // keeps a negative count from becoming a huge unsigned one.
    const size_t rows = static_cast<size_t>(std::max<int>(0, 256 * header.banksForProgram));
    for (size_t k = 0; k < rows && 128 * (k + 1) <= image.size(); ++k) {
        out << Hex(static_cast<uint32_t>(128 * k), 4) << " = ";
        for (size_t i = 0; i < 128; ++i) out << Hex(image[128 * k + i], 2) << ' ';
        out << "\r\n";
    }
    out << "\r\n";
    WriteDebugFile(FlashDebugFile(kind, displayName), out.str(), false);
}

void AppendFlashStatsDebug(ImageKind kind, const std::string& displayName, bool beginning,
                           const FlashStats& stats, const BankStatsList& banks) {
    std::ostringstream out;
    const std::string when = beginning ? "Beginning" : "Ending";
    out << "[" << when << " Flash Stats]\r\n";
    out << "Product Code = " << stats.productCode << "\r\n";
    out << "Boot Interface Version = " << stats.bootInterfaceVersion << "\r\n";
    out << "Banks of Flash = " << stats.banksOfFlash << "\r\n";
    out << "Sectors/Bank = " << stats.sectorsPerBank << "\r\n";
    out << "Bytes/Sector = " << stats.bytesPerSector << "\r\n";
    out << "Start Address = " << stats.startAddress << "\r\n";
    out << "First Bank = " << stats.firstBank << "\r\n\r\n";
    // The count comes from the loader's reply but banks has four entries, so the smaller wins;
    // zero or less writes no bank section.
    const int count = std::min<int>(stats.banksOfFlash, static_cast<int>(banks.size()));
    for (int b = 0; b < count; ++b) {
        const BankStats& k = banks[static_cast<size_t>(b)];
        out << "[" << when << " Bank Stats " << b << "]\r\n";
        out << "CRC Boot Calc = " << Hex(k.crcBootCalc, 8) << "\r\n";
        out << "CRC Valid = " << k.crcValid << "\r\n";
        out << "CRC Load Calc = " << Hex(k.crcLoadCalc, 8) << "\r\n";
        out << "Code Length = " << Hex(static_cast<uint32_t>(k.codeLength), 4) << "\r\n";
        for (int r = 0; r < 4; ++r)
            out << "Bank " << r << " Rev = " << k.bankRev[static_cast<size_t>(r)] << "\r\n";
        out << "EXE Start Address = " << Hex(static_cast<uint32_t>(k.exeStartAddress), 4) << "\r\n";
        out << "NMI Vector Address = " << Hex(static_cast<uint32_t>(k.nmiVectorAddress), 4) << "\r\n";
        out << "Banks For Program = " << k.banksForProgram << "\r\n";
        out << "Logical Bank Number = " << k.logicalBankNumber << "\r\n";
        out << "Product Code = " << k.productCode << "\r\n\r\n";
    }
    WriteDebugFile(FlashDebugFile(kind, displayName), out.str(), true);
}

void WriteSectorDebug(const std::vector<SectorRecord>& records) {
    std::ostringstream out;
    out << "[Code Sectors]\r\n";
    // s counts sectors over the whole flash: with 256 to a bank, sector 24 of bank 1 is 280 and is
    // listed as 0118.
    for (size_t s = 0; s < records.size(); ++s) {
        if (!records[s].send) continue;
        out << Hex(static_cast<uint32_t>(s), 4) << " = ";
        // A char may be signed, and 0xFF widened directly would print as FFFFFFFF.
        for (char c : records[s].data) out << Hex(static_cast<uint8_t>(c), 2) << ' ';
        out << "\r\n";
    }
    out << "\r\n";
    WriteDebugFile("SectorInfo.txt", out.str(), false);
}

}  // namespace tgx
