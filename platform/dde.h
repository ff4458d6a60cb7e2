// The local conversation service windows use to be driven by, and to drive, other programs of the
// same user: a window offers a topic of an application name (`DdeSource`) whose items peers can
// read, poke and keep hot-linked and on which they execute command strings; a window links to a
// topic of another application, or of this one, as a client (`DdeClient`).
//
// Each running program serves its topics on one Unix-domain socket per application name,
// "<application in lower case>.<process id>" in a private folder (mode 0700) of the user's runtime
// directory; the socket is 0600 and both ends check that the other runs as the same user. Every
// message is a length-prefixed frame of bounded size; a peer that breaks the rules is dropped
// without harm to the others. Everything runs on the event loop and nothing ever waits.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tgx::platform {

// The name under which this program's topics are reached.
inline constexpr const char* kDdeApplicationName = "TalvoraGX";

// Wire limits. A frame is a 32-bit big-endian length, then that many bytes: a message type and
// its payload.
inline constexpr size_t kDdeMaxFrameBytes = 65536;  // type byte plus payload
inline constexpr size_t kDdeMaxNameBytes = 255;     // topics and items
inline constexpr size_t kDdeMaxApplicationBytes = 64;
inline constexpr int kDdeMaxConversations = 32;         // per application this program serves
inline constexpr int kDdeMaxPendingRequests = 64;       // per client conversation
inline constexpr int64_t kDdeMaxQueuedBytes = 1 << 20;  // unsent bytes before a peer is dropped
inline constexpr int kDdeTimeoutMs = 5000;  // connect, each reply, the opening, an unfinished frame

enum class DdeMessage : uint8_t {
    Initiate = 0x01,   // client: version byte 1, then the topic
    Execute = 0x02,    // client: the command string
    Request = 0x03,    // client: the item
    Poke = 0x04,       // client: item-and-value
    Advise = 0x05,     // client: the item
    Unadvise = 0x06,   // client: the item
    Terminate = 0x07,  // either side, empty: the conversation ends
    Ack = 0x80,        // source: the answer to the oldest open request, with its data
    Nack = 0x81,       // source: the refusal of the oldest open request, with a reason
    Data = 0x82,       // source: item-and-value, a hot-linked item changed
};
inline constexpr uint8_t kDdeProtocolVersion = 1;

struct DdeFrame {
    uint8_t type = 0;
    std::string payload;
};

std::string EncodeDdeFrame(DdeMessage type, std::string_view payload);
// item-and-value: one byte with the item's length, the item, then the value.
std::string DdeItemPayload(std::string_view item, std::string_view value);
bool SplitDdeItemPayload(std::string_view payload, std::string* item, std::string* value);

// Splits a byte stream into frames; keeps a partial frame until the rest arrives. A length of 0
// or above kDdeMaxFrameBytes breaks the stream for good as soon as its four bytes are in.
class DdeFrameDecoder {
  public:
    bool feed(std::string_view bytes);  // false once broken
    std::optional<DdeFrame> next();
    bool broken() const { return broken_; }
    bool partial() const { return !broken_ && pos_ < buffer_.size(); }
    size_t buffered() const { return buffer_.size() - pos_; }

  private:
    bool checkHead();
    std::string buffer_;
    size_t pos_ = 0;
    bool broken_ = false;
};

enum class DdeError {
    NoService,  // no application of that name offers the topic
    Refused,    // the source refused the item
    TimedOut,   // no answer, or an unfinished frame, within kDdeTimeoutMs
    Malformed,  // the other side broke the protocol or the size limits
    Overflow,   // the other side stopped reading
};

// Application names become socket names: letters, digits, "_" and "-", 1 to 64 of them.
bool IsDdeApplicationName(std::string_view name);
bool IsDdeName(std::string_view name);  // topics and items: 1 to 255 bytes

// The folder the sockets live in: "talvoragx" in $XDG_RUNTIME_DIR when that is the user's own
// private folder, else "/tmp/talvoragx-<uid>". Made 0700 when missing; refused ("" with the
// reason in `error`) when it exists as anything but a folder of this user that nobody else may
// enter.
std::string DdeServiceFolder(std::string* error);
// Makes `path` a private folder of this user, or says why it cannot be one.
bool PreparePrivateFolder(const std::string& path, std::string* error);
// The folder `runtimeDir` gives (may be null or unusable) for the user `uid`.
std::string ChooseDdeFolder(const char* runtimeDir, uid_t uid);

