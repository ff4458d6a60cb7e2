// Helpers for the framing tests: bytes from hex text and every way of cutting a stream in chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tgx::test {

// "BA 04 10" -> the three bytes.
inline std::string Bytes(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) continue;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<char>(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

inline std::vector<int16_t> Values(std::string_view bytes) {
    std::vector<int16_t> out;
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
    return out;
}

// Calls `run` with the stream cut in two at every position (empty pieces included), then with
// one byte per chunk. The cut is traced so a failure names it.
void ForEveryChunking(const std::string& stream,
                      const std::function<void(const std::vector<std::string>&)>& run);

}  // namespace tgx::test
