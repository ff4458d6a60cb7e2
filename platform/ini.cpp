#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/userfile.h"

namespace tgx::ini {

namespace {

constexpr const char* kReadOnly = "The file is read-only.";
constexpr const char* kPlantedLink =
    "It is a link that another user made in a shared folder; the program does not write through it.";
constexpr const char* kTooLarge = platform::kTooLargeReason;
constexpr const char* kUnreadable = "The file could not be read.";

struct FileStamp {
    bool exists = false;
    off_t size = 0;
    struct timespec mtime {};
    ino_t inode = 0;
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && inode == o.inode;
    }
};

struct CacheEntry {
    FileStamp stamp;
    IniDocument doc;
    bool pending = false;   // written inside a batch, not yet stored
    bool tooLarge = false;  // larger than its reader's limit: neither read nor rewritten
    // Text of an encoding the reader does not take (UnreadableEncoding's name): neither read nor
    // rewritten either.
    std::string_view encoding;
};

// What a cached file that is neither read nor rewritten loads as; Loaded for any other.
LoadResult refusalOf(const CacheEntry& entry) {
    if (entry.tooLarge) return LoadResult::TooLarge;
    if (!entry.encoding.empty()) return LoadResult::OtherEncoding;
    return LoadResult::Loaded;
}

struct BatchState {
    int depth = 0;
    std::string refused;  // why a write within the batch could not be taken
};

std::unordered_map<std::string, BatchState>& batches() {
    static std::unordered_map<std::string, BatchState> open;
    return open;
}

bool inBatch(const std::string& file) {
    const auto& open = batches();
    return !open.empty() && open.count(file) != 0;
}

std::unordered_map<std::string, CacheEntry>& cache() {
    static std::unordered_map<std::string, CacheEntry> entries;
    return entries;
}

std::unordered_map<std::string, std::uintmax_t>& sizeLimits() {
    static std::unordered_map<std::string, std::uintmax_t> limits;
    return limits;
}

std::uintmax_t sizeLimitOf(const std::string& file) {
    const auto it = sizeLimits().find(file);
    return it == sizeLimits().end() ? UINTMAX_MAX : it->second;
}

std::string& lastWriteError() {
    static std::string reason;
    return reason;
}

bool fail(std::string reason) {
    lastWriteError() = std::move(reason);
    return false;
}

FileStamp stampOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_size, st.st_mtim, st.st_ino};
}

int& readScopeDepth() {
    static int depth = 0;
    return depth;
}

// What the open read scopes saw of each file they looked at.
std::unordered_map<std::string, FileStamp>& scopedStamps() {
    static std::unordered_map<std::string, FileStamp> seen;
    return seen;
}

// The stamp a read goes by: the file on disk, or within a read scope what the scope saw of it.
FileStamp readStampOf(const std::string& file) {
    if (readScopeDepth() == 0) return stampOf(file);
    auto [it, first] = scopedStamps().try_emplace(file);
    if (first) it->second = stampOf(file);
    return it->second;
}

// Never blocks on a pipe put in the file's place, and stops at the limit however the file grows.
// What is not a file is no settings file: it reads as missing.
LoadResult readAll(const std::string& file, std::string& out, std::uintmax_t limit) {
    out.clear();
    platform::UserFile in = platform::UserFile::open(file, platform::FileAccess::Read);
    switch (in.status()) {
        case platform::FileStatus::Regular:
            break;
        case platform::FileStatus::Missing:
        case platform::FileStatus::NotAFile:
            return LoadResult::Missing;
        case platform::FileStatus::Failed:
            return LoadResult::Unreadable;
    }
    switch (in.readAll(out, limit)) {
        case platform::UserFile::ReadResult::Read:
            return LoadResult::Loaded;
        case platform::UserFile::ReadResult::TooLarge:
            return LoadResult::TooLarge;
        case platform::UserFile::ReadResult::Failed:
            break;
    }
    return LoadResult::Unreadable;
}

