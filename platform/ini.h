// Private-profile INI files with the semantics the program's files were written under: section
// and key names match without regard to case, values are cut at 1023 characters, a write creates
// the file and the section when missing and replaces the key where it stands, and nothing else in
// the file changes. Files are single-byte text with CRLF line ends; LF files read the same.
// Parsed files are cached and revalidated by size and modification time, so reading a file key by
// key does not read it from disk each time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tgx::ini {

inline constexpr std::size_t kMaxValueLength = 1023;

// One file's lines, kept as written so that a rewrite changes only what was asked.
class IniDocument {
  public:
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    // The first section of that name, its first key of that name; cut at the first NUL and at
    // kMaxValueLength characters, blanks around it and one pair of enclosing quotes removed.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    std::vector<std::string> sectionNames() const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Replaces every key of the section with the given "key=value" lines.
    void replaceSection(std::string_view section, const std::vector<std::string>& lines);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

  private:
    struct Line {
        std::string text;
        std::string eol;  // "\r\n", "\n" or "" for a last line without one
    };
    struct Section {
        std::string name;
        std::size_t header = 0;                             // line index of "[name]"
        std::size_t end = 0;                                // one past the last line of the section
        std::unordered_map<std::string, std::size_t> keys;  // lower-case key → first line
    };

    void reindex();
    void shiftFrom(std::size_t at);  // one line was inserted at `at`
    const Section* find(std::string_view section) const;
    std::size_t insertionPoint(const Section& s) const;
    void insertLine(std::size_t at, std::string text);
    std::string newLineEnd() const;

    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> firstSection_;  // lower-case name → sections_ index
};

// File-level calls. Reads of a missing file, section or key give nothing; writes return whether
// the file was written.
std::optional<std::string> GetProfileString(const std::string& file, std::string_view section,
                                            std::string_view key);
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);
// `data` holds "key=value" entries separated by NUL characters.
bool WriteProfileSection(const std::string& file, std::string_view section, std::string_view data);
bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key);
bool DeleteProfileSection(const std::string& file, std::string_view section);
std::vector<std::pair<std::string, std::string>> GetProfileSection(const std::string& file,
                                                                   std::string_view section);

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
    bool commit();

  private:
    std::string file_;
};

// Forgets every cached file (tests that rewrite a file behind the cache's back within one
// timestamp tick use it).
void ClearProfileCache();

}  // namespace tgx::ini
