// What the fuzz targets of file readers share: turning an input into the file a reader is given,
// and a folder of their own for the files, kept in memory.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace tgx::fuzz {

// The scratch folders alive. An input that fails a check aborts, which runs no destructor: without
// this list every failure found would leave its folder behind in shared memory.
inline std::vector<std::filesystem::path>& LiveScratchFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// Ends the run on an input that failed a check, as libFuzzer expects (it keeps the input), after
// removing the scratch folders.
[[noreturn]] inline void FailInput() {
    for (const std::filesystem::path& folder : LiveScratchFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::abort();
}

// A private folder, made afresh and removed at the end. The readers are fed through files as the
// program feeds them, and every input writes several: on a disk that costs far more than the
// reading, so the folder is made in shared memory (/dev/shm) where there is one, else in the
// temporary folder.
class ScratchFolder {
  public:
    explicit ScratchFolder(const char* prefix) {
        std::error_code noTemp;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
        for (const std::filesystem::path& base :
             {std::filesystem::path("/dev/shm"), noTemp ? "/tmp" : temp}) {
            std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
            if (::mkdtemp(pattern.data())) {
                dir_ = pattern;
                LiveScratchFolders().push_back(dir_);
                return;
            }
        }
        std::fprintf(stderr, "fuzz: no folder could be made for the input files\n");
        std::abort();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::erase(LiveScratchFolders(), dir_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // A file for a writer to make anew: what an earlier input left there is removed, so that each
    // input stands alone (a crash found after thousands of inputs replays from that one input) and
    // no writer reads the last input's file to keep its other keys.
    std::string freshFile(const char* name) const {
        const std::filesystem::path file = dir_ / name;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return file.string();
    }

  private:
    std::filesystem::path dir_;
};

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
