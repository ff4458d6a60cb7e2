// The debug files of a flash run (debug mode only): the image dump, the loader's statistics
// appended to it, and the list of sectors to send. Files that cannot be written are skipped, with a
// warning in the log.
#pragma once

#include <string>
#include <vector>

#include "programming/bootloader.h"
#include "programming/flashimage.h"

namespace tgx {

// The folder the files go to: one of the program's own, made afresh under the system's temporary
// folder ("talvoragx-flash-" and six random characters, mode 0700) the first time a run needs it,
// so that nobody else can put a link where a debug file is about to be written. "" when none can
// be made.
std::string FlashDebugFolder();

// The dump file of an image kind: the file's name with "txt", or "ChanTable.txt" for the table.
std::string FlashDebugFile(ImageKind kind, const std::string& displayName);

void WriteImageDebug(ImageKind kind, const std::string& displayName, const FlashImage& image,
                     const ImageHeader& header);
// Appended to the dump of the image.
void AppendFlashStatsDebug(ImageKind kind, const std::string& displayName, bool beginning,
                           const FlashStats& stats, const BankStatsList& banks);
void WriteSectorDebug(const std::vector<SectorRecord>& records);

}  // namespace tgx