// Tests: use this folder instead (empty restores the real one); read the peer's user through
// this function instead of SO_PEERCRED (empty restores it); shorten every time-out.
void SetDdeFolderForTests(const std::string& folder);
void SetDdePeerUidForTests(std::function<std::optional<uid_t>(int fd)> source);
void SetDdeTimeoutForTests(int ms);  // 0 restores kDdeTimeoutMs

// A topic a window offers. It is off until offer(); while offered, peers of the same user can open
// conversations on it. Items are texts by name (names match without regard to case); a peer that
// advised an item receives each new value. Callbacks run on the event loop; one that throws
// counts as a refusal.
class DdeSource : public QObject {
  public:
    explicit DdeSource(std::string topic, std::string application = kDdeApplicationName,
                       QObject* parent = nullptr);
    ~DdeSource() override;  // withdraws
    DdeSource(const DdeSource&) = delete;
    DdeSource& operator=(const DdeSource&) = delete;

    const std::string& topic() const { return topic_; }
    const std::string& application() const { return application_; }
    bool setTopic(std::string topic);  // only while not offered

    // Starts serving the topic; false with error() when the name or the folder is unusable or the
    // socket cannot be made. Where several sources offer the same topic, new conversations go to
    // the one that offered first.
    bool offer();
    // Ends the topic's conversations (each peer is told) without calling onConversationClosed.
    void withdraw();
    bool offered() const { return offered_; }
    const std::string& error() const { return error_; }

    // Sets an item's text; when it differs from the current one, every peer that advised the
    // item receives it. False (nothing changes) for a bad name or a text too long for a frame.
    bool setItem(const std::string& item, const std::string& value);
    std::optional<std::string> item(const std::string& item) const;

    int conversationCount() const;

    // A peer executes a command string; return whether it was accepted. Unset: refused.
    std::function<bool(const std::string& command)> onExecute;
    // A peer pokes a value into an item; return whether it was taken. Unset: refused.
    std::function<bool(const std::string& item, const std::string& value)> onPoke;
    std::function<void()> onConversationOpened;
    // A conversation on the topic ended: the peer closed it, went away or was dropped.
    std::function<void()> onConversationClosed;
    // A peer on the topic broke the protocol and was dropped (onConversationClosed follows).
    std::function<void(DdeError error, const std::string& text)> onLinkError;

    struct Impl;

  private:
    std::string topic_, application_, error_;
    bool offered_ = false;
    std::unique_ptr<Impl> d;
};

// One conversation with a topic of an application: what a window's destination label links
// through, and what tests use to play test equipment. Where several running programs offer the
// application name, another program's service is tried before this program's own.
class DdeClient : public QObject {
  public:
    enum class State { Closed, Connecting, Connected };

    explicit DdeClient(QObject* parent = nullptr);
    ~DdeClient() override;  // closes
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    // Starts the conversation. False at once (error() says why) for a bad name, an unusable
    // folder or a conversation already open; otherwise onConnected or onError follows, never
    // from inside this call.
    bool connectTo(const std::string& application, const std::string& topic);
    // An automatic link: connectTo, then an advise of `item`. The item's current value and every
    // change arrive through onData; a refused advise ends the conversation with onError.
    bool linkAutomatic(const std::string& application, const std::string& topic, const std::string& item);
    // Tells the source and ends the conversation; open requests get no answer.
    void close();

    State state() const { return state_; }
    const std::string& application() const { return application_; }
    const std::string& topic() const { return topic_; }
    const std::string& error() const { return error_; }

    // Requests wait while the conversation is being opened and go out in order; each gets one
    // answer (ok false when refused, or when the conversation breaks first). False when no
    // conversation is open or opening, a name is bad, a text is too long, or too many wait.
    using Reply = std::function<void(bool ok, const std::string& data)>;
    bool execute(const std::string& command, Reply done = {});
    bool request(const std::string& item, Reply done = {});
    bool poke(const std::string& item, const std::string& value, Reply done = {});
    bool advise(const std::string& item, Reply done = {});  // the current value comes as onData too
    bool unadvise(const std::string& item, Reply done = {});

    std::function<void()> onConnected;
    std::function<void(const std::string& item, const std::string& value)> onData;
    std::function<void()> onClosed;  // the source ended the conversation or went away
    // The conversation could not be opened or broke; it is closed when this is called.
    std::function<void(DdeError error, const std::string& text)> onError;

    struct Impl;

  private:
    bool enqueue(DdeMessage kind, std::string payload, std::string item, Reply done);
    State state_ = State::Closed;
    std::string application_, topic_, error_;
    std::unique_ptr<Impl> d;
    friend struct Impl;
};

}  // namespace tgx::platform
