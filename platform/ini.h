// Private-profile INI files with the semantics the program's files were written under: section
// and key names match without regard to case, values are cut at 1023 characters, a write creates
// the file and the section when missing and replaces the key where it stands, and nothing else in
// the file changes. Files are single-byte text with CRLF line ends; LF files read the same.
// Parsed files are cached and revalidated by size and modification time, so reading a file key by
// key does not read it from disk each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tgx::ini {

inline constexpr std::size_t kMaxValueLength = 1023;

namespace detail {
// An open-addressed table of item numbers (sections or lines) found by a case-folded name.
struct NameTable {
    std::vector<std::size_t> cells;  // item + 1; 0 is an empty slot
    std::size_t used = 0;
};
}  // namespace detail

// One file's lines, kept as written so that a rewrite changes only what was asked. The file's bytes
// are held once and the lines and indexes refer into them, so a file of many short lines costs a few
// times its size rather than dozens.
class IniDocument {
  public:
    static IniDocument parse(std::string bytes);
    std::string serialize() const;

    // The first section of that name, its first key of that name; cut at the first NUL and at
    // kMaxValueLength characters, blanks around it and one pair of enclosing quotes removed.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    std::vector<std::string> sectionNames() const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;
    // Whether the bytes could be a private-profile file: no NUL byte, and a key in a section unless
    // every line is blank, a comment or a section header (an empty file is one).
    bool holdsProfileText() const;

    // A value that the read would trim or unquote is written in double quotes: it reads back as given.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Replaces every key of the section with the given "key=value" lines.
    void replaceSection(std::string_view section, const std::vector<std::string>& lines);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

  private:
    using NameTable = detail::NameTable;

    struct Line {
        std::size_t begin = 0, end = 0;  // bytes of buffer_, the line end included
    };
    struct Section {
        std::size_t header = 0;  // line index of "[name]"
        std::size_t end = 0;     // one past the last line of the section
        // Where the name stands in the header line, so that a look-up need not parse the header.
        std::size_t nameAt = 0, nameSize = 0;
    };

    std::string_view lineText(std::size_t line) const;  // without its line end
    std::string_view lineEnd(std::size_t line) const;
    void setLine(std::size_t line, std::string_view text, std::string_view eol);
    void setKeyValue(std::size_t line, std::string_view value);
    Line appendLine(std::string_view key, std::string_view value, std::string_view eol);
    std::string_view sectionName(std::size_t section) const;
    Section sectionAt(std::size_t header, std::size_t end) const;
    std::string_view keyOf(std::size_t line) const;  // "" when the line holds no key
    std::size_t sectionOfLine(std::size_t line) const;

    void splitLines();
    void reindex();
    void shiftFrom(std::size_t at);  // one line was inserted at `at`
    std::optional<std::size_t> find(std::string_view section) const;
    auto keyMatch(std::size_t section, std::string_view key) const;
    std::optional<std::size_t> findKey(std::size_t section, std::string_view key) const;
    void indexKey(std::size_t section, std::size_t line);
    std::size_t insertionPoint(const Section& s) const;
    void insertLine(std::size_t at, std::string_view text);
    void insertLine(std::size_t at, Line line);
    std::string_view newLineEnd() const;
    void dropLines(std::size_t from, std::size_t to);
    void compactIfWasteful();

    std::string buffer_;  // the file's bytes, then the text of every line written since
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    NameTable sectionIndex_;   // each name's first section
    NameTable keyIndex_;       // each section's first line of each key
    std::size_t garbage_ = 0;  // bytes of buffer_ no line refers to any more
};

// File-level calls. Reads of a missing file, section or key give nothing; writes return whether
// the file was written, and LastWriteError() says why not.
std::optional<std::string> GetProfileString(const std::string& file, std::string_view section,
                                            std::string_view key);
[[nodiscard]] bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                                      std::string_view value);
// `data` holds "key=value" entries separated by NUL characters.
[[nodiscard]] bool WriteProfileSection(const std::string& file, std::string_view section,
                                       std::string_view data);
[[nodiscard]] bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key);
[[nodiscard]] bool DeleteProfileSection(const std::string& file, std::string_view section);
std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file,
                                                                   std::string_view section);

// Why the last write of a file failed, in words a message box can show after its own line
// ("The file is read-only."); empty after a write that succeeded.
const std::string& LastWriteError();

// What IniDocument::holdsProfileText says of the file as read; true where nothing was read.
bool HoldsProfileText(const std::string& file);

enum class LoadResult { Loaded, Missing, TooLarge, Unreadable };
// Reads the file for the reads of it that follow, unless it is larger than `maxBytes`: a format's
// reader passes the most its files can ever need, so that a huge file is refused before a byte of
// it is read. The limit stays with the file name: later reads of the file find nothing while it is
// larger, and writes to it fail rather than replace what could not be read.
LoadResult LoadProfile(const std::string& file, std::uintmax_t maxBytes);

// Holds the writes to one file in memory and stores the file once when the outermost batch of that
// file ends (or at commit()), so a writer of hundreds of keys does not rewrite the file per key.
// Reads of the file within the batch see its writes.
class WriteBatch {
  public:
    explicit WriteBatch(std::string file);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Stores what is pending now; false when the file could not be written.
    [[nodiscard]] bool commit();

  private:
    std::string file_;
};

// Within a read scope each file is looked at on disk once: its first read there takes its size and
// time (or that it is missing), and later reads in the scope trust what was seen, so that reading
// hundreds of keys, or a file that is not there, costs one look. A write still looks at the file
// before it stores it, and what it wrote is what later reads see. Only for a stretch of reads that
// nothing else interleaves with: no box, dialog or event loop may run inside a scope, or a change
// made meanwhile goes unseen until the scope ends.
class ReadScope {
  public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
};

// Forgets every cached file (tests that rewrite a file behind the cache's back within one
// timestamp tick use it).
void ClearProfileCache();

}  // namespace tgx::ini
