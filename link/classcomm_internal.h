// Shared by the port object's source files and its channels; not for use outside the link folder.
#pragma once

#include <QPointer>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "link/classcomm.h"
#include "util/caught.h"

namespace tgx::detail {

inline constexpr int32_t kNvxCommandPort = 6666;
// The most a socket read takes at once.
inline constexpr int kSocketReadMax = 20480;
// The datagram channels hand the control a 16-bit length; a longer text is not sent.
inline constexpr int32_t kMaxDatagramLength = 32767;
inline constexpr double kMaxCounter = 4294967295.0;
inline const char* const kComPortError = "Com Port Error";
inline const char* const kSocketError = "Socket Error";
inline const char* const kAppTitle = "TalvoraGX";
inline const char* const kUnableToConnect = "Unable to Connect to the Remote Host!";
inline const char* const kCouldNotListen = "Could Not Open Socket for Listening!";
inline const char* const kCouldNotSend = "Could Not Send Data to the Remote Host!";
// A send the serial line could not make, with the port number after it.
inline const char* const kCouldNotSendData = "Could Not Send Data For Com Port ";
// Slack on top of the line time of output still queued before a drain that makes no progress
// counts as stalled.
inline constexpr double kDrainSlackSeconds = 1.0;

// A timer's interval to `when` from `now` (monotonic seconds), in whole milliseconds, at least 1.
inline int MsUntil(double when, double now) {
    return std::max(1, static_cast<int>(std::ceil((when - now) * 1000.0 - 1e-6)));
}

inline double bytesPerSecondOf(int32_t baud, int16_t data, int16_t stop, const std::string& parity) {
    const bool noParity = parity.size() == 1 && std::tolower(static_cast<unsigned char>(parity[0])) == 'n';
    const double frame = 1.0 + data + (noParity ? 0 : 1) + stop;
    return frame > 0 ? baud / frame : 0.0;
}

inline void unbindSocket(platform::Socket* c) {
    if (!c) return;
    c->onAccept = nullptr;
    c->onConnect = nullptr;
    c->onClose = nullptr;
    c->onError = nullptr;
    c->onRead = nullptr;
    c->onWrite = nullptr;
}

inline void closeSocket(platform::Socket* c) {
    if (!c) return;
    c->abort();
    c->release();
    c->disconnect();
}

inline std::string textOf(const std::vector<int16_t>& buf, int32_t len) {
    const size_t n = std::min(buf.size(), static_cast<size_t>(std::max(len, 0)));
    std::string text;
    text.reserve(n);
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(buf[i] & 0xFF));
    return text;
}

// A length of 0 stands for the whole text, as the control takes it.
inline size_t lengthToSend(const std::string_view text, int32_t len) {
    if (len <= 0) return text.size();
    return std::min(text.size(), static_cast<size_t>(len));
}

}  // namespace tgx::detail

namespace tgx {

template <typename Call>
void classComm::dispatch(List list, Call&& call) {
    auto& entries = lists_[list];
    const size_t countAtStart = entries.size();
    QPointer<classComm> self(this);
    ++dispatchDepth_;
    for (size_t i = 0; i < countAtStart; ++i) {
        if (i >= entries.size()) break;
        const Entry entry = entries[i];
        if (!entry.alive()) continue;
        try {
            // What the window sends or sets from its callback is its own doing.
            const ActingFor acting(*this, dynamic_cast<const QObject*>(entry.callbacks));
            call(*entry.callbacks);
        } catch (...) {
            // A failing window must not stop the others or reach the event loop; the log keeps what
            // it threw for whoever looks into it.
            qWarning(
                "Port object %d: a window called back from the %s list threw (%s); the next "
                "window is called",
                portID_, listName(list), CaughtExceptionText().c_str());
        }
        if (!self) return;
    }
    --dispatchDepth_;
}

}  // namespace tgx
