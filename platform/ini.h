// Private-profile INI files with the semantics the program's files were written under: section
// and key names match without regard to case, values are cut at 1023 characters, a write creates
// the file and the section when missing and replaces the key where it stands, and nothing else in
// the file changes. Files are single-byte text with CRLF line ends; LF files read the same, and so
// do files that begin with a UTF-8 byte-order mark.
// Parsed files are cached and revalidated by size and modification time, so reading a file key by
// key does not read it from disk each time.
// The parsed document these calls read and write is IniDocument, in platform/inidoc.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/inidoc.h"

namespace tgx::ini {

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
// The names of the file's sections in file order, and whether it has one of a name (even without keys).
std::vector<std::string> GetProfileSectionNames(const std::string& file);
bool HasProfileSection(const std::string& file, std::string_view section);

// Why the last write of a file failed, in words a message box can show after its own line
// ("The file is read-only."); empty after a write that succeeded.
const std::string& LastWriteError();

// What IniDocument::holdsProfileText says of the file as read; true where nothing was read.
bool HoldsProfileText(const std::string& file);

enum class LoadResult { Loaded, Missing, TooLarge, Unreadable, OtherEncoding };
// Reads the file for the reads of it that follow, unless it is larger than `maxBytes`: a format's
// reader passes the most its files can ever need, so that a huge file is refused before a byte of
// it is read. The limit stays with the file name: later reads of the file find nothing while it is
// larger, and writes to it fail rather than replace what could not be read.
// A file of an encoding the reader does not take (UTF-16, UTF-32: its byte-order mark says so) is
// OtherEncoding, and is held as a file too large is: reads find nothing, writes fail.
LoadResult LoadProfile(const std::string& file, std::uintmax_t maxBytes);
// Why a file that loaded as OtherEncoding is neither read nor written, naming its encoding, in words
// a message box can show; empty for any other file.
std::string OtherEncodingReason(const std::string& file);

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
