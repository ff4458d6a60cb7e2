#include "core/fileload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ini.h"

namespace tgx {

namespace {

FileLoadResult refused(std::string reason) {
    return {FileLoadStatus::Refused, std::move(reason)};
}

// The system's words for an error, as a sentence.
std::string sentenceOf(int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// Why a file the INI layer could not read is unreadable, where opening it again tells.
std::string unreadableReason(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return sentenceOf(errno);
    ::close(fd);
    return {};
}

}  // namespace

FileLoadResult PrepareFileForReading(const std::string& fileName, std::uintmax_t maxBytes,
                                     std::span<const std::string> sections, std::string_view formatName) {
    if (fileName.empty()) return {};
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return refused(sentenceOf(errno));
    }
    if (!S_ISREG(st.st_mode)) return refused("It is not a file but a device, a pipe or a folder.");
    switch (ini::LoadProfile(fileName, maxBytes)) {
        case ini::LoadResult::Loaded:
            break;
        case ini::LoadResult::Missing:  // gone since the look above
            return {};
        case ini::LoadResult::TooLarge:
            return refused("The file is too large.");
        case ini::LoadResult::Unreadable:
            return refused(unreadableReason(fileName));
    }
    for (const std::string& section : sections)
        if (!ini::GetProfileSection(fileName, section).empty()) return {FileLoadStatus::Loaded, {}};
    return refused("It holds none of the sections of " + std::string(formatName) + ".");
}

std::string FileRefusedText(std::string_view kind, const std::string& fileName,
                            const FileLoadResult& result) {
    std::string text = "The " + std::string(kind) + " " + fileName + " could not be read.";
    if (!result.reason.empty()) text += "\r\n" + result.reason;
    return text;
}

}  // namespace tgx
