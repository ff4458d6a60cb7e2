/*
 * Opens, reads and writes files by name, and lets only regular files through. An open first
 * examines the name with CheckUserFile, then opens it without blocking, then examines the
 * descriptor, because the name may point elsewhere by then. What passes is held by a UserFile,
 * which owns the descriptor and keeps a status and a reason in words. Later calls on it report
 * failure by their result and update that reason, while the status stays as the open left it.
 * ReadUserFile and WriteUserFile wrap the whole sequence for one-shot use.
 */
#include "platform/userfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tgx::platform {

namespace {

// ENOTDIR counts as well: a path that runs through something other than a folder has nothing at
// its end.
bool missingErrno(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Errors that opening something other than a file gives: a pipe nobody reads, a device without
// its hardware, a folder, or a link where none is followed.
bool notAFileErrno(int err, bool followLinks) {
    return err == ENXIO || err == EISDIR || err == ENODEV || (!followLinks && err == ELOOP);
}

// WriteInPlace is left out, so a missing name ends the open for it just as it does for Read.
bool createsFile(FileAccess access) {
    return access == FileAccess::Write || access == FileAccess::Append;
}

// O_TRUNC is not among the flags even for Write; open() empties the file itself once the
// descriptor has proved to be a regular file.
int openFlags(FileAccess access, bool followLinks) {
    // Non-blocking, so that a pipe or a device put in place of the file after the look at its name
    // cannot hold the open; the look through the open file then refuses it.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    switch (access) {
        case FileAccess::Read:
            return flags | O_RDONLY;
        case FileAccess::Write:
            return flags | O_WRONLY | O_CREAT;
        case FileAccess::Append:
            return flags | O_WRONLY | O_CREAT | O_APPEND;
        case FileAccess::WriteInPlace:
            return flags | O_WRONLY;
    }
    return flags;
}

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, must match
// exactly.
unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

}  // namespace

std::string ErrorSentence(int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// With `followLinks` false lstat describes the link itself, which is not a regular file and so
// comes out as NotAFile.
FileCheck CheckUserFile(const std::string& name, bool followLinks) {
    if (name.empty()) return {FileStatus::Missing, ErrorSentence(ENOENT)};
    struct stat st {};
    if ((followLinks ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) {
        const int err = errno;
        return {missingErrno(err) ? FileStatus::Missing : FileStatus::Failed, ErrorSentence(err)};
    }
    if (!S_ISREG(st.st_mode)) return {FileStatus::NotAFile, kNotAFileReason};
    return {FileStatus::Regular, {}};
}

UserFile UserFile::open(const std::string& name, FileAccess access, bool followLinks) {
    UserFile file;
    const FileCheck check = CheckUserFile(name, followLinks);
    file.status_ = check.status;
    file.reason_ = check.reason;
    if (check.status == FileStatus::NotAFile || check.status == FileStatus::Failed) return file;
    // A missing name goes on only for Write and Append, whose flags include O_CREAT.
    if (check.status == FileStatus::Missing && !createsFile(access)) return file;

    const int fd = ::open(name.c_str(), openFlags(access, followLinks), 0666);
    if (fd < 0) {
        const int err = errno;
        // The state may have changed since the check, so the error is sorted anew. Missing is kept
        // for accesses that do not create: writing to "nofolder/a" passes the check as Missing,
        // then fails here with ENOENT and becomes Failed.
        file.status_ = notAFileErrno(err, followLinks)             ? FileStatus::NotAFile
                       : missingErrno(err) && !createsFile(access) ? FileStatus::Missing
                                                                   : FileStatus::Failed;
        file.reason_ =
            file.status_ == FileStatus::NotAFile ? std::string(kNotAFileReason) : ErrorSentence(err);
        return file;
    }
    // Callers build the reason from errno as an argument, so it is fixed before close() here can
    // change errno. The explicit move is needed because `file` is captured by reference and cannot
    // be copied.
    const auto refuse = [&](FileStatus status, std::string reason) {
        ::close(fd);
        file.status_ = status;
        file.reason_ = std::move(reason);
        return std::move(file);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(FileStatus::Failed, ErrorSentence(errno));
    if (!S_ISREG(st.st_mode)) return refuse(FileStatus::NotAFile, kNotAFileReason);
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode comes back first, since reads and writes later expect it. Emptying comes last,
    // so a refusal at an earlier step leaves the old contents alone.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (access == FileAccess::Write && ::ftruncate(fd, 0) != 0))
        return refuse(FileStatus::Failed, ErrorSentence(errno));
    file.fd_ = fd;
    file.status_ = FileStatus::Regular;
    file.reason_.clear();
    return file;
}

UserFile::~UserFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
UserFile::UserFile(UserFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), reason_(std::move(other.reason_)) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        reason_ = std::move(other.reason_);
    }
    return *this;
}

// Returns false so that callers can record the reason and fail in one expression.
bool UserFile::failed(int err) {
    reason_ = ErrorSentence(err);
    return false;
}

UserFile::ReadResult UserFile::readAll(std::string& out, std::uintmax_t limit) {
    out.clear();
    if (fd_ < 0) return ReadResult::Failed;
    struct stat st {};
    // Refuses an oversized file before reading any of it; the check in the loop catches one that
    // grows afterwards.
    if (::fstat(fd_, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > limit) {
        reason_ = kTooLargeReason;
        return ReadResult::TooLarge;
    }
    // The size is only a hint for the buffer; the loop reads until read() returns 0.
    out.reserve(
        static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), limit)));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            failed(errno);
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Read;
        out.append(buf, static_cast<std::size_t>(n));
        // The last chunk can take `out` past the limit by up to one buffer, so it is cleared
        // before returning.
        if (out.size() > limit) {
            out.clear();
            reason_ = kTooLargeReason;
            return ReadResult::TooLarge;
        }
    }
}