// The cached document of the file, read when missing or out of date. A write looks at the file
// itself even within a read scope, so that it never stores over a change it did not see.
// `cached`, when given, receives the cache entry that holds the document handed out.
enum class Look { AsRead, OnDisk };
LoadResult loadFile(const std::string& file, const IniDocument** doc, Look look = Look::AsRead,
                    CacheEntry** cached = nullptr) {
    *doc = nullptr;
    auto& entries = cache();
    auto it = entries.find(file);
    const auto hand = [&](CacheEntry& entry) {
        *doc = &entry.doc;
        if (cached) *cached = &entry;
        return LoadResult::Loaded;
    };
    // Within a batch the cached document is the truth: it holds writes not yet stored.
    if (it != entries.end() && (it->second.pending || it->second.stamp.exists) && inBatch(file)) {
        if (const LoadResult refused = refusalOf(it->second); refused != LoadResult::Loaded) return refused;
        return hand(it->second);
    }
    const FileStamp stamp = look == Look::AsRead ? readStampOf(file) : stampOf(file);
    if (it != entries.end() && it->second.stamp == stamp) {
        if (!stamp.exists) return LoadResult::Missing;
        if (const LoadResult refused = refusalOf(it->second); refused != LoadResult::Loaded) return refused;
        return hand(it->second);
    }
    if (!stamp.exists) {
        entries[file] = CacheEntry{stamp, IniDocument{}, false, false, {}};
        return LoadResult::Missing;
    }
    std::string bytes;
    const LoadResult result = readAll(file, bytes, sizeLimitOf(file));
    if (result == LoadResult::TooLarge) {
        entries[file] = CacheEntry{stamp, IniDocument{}, false, true, {}};
        return result;
    }
    if (result != LoadResult::Loaded) {
        entries.erase(file);
        return result;
    }
    if (const std::string_view encoding = UnreadableEncoding(bytes); !encoding.empty()) {
        entries[file] = CacheEntry{stamp, IniDocument{}, false, false, encoding};
        return LoadResult::OtherEncoding;
    }
    auto& entry = entries[file];
    entry = CacheEntry{stamp, IniDocument::parse(std::move(bytes)), false, false, {}};
    return hand(entry);
}

const IniDocument* load(const std::string& file) {
    const IniDocument* doc = nullptr;
    loadFile(file, &doc);
    return doc;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A folder that takes no new file can still hold a file its user may write: that file is
// rewritten where it stands, without the safety of the rename.
bool writeInPlace(const std::string& target, const std::string& bytes) {
    platform::UserFile out = platform::UserFile::open(target, platform::FileAccess::WriteInPlace, false);
    if (out.isOpen() && out.write(bytes) && out.truncate(bytes.size()) && out.close()) return true;
    return fail(out.reason());
}

// The most links a name may pass through to its file, as the system allows.
constexpr int kMostLinks = 40;

// Anyone may make a link in a folder everyone writes to (world-writable with the sticky bit, as the
// temporary folder is), pointing it at a file of the user's to be replaced or created. As the
// system's protected-links rule does for the program that opens through it, a link there is followed
// only when the user or the folder's owner made it. Links the user made, and links in folders of
// their own, lead to a settings file kept elsewhere as before.
bool plantedLink(const std::string& link, const struct stat& linkStat) {
    if (linkStat.st_uid == ::geteuid()) return false;
    const size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return shared && linkStat.st_uid != st.st_uid;
}

// The file a name stands for: the end of its chain of links, which need not be there yet (a link
// made before its file). The rename of a store replaces that end, never a link on the way to it.
// False, with the reason, where the chain cannot be followed to its end: it loops, a link or folder
// on the way cannot be read, or a link is one another user planted in a shared folder.
bool linkTarget(const std::string& file, std::string& target) {
    target = file;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT || fail(platform::ErrorSentence(errno));
        if (!S_ISLNK(st.st_mode)) return true;
        if (links == kMostLinks) return fail(platform::ErrorSentence(ELOOP));
        if (plantedLink(target, st)) return fail(kPlantedLink);
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
        if (n < 0) return fail(platform::ErrorSentence(errno));
        to.resize(static_cast<size_t>(n));
        // A relative link names its file from the folder the link is in.
        if (const size_t slash = target.rfind('/'); !to.starts_with('/') && slash != std::string::npos)
            to.insert(0, target, 0, slash + 1);
        target = std::move(to);
    }
}

