// Shared by the plain and RS485 sync/escape encoders: writes values with their escapes and keeps
// the running checksum. Internal to the link folder.
#pragma once

#include <string>

#include "link/syncframe.h"

namespace tgx::detail {

class SyncEscWriter {
  public:
    SyncEscWriter(const SyncEscChars& chars, size_t reserve) : chars_(chars) {
        frame_.reserve(reserve);
        frame_.push_back(static_cast<char>(chars_.sync));
    }

    // The length field: one value, or two (high part first) in extended length mode.
    void putLength(int length, bool extended) {
        if (extended) {
            put((length / chars_.range) & chars_.mask);
            put(length & chars_.mask);
        } else {
            put(length);
        }
    }

    void put(int value) {
        if (value == chars_.sync || value == chars_.esc) frame_.push_back(static_cast<char>(chars_.esc));
        frame_.push_back(static_cast<char>(value & 0xFF));
        sum_ = (sum_ - value) & chars_.mask;
    }

    // Appends the checksum and hands out the frame.
    std::string finish() {
        const int checksum = sum_;
        if (checksum == chars_.sync || checksum == chars_.esc)
            frame_.push_back(static_cast<char>(chars_.esc));
        frame_.push_back(static_cast<char>(checksum & 0xFF));
        return std::move(frame_);
    }

  private:
    SyncEscChars chars_;
    std::string frame_;
    int sum_ = 0;
};

}  // namespace tgx::detail
