#include "link/crlflines.h"

#include "link/dmpframe.h"

namespace tgx {

bool CrLfDecoder::frameTakes(int c) {
    if (frame_ == Frame::None) {
        if (c != kSoh) return false;
        frame_ = Frame::Head;
        frameBytes_ = 1;
        transparent_ = false;
        return true;
    }
    // No frame is longer: what follows is the line's again, as the frame decoder gives it up too.
    if (++frameBytes_ > kMostDmpFrameBytes) {
        frame_ = Frame::None;
        return false;
    }
    switch (frame_) {
        case Frame::Head:
            // A frame starts with its address letters, a sub-address or its opcode; any other
            // character after a SOH makes no frame (a stray SOH costs no line after it).
            if (!((c >= 'A' && c <= 'P') || c == '.' || (c >= 'a' && c <= 'z'))) {
                frame_ = Frame::None;
                return false;
            }
            frame_ = Frame::Body;
            return true;
        case Frame::Body:
            if (c == kDle) {
                transparent_ = true;
                frame_ = Frame::Escape;
            } else if (c == kEot && !transparent_) {
                frame_ = Frame::Check;
            }
            return true;
        case Frame::Escape:
            frame_ = c == kEot ? Frame::Check : Frame::Body;
            return true;
        default:
            frame_ = Frame::None;
            return true;
    }
}

DecodeResult CrLfDecoder::feed(std::string_view chunk) {
    DecodeResult result{index_, 0, 0};
    for (const char ch : chunk) {
        ++result.consumed;
        const int c = static_cast<unsigned char>(ch);
        if (frameTakes(c)) {
            inLine_ = false;
            continue;
        }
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