// Writes through a temporary file and a rename, so a full disk or a crash leaves the old file
// whole rather than half written. The temporary file gets a name no one can foresee and is created
// afresh, so nothing planted beside the file can take the write elsewhere. Only regular files are
// written, and only ones their permissions let us write; the file keeps its mode and owner. A link
// to the file is written through, to its file, made where it is not there yet.
bool store(const std::string& file, const std::string& bytes) {
    lastWriteError().clear();
    scopedStamps().erase(file);  // the next read looks at what was written
    std::string target;
    if (!linkTarget(file, target)) return false;
    const platform::FileCheck check = platform::CheckUserFile(target);
    if (check.status == platform::FileStatus::NotAFile) return fail(check.reason);
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    // No write bit at all means read-only even to the superuser, as the read-only attribute does.
    if (existed && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) return fail(kReadOnly);
    std::string temp = target + ".tmp~XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (existed && (errno == EACCES || errno == EPERM)) return writeInPlace(target, bytes);
        return fail(platform::ErrorSentence(errno));
    }
    if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Where it cannot keep its owner the file becomes ours, as any editor's save makes it.
        }
    bool ok = ::fchmod(fd, existed ? (st.st_mode & 07777) : newFileMode()) == 0 && writeAll(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(platform::ErrorSentence(err));
    }
    return true;
}

bool storeEntry(const std::string& file, CacheEntry& entry) {
    entry.pending = false;
    if (!store(file, entry.doc.serialize())) {
        cache().erase(file);
        return false;
    }
    entry.stamp = stampOf(file);
    return true;
}

std::string encodingReason(std::string_view encoding) {
    return "It is " + std::string(encoding) +
           " text, which the program neither reads nor writes: it takes single-byte (ANSI) text only.";
}

// A file that exists but could not be read is not rewritten from nothing: that would lose it. Nor
// is a file of another encoding written into: single-byte lines would spoil it.
std::optional<std::string> unwritable(const std::string& file, LoadResult loaded) {
    if (loaded == LoadResult::TooLarge) return std::string(kTooLarge);
    if (loaded == LoadResult::Unreadable) return std::string(kUnreadable);
    if (loaded == LoadResult::OtherEncoding) return encodingReason(cache()[file].encoding);
    return std::nullopt;
}

// A missing file has nothing to delete; one that could not be read is left to modify() to refuse.
bool nothingToDelete(const std::string& file) {
    const IniDocument* doc = nullptr;
    return loadFile(file, &doc, Look::OnDisk) == LoadResult::Missing;
}

template <typename Change>
bool modify(const std::string& file, Change change) {
    const IniDocument* existing = nullptr;
    CacheEntry* cached = nullptr;
    const LoadResult loaded = loadFile(file, &existing, Look::OnDisk, &cached);
    if (auto reason = unwritable(file, loaded)) {
        if (inBatch(file)) batches()[file].refused = *reason;
        return fail(*reason);
    }
    if (inBatch(file)) {
        // A batch's writes go to the cached document, which the look above found when it was current.
        CacheEntry& entry = cached ? *cached : cache()[file];
        if (!existing) entry.doc = IniDocument{};
        if (change(entry.doc)) entry.pending = true;
        return true;
    }
    IniDocument doc = existing ? *existing : IniDocument{};
    if (!change(doc)) return true;  // nothing to change
    if (!store(file, doc.serialize())) {
        cache().erase(file);
        return false;
    }
    cache()[file] = CacheEntry{stampOf(file), std::move(doc), false, false, {}};
    return true;
}

}  // namespace

