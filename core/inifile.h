// Settings and data files: key-by-key access to every INI file of the program (settings, user
// data, test, radio-spec, tuning and alarm files), the name of the settings file, and the small
// path routines the file code shares. Values are Latin-1 bytes; numbers are written in the user's
// format and read back whatever separator the file was written under.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/fileload.h"
#include "util/numtext.h"

namespace tgx {

namespace ini {
class WriteBatch;
}

// The value of `key`, or the default's text when the key, its section or the file is missing.
// A numeric default makes the text pass through LocalizeNumber.
std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         std::string_view defaultValue);
std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         const char* defaultValue);
std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         bool defaultValue);
std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         double defaultValue);
template <typename Int>
requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool>) std::string
    ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                 Int defaultValue) {
    return ReadIniValue(fileName, section, key, static_cast<double>(defaultValue));
}

// What ReadIniValue with the numeric default `current` gives, as a number: nothing when that text
// does not convert. The default is only written out when the key is missing, and not even then
// where its text would read back as `current` itself. A caller that rounds what it reads far
// coarser than the text's 15 significant digits (a frequency in MHz to the Hz) says `coarse`: it
// gets `current` back where the text would read back within those digits.
std::optional<double> ReadIniNumber(const std::string& fileName, std::string_view section,
                                    std::string_view key, double current, bool coarse = false);

// Writes one key; text unchanged (empty text leaves "key="), numbers in the user's format,
// Booleans as "True"/"False". True when the file was written.
[[nodiscard]] bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                                 std::string_view value);
[[nodiscard]] bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                                 const char* value);
[[nodiscard]] bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                                 bool value);
[[nodiscard]] bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                                 double value);
template <typename Int>
requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool>)
    [[nodiscard]] bool WriteIniValue(const std::string& fileName, std::string_view section,
                                     std::string_view key, Int value) {
    return WriteIniValue(fileName, section, key, static_cast<double>(value));
}

// Replaces the whole section with `data`: "key=value" entries separated by NUL characters.
[[nodiscard]] bool WriteIniSection(const std::string& fileName, const std::string& section,
                                   std::string_view data);

// Removes one key, or a whole section with its keys; the rest of the file stays as it is. Only
// writers that must keep stale keys from overriding what they just saved use these.
[[nodiscard]] bool DeleteIniKey(const std::string& fileName, const std::string& section,
                                const std::string& key);
[[nodiscard]] bool DeleteIniSection(const std::string& fileName, const std::string& section);

// The same inside an ini::WriteBatch of the file, as the data, test, radio-spec and alarm/filter
// file writers make them: the batch's commit says whether the file was stored (a key the batch
// could not take makes the commit fail too), so a key's own result has nothing to add.
template <typename V>
void WriteBatchedValue(const std::string& fileName, std::string_view section, std::string_view key,
                       const V& value) {
    std::ignore = WriteIniValue(fileName, section, key, value);
}
void WriteBatchedSection(const std::string& fileName, const std::string& section, std::string_view data);
void DeleteBatchedKey(const std::string& fileName, const std::string& section, const std::string& key);
void DeleteBatchedSection(const std::string& fileName, const std::string& section);

// The settings file's own sections (each window's, the two ports', the file names) are written
// together at shut-down inside one SettingsSave, which stores the file once and tells a failure
// once for all of them. Their keys go through WriteSetting, which hands a failure to that save
// rather than to its caller.
void NoteUnsavedFile(const std::string& fileName);
template <typename V>
void WriteSetting(const std::string& fileName, const std::string& section, const std::string& key,
                  const V& value) {
    if (!WriteIniValue(fileName, section, key, value)) NoteUnsavedFile(fileName);
}

// A file that could not be written, and why (ini::LastWriteError's words).
struct UnsavedFile {
    std::string fileName;
    std::string reason;
    bool operator==(const UnsavedFile&) const = default;
};

class SettingsSave {
  public:
    explicit SettingsSave(std::string settingsFile);
    ~SettingsSave();
    SettingsSave(const SettingsSave&) = delete;
    SettingsSave& operator=(const SettingsSave&) = delete;

    // Stores the settings file. What could not be written since the save began, the settings file
    // or another noted with NoteUnsavedFile (the tuning levels, the alarm/filter file), each once;
    // empty when everything was.
    [[nodiscard]] std::vector<UnsavedFile> finish();

  private:
    std::string file_;
    std::unique_ptr<ini::WriteBatch> batch_;
};

