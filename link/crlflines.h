// Cuts received text into lines of printable characters ended by CR, LF or both; empty lines
// give nothing. Each port keeps its own ring of the last 32 lines. The text of a device-management
// frame on the same line (a modem's reply to another window's command) is the frame's, never a line.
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
    void restart() {
        inLine_ = false;
        frame_ = Frame::None;
    }

    int index() const { return index_; }
    // The line text without its line end.
    const std::string& line(int ringIndex) const { return crLfLines_[ringIndex & (kRingSize - 1)]; }

  private:
    // Where a device-management frame met on the line stands: its head, its data, the character
    // after a DLE of a transparent frame, and the check character after its EOT.
    enum class Frame { None, Head, Body, Escape, Check };
    // Whether the character belongs to a frame (and is no line's).
    bool frameTakes(int c);

    std::array<std::string, kRingSize> crLfLines_;
    Frame frame_ = Frame::None;
    bool transparent_ = false;
    size_t frameBytes_ = 0;
    bool inLine_ = false;
    int index_ = 0;
};

}  // namespace tgx
