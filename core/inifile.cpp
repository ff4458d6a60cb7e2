/*
 * Reads and writes INI keys as text, Booleans and numbers through the ini layer, and keeps a
 * settings file that does not look like one from being used. A missing key yields its default as
 * the file could have held it, and the field readers pass a value they cannot take to
 * NoteUnreadValue, which stores it in an open UnreadValueLog. Write failures noted during a
 * SettingsSave gather in one shared list that finish hands over. CheckSettingsFile must run before
 * the settings readers, because the refusal it records decides how PrepareSettingsFile loads and
 * whether NoteUnsavedFile stays silent.
 */
#include "core/inifile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/modes.h"
#include "platform/ini.h"
#include "platform/progdir.h"
#include "util/crc32.h"

namespace tgx {

namespace {

std::string boolText(bool value) {
    return value ? "True" : "False";
}

// A default stands for a value the file could hold: cut where the settings layer cuts a value.
void cutAsStored(std::string& text) {
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.size() > ini::kMaxValueLength) text.resize(ini::kMaxValueLength);
}

std::string readRaw(const std::string& fileName, std::string_view section, std::string_view key,
                    std::string_view defaultText) {
    // Only the default is cut below; a stored value is returned just as the ini layer gives it.
    if (auto v = ini::GetProfileString(fileName, section, key)) return std::move(*v);
    std::string text(defaultText);
    cutAsStored(text);
    return text;
}

// Whether FormatNumber's text of `value` reads back through LocalizeNumber and TextToDouble as
// `value` itself: so for a whole number it writes in full (below 10^15, no exponent) where the
// negative sign is "-", which every step keeps as it is; zero reads back as +0.
bool readsBackAsItself(double value) {
    // NaN fails the first test because it never equals itself, and infinity fails the second. So
    // 14250000 passes, while 0.5 and 1e15 do not. The sign is tested for positive values too,
    // which merely sends them the longer way through text.
    return value == std::trunc(value) && std::fabs(value) < 1e15 && negativeSign == "-";
}

// Whether that text reads back within its 15 significant digits: the separator and the sign it is
// written with are marks LocalizeNumber keeps and TextToDouble takes.
bool readsBackNear(double value) {
    return std::isfinite(value) && negativeSign == "-" &&
           (decimalSeparator == "." || decimalSeparator == ",");
}

// Takes hex digits only; LoadRecordCrcStart has checked its characters before it calls this. 'F'
// gives 70 - 65 + 10 = 15.
int digitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

size_t lastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

}  // namespace

std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
    return readRaw(fileName, section, key, defaultValue);
}

// Without this overload a string literal as the default would pick the bool one, since a pointer
// converts to bool in preference to string_view.
std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         const char* defaultValue) {
    return readRaw(fileName, section, key, defaultValue ? defaultValue : "");
}

std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         bool defaultValue) {
    return readRaw(fileName, section, key, boolText(defaultValue));
}

std::string ReadIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                         double defaultValue) {
    // Stored text and default text both go through LocalizeNumber, so the caller need not know
    // which of the two it got.
    return LocalizeNumber(readRaw(fileName, section, key, FormatNumber(defaultValue)));
}

std::optional<double> ReadIniNumber(const std::string& fileName, std::string_view section,
                                    std::string_view key, double current, bool coarse) {
    // A key that is present but does not convert gives nothing rather than `current`, which is how
    // the field readers learn that there is a value to note.
    if (auto v = ini::GetProfileString(fileName, section, key)) return TextToDouble(LocalizeNumber(*v));
    // Negative zero compares equal to 0 and is returned as +0, as its text would read back. With
    // `coarse`, a value such as 14.25 also skips the text if the separator is a point or comma.
    if (readsBackAsItself(current) || (coarse && readsBackNear(current))) return current == 0 ? 0.0 : current;
    // Otherwise the value really makes the trip through text, so an absent key gives the same
    // rounding as a saved one: a third comes back with the digits its text holds.
    std::string text = FormatNumber(current);
    cutAsStored(text);
    return TextToDouble(LocalizeNumber(text));
}

bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                   std::string_view value) {
    return ini::WriteProfileString(fileName, section, key, value);
}

bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                   const char* value) {
    // A null value is written as empty text, matching the null default in ReadIniValue.
    return ini::WriteProfileString(fileName, section, key, value ? value : "");
}

bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key, bool value) {
    return ini::WriteProfileString(fileName, section, key, boolText(value));
}

bool WriteIniValue(const std::string& fileName, std::string_view section, std::string_view key,
                   double value) {
    return ini::WriteProfileString(fileName, section, key, FormatNumber(value));
}

bool WriteIniSection(const std::string& fileName, const std::string& section, std::string_view data) {
    return ini::WriteProfileSection(fileName, section, data);
}

bool DeleteIniKey(const std::string& fileName, const std::string& section, const std::string& key) {
    return ini::DeleteProfileKey(fileName, section, key);
}

bool DeleteIniSection(const std::string& fileName, const std::string& section) {
    return ini::DeleteProfileSection(fileName, section);
}

