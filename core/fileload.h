// What the readers of the program's INI-format files (user data, test, radio-spec and the older
// setup export) say about a file before they take a value from it: read, missing, or refused
// (a file that exists but cannot be read, is far larger than its format needs, or holds none of
// its format's sections). A refused file changes nothing, and its reason can be told.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tgx {

// The most a file of these formats can need, with ample room: a full data file is about 11 KB,
// a test or radio-spec file about 15 KB. Anything larger is refused before a byte of it is read.
inline constexpr std::uintmax_t kFormatFileMaxBytes = std::uintmax_t{1} << 20;

enum class FileLoadStatus { Loaded, Missing, Refused };

// A value a file holds that its field could not take (no number, one beyond the field's range, no
// Boolean): the field kept what it held, `kept` as the file would hold it.
struct UnreadValue {
    std::string section, key, text, kept;
    bool operator==(const UnreadValue&) const = default;
};

struct FileLoadResult {
    FileLoadStatus status = FileLoadStatus::Missing;
    // Why a file that is there was refused, in words a message box can show under its first line;
    // empty when there is nothing to add to "could not be read".
    std::string reason;
    // Of a file read (the user data and test files): its values that could not be read, in the
    // order they were read, each key once. The opener tells them.
    std::vector<UnreadValue> unread;

    // True when the file was read; a missing or refused file left the record as it was.
    explicit operator bool() const { return status == FileLoadStatus::Loaded; }
    bool refused() const { return status == FileLoadStatus::Refused; }
};

// The first look of every reader at a file the user named, through the program's one rule for
// such files: Missing for an empty name or no such file; Refused, with the reason, for what is not
// a regular file or cannot be opened for reading; Loaded for a file that can be read.
FileLoadResult CheckFileForReading(const std::string& fileName);

// The look of CheckFileForReading, then the file read for the key-by-key reads that follow: Refused
// also for a file that cannot be read or is larger than `maxBytes`.
FileLoadResult ReadFileUnder(const std::string& fileName, std::uintmax_t maxBytes);

// Prepares the file for the key-by-key reads that follow: Missing for an empty name or no such
// file; Refused for what CheckFileForReading refuses, a file that cannot be read, is larger than `maxBytes`,
// or has none of `sections` with a key in it (`formatName` names the format in the reason: "a user
// data file"). Loaded otherwise.
FileLoadResult PrepareFileForReading(const std::string& fileName, std::uintmax_t maxBytes,
                                     std::span<const std::string> sections, std::string_view formatName);

// The messages below name the file: they are the system's text (UTF-8, as the name is), shown with
// MsgBoxNamingFiles (platform/msgbox.h).

// The message that tells a refused read: "The data file <name> could not be read." and the reason
// on its own line. `kind` names the file as the user knows it ("data file", "test file").
std::string FileRefusedText(std::string_view kind, const std::string& fileName, const FileLoadResult& result);

// The message that tells a file's values that could not be read, each with what its field kept (the
// file's bytes, each as the character of its value); a long list ends with how many more there are.
std::string UnreadValuesText(std::string_view kind, const std::string& fileName,
                             const std::vector<UnreadValue>& unread);

}  // namespace tgx
