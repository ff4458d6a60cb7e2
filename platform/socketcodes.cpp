// The socket's pure helpers, compiled into the program and into the network module alike (the module
// links nothing of the program's own).
#include <cerrno>
#include <cstring>

#include "platform/socket.h"

namespace tgx::platform {

int16_t ToControlPort(int32_t port) {
    const int32_t p = port & 0xFFFF;
    return static_cast<int16_t>(p >= 32768 ? p - 65536 : p);
}

int32_t FromControlPort(int16_t value) {
    return value < 0 ? value + 65536 : value;
}

uint16_t InternetChecksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    if (n % 2) sum += static_cast<uint32_t>(p[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::string IcmpOpenError(int error, const std::string& program) {
    std::string text = std::string("Neither a raw nor a ping socket is allowed: ") + std::strerror(error);
    // The kernel lets a user's group open ping sockets only inside its range, and raw sockets only to
    // a program given the right.
    if (error == EACCES || error == EPERM)
        text +=
            "\r\nAllow ping sockets, sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\", or give "
            "the program raw sockets, sudo setcap cap_net_raw=+ep " +
            (program.empty() ? std::string("talvoragx") : program) + ".";
    return text;
}

}  // namespace tgx::platform
