// Feeds arbitrary bytes to the INI reader and writer: parsing, look-ups, in-place writes and
// section replacement must never crash, an untouched document must serialise back unchanged, and a
// value written reads back as it was given.
// The same bytes go to the parser of the serial line settings the settings file keeps
// ("9600,n,8,1"): what it takes is a setting a line can have, and it reads back from its text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/inidoc.h"
#include "platform/serial.h"

namespace {

void lineSettings(const std::string& text) {
    const auto s = tgx::platform::LineSettings::parse(text);
    if (!s) return;
    if (!s->invalidReason().empty()) std::abort();
    const auto again = tgx::platform::LineSettings::parse(s->text());
    if (!again || again->text() != s->text()) std::abort();
}

std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    lineSettings(bytes);
    auto doc = tgx::ini::IniDocument::parse(bytes);
    if (doc.serialize() != bytes) std::abort();
    // A name stands for the first section of that name, whatever its case: each is read once, or an
    // input of many same-named sections would spend its time reading the first one again and again.
    std::set<std::string> read;
    for (const auto& name : doc.sectionNames()) {
        if (!read.insert(folded(name)).second) continue;
        for (const auto& [key, value] : doc.entries(name)) {
            auto found = doc.value(name, key);
            if (!found || found->size() > tgx::ini::kMaxValueLength) std::abort();
        }
    }
    // A value reads back as it was written, blanks and quotes included, up to a line end or NUL
    // (which no value can hold).
    const std::string section = size > 4 ? bytes.substr(0, 4) : "S";
    std::string value = size > 4 ? bytes.substr(4) : "Value";
    value.resize(std::min(
        {value.find_first_of(std::string_view("\r\n\0", 3)), value.size(), tgx::ini::kMaxValueLength}));
    doc.setValue(section, "Key", value);
    if (doc.value(section, "key") != value && section.find_first_of("[]=\r\n") == std::string::npos &&
        section.find_first_not_of(" \t") != std::string::npos)
        std::abort();
    doc.replaceSection("Filenames", {"Data=x"});
    doc.removeKey(section, "Key");
    doc.removeSection("Filenames");
    (void)tgx::ini::IniDocument::parse(doc.serialize());
    return 0;
}
