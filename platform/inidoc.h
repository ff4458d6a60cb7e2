// One private-profile file's text, parsed and indexed: section and key names match without regard
// to case, values are cut at 1023 characters, a write replaces the key where it stands or adds the
// section when missing, and serialising gives back every other line as it was read (comments,
// order, unknown keys, line ends). A leading UTF-8 byte-order mark, as editors on other systems
// write one, is read as nothing and written back as it was. The file calls and their cache are in
// platform/ini.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tgx::ini {

inline constexpr std::size_t kMaxValueLength = 1023;

// The encoding that a leading byte-order mark gives text this reader does not take ("UTF-16",
// "UTF-32"); empty for single-byte text, with or without a UTF-8 mark. Read byte by byte such a
// file would be garbage, and a key written into it would spoil it.
std::string_view UnreadableEncoding(std::string_view bytes);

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

    std::string buffer_;     // the file's bytes, then the text of every line written since
    bool utf8Mark_ = false;  // the file began with a UTF-8 byte-order mark, which no line holds
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    NameTable sectionIndex_;   // each name's first section
    NameTable keyIndex_;       // each section's first line of each key
    std::size_t garbage_ = 0;  // bytes of buffer_ no line refers to any more
};

}  // namespace tgx::ini