// Loops because write() may take only part of the bytes. A failure midway leaves the earlier part
// in the file; an empty view succeeds on an open file.
bool UserFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        // Taking no bytes without an error would otherwise repeat forever, so it is reported as
        // EIO.
        if (n == 0) return failed(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file position does not move with the size.
bool UserFile::truncate(std::uintmax_t size) {
    if (fd_ < 0) return false;
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 || failed(errno);
}

bool UserFile::close() {
    if (fd_ < 0) return false;
    // The descriptor is given up before the result is known, so a failed close is not repeated by
    // the destructor.
    return ::close(std::exchange(fd_, -1)) == 0 || failed(errno);
}

FileStatus ReadUserFile(const std::string& name, std::string& bytes, std::uintmax_t limit,
                        std::string& reason) {
    bytes.clear();
    UserFile file = UserFile::open(name, FileAccess::Read);
    if (file.isOpen() && file.readAll(bytes, limit) == UserFile::ReadResult::Read) return FileStatus::Regular;
    reason = file.reason();
    // A file that opened but could not be read still has status Regular, which here would mean
    // success, so it is turned into Failed.
    return file.status() == FileStatus::Regular ? FileStatus::Failed : file.status();
}

bool WriteUserFile(const std::string& name, std::string_view bytes, bool append, std::string& reason) {
    UserFile file = UserFile::open(name, append ? FileAccess::Append : FileAccess::Write);
    // The close counts too, because some write errors surface only there.
    if (file.isOpen() && file.write(bytes) && file.close()) return true;
    reason = file.reason();
    return false;
}

std::string FindFileIgnoringCase(const std::string& path) {
    struct stat st {};
    // Uses lstat, so even a link whose target is gone counts as something there and the path comes
    // back unchanged.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
    const std::size_t slash = path.rfind('/');
    // "/a" searches "/", "x/a" searches "x", and "a" searches the current folder. The folder part
    // itself must match in case.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string_view wanted = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (sameIgnoringCase(entry->d_name, wanted)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the choice between "A.txt" and "a.TXT"
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string candidate = slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
        if (CheckUserFile(candidate).status == FileStatus::Regular) return candidate;
    }
    return {};
}

}  // namespace tgx::platform
