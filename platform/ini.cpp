#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace tgx::ini {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "[name]" → name; anything else is not a section header.
std::optional<std::string_view> sectionHeader(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

std::optional<std::pair<std::string_view, std::string_view>> keyLine(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return std::make_pair(key, line.substr(eq + 1));
}

std::string cleanValue(std::string_view raw) {
    const size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    raw = trim(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    if (raw.size() > kMaxValueLength) raw = raw.substr(0, kMaxValueLength);
    return std::string(raw);
}

}  // namespace

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            std::string_view text = bytes.substr(pos, nl - pos);
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.text = std::string(text);
            pos = nl + 1;
        }
        doc.lines_.push_back(std::move(line));
    }
    doc.reindex();
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    size_t total = 0;
    for (const auto& l : lines_) total += l.text.size() + l.eol.size();
    out.reserve(total);
    for (const auto& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

void IniDocument::reindex() {
    sections_.clear();
    firstSection_.clear();
    Section* current = nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = sectionHeader(lines_[i].text)) {
            if (current) current->end = i;
            sections_.push_back(Section{std::string(*name), i, lines_.size(), {}});
            current = &sections_.back();
            firstSection_.emplace(lower(*name), sections_.size() - 1);
        } else if (current) {
            if (auto kv = keyLine(lines_[i].text)) current->keys.emplace(lower(kv->first), i);
        }
    }
}

const IniDocument::Section* IniDocument::find(std::string_view section) const {
    auto it = firstSection_.find(lower(trim(section)));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    auto it = s->keys.find(lower(trim(key)));
    if (it == s->keys.end()) return std::nullopt;
    return cleanValue(keyLine(lines_[it->second].text)->second);
}

bool IniDocument::hasSection(std::string_view section) const {
    return find(section) != nullptr;
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = find(section);
    if (!s) return out;
    for (size_t i = s->header + 1; i < s->end; ++i)
        if (auto kv = keyLine(lines_[i].text))
            out.emplace_back(std::string(kv->first), cleanValue(kv->second));
    return out;
}

std::string IniDocument::newLineEnd() const {
    for (const auto& l : lines_)
        if (!l.eol.empty()) return l.eol;
    return "\r\n";
}

// New keys go after the section's last non-blank line, so a blank line before the next section stays.
size_t IniDocument::insertionPoint(const Section& s) const {
    size_t at = s.end;
    while (at > s.header + 1 && trim(lines_[at - 1].text).empty()) --at;
    return at;
}

void IniDocument::insertLine(size_t at, std::string text) {
    const std::string eol = newLineEnd();
    if (at > 0 && at == lines_.size() && lines_.back().eol.empty()) lines_.back().eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
}

void IniDocument::shiftFrom(size_t at) {
    for (auto& sec : sections_) {
        if (sec.header >= at) ++sec.header;
        if (sec.end >= at) ++sec.end;
        for (auto& [key, line] : sec.keys)
            if (line >= at) ++line;
    }
}

// Writers call this once per key, hundreds of times per save, so the index is kept up to date in
// place rather than rebuilt.
void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    key = trim(key);
    section = trim(section);
    std::string line = std::string(key) + "=" + std::string(value);
    auto found = firstSection_.find(lower(section));
    if (found != firstSection_.end()) {
        Section& s = sections_[found->second];
        auto it = s.keys.find(lower(key));
        if (it != s.keys.end()) {
            const std::string existingKey(keyLine(lines_[it->second].text)->first);
            lines_[it->second].text = existingKey + "=" + std::string(value);
            return;
        }
        const size_t at = insertionPoint(s);
        insertLine(at, std::move(line));
        shiftFrom(at);
        sections_[found->second].keys.emplace(lower(key), at);
        return;
    }
    const size_t header = lines_.size();
    insertLine(header, "[" + std::string(section) + "]");
    insertLine(header + 1, std::move(line));
    Section added{std::string(section), header, header + 2, {}};
    added.keys.emplace(lower(key), header + 1);
    sections_.push_back(std::move(added));
    firstSection_.emplace(lower(section), sections_.size() - 1);
}

