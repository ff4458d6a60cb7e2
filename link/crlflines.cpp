#include "link/crlflines.h"

namespace tgx {

DecodeResult CrLfDecoder::feed(std::string_view chunk) {
    DecodeResult result{index_, 0, 0};
    for (const char ch : chunk) {
        ++result.consumed;
        const int c = static_cast<unsigned char>(ch);
        const bool lineEnd = c == '\r' || c == '\n';
        if (!lineEnd && (c < 32 || c > 126)) {
            inLine_ = false;
            continue;
        }
        std::string& line = crLfLines_[static_cast<size_t>(index_)];
        if (!inLine_) {
            if (lineEnd) continue;
            line.assign(1, ch);
            inLine_ = true;
            continue;
        }
        if (lineEnd) {
            inLine_ = false;
            index_ = (index_ + 1) & (kRingSize - 1);
            if (++result.count == kMaxMessagesPerChunk) return result;
            continue;
        }
        if (line.size() == kMaxCrLfLine) {
            inLine_ = false;
            continue;
        }
        line.push_back(ch);
    }
    return result;
}

}  // namespace tgx
