// The one rule for the files a user names (data, test, radio-spec and alarm files, setup exports,
// reports, firmware and boot code images, uploads, the settings file): only regular files are read
// or written. A pipe, a device or a folder at the name, or at the end of a link from it, is refused
// with the reason, and nothing ever waits on one: the name is looked at before anything is opened,
// opened without blocking, and looked at again through what was opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tgx::platform {

inline constexpr const char* kNotAFileReason = "It is not a file but a device, a pipe or a folder.";
inline constexpr const char* kTooLargeReason = "The file is too large.";

enum class FileAccess {
    Read,
    Write,         // created when missing, emptied once it is known to be a file
    Append,        // created when missing
    WriteInPlace,  // an existing file only, neither created nor emptied
};

// Regular: a file that may be read or written (and, from UserFile::open, is open).
enum class FileStatus { Regular, Missing, NotAFile, Failed };

struct FileCheck {
    FileStatus status = FileStatus::Missing;
    // Why the name cannot be taken, as a sentence a message box can show under its first line: the
    // rule's own words for what is not a file, else the system's ("Permission denied.").
    std::string reason;
};

// The system's words for an error, as a sentence ("Permission denied.").
std::string ErrorSentence(int err);

// What is at the name, looked at without opening it. `followLinks` false takes a link at the
// name itself for something that is not a file.
FileCheck CheckUserFile(const std::string& name, bool followLinks = true);

// An open file that closes itself.
class UserFile {
  public:
    // `followLinks` false refuses a link at the name (in a folder of the program's own, where only
    // someone else can have put one).
    static UserFile open(const std::string& name, FileAccess access, bool followLinks = true);

    UserFile() = default;
    ~UserFile();
    UserFile(UserFile&& other) noexcept;
    UserFile& operator=(UserFile&& other) noexcept;
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    FileStatus status() const { return status_; }
    bool isOpen() const { return fd_ >= 0; }
    // Why the file did not open, or why the last call on it failed.
    const std::string& reason() const { return reason_; }

    enum class ReadResult { Read, TooLarge, Failed };
    // The rest of the file, but never more than `limit` bytes however it grows meanwhile; `out`
    // is left empty unless the whole of it was read.
    ReadResult readAll(std::string& out, std::uintmax_t limit);
    bool write(std::string_view bytes);
    bool truncate(std::uintmax_t size);
    // False when what was written may not have reached the file.
    bool close();

  private:
    bool failed(int err);

    int fd_ = -1;
    FileStatus status_ = FileStatus::Missing;
    std::string reason_;
};

// The whole file, at most `limit` bytes: Regular when it was read, else why not in `reason` (a file
// larger than `limit` fails as too large).
FileStatus ReadUserFile(const std::string& name, std::string& bytes, std::uintmax_t limit,
                        std::string& reason);

// Writes `bytes` into the file, created when missing, emptied first unless `append`. False with the
// reason when the name is refused or the write fails.
bool WriteUserFile(const std::string& name, std::string_view bytes, bool append, std::string& reason);

// The file at `path` when there is something there; otherwise the regular file in the same folder
// whose name differs from it only in letter case (the first in name order); "" when neither.
std::string FindFileIgnoringCase(const std::string& path);

}  // namespace tgx::platform
