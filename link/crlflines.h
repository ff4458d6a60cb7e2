// Cuts received text into lines of printable characters ended by CR, LF or both; empty lines
// give nothing. Each port keeps its own ring of the last 32 lines.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "link/messagestores.h"

namespace tgx {

// A longer line is dropped, and the characters after the one that overflowed it start a new line.
inline constexpr size_t kMaxCrLfLine = 8192;

class CrLfDecoder {
  public:
    DecodeResult feed(std::string_view chunk);
    // Drops the line in progress; the ring goes on where it was.
    void restart() { inLine_ = false; }

    int index() const { return index_; }
    // The line text without its line end.
    const std::string& line(int ringIndex) const { return crLfLines_[ringIndex & (kRingSize - 1)]; }

  private:
    std::array<std::string, kRingSize> crLfLines_;
    bool inLine_ = false;
    int index_ = 0;
};

}  // namespace tgx
