#include "platform/inidoc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tgx::ini {

namespace {

// Every name looked up is hashed and compared through this: a table spares each byte the two
// range tests, which is what a reader of a thousand keys spends most of its look-ups on.
constexpr std::array<unsigned char, 256> kFolded = [] {
    std::array<unsigned char, 256> t{};
    for (size_t c = 0; c < t.size(); ++c)
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
}();

unsigned char fold(char c) {
    return kFolded[static_cast<unsigned char>(c)];
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Names are mostly asked for as they are written.
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// FNV-1a over the case-folded name, then mixed so that every bit of the result counts in a
// power-of-two table.
uint64_t nameHash(std::string_view name, uint64_t seed) {
    uint64_t h = 14695981039346656037ull ^ (seed * 0x9E3779B97F4A7C15ull);
    for (char c : name) {
        h ^= fold(c);
        h *= 1099511628211ull;
    }
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Every look-up trims its names and every key line is trimmed to its key: by pointer, as the calls
// of string_view's checked members add up over a thousand keys in a sanitizer build.
std::string_view trim(const char* begin, const char* end) {
    while (begin != end && isBlank(*begin)) ++begin;
    while (end != begin && isBlank(end[-1])) --end;
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string_view trim(std::string_view s) {
    return trim(s.data(), s.data() + s.size());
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

// A value that a read would trim or unquote (blanks at either end, or enclosed in a pair of
// quotes) is written in double quotes, which the read removes, so that it reads back as written.
// Readers of the earlier program's files take such a value the same way.
std::string_view quotedIfNeeded(std::string_view value, std::string& quoted) {
    if (value.empty() || value.find('\0') != std::string_view::npos) return value;
    const bool blankEnds = isBlank(value.front()) || isBlank(value.back());
    const bool enclosed =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (!blankEnds && !enclosed) return value;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    return quoted;
}

// The name tables: linear probing, at most 70 % full so that a probe always ends at an empty slot.
// A slot holds the item number + 1 in its low 40 bits (a document cannot hold 2^40 lines: their
// index alone would fill 16 TB) and 24 bits of the name's hash above them, so that a probe compares
// names only where those bits agree and a big file's lines are not visited at random.
using detail::NameTable;
constexpr unsigned kItemBits = 40;
constexpr size_t kItemMask = (size_t{1} << kItemBits) - 1;

size_t slotItem(size_t slot) {
    return (slot & kItemMask) - 1;
}

size_t slotTag(uint64_t hash) {
    return static_cast<size_t>(hash >> kItemBits) << kItemBits;
}

size_t capacityFor(size_t items) {
    size_t cap = 16;
    while (cap / 10 * 7 < items + 1) cap *= 2;
    return cap;
}

template <typename Match>
std::optional<size_t> tableFind(const NameTable& t, uint64_t hash, Match match) {
    if (t.cells.empty()) return std::nullopt;
    const size_t mask = t.cells.size() - 1, tag = slotTag(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const size_t v = t.cells[i];
        if (v == 0) return std::nullopt;
        if ((v & ~kItemMask) == tag && match(slotItem(v))) return slotItem(v);
    }
}

// Puts the item unless `match` finds one of the same name in the table already; the table has room.
template <typename Match>
void tablePutNew(NameTable& t, uint64_t hash, size_t item, Match match) {
    const size_t mask = t.cells.size() - 1, tag = slotTag(hash);
    size_t i = hash & mask;
    for (; t.cells[i] != 0; i = (i + 1) & mask)
        if ((t.cells[i] & ~kItemMask) == tag && match(slotItem(t.cells[i]))) return;
    t.cells[i] = tag | (item + 1);
    ++t.used;
}

void tablePut(NameTable& t, uint64_t hash, size_t item) {
    const size_t mask = t.cells.size() - 1;
    size_t i = hash & mask;
    while (t.cells[i] != 0) i = (i + 1) & mask;
    t.cells[i] = slotTag(hash) | (item + 1);
    ++t.used;
}

// Makes room for one more item, moving the present ones by their hashes.
template <typename HashOf>
void tableGrow(NameTable& t, HashOf hashOf) {
    if (!t.cells.empty() && t.cells.size() >= capacityFor(t.used + 1)) return;
    NameTable bigger;
    bigger.cells.assign(capacityFor(t.used + 1), 0);
    for (size_t v : t.cells)
        if (v != 0) tablePut(bigger, hashOf(slotItem(v)), slotItem(v));
    t = std::move(bigger);
}

void tableReset(NameTable& t, size_t items) {
    t.cells.assign(capacityFor(items), 0);
    t.used = 0;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::string_view UnreadableEncoding(std::string_view bytes) {
    // A UTF-32 mark begins with a UTF-16 one: it is looked at first.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return "UTF-16";
    return {};
}

IniDocument IniDocument::parse(std::string bytes) {
    IniDocument doc;
    doc.buffer_ = std::move(bytes);
    doc.utf8Mark_ = doc.buffer_.starts_with(kUtf8Mark);
    doc.splitLines();
    doc.reindex();
    return doc;
}

void IniDocument::splitLines() {
    const std::string_view all(buffer_);
    size_t count = 0;
    for (size_t at = all.find('\n'); at != std::string_view::npos; at = all.find('\n', at + 1)) ++count;
    lines_.clear();
    lines_.reserve(count + 1);
    size_t pos = utf8Mark_ ? kUtf8Mark.size() : 0;
    while (pos < all.size()) {
        const size_t nl = all.find('\n', pos);
        const size_t end = nl == std::string_view::npos ? all.size() : nl + 1;
        lines_.push_back(Line{pos, end});
        pos = end;
    }
}

std::string_view IniDocument::lineText(size_t line) const {
    const char* begin = buffer_.data() + lines_[line].begin;
    const char* end = buffer_.data() + lines_[line].end;
    if (end != begin && end[-1] == '\n') {
        --end;
        if (end != begin && end[-1] == '\r') --end;
    }
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string_view IniDocument::lineEnd(size_t line) const {
    const size_t textEnd = lines_[line].begin + lineText(line).size();
    return std::string_view(buffer_.data() + textEnd, lines_[line].end - textEnd);
}

void IniDocument::setLine(size_t line, std::string_view text, std::string_view eol) {
    garbage_ += lines_[line].end - lines_[line].begin;
    const size_t begin = buffer_.size();
    buffer_.append(text);
    buffer_.append(eol);
    lines_[line] = Line{begin, buffer_.size()};
}

std::string_view IniDocument::sectionName(size_t section) const {
    const Section& s = sections_[section];
    return std::string_view(buffer_.data() + lines_[s.header].begin + s.nameAt, s.nameSize);
}

IniDocument::Section IniDocument::sectionAt(size_t header, size_t end) const {
    const std::string_view text = lineText(header);
    const std::string_view name = *sectionHeader(text);
    return Section{header, end, static_cast<size_t>(name.data() - text.data()), name.size()};
}

// As keyLine does; the line end holds no "=", so the line is searched as it stands.
std::string_view IniDocument::keyOf(size_t line) const {
    const char* begin = buffer_.data() + lines_[line].begin;
    const auto* eq = static_cast<const char*>(std::memchr(begin, '=', lines_[line].end - lines_[line].begin));
    return eq ? trim(begin, eq) : std::string_view();
}

size_t IniDocument::sectionOfLine(size_t line) const {
    auto it = std::upper_bound(sections_.begin(), sections_.end(), line,
                               [](size_t l, const Section& s) { return l < s.header; });
    return static_cast<size_t>(it - sections_.begin()) - 1;
}

std::string IniDocument::serialize() const {
    size_t total = 0;
    for (const auto& l : lines_) total += l.end - l.begin;
    std::string out;
    out.reserve(total + kUtf8Mark.size());
    if (utf8Mark_) out = kUtf8Mark;
    for (const auto& l : lines_) out.append(buffer_, l.begin, l.end - l.begin);
    return out;
}

// The seeds of two sections can give two names the same slot and tag: a line must lie in the section.
auto IniDocument::keyMatch(size_t section, std::string_view key) const {
    return [this, &s = sections_[section], key](size_t line) {
        return line > s.header && line < s.end && sameName(keyOf(line), key);
    };
}

void IniDocument::reindex() {
    sections_.clear();
    size_t keyLines = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (sectionHeader(lineText(i))) {
            if (!sections_.empty()) sections_.back().end = i;
            sections_.push_back(sectionAt(i, lines_.size()));
        } else if (!sections_.empty() && !keyOf(i).empty()) {
            ++keyLines;
        }
    }
    tableReset(sectionIndex_, sections_.size());
    tableReset(keyIndex_, keyLines);
    // Only the first section of a name, and its first line of a key, is indexed.
    for (size_t s = 0; s < sections_.size(); ++s) {
        const std::string_view name = sectionName(s);
        tablePutNew(sectionIndex_, nameHash(name, 0), s,
                    [&](size_t other) { return sameName(sectionName(other), name); });
        for (size_t i = sections_[s].header + 1; i < sections_[s].end; ++i) {
            const std::string_view key = keyOf(i);
            if (!key.empty()) tablePutNew(keyIndex_, nameHash(key, s + 1), i, keyMatch(s, key));
        }
    }
}

std::optional<size_t> IniDocument::find(std::string_view section) const {
    section = trim(section);
    return tableFind(sectionIndex_, nameHash(section, 0),
                     [&](size_t s) { return sameName(sectionName(s), section); });
}

std::optional<size_t> IniDocument::findKey(size_t section, std::string_view key) const {
    return tableFind(keyIndex_, nameHash(key, section + 1), keyMatch(section, key));
}

void IniDocument::indexKey(size_t section, size_t line) {
    tableGrow(keyIndex_, [this](size_t l) { return nameHash(keyOf(l), sectionOfLine(l) + 1); });
    tablePut(keyIndex_, nameHash(keyOf(line), section + 1), line);
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const auto s = find(section);
    if (!s) return std::nullopt;
    const auto line = findKey(*s, trim(key));
    if (!line) return std::nullopt;
    return cleanValue(keyLine(lineText(*line))->second);
}

bool IniDocument::hasSection(std::string_view section) const {
    return find(section).has_value();
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    for (size_t s = 0; s < sections_.size(); ++s) names.emplace_back(sectionName(s));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto s = find(section);
    if (!s) return out;
    for (size_t i = sections_[*s].header + 1; i < sections_[*s].end; ++i)
        if (auto kv = keyLine(lineText(i))) out.emplace_back(std::string(kv->first), cleanValue(kv->second));
    return out;
}

// Binary garbage holds NUL bytes, and text of another kind (a password list, a script) lines that
// are neither keys nor headers nor comments, without a key in a section.
bool IniDocument::holdsProfileText() const {
    bool key = false, foreign = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view text = lineText(i);
        if (std::memchr(text.data(), '\0', text.size())) return false;
        const std::string_view trimmed = trim(text);
        if (trimmed.empty() || trimmed.front() == ';' || sectionHeader(trimmed)) continue;
        if (!sections_.empty() && i > sections_.front().header && !keyOf(i).empty())
            key = true;
        else
            foreign = true;
    }
    return key || !foreign;
}

std::string_view IniDocument::newLineEnd() const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (const auto eol = lineEnd(i); !eol.empty()) return eol.size() == 2 ? "\r\n" : "\n";
    return "\r\n";
}

// New keys go after the section's last non-blank line, so a blank line before the next section stays.
size_t IniDocument::insertionPoint(const Section& s) const {
    size_t at = s.end;
    while (at > s.header + 1 && trim(lineText(at - 1)).empty()) --at;
    return at;
}

void IniDocument::insertLine(size_t at, std::string_view text) {
    const size_t begin = buffer_.size();
    buffer_.append(text);
    buffer_.append(newLineEnd());
    insertLine(at, Line{begin, buffer_.size()});
}

// `line` is already in the buffer, with its line end.
void IniDocument::insertLine(size_t at, Line line) {
    if (at > 0 && at == lines_.size() && lineEnd(at - 1).empty()) {
        const std::string last(lineText(at - 1));
        setLine(at - 1, last, newLineEnd());
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

// Neither part may lie in the buffer: appending can move it.
IniDocument::Line IniDocument::appendLine(std::string_view key, std::string_view value,
                                          std::string_view eol) {
    const size_t begin = buffer_.size();
    buffer_.append(key);
    buffer_ += '=';
    buffer_.append(value);
    buffer_.append(eol);
    return Line{begin, buffer_.size()};
}

// The key's line with a new value: the key as it stands, without the blanks around it, and the
// line's own line end. Made in the buffer directly, as writers replace hundreds of keys per save.
void IniDocument::setKeyValue(size_t line, std::string_view value) {
    const std::string_view key = keyOf(line);
    const size_t keyAt = static_cast<size_t>(key.data() - buffer_.data()), keySize = key.size();
    const std::string_view eol = lineEnd(line).size() == 2 ? "\r\n" : lineEnd(line).empty() ? "" : "\n";
    garbage_ += lines_[line].end - lines_[line].begin;
    // With room made first, the key is copied from where it stands without the buffer moving.
    buffer_.reserve(buffer_.size() + keySize + 1 + value.size() + eol.size());
    const size_t begin = buffer_.size();
    buffer_.append(buffer_.data() + keyAt, keySize);
    buffer_ += '=';
    buffer_.append(value);
    buffer_.append(eol);
    lines_[line] = Line{begin, buffer_.size()};
}

void IniDocument::dropLines(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) garbage_ += lines_[i].end - lines_[i].begin;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                 lines_.begin() + static_cast<std::ptrdiff_t>(to));
}

// Rewritten lines leave their old text behind in the buffer; a document written to for a long time
// gives that room back once it outweighs the live text.
void IniDocument::compactIfWasteful() {
    if (garbage_ < 65536 || garbage_ < buffer_.size() / 2) return;
    std::string packed;
    packed.reserve(buffer_.size() - garbage_);
    for (auto& l : lines_) {
        const size_t begin = packed.size();
        packed.append(buffer_, l.begin, l.end - l.begin);
        l = Line{begin, packed.size()};
    }
    buffer_.swap(packed);
    garbage_ = 0;
}

void IniDocument::shiftFrom(size_t at) {
    for (auto& sec : sections_) {
        if (sec.header >= at) ++sec.header;
        if (sec.end >= at) ++sec.end;
    }
    // A line added at the end moves no indexed line; a file written afresh gets every key there.
    if (at + 1 == lines_.size()) return;
    for (size_t& v : keyIndex_.cells)
        if (v != 0 && slotItem(v) >= at) ++v;
}

// Writers call this once per key, hundreds of times per save, so the index is kept up to date in
// place rather than rebuilt.
void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view text) {
    key = trim(key);
    section = trim(section);
    std::string quoted;
    const std::string_view value = quotedIfNeeded(text, quoted);
    if (const auto s = find(section)) {
        if (const auto existing = findKey(*s, key)) {
            setKeyValue(*existing, value);
        } else {
            const size_t at = insertionPoint(sections_[*s]);
            insertLine(at, appendLine(key, value, newLineEnd()));
            shiftFrom(at);
            indexKey(*s, at);
        }
        compactIfWasteful();
        return;
    }
    const size_t header = lines_.size();
    insertLine(header, "[" + std::string(section) + "]");
    insertLine(header + 1, appendLine(key, value, newLineEnd()));
    sections_.push_back(sectionAt(header, header + 2));
    const size_t added = sections_.size() - 1;
    tableGrow(sectionIndex_, [this](size_t s) { return nameHash(sectionName(s), 0); });
    tablePut(sectionIndex_, nameHash(sectionName(added), 0), added);
    indexKey(added, header + 1);
    compactIfWasteful();
}

void IniDocument::replaceSection(std::string_view section, const std::vector<std::string>& newLines) {
    section = trim(section);
    const auto s = find(section);
    if (!s) {
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        for (const auto& l : newLines) insertLine(lines_.size(), l);
    } else {
        // Keep blank lines that separate this section from the next one.
        const size_t header = sections_[*s].header;
        dropLines(header + 1, insertionPoint(sections_[*s]));
        size_t at = header + 1;
        for (const auto& l : newLines) insertLine(at++, l);
    }
    reindex();
    compactIfWasteful();
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    bool removed = false;
    // Every section of that name, every line of that key: a later duplicate must not surface.
    for (size_t si = sections_.size(); si-- > 0;) {
        if (!sameName(sectionName(si), section)) continue;
        for (size_t i = sections_[si].end; i-- > sections_[si].header + 1;) {
            const std::string_view k = keyOf(i);
            if (!k.empty() && sameName(k, key)) {
                dropLines(i, i + 1);
                removed = true;
            }
        }
    }
    if (removed) {
        reindex();
        compactIfWasteful();
    }
    return removed;
}

bool IniDocument::removeSection(std::string_view section) {
    section = trim(section);
    bool removed = false;
    for (size_t si = sections_.size(); si-- > 0;) {
        if (!sameName(sectionName(si), section)) continue;
        dropLines(sections_[si].header, sections_[si].end);
        removed = true;
    }
    if (removed) {
        reindex();
        compactIfWasteful();
    }
    return removed;
}

}  // namespace tgx::ini