const std::string& LastWriteError() {
    return lastWriteError();
}

LoadResult LoadProfile(const std::string& file, std::uintmax_t maxBytes) {
    auto& limits = sizeLimits();
    if (auto it = limits.find(file); it == limits.end() || it->second != maxBytes) {
        limits[file] = maxBytes;
        // What was cached under another limit is judged again.
        if (auto c = cache().find(file); c != cache().end() && !c->second.pending) cache().erase(c);
    }
    const IniDocument* doc = nullptr;
    return loadFile(file, &doc);
}

std::optional<std::string> GetProfileString(const std::string& file, std::string_view section,
                                            std::string_view key) {
    const IniDocument* doc = load(file);
    return doc ? doc->value(section, key) : std::nullopt;
}

std::string OtherEncodingReason(const std::string& file) {
    const auto it = cache().find(file);
    return it == cache().end() || it->second.encoding.empty() ? std::string()
                                                              : encodingReason(it->second.encoding);
}

bool HoldsProfileText(const std::string& file) {
    const IniDocument* doc = load(file);
    return !doc || doc->holdsProfileText();
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file,
                                                                   std::string_view section) {
    const IniDocument* doc = load(file);
    return doc ? doc->entries(section) : std::vector<std::pair<std::string, std::string>>{};
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
    const IniDocument* doc = load(file);
    return doc ? doc->sectionNames() : std::vector<std::string>{};
}

bool HasProfileSection(const std::string& file, std::string_view section) {
    const IniDocument* doc = load(file);
    return doc && doc->hasSection(section);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    return modify(file, [&](IniDocument& doc) {
        doc.setValue(section, key, value);
        return true;
    });
}

bool WriteProfileSection(const std::string& file, std::string_view section, std::string_view data) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nul = data.find('\0', pos);
        if (nul == std::string_view::npos) nul = data.size();
        if (nul > pos) lines.emplace_back(data.substr(pos, nul - pos));
        pos = nul + 1;
    }
    return modify(file, [&](IniDocument& doc) {
        doc.replaceSection(section, lines);
        return true;
    });
}

bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key) {
    if (nothingToDelete(file)) return true;
    return modify(file, [&](IniDocument& doc) { return doc.removeKey(section, key); });
}

bool DeleteProfileSection(const std::string& file, std::string_view section) {
    if (nothingToDelete(file)) return true;
    return modify(file, [&](IniDocument& doc) { return doc.removeSection(section); });
}

WriteBatch::WriteBatch(std::string file) : file_(std::move(file)) {
    ++batches()[file_].depth;
}

WriteBatch::~WriteBatch() {
    auto it = batches().find(file_);
    if (it == batches().end()) return;
    if (--it->second.depth > 0) return;
    // A writer that wants to know whether its file was stored commits before; here what is left is
    // stored as well as it can be.
    std::ignore = commit();
    batches().erase(file_);
}

bool WriteBatch::commit() {
    if (auto b = batches().find(file_); b != batches().end() && !b->second.refused.empty())
        return fail(b->second.refused);
    auto it = cache().find(file_);
    if (it == cache().end() || !it->second.pending) return true;
    return storeEntry(file_, it->second);
}

ReadScope::ReadScope() {
    ++readScopeDepth();
}

ReadScope::~ReadScope() {
    if (--readScopeDepth() == 0) scopedStamps().clear();
}

void ClearProfileCache() {
    scopedStamps().clear();
    // Pending batch writes are not thrown away with the cache.
    for (auto it = cache().begin(); it != cache().end();) {
        if (it->second.pending)
            ++it;
        else
            it = cache().erase(it);
    }
}

}  // namespace tgx::ini