void WriteBatchedSection(const std::string& fileName, const std::string& section, std::string_view data) {
    std::ignore = WriteIniSection(fileName, section, data);
}

void DeleteBatchedKey(const std::string& fileName, const std::string& section, const std::string& key) {
    std::ignore = DeleteIniKey(fileName, section, key);
}

void DeleteBatchedSection(const std::string& fileName, const std::string& section) {
    std::ignore = DeleteIniSection(fileName, section);
}

namespace {

// What the settings save in progress could not write; each save starts afresh.
std::vector<UnsavedFile>& unsavedFiles() {
    static std::vector<UnsavedFile> files;
    return files;
}

// The settings file that the start-up refused, told then: no save of this run touches it.
std::string& refusedSettingsFile() {
    static std::string file;
    return file;
}

}  // namespace

void NoteUnsavedFile(const std::string& fileName) {
    // A refused settings file is expected to stay unwritten, so failing to write it is no news to
    // report.
    if (fileName == refusedSettingsFile()) return;
    auto& files = unsavedFiles();
    // The first failure of a file sets its reason; later ones for the same name add nothing,
    // however many keys fail.
    if (std::none_of(files.begin(), files.end(),
                     [&](const UnsavedFile& f) { return f.fileName == fileName; }))
        files.push_back({fileName, ini::LastWriteError()});
}

// file_ is declared before batch_ and so is initialised first. The batch must be built from file_,
// because the parameter has been moved from by then.
SettingsSave::SettingsSave(std::string settingsFile)
    : file_(std::move(settingsFile)), batch_(std::make_unique<ini::WriteBatch>(file_)) {
    unsavedFiles().clear();
}

// Defined here, where ini::WriteBatch is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
SettingsSave::~SettingsSave() = default;

std::vector<UnsavedFile> SettingsSave::finish() {
    // The commit comes before the list is taken, so that its own failure is in the result. If a
    // key of this file was already noted, the file is still listed once.
    if (!batch_->commit()) NoteUnsavedFile(file_);
    return std::exchange(unsavedFiles(), {});
}

// Trims spaces only, not tabs. " TRUE " gives true, "0" false and "2" true; text that is neither
// word nor number gives nothing, so that the caller can keep its field.
std::optional<bool> TextToBool(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string lower(text);
    // Lowers A to Z only, independent of the locale, and leaves other Latin-1 bytes alone.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true") return true;
    if (lower == "false") return false;
    if (auto v = TextToDouble(text)) return *v != 0;
    return std::nullopt;
}

namespace {

// Holds plain pointers to logs owned elsewhere. Each log enters itself on construction and leaves
// on destruction, so a log must not be copied or moved to another address.
std::vector<UnreadValueLog*>& openUnreadLogs() {
    static std::vector<UnreadValueLog*> logs;
    return logs;
}

}  // namespace

UnreadValueLog::UnreadValueLog(std::string fileName) : file_(std::move(fileName)) {
    openUnreadLogs().push_back(this);
}

// Removes the log by address wherever it stands, so logs may close in another order than they
// opened.
UnreadValueLog::~UnreadValueLog() {
    auto& logs = openUnreadLogs();
    logs.erase(std::remove(logs.begin(), logs.end(), this), logs.end());
}

// The log stays open and starts empty again, so a key noted before may be noted anew after this.
std::vector<UnreadValue> UnreadValueLog::take() {
    return std::exchange(noted_, {});
}

void NoteUnreadValue(const std::string& fileName, std::string_view section, std::string_view key,
                     std::string kept) {
    for (UnreadValueLog* log : openUnreadLogs()) {
        // Names are compared as text: the reader must use the same spelling of the path as the log
        // was opened with.
        if (log->file_ != fileName) continue;
        // Reads the key again to get the file's own text. A reader can also end here because the
        // default did not convert; the key is then absent and there is nothing to name.
        const auto text = ini::GetProfileString(fileName, section, key);
        if (!text) return;
        auto& noted = log->noted_;
        const bool again = std::any_of(noted.begin(), noted.end(), [&](const UnreadValue& u) {
            return u.section == section && u.key == key;
        });
        if (!again) noted.push_back({std::string(section), std::string(key), *text, std::move(kept)});
        // The earliest opened log of the file takes the note; a second log of the same file
        // receives nothing.
        return;
    }
}

// An absent key can still shorten the field, since it is cut like a stored value: one holding
// "ab", a NUL and "cd" becomes "ab".
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key,
                  std::string& field) {
    if (auto v = ini::GetProfileString(fileName, section, key))
        field = std::move(*v);
    else
        cutAsStored(field);
}

void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key, bool& field) {
    // A missing key's default, "True" or "False", would give the field back as it is.
    if (auto text = ini::GetProfileString(fileName, section, key)) {
        if (auto v = TextToBool(*text))
            field = *v;
        else
            NoteUnreadValue(fileName, section, key, boolText(field));
    }
}

// With the key absent the field is still assigned, and may change by the rounding of its own text.
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key,
                  double& field) {
    if (auto v = ReadIniNumber(fileName, section, key, field))
        field = *v;
    else
        NoteUnreadValue(fileName, section, key, FormatNumber(field));
}