void IniDocument::replaceSection(std::string_view section, const std::vector<std::string>& newLines) {
    section = trim(section);
    const Section* s = find(section);
    if (!s) {
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        for (const auto& l : newLines) insertLine(lines_.size(), l);
        reindex();
        return;
    }
    // Keep blank lines that separate this section from the next one.
    const size_t bodyEnd = insertionPoint(*s);
    const size_t header = s->header;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
    size_t at = header + 1;
    for (const auto& l : newLines) insertLine(at++, l);
    reindex();
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    const std::string wantSection = lower(trim(section)), wantKey = lower(trim(key));
    bool removed = false;
    // Every section of that name, every line of that key: a later duplicate must not surface.
    for (size_t si = sections_.size(); si-- > 0;) {
        if (lower(sections_[si].name) != wantSection) continue;
        for (size_t i = sections_[si].end; i-- > sections_[si].header + 1;) {
            auto kv = keyLine(lines_[i].text);
            if (kv && lower(kv->first) == wantKey) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    if (removed) reindex();
    return removed;
}

bool IniDocument::removeSection(std::string_view section) {
    const std::string want = lower(trim(section));
    bool removed = false;
    for (size_t si = sections_.size(); si-- > 0;) {
        if (lower(sections_[si].name) != want) continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(sections_[si].header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sections_[si].end));
        removed = true;
    }
    if (removed) reindex();
    return removed;
}

// ---------------------------------------------------------------------------------------------
// Files and the parse cache

namespace {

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
    bool pending = false;  // written inside a batch, not yet stored
};

struct BatchState {
    int depth = 0;
};

std::unordered_map<std::string, BatchState>& batches() {
    static std::unordered_map<std::string, BatchState> open;
    return open;
}

bool inBatch(const std::string& file) {
    return batches().count(file) != 0;
}

std::unordered_map<std::string, CacheEntry>& cache() {
    static std::unordered_map<std::string, CacheEntry> entries;
    return entries;
}

FileStamp stampOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_size, st.st_mtim, st.st_ino};
}

bool readAll(const std::string& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    out.clear();
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

// The cached document of the file; nullptr when there is no such file.
const IniDocument* load(const std::string& file) {
    auto& entries = cache();
    auto it = entries.find(file);
    // Within a batch the cached document is the truth: it holds writes not yet stored.
    if (it != entries.end() && inBatch(file) && (it->second.pending || it->second.stamp.exists))
        return &it->second.doc;
    const FileStamp stamp = stampOf(file);
    if (it != entries.end() && it->second.stamp == stamp) return stamp.exists ? &it->second.doc : nullptr;
    if (!stamp.exists) {
        entries[file] = CacheEntry{stamp, IniDocument{}};
        return nullptr;
    }
    std::string bytes;
    if (!readAll(file, bytes)) {
        entries.erase(file);
        return nullptr;
    }
    auto& entry = entries[file];
    entry = CacheEntry{stamp, IniDocument::parse(bytes)};
    return &entry.doc;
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

// Writes through a temporary file and a rename, so a full disk or a crash leaves the old file
// whole rather than half written. The file keeps its permissions; a link is written through.
bool store(const std::string& file, const std::string& bytes) {
    std::string target = file;
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved)) target = resolved;
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    const std::string temp = target + ".tmp~";
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, existed ? (st.st_mode & 07777) : 0666);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, bytes);
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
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

template <typename Change>
bool modify(const std::string& file, Change change) {
    if (inBatch(file)) {
        const IniDocument* existing = load(file);
        CacheEntry& entry = cache()[file];
        if (!existing) entry.doc = IniDocument{};
        if (change(entry.doc)) entry.pending = true;
        return true;
    }
    const IniDocument* existing = load(file);
    IniDocument doc = existing ? *existing : IniDocument{};
    if (!change(doc)) return true;  // nothing to change
    if (!store(file, doc.serialize())) {
        cache().erase(file);
        return false;
    }
    cache()[file] = CacheEntry{stampOf(file), std::move(doc)};
    return true;
}

}  // namespace

std::optional<std::string> GetProfileString(const std::string& file, std::string_view section,
                                            std::string_view key) {
    const IniDocument* doc = load(file);
    return doc ? doc->value(section, key) : std::nullopt;
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file,
                                                                   std::string_view section) {
    const IniDocument* doc = load(file);
    return doc ? doc->entries(section) : std::vector<std::pair<std::string, std::string>>{};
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
    if (!load(file)) return true;
    return modify(file, [&](IniDocument& doc) { return doc.removeKey(section, key); });
}

bool DeleteProfileSection(const std::string& file, std::string_view section) {
    if (!load(file)) return true;
    return modify(file, [&](IniDocument& doc) { return doc.removeSection(section); });
}

WriteBatch::WriteBatch(std::string file) : file_(std::move(file)) {
    ++batches()[file_].depth;
}

WriteBatch::~WriteBatch() {
    auto it = batches().find(file_);
    if (it == batches().end()) return;
    if (--it->second.depth > 0) return;
    commit();
    batches().erase(file_);
}

bool WriteBatch::commit() {
    auto it = cache().find(file_);
    if (it == cache().end() || !it->second.pending) return true;
    return storeEntry(file_, it->second);
}

void ClearProfileCache() {
    // Pending batch writes are not thrown away with the cache.
    for (auto it = cache().begin(); it != cache().end();) {
        if (it->second.pending)
            ++it;
        else
            it = cache().erase(it);
    }
}

}  // namespace tgx::ini
