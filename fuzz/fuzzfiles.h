// What the fuzz targets of file readers share: turning an input into the file a reader is given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace tgx::fuzz {

// An input that starts with "[" is the whole file. Any other is cut at its line ends into the
// values of `keys` (each the text before its value: a line end, a section header, the key and
// "="), so that a reader's conversions of the values themselves get fuzzed.
inline std::string FileFromInput(const std::string& input, std::initializer_list<const char*> keys) {
    if (!input.empty() && input.front() == '[') return input;
    std::string file;
    size_t pos = 0;
    for (const char* key : keys) {
        file += key;
        const size_t end = std::min(input.find('\n', pos), input.size());
        if (pos < input.size()) file += input.substr(pos, end - pos);
        pos = end + 1;
    }
    return file + "\r\n";
}

}  // namespace tgx::fuzz
