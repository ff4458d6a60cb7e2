/*
 * Turns messages into length-prefixed frames and back, and settles where a user's service sockets
 * live and whose process is at the other end. Received bytes enter the decoder through feed() and
 * leave next() as whole frames, until a bad length breaks the decoder and both refuse further
 * work. The service folder is chosen, then created or checked as private; socket names in it join
 * an application name and a process ID, which is how a search finds them. The test overrides are
 * shared by the whole process.
 */
#include "platform/dde.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dde_internal.h"

namespace tgx::platform {

// ---- frames ---------------------------------------------------------------------------------

std::string EncodeDdeFrame(DdeMessage type, std::string_view payload) {
    // The length counts the type byte and the payload but not its own four bytes, and goes out
    // high byte first: payload "ab" gives 0, 0, 0, 3, the type, then "ab".
    const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
    std::string out;
    out.reserve(length + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out.push_back(static_cast<char>(type));
    out.append(payload);
    return out;
}

// The leading length byte marks where the item ends, so no separator is needed: "abc" and "12"
// become a byte of 3 followed by "abc12".
std::string DdeItemPayload(std::string_view item, std::string_view value) {
    std::string out(1, static_cast<char>(static_cast<uint8_t>(item.size())));
    out.append(item);
    out.append(value);
    return out;
}

bool SplitDdeItemPayload(std::string_view payload, std::string* item, std::string* value) {
    if (payload.empty()) return false;
    const size_t length = static_cast<uint8_t>(payload[0]);
    // The item must be present in full and not empty, but the value may be empty. On failure
    // neither output is touched.
    if (length == 0 || payload.size() < 1 + length) return false;
    *item = std::string(payload.substr(1, length));
    *value = std::string(payload.substr(1 + length));
    return true;
}

// Judges a length as soon as its four bytes are in, so an oversized frame is refused before its
// body is collected. Fewer than four bytes is no error yet. Zero is refused because even an empty
// payload counts its type byte.
bool DdeFrameDecoder::checkHead() {
    if (buffer_.size() - pos_ < 4) return true;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(buffer_[pos_ + i]);
    if (length == 0 || length > kDdeMaxFrameBytes) {
        broken_ = true;
        buffer_.clear();
        pos_ = 0;
        return false;
    }
    return true;
}

bool DdeFrameDecoder::feed(std::string_view bytes) {
    if (broken_) return false;
    if (pos_ > 0 && pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    buffer_.append(bytes);
    return checkHead();
}

// One feed() can complete several frames, so call this until it returns nothing; a partial frame
// stays buffered for later bytes.
std::optional<DdeFrame> DdeFrameDecoder::next() {
    if (broken_ || buffer_.size() - pos_ < 4) return std::nullopt;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(buffer_[pos_ + i]);
    if (buffer_.size() - pos_ - 4 < length) return std::nullopt;
    DdeFrame frame;
    frame.type = static_cast<uint8_t>(buffer_[pos_ + 4]);
    // checkHead() has already refused a zero length here, so length - 1 cannot wrap.
    frame.payload = buffer_.substr(pos_ + 5, length - 1);
    pos_ += 4 + length;
    // Consumed bytes are passed over by moving pos_ and dropped only when everything is read or
    // more than kDdeMaxFrameBytes have piled up, which avoids shifting the buffer for every frame.
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    } else if (pos_ > kDdeMaxFrameBytes) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    // A bad length in the following frame breaks the decoder now, yet the frame already taken is
    // still returned.
    checkHead();
    return frame;
}

// ---- names, folder, peers ---------------------------------------------------------------------

bool IsDdeApplicationName(std::string_view name) {
    if (name.empty() || name.size() > kDdeMaxApplicationBytes) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '-';
    });
}

bool IsDdeName(std::string_view name) {
    return !name.empty() && name.size() <= kDdeMaxNameBytes;
}

namespace {

std::string folderOverride;
std::function<std::optional<uid_t>(int)> peerUidSource;
int timeoutOverrideMs = 0;

// No permission bit for group or others may be set: 0700 passes, 0750 does not.
bool isPrivateFolder(const struct stat& st, uid_t uid) {
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::optional<uid_t> peerUid(int fd) {
    if (peerUidSource) return peerUidSource(fd);
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return std::nullopt;
    return cred.uid;
}

}  // namespace

namespace ddeinternal {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int timeoutMs() {
    return timeoutOverrideMs > 0 ? timeoutOverrideMs : kDdeTimeoutMs;
}

// A peer whose user cannot be determined counts as a different user.
bool sameUserPeer(int fd) {
    const auto uid = peerUid(fd);
    return uid && *uid == geteuid();
}

std::string socketName(std::string_view application, pid_t pid) {
    return lowerAscii(application) + "." + std::to_string(pid);
}

std::vector<std::string> serviceSockets(const std::string& folder, const std::string& application) {
    // The dot keeps an application from matching longer names that begin with its own.
    const std::string prefix = lowerAscii(application) + ".";
    std::vector<std::pair<long long, std::string>> others;
    std::string own;
    const QStringList entries = QDir(QString::fromStdString(folder)).entryList(QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        const std::string name = entry.toStdString();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most ten digits keeps std::stoll within range, so a stray file name cannot make it
        // throw.
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long pid = std::stoll(digits);
        if (pid == getpid())
            own = folder + "/" + name;
        else
            others.emplace_back(pid, folder + "/" + name);
    }
    // Other processes come in rising numeric order of ID, and this process's own socket is put
    // last.
    std::sort(others.begin(), others.end());
    std::vector<std::string> out;
    for (auto& [pid, path] : others) out.push_back(std::move(path));
    if (!own.empty()) out.push_back(std::move(own));
    return out;
}

bool fitsSocketPath(const std::string& path) {
    // Strictly less, because sun_path must also hold the terminating null.
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

}  // namespace ddeinternal

bool PreparePrivateFolder(const std::string& path, std::string* error) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at this path fails the folder test below. A
    // folder just created is examined like one that was already there.
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0 || lstat(path.c_str(), &st) != 0) {
            *error = "Cannot create the folder " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!isPrivateFolder(st, geteuid())) {
        *error = "The folder " + path + " is not a private folder of this user.";
        return false;
    }
    return true;
}

// Only picks a path and creates nothing. An unset, relative or non-private runtime folder leads to
// the /tmp path, where the user ID keeps users apart.
std::string ChooseDdeFolder(const char* runtimeDir, uid_t uid) {
    struct stat st {};
    if (runtimeDir && runtimeDir[0] == '/' && lstat(runtimeDir, &st) == 0 && isPrivateFolder(st, uid))
        return std::string(runtimeDir) + "/talvoragx";
    return "/tmp/talvoragx-" + std::to_string(uid);
}

std::string DdeServiceFolder(std::string* error) {
    const std::string folder =
        folderOverride.empty() ? ChooseDdeFolder(getenv("XDG_RUNTIME_DIR"), geteuid()) : folderOverride;
    if (!PreparePrivateFolder(folder, error)) return {};
    return folder;
}

void SetDdeFolderForTests(const std::string& folder) {
    folderOverride = folder;
}
void SetDdePeerUidForTests(std::function<std::optional<uid_t>(int fd)> source) {
    peerUidSource = std::move(source);
}
void SetDdeTimeoutForTests(int ms) {
    timeoutOverrideMs = ms;
}

}  // namespace tgx::platform