// While one lives, the field readers here and in core/filefields.h note each value of its file
// that they find but cannot take, and whose field keeps what it held: the user data and test file
// readers open one, so that their opener can name those values. Reads of other files go unnoted.
class UnreadValueLog {
  public:
    explicit UnreadValueLog(std::string fileName);
    ~UnreadValueLog();
    UnreadValueLog(const UnreadValueLog&) = delete;
    UnreadValueLog& operator=(const UnreadValueLog&) = delete;

    // What was noted, in the order it was read, each key once.
    std::vector<UnreadValue> take();

  private:
    friend void NoteUnreadValue(const std::string&, std::string_view, std::string_view, std::string);
    std::string file_;
    std::vector<UnreadValue> noted_;
};

// That the file's value of `key` could not be taken and its field kept `kept` (as the file would
// hold it). Noted only where a log of the file is open and the file holds the key.
void NoteUnreadValue(const std::string& fileName, std::string_view section, std::string_view key,
                     std::string kept);

// Reads a key into a field, using the field's present value as the default: an absent key, or a
// value that does not convert or fit, leaves the field as it was (and the latter is noted, as
// NoteUnreadValue says). Integers round halves to even; Booleans take "True"/"False" (any case) or
// a number (non-zero is true).
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key,
                  std::string& field);
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key, bool& field);
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key, double& field);
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key, float& field);
template <typename Int>
requires(std::is_integral_v<Int> &&
         !std::is_same_v<Int, bool>) void ReadIniField(const std::string& fileName, std::string_view section,
                                                       std::string_view key, Int& field) {
    if (auto v = ReadIniNumber(fileName, section, key, static_cast<double>(field)))
        if (auto i = RoundToInt<Int>(*v)) {
            field = *i;
            return;
        }
    NoteUnreadValue(fileName, section, key, FormatNumber(static_cast<double>(field)));
}

// A single-precision value as the files hold it: up to seven significant digits in the user's format.
std::string FormatSingle(float value);

// Text to Boolean as the files hold it: "True"/"False" in any case, or a number (non-zero true).
std::optional<bool> TextToBool(std::string_view text);

// The settings file: the program folder, the program's name and ".ini"; in production-only mode
// the bare name, so that it lies in the current folder.
std::string GetIniFileName();

// Path routines. Both "/" and "\" separate folders, so names written by older installations work.
std::string GetFolderPart(std::string_view path);    // before the last separator; a bare name: program folder
std::string GetFileNamePart(std::string_view path);  // after the last separator
std::string ChangeFileExtension(std::string_view path, std::string_view extension);  // name only, no folder
std::string StripAfterBar(std::string_view text);
std::string StripTrailingNull(std::string_view text);

// The most the settings file can need, with ample room for every window's section: a larger file
// is neither read nor rewritten.
inline constexpr std::uintmax_t kSettingsFileMaxBytes = std::uintmax_t{4} << 20;

// Readies the settings file for the key-by-key reads of its readers, under kSettingsFileMaxBytes.
// Readers of the settings file call it first; a file over the limit reads as empty.
void PrepareSettingsFile(const std::string& settingsFile);

// Looks at the settings file once, at start-up, before its readers: Refused, with the reason, for a
// file that cannot be read, is larger than kSettingsFileMaxBytes or holds no settings (bytes no
// settings file has, no line the settings reader takes, or sections of which none is one of
// `settingsSections`, the sections the program keeps its settings in: another kind of INI file).
// A file without a section, or with one of them, is taken, however few keys it holds. A refused
// file is neither read nor written for the rest of the run: its readers get their defaults, and
// the shut-down's save leaves it as it is without telling it again. A link to a settings file is
// read and written through.
FileLoadResult CheckSettingsFile(const std::string& settingsFile,
                                 std::span<const std::string> settingsSections);

// The start value of the CRC of the calibration-table and serial-number records. A modem must share
// it, so an installation can set it in the settings file: section "Checksums", key "Record CRC Start"
// (decimal digits, or "0x" and up to eight hex digits; all ones is not a start). Read once, at
// start-up. False when the key holds something else: the value in force stays, and `refused` (when
// given) receives the text the key holds.
inline constexpr const char* kChecksumsSection = "Checksums";
inline constexpr const char* kRecordCrcStartKey = "Record CRC Start";
bool LoadRecordCrcStart(const std::string& settingsFile, std::string* refused = nullptr);

}  // namespace tgx