// The range test also turns NaN away, because comparisons with NaN are false. A stored 1e39
// exceeds the largest float, about 3.4e38, so the field stays and the text is noted.
void ReadIniField(const std::string& fileName, std::string_view section, std::string_view key, float& field) {
    // A value beyond single precision does not fit: it would become infinity.
    if (auto v = ReadIniNumber(fileName, section, key, static_cast<double>(field)))
        if (std::fabs(*v) <= std::numeric_limits<float>::max()) {
            field = static_cast<float>(*v);
            return;
        }
    NoteUnreadValue(fileName, section, key, FormatSingle(field));
}

// Widening 0.1f directly would show 0.100000001490116. Printing seven digits gives 0.1, and strtod
// turns that into the double nearest 0.1, which FormatNumber then writes cleanly. snprintf and
// strtod follow the same C locale, so they agree on the decimal mark.
std::string FormatSingle(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
    return FormatNumber(std::strtod(buf, nullptr));
}

std::string GetIniFileName() {
    const std::string name = platform::ProgramName() + ".ini";
    // The engineering flag overrides the production flag: with both set, the file is sought in the
    // program folder.
    if (productionFlag && !engineeringFlag) return name;
    return platform::ProgramFolder() + "/" + name;
}

std::string GetFolderPart(std::string_view path) {
    const size_t sep = lastSeparator(path);
    if (sep == std::string_view::npos) return platform::ProgramFolder();
    return std::string(path.substr(0, sep));
}

std::string GetFileNamePart(std::string_view path) {
    const size_t sep = lastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// The extension is passed without its dot, and the cut is at the first dot of the name:
// "data/deck.1.txt" with "ini" gives "deck.ini".
std::string ChangeFileExtension(std::string_view path, std::string_view extension) {
    std::string name = GetFileNamePart(path);
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.resize(dot + 1);
    else
        name += '.';
    return name + std::string(extension);
}

std::string StripAfterBar(std::string_view text) {
    // Without a bar, find gives npos and substr returns the whole text; "a|b|c" gives "a".
    return std::string(text.substr(0, text.find('|')));
}

// Spaces go first, then at most one NUL, so a NUL at the end shields any spaces in front of it
// from the trimming.
std::string StripTrailingNull(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return std::string(text);
}

void PrepareSettingsFile(const std::string& settingsFile) {
    // No byte of a refused file is read, and so none is written over it either.
    ini::LoadProfile(settingsFile, settingsFile == refusedSettingsFile() ? 0 : kSettingsFileMaxBytes);
}

FileLoadResult CheckSettingsFile(const std::string& settingsFile,
                                 std::span<const std::string> settingsSections) {
    // Forgets an earlier refusal first, so that the file is judged afresh.
    refusedSettingsFile().clear();
    FileLoadResult result = ReadFileUnder(settingsFile, kSettingsFileMaxBytes);
    if (result && !ini::HoldsProfileText(settingsFile))
        result = {FileLoadStatus::Refused, "It holds no settings.", {}};
    // A data file linked or copied to the settings file's name would take the settings at shut-down.
    const auto isSettingsSection = [&](const std::string& s) {
        return ini::HasProfileSection(settingsFile, s);
    };
    if (result && !ini::GetProfileSectionNames(settingsFile).empty() &&
        std::none_of(settingsSections.begin(), settingsSections.end(), isSettingsSection))
        result = {FileLoadStatus::Refused, "It holds none of the program's settings sections.", {}};
    // A missing file is not a refusal: it is reported as missing but not recorded, so a first run
    // can still create it.
    if (result.refused()) {
        // Recorded before PrepareSettingsFile is called, which compares against this name to
        // choose a limit of 0 bytes.
        refusedSettingsFile() = settingsFile;
        PrepareSettingsFile(settingsFile);
    }
    return result;
}

bool LoadRecordCrcStart(const std::string& settingsFile, std::string* refused) {
    PrepareSettingsFile(settingsFile);
    const std::string text = ReadIniValue(settingsFile, kChecksumsSection, kRecordCrcStartKey, "");
    // An absent key and an empty value are alike: the start value in force stays, and that counts
    // as success.
    if (text.empty()) return true;
    const auto refuse = [&] {
        if (refused) *refused = text;
        return false;
    };
    // Digits only: no sign, blank or second prefix that strtoull would let through.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // A bare "0x" is too short to count as hex, so it is checked as decimal and refused for its
    // "x".
    const std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
    const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string_view::npos) return refuse();
    uint64_t v = 0;
    for (char c : digits) {
        // "0x1F" gives 1, then 1 * 16 + 15 = 31.
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digitOf(c));
        // Tested after each digit, so v is at most 0xFFFFFFFE before the next step and cannot
        // overflow 64 bits, however long the text. 4294967294 is accepted, 4294967295 refused.
        if (v > 0xFFFFFFFEull) return refuse();
    }
    // Reached only once the whole text has passed, so a refused text never changes the start value
    // halfway.
    SetRecordCrcStart(static_cast<uint32_t>(v));
    return true;
}

}  // namespace tgx
