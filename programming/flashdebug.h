// The debug files of a flash run (debug mode only): the image dump, the loader's statistics
// appended to it, and the list of sectors to send. Files that cannot be written are skipped.
#pragma once

#include <string>
#include <vector>

#include "programming/bootloader.h"
#include "programming/flashimage.h"

namespace tgx {

// Where the files go; the system's temporary folder unless a test sets another.
inline std::string flashDebugFolder;
std::string FlashDebugFolder();

// The dump file of an image kind: the file's name with "txt", or "ChanTable.txt" for the table.
std::string FlashDebugFile(int32_t kind, const std::string& displayName);

void WriteImageDebug(int32_t kind, const std::string& displayName, const FlashImage& image,
                     const ImageHeader& header);
// Appended to the dump of the operation's image; nothing for operations without one.
void AppendFlashStatsDebug(int32_t operation, const std::string& displayName, bool beginning,
                           const FlashStats& stats, const BankStatsList& banks);
void WriteSectorDebug(const std::vector<SectorRecord>& records);

}  // namespace tgx
