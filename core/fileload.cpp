/*
 * Decides whether an INI-format file may be read at all, and words the messages for a file that
 * was turned away or whose values could not all be used. The checks nest: PrepareFileForReading
 * calls ReadFileUnder, which calls CheckFileForReading, and the first result other than Loaded is
 * handed straight up. No record is touched here, so a caller that stops on a false result leaves
 * its fields as they were.
 */
#include "core/fileload.h"

#include "platform/ini.h"
#include "platform/userfile.h"
#include "util/text.h"

namespace tgx {

namespace {

FileLoadResult refused(std::string reason) {
    return {FileLoadStatus::Refused, std::move(reason), {}};
}

}  // namespace

FileLoadResult CheckFileForReading(const std::string& fileName) {
    const platform::UserFile file = platform::UserFile::open(fileName, platform::FileAccess::Read);
    switch (file.status()) {
        case platform::FileStatus::Regular:
            return {FileLoadStatus::Loaded, {}, {}};
        case platform::FileStatus::Missing:
            // A default FileLoadResult has the status Missing and no reason.
            return {};
        case platform::FileStatus::NotAFile:
        case platform::FileStatus::Failed:
            break;
    }
    return refused(file.reason());
}

FileLoadResult ReadFileUnder(const std::string& fileName, std::uintmax_t maxBytes) {
    if (const FileLoadResult readable = CheckFileForReading(fileName); !readable) return readable;
    switch (ini::LoadProfile(fileName, maxBytes)) {
        case ini::LoadResult::Loaded:
            break;
        case ini::LoadResult::Missing:  // gone since the look above
            return {};
        case ini::LoadResult::TooLarge:
            return refused(platform::kTooLargeReason);
        case ini::LoadResult::Unreadable:  // opened above, yet failed to read
            // With an empty reason FileRefusedText shows its first line alone.
            return refused({});
        case ini::LoadResult::OtherEncoding:
            return refused(ini::OtherEncodingReason(fileName));
    }
    return {FileLoadStatus::Loaded, {}, {}};
}

FileLoadResult PrepareFileForReading(const std::string& fileName, std::uintmax_t maxBytes,
                                     std::span<const std::string> sections, std::string_view formatName) {
    if (const FileLoadResult read = ReadFileUnder(fileName, maxBytes); !read) return read;
    // One section with a key in it is enough; the others may be missing.
    for (const std::string& section : sections)
        if (!ini::GetProfileSection(fileName, section).empty()) return {FileLoadStatus::Loaded, {}, {}};
    return refused("It holds none of the sections of " + std::string(formatName) + ".");
}

std::string FileRefusedText(std::string_view kind, const std::string& fileName,
                            const FileLoadResult& result) {
    std::string text = "The " + std::string(kind) + " " + fileName + " could not be read.";
    if (!result.reason.empty()) text += "\r\n" + result.reason;
    return text;
}

std::string UnreadValuesText(std::string_view kind, const std::string& fileName,
                             const std::vector<UnreadValue>& unread) {
    // A box of a few dozen lines still fits a screen.
    constexpr size_t kMostNamed = 20;
    std::string text = "Values of the " + std::string(kind) + " " + fileName +
                       " could not be read. Their fields keep the values they had:";
    for (size_t i = 0; i < unread.size() && i < kMostNamed; ++i) {
        const UnreadValue& u = unread[i];
        // Section, key and values are the file's bytes and need converting, while fileName is
        // UTF-8 already and goes in as it is.
        text += "\r\n" + Latin1AsUtf8(u.section) + ", " + Latin1AsUtf8(u.key) + "=" + Latin1AsUtf8(u.text) +
                ": kept " + Latin1AsUtf8(u.kept);
    }
    // With 23 values, 20 are listed and the tail says "and 3 more."; with exactly 20 there is no
    // tail.
    if (unread.size() > kMostNamed)
        text += "\r\nand " + std::to_string(unread.size() - kMostNamed) + " more.";
    return text;
}

}  // namespace tgx
