// The local conversation service: frames, the private folder, and conversations over real
// Unix-domain sockets between sources, clients and raw hostile peers in one process.
#include "platform/dde.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "testsupport.h"

namespace tgx::platform {
namespace {

using test::runEventsFor;
using test::runEventsUntil;

// ---- frames -------------------------------------------------------------------------------------

TEST(DdeFrames, DecoderGivesTheSameFramesWhateverTheSplit) {
    // One frame has a text payload, one has none, and the last carries the bytes 1 and 0xff in its
    // value, so the decoder has to treat payloads as raw bytes rather than as text.
    const std::string stream = EncodeDdeFrame(DdeMessage::Execute, "App=TalvoraGX Topic=Tune") +
                               EncodeDdeFrame(DdeMessage::Terminate, "") +
                               EncodeDdeFrame(DdeMessage::Data, DdeItemPayload("labelDdeSrc", "OK\x01\xff"));
    // The cut runs from 0 to the full size inclusive, so either feed may be empty, and the cuts in
    // between also fall inside the length heads and inside payloads.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        DdeFrameDecoder decoder;
        std::vector<DdeFrame> frames;
        // The decoder is drained between the two feeds, so a half-received frame must survive a
        // call to next() that finds nothing complete.
        ASSERT_TRUE(decoder.feed(stream.substr(0, cut)));
        while (auto f = decoder.next()) frames.push_back(*f);
        ASSERT_TRUE(decoder.feed(stream.substr(cut)));
        while (auto f = decoder.next()) frames.push_back(*f);
        ASSERT_EQ(frames.size(), 3u) << cut;
        EXPECT_EQ(frames[0].payload, "App=TalvoraGX Topic=Tune");
        EXPECT_EQ(frames[1].type, static_cast<uint8_t>(DdeMessage::Terminate));
        std::string item, value;
        ASSERT_TRUE(SplitDdeItemPayload(frames[2].payload, &item, &value));
        EXPECT_EQ(item, "labelDdeSrc");
        EXPECT_EQ(value, "OK\x01\xff");
        // Once the third frame is out, no byte may be left waiting. A remainder here would mean
        // that a frame was measured too short.
        EXPECT_FALSE(decoder.partial());
    }
}

// The head is a four-byte length, highest byte first, and it counts the type byte as well as the
// payload. A Terminate without payload therefore has length 1, and length 0 cannot be a frame. The
// bytes 00 01 00 00 give 65536, the largest length taken, and 00 01 00 01 give 65537, which is
// refused before a payload byte has arrived.
TEST(DdeFrames, BadLengthsBreakTheStreamAsSoonAsTheHeadIsIn) {
    const struct {
        // The heads are built with an explicit size of 4, because a string made from a plain
        // literal would end at its first zero byte.
        std::string head;
        bool ok;
    } cases[] = {
        {std::string("\0\0\0\0", 4), false},          // empty frame
        {std::string("\0\x01\0\x01", 4), false},      // one byte above the limit
        {std::string("\xff\xff\xff\xff", 4), false},  // 4 GiB
        {std::string("\0\x01\0\0", 4), true},         // exactly the limit
    };
    for (const auto& c : cases) {
        DdeFrameDecoder decoder;
        EXPECT_EQ(decoder.feed(c.head), c.ok);
        EXPECT_EQ(decoder.broken(), !c.ok);
        if (!c.ok) {
            // A broken decoder drops what it holds and stays broken: even a well-formed frame is
            // refused afterwards. With a bad length there is no way to tell where the next frame
            // would start.
            EXPECT_EQ(decoder.buffered(), 0u);
            EXPECT_FALSE(decoder.feed(EncodeDdeFrame(DdeMessage::Terminate, "")));
            EXPECT_FALSE(decoder.next());
        }
    }
    // An item payload starts with one byte for the length of the item name. Here that byte says 5
    // while two characters follow. The literal is written in two pieces because a and b are hex
    // digits and would otherwise be read as part of the escape.
    std::string item, value;
    EXPECT_FALSE(SplitDdeItemPayload(std::string("\x05"
                                                 "ab",
                                                 3),
                                     &item, &value));                         // item runs past the end
    EXPECT_FALSE(SplitDdeItemPayload(std::string("\0x", 2), &item, &value));  // no item
}

// ---- the private folder -----------------------------------------------------------------------------

TEST(DdeFolder, OnlyAPrivateFolderOfThisUserIsUsed) {
    test::ScratchDir scratch;
    const std::string missing = scratch.path("new");
    const std::string open = scratch.path("open");
    const std::string file = scratch.path("file");
    const std::string link = scratch.path("link");
    const std::string foreign = scratch.path("foreign");
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    test::writeFile(file, "x");
    // The link dangles when it is made, but once the first call below has created its target it
    // points to a perfectly private folder. It must still be refused, so the check has to look at
    // the link itself and not at what it leads to.
    ASSERT_EQ(symlink(missing.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    // Giving a folder to another user normally needs root, so the result is kept and the ownership
    // check further down is skipped where the change was not permitted. The group id of -1 leaves
    // the group as it is.
    const bool canChown = chown(foreign.c_str(), geteuid() + 1, static_cast<gid_t>(-1)) == 0;

    std::string error;
    EXPECT_TRUE(PreparePrivateFolder(missing, &error)) << error;
    // lstat does not follow links, so the mode read here belongs to the folder that was just
    // created.
    struct stat st {};
    ASSERT_EQ(lstat(missing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PreparePrivateFolder(missing, &error)) << "an existing private folder is used again";
    // Three different faults: a folder with mode 0755, a plain file, and a link to a good folder.
    // The error is cleared before each call, so the path found in it must come from that call.
    for (const std::string& bad : {open, file, link}) {
        error.clear();
        EXPECT_FALSE(PreparePrivateFolder(bad, &error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos);
    }
    if (canChown) {
        EXPECT_FALSE(PreparePrivateFolder(foreign, &error));
    }

    // This relies on the folder having been created with mode 0700 above. A base folder that
    // passes gets a subfolder for the service; otherwise the choice falls back to a path under
    // /tmp that carries the user id.
    EXPECT_EQ(ChooseDdeFolder(missing.c_str(), geteuid()), missing + "/talvoragx");
    const std::string fallback = "/tmp/talvoragx-" + std::to_string(geteuid());
    EXPECT_EQ(ChooseDdeFolder(nullptr, geteuid()), fallback);
    EXPECT_EQ(ChooseDdeFolder(open.c_str(), geteuid()), fallback) << "others may enter it";
    EXPECT_EQ(ChooseDdeFolder("relative", geteuid()), fallback);
    // The same folder that was accepted above is turned down for a different user id, since its
    // owner no longer matches. The fallback is named after the id passed in, not after the user
    // running the process.
    EXPECT_EQ(ChooseDdeFolder(missing.c_str(), geteuid() + 1),
              "/tmp/talvoragx-" + std::to_string(geteuid() + 1));
}

// ---- conversations ---------------------------------------------------------------------------------

// A peer that speaks raw bytes: what test equipment gone wrong, or another user's program, sends.
struct RawPeer {
    QLocalSocket socket;
    DdeFrameDecoder decoder;
    std::vector<DdeFrame> frames;

    // The handler captures this, so a peer must stay where it was built; the test that keeps many
    // of them holds them by unique_ptr for that reason. Frames are collected only while the event
    // loop runs.
    explicit RawPeer(const std::string& path) {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            decoder.feed(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
            while (auto f = decoder.next()) frames.push_back(*f);
        });
        socket.connectToServer(QString::fromStdString(path));
    }
    void send(const std::string& bytes) { socket.write(bytes.data(), static_cast<qint64>(bytes.size())); }
    // Runs the event loop until the service has hung up, with a limit of 3000, so a connection
    // that is kept open makes the test fail instead of hang.
    bool waitClosed() {
        return runEventsUntil([this] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000);
    }
};

// Builds a correct opening: the payload is the version byte 1 followed directly by the topic name.
std::string initiate(const std::string& topic) {
    return EncodeDdeFrame(DdeMessage::Initiate, std::string(1, '\x01') + topic);
}

// Offers the topic Tune from a scratch folder and records what its callbacks report. Source,
// clients and raw peers share one process, so nothing passes between them until a test runs the
// event loop; that is why expectations follow a runEventsUntil on a visible effect.
class DdeConversation : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = scratch.path("dde");
        // The folder has to be replaced before offer(), because offering creates the socket there.
        // Otherwise the test would meet the real service folder of the user running it.
        SetDdeFolderForTests(folder);
        // The return value decides the answer: false for REFUSE reaches the client as a refusal,
        // although the command itself was delivered and recorded.
        source.onExecute = [this](const std::string& command) {
            executed.push_back(command);
            return command != "REFUSE";
        };
        source.onConversationOpened = [this] { ++opened; };
        source.onConversationClosed = [this] { ++closed; };
        source.onLinkError = [this](DdeError e, const std::string&) { linkErrors.push_back(e); };
        source.setItem("labelDdeSrc", "Source");
        ASSERT_TRUE(source.offer()) << source.error();
    }
    // Withdraws while the scratch folder is still the one in force, then clears the overrides,
    // which live outside the fixture and would reach into the next test. The posted deletions are
    // carried out by hand because no event loop runs between tests to do it.
    void TearDown() override {
        source.withdraw();
        SetDdeFolderForTests("");
        SetDdePeerUidForTests({});
        SetDdeTimeoutForTests(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The socket is named after the process id, so several running copies can share one folder.
    // Tests that play a second copy use this id plus one.
    std::string ownSocket() const { return folder + "/talvoragx." + std::to_string(getpid()); }

    // A client linked to the source's item, recording what reaches it.
    struct Linked {
        DdeClient client;
        std::vector<std::string> data;
        std::vector<DdeError> errors;
        int closedCount = 0;
        // The callbacks capture this, so a Linked object must not be moved or copied after it is
        // built.
        Linked() {
            client.onData = [this](const std::string&, const std::string& value) { data.push_back(value); };
            client.onError = [this](DdeError e, const std::string&) { errors.push_back(e); };
            client.onClosed = [this] { ++closedCount; };
        }
    };
    // Waits for the first value, which comes with the link, or for the client to give up. The
    // state is checked afterwards because either of the two ends the wait, and only a conversation
    // still connected counts as linked.
    bool link(Linked& l, const std::string& topic = "Tune") {
        if (!l.client.linkAutomatic(kDdeApplicationName, topic, "labelDdeSrc")) return false;
        return runEventsUntil(
                   [&] { return !l.data.empty() || l.client.state() == DdeClient::State::Closed; }) &&
               l.client.state() == DdeClient::State::Connected;
    }

    // Declared before the source and so destroyed after it: the folder outlasts the object whose
    // socket lies in it.
    test::ScratchDir scratch;
    std::string folder;
    DdeSource source{"Tune"};
    std::vector<std::string> executed;
    std::vector<DdeError> linkErrors;
    int opened = 0, closed = 0;
};

TEST_F(DdeConversation, ServiceIsOffUntilOfferedAndItsSocketIsPrivate) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(ownSocket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    source.withdraw();
    EXPECT_NE(lstat(ownSocket().c_str(), &st), 0) << "the socket goes with the last topic";
    Linked l;
    // Starting the link succeeds even though nobody is listening. The failure is reported later
    // through onError, so callers cannot take the return value as proof of a connection.
    ASSERT_TRUE(l.client.linkAutomatic(kDdeApplicationName, "Tune", "labelDdeSrc"));
    ASSERT_TRUE(runEventsUntil([&] { return !l.errors.empty(); }));
    EXPECT_EQ(l.errors[0], DdeError::NoService);
    EXPECT_EQ(l.client.state(), DdeClient::State::Closed);
}

TEST_F(DdeConversation, HandshakeLinksBackAndAnswersFlowBothWays) {
    // The controlled side: reads a handshake and links its destination back to the sender.
    Linked back;
    // Replaces the fixture's handler. The link back is started from inside the command handler, so
    // the service must cope with a new conversation being opened while it is still handling a
    // message.
    source.onExecute = [&](const std::string& command) {
        executed.push_back(command);
        if (command.rfind("App=", 0) == 0) back.client.linkAutomatic("TalvoraGX", "EngTest", "labelDdeSrc");
        return true;
    };
    // A second source in the same process, offered next to Tune, so the two conversations cross:
    // front talks to Tune while back talks to EngTest.
    DdeSource controller("EngTest");
    controller.setItem("labelDdeSrc", "Source");
    ASSERT_TRUE(controller.offer());

    Linked front;
    std::vector<bool> replies;
    ASSERT_TRUE(front.client.linkAutomatic("talvoragx", "TUNE", "LABELDDESRC")) << "names match in any case";
    ASSERT_TRUE(front.client.execute("App=TalvoraGX Topic=EngTest Item=labelDdeSrc",
                                     [&](bool ok, const std::string&) { replies.push_back(ok); }));
    // The reply to the command and the first value of the link back travel in separate
    // conversations, so the test waits for both without assuming which comes first.
    ASSERT_TRUE(runEventsUntil([&] { return back.data.size() == 1 && replies.size() == 1; }));
    EXPECT_EQ(front.data, std::vector<std::string>{"Source"}) << "the current value comes with the link";
    EXPECT_EQ(back.data, std::vector<std::string>{"Source"});
    EXPECT_TRUE(replies[0]);
    EXPECT_EQ(controller.conversationCount(), 1);
    EXPECT_EQ(source.conversationCount(), 1);

    controller.setItem("labelDdeSrc", "START");
    source.setItem("labelDdeSrc", "OK Start1");
    ASSERT_TRUE(runEventsUntil([&] { return back.data.size() == 2 && front.data.size() == 2; }));
    EXPECT_EQ(back.data[1], "START");
    EXPECT_EQ(front.data[1], "OK Start1");
}

TEST_F(DdeConversation, ExecuteRequestAndPokeAreAnsweredInOrder) {
    // Gives three outcomes from one handler: accepted for the known item, refused by returning
    // false for another, and an exception for the value throw.
    source.onPoke = [](const std::string& item, const std::string& value) {
        if (value == "throw") throw std::runtime_error("window failed");
        return item == "labelDdeSrc";
    };
    test::WarningLog warnings;
    DdeClient client;
    // A window that fails on the connection is told in the log and the conversation goes on.
    client.onConnected = [] { throw 7; };
    std::vector<std::string> answers;
    // Makes a callback that writes its label, the verdict and the returned data into one line, so
    // a single comparison checks order, result and text together.
    auto note = [&](const std::string& what) {
        return [&answers, what](bool ok, const std::string& data) {
            answers.push_back(what + (ok ? " ok " : " refused ") + data);
        };
    };
    ASSERT_TRUE(client.connectTo(kDdeApplicationName, "Tune"));
    // Queued while the conversation opens, answered in order.
    client.execute("START OK", note("execute"));
    client.execute("REFUSE", note("execute"));
    client.request("labelDdeSrc", note("request"));
    client.request("nothing", note("request"));
    client.poke("labelDdeSrc", "x", note("poke"));
    client.poke("other", "x", note("poke"));
    client.poke("labelDdeSrc", "throw", note("poke"));
    ASSERT_TRUE(runEventsUntil([&] { return answers.size() == 7; }));
    // The throwing poke appears as an ordinary refusal without text. The exception must not leave
    // the conversation unanswered, as the client would then wait for a seventh answer that does
    // not come.
    EXPECT_EQ(answers, (std::vector<std::string>{"execute ok ", "execute refused ", "request ok Source",
                                                 "request refused No such item.", "poke ok ", "poke refused ",
                                                 "poke refused "}));
    EXPECT_EQ(executed, (std::vector<std::string>{"START OK", "REFUSE"}));
    EXPECT_EQ(opened, 1);
    // Two different failures are logged: the runtime_error from the poke handler with its text,
    // and the thrown int from onConnected, which has no text to show.
    EXPECT_TRUE(warnings.has({"Local conversation service", "window failed", "refused"}));
    EXPECT_TRUE(warnings.has({"Local conversation service", "no std::exception", "goes on"}));
}

TEST_F(DdeConversation, AdviseSendsEachChangeOnlyToAdvisedPeers) {
    Linked advised;
    ASSERT_TRUE(link(advised));
    DdeClient other;  // connected but not advised
    std::vector<std::string> otherData;
    other.onData = [&](const std::string&, const std::string& v) { otherData.push_back(v); };
    ASSERT_TRUE(other.connectTo(kDdeApplicationName, "Tune"));
    ASSERT_TRUE(runEventsUntil([&] { return other.state() == DdeClient::State::Connected; }));

    // The same text twice is no change; emptied in between it is two.
    source.setItem("labelDdeSrc", "OK Freq");
    source.setItem("labelDdeSrc", "OK Freq");
    source.setItem("labelDdeSrc", "");
    source.setItem("labelDdeSrc", "OK Freq");
    // Four setItem calls give three updates, since the repeated text is skipped. With the value
    // sent at linking that makes four, and the empty string counts as a real value that must
    // arrive.
    ASSERT_TRUE(runEventsUntil([&] { return advised.data.size() == 4; }));
    EXPECT_EQ(advised.data, (std::vector<std::string>{"Source", "OK Freq", "", "OK Freq"}));

    bool unadvised = false;
    advised.client.unadvise("labelDdeSrc", [&](bool ok, const std::string&) { unadvised = ok; });
    ASSERT_TRUE(runEventsUntil([&] { return unadvised; }));
    source.setItem("labelDdeSrc", "later");
    bool requested = false;
    // The request serves as a fence. Answers and updates share one ordered conversation, so an
    // update wrongly sent for the change to later would have arrived before this answer, and the
    // count below would be 5.
    advised.client.request("labelDdeSrc", [&](bool, const std::string&) { requested = true; });
    ASSERT_TRUE(runEventsUntil([&] { return requested; }));
    EXPECT_EQ(advised.data.size(), 4u);
    EXPECT_TRUE(otherData.empty());
}

TEST_F(DdeConversation, AdviseOfAMissingItemEndsTheLinkWithAnError) {
    Linked l;
    ASSERT_TRUE(l.client.linkAutomatic(kDdeApplicationName, "Tune", "labelMissing"));
    ASSERT_TRUE(runEventsUntil([&] { return !l.errors.empty(); }));
    // Refused, not NoService: the topic was found and opened, and it was the item that was turned
    // down. The client then ends the conversation, and the source's count falls back to zero.
    EXPECT_EQ(l.errors[0], DdeError::Refused);
    EXPECT_EQ(l.client.state(), DdeClient::State::Closed);
    ASSERT_TRUE(runEventsUntil([&] { return source.conversationCount() == 0; }));
}

TEST_F(DdeConversation, UnknownTopicOrApplicationIsNoService) {
    // The first name has a running service without this topic, the second has no service at all.
    // Both end in the same error, and the message names the application that was asked for.
    for (const std::string& app : {std::string("TalvoraGX"), std::string("Portlark")}) {
        Linked l;
        ASSERT_TRUE(l.client.linkAutomatic(app, "VorErididev", "labelDdeSrc"));
        ASSERT_TRUE(runEventsUntil([&] { return !l.errors.empty(); }));
        EXPECT_EQ(l.errors[0], DdeError::NoService) << app;
        EXPECT_NE(l.client.error().find(app), std::string::npos);
    }
    DdeClient client;
    // The application name becomes part of a socket path, so a name containing a path is refused
    // at once by the return value, before a connection is tried. An empty topic is refused the
    // same way.
    EXPECT_FALSE(client.connectTo("../etc", "Tune")) << "a name that would leave the folder";
    EXPECT_FALSE(client.connectTo("TalvoraGX", ""));
    EXPECT_EQ(opened, 0);
}

TEST_F(DdeConversation, ClosingEitherSideIsReportedToTheOther) {
    Linked l;
    ASSERT_TRUE(link(l));
    l.client.close();
    ASSERT_TRUE(runEventsUntil([&] { return closed == 1; }));
    EXPECT_EQ(source.conversationCount(), 0);
    EXPECT_EQ(l.closedCount, 0) << "closing one's own side reports nothing to oneself";

    Linked again;
    ASSERT_TRUE(link(again));
    source.withdraw();
    ASSERT_TRUE(runEventsUntil([&] { return again.closedCount == 1; }));
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(closed, 1) << "withdrawing reports nothing to the source itself";

    // A peer that vanishes without a word.
    ASSERT_TRUE(source.offer());
    RawPeer raw(ownSocket());
    raw.send(initiate("Tune"));
    // The third opening after the two links above. The closings lag behind, because the withdrawal
    // did not count as one: the first link gives 1 and the abort below gives 2.
    ASSERT_TRUE(runEventsUntil([&] { return opened == 3; }));
    // abort() drops the connection without sending Terminate, so the source has to notice the end
    // from the socket alone.
    raw.socket.abort();
    ASSERT_TRUE(runEventsUntil([&] { return closed == 2; }));
}

TEST_F(DdeConversation, TheWindowMayCloseItsTopicInsideACommand) {
    Linked l;
    ASSERT_TRUE(link(l));
    // The handler ends the very conversation whose command it is handling. Its return value of
    // true then has nobody to go to, and the service must not touch the closed conversation when
    // the handler returns.
    source.onExecute = [this](const std::string&) {
        source.withdraw();
        return true;
    };
    // ok starts as true, so it can become false only if the callback really runs with a refusal.
    bool answered = false, ok = true;
    l.client.execute("START", [&](bool accepted, const std::string&) {
        answered = true;
        ok = accepted;
    });
    ASSERT_TRUE(runEventsUntil([&] { return l.closedCount == 1; }));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ok) << "the conversation ended before the answer";
}

TEST_F(DdeConversation, ACommandIsHandledWholeBeforeWhatFollowsItEvenAcrossANestedLoop) {
    std::vector<std::string> log;
    DdeClient client;
    int answers = 0;
    auto count = [&](bool, const std::string&) { ++answers; };
    source.onConversationClosed = [&] { log.push_back("closed"); };
    source.onExecute = [&](const std::string& command) {
        log.push_back("begin " + command);
        // What arrives while the window's box is up: another command, then the end.
        if (command == "A") client.execute("B", count);
        if (command == "C") client.close();
        // The nested loop delivers socket events while the handler is still on the stack. B, or
        // the end of the conversation, arrives here and must be held back until the handler has
        // returned.
        QEventLoop loop;  // a modal message box
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        log.push_back("end " + command);
        return true;
    };
    ASSERT_TRUE(client.connectTo(kDdeApplicationName, "Tune"));
    client.execute("A", count);
    ASSERT_TRUE(runEventsUntil([&] { return answers == 2; }));
    client.execute("C", count);
    // Seven entries: a begin and an end for A, B and C, then closed. The client hangs up during C,
    // yet the closing may be reported only after end C.
    ASSERT_TRUE(runEventsUntil([&] { return log.size() == 7; }));
    EXPECT_EQ(log, (std::vector<std::string>{"begin A", "end A", "begin B", "end B", "begin C", "end C",
                                             "closed"}));
}

TEST_F(DdeConversation, AnotherUsersPeerIsRefusedBeforeAnyMessage) {
    SetDdePeerUidForTests([](int) { return std::optional<uid_t>(geteuid() + 1); });
    RawPeer raw(ownSocket());
    // Opening and command are sent in one go, so a service that checked the user only after
    // reading would already have the command at hand.
    raw.send(initiate("Tune") + EncodeDdeFrame(DdeMessage::Execute, "TXON 1"));
    ASSERT_TRUE(raw.waitClosed());
    // Not even a refusal is sent back: another user's peer sees the connection close and learns
    // nothing about topics.
    EXPECT_TRUE(raw.frames.empty());
    EXPECT_TRUE(executed.empty());
    EXPECT_EQ(opened, 0);

    // A peer whose user cannot be read at all is refused too.
    SetDdePeerUidForTests([](int) { return std::optional<uid_t>(); });
    RawPeer unknown(ownSocket());
    unknown.send(initiate("Tune"));
    ASSERT_TRUE(unknown.waitClosed());
    EXPECT_EQ(opened, 0);
}

TEST_F(DdeConversation, AServiceOfAnotherUserIsNotSpokenTo) {
    QLocalServer foreign;
    // The name follows the pattern of a running copy with a different process id, so a client
    // searching the folder will find it.
    const std::string path = folder + "/talvoragx." + std::to_string(getpid() + 1);
    ASSERT_TRUE(foreign.listen(QString::fromStdString(path)));
    std::vector<QLocalSocket*> accepted;
    QObject::connect(&foreign, &QLocalServer::newConnection,
                     [&] { accepted.push_back(foreign.nextPendingConnection()); });
    source.withdraw();
    SetDdePeerUidForTests([](int) { return std::optional<uid_t>(geteuid() + 1); });
    Linked l;
    ASSERT_TRUE(l.client.linkAutomatic(kDdeApplicationName, "Tune", "labelDdeSrc"));
    ASSERT_TRUE(runEventsUntil([&] { return !l.errors.empty(); }));
    EXPECT_EQ(l.errors[0], DdeError::NoService);
    // The connection itself does come about, since the user on the other end can be asked for only
    // once connected. The empty buffer below shows that this question comes before the opening is
    // sent.
    ASSERT_TRUE(runEventsUntil([&] { return !accepted.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0]->bytesAvailable(), 0) << "not even the topic was named";
}

// A fake second copy of the program: answers the opening with `answer`.
struct OtherCopy {
    QLocalServer server;
    std::vector<QLocalSocket*> sockets;
    int initiates = 0;
    // The answer is captured by value because the handlers run long after the constructor has
    // returned. The bytes received are not decoded: whatever arrives counts as an opening and gets
    // the same reply.
    OtherCopy(const std::string& path, DdeMessage answer) {
        server.listen(QString::fromStdString(path));
        QObject::connect(&server, &QLocalServer::newConnection, [this, answer] {
            QLocalSocket* s = server.nextPendingConnection();
            sockets.push_back(s);
            QObject::connect(s, &QLocalSocket::readyRead, [this, s, answer] {
                s->readAll();
                ++initiates;
                const std::string reply = EncodeDdeFrame(answer, "");
                s->write(reply.data(), static_cast<qint64>(reply.size()));
            });
        });
    }
};

TEST_F(DdeConversation, ASecondRunningCopyIsPreferredToTheLoopback) {
    const struct {
        DdeMessage answer;
        int ownOpened;
    } cases[] = {
        {DdeMessage::Ack, 0},   // the other copy has the topic
        {DdeMessage::Nack, 1},  // it runs without the topic: then the program's own topic
    };
    for (const auto& c : cases) {
        // The fixture's counter runs on across the cases, so it is reset to let ownOpened be
        // compared directly.
        opened = 0;
        OtherCopy other(folder + "/talvoragx." + std::to_string(getpid() + 1), c.answer);
        DdeClient client;
        bool connected = false;
        client.onConnected = [&] { connected = true; };
        ASSERT_TRUE(client.connectTo(kDdeApplicationName, "Tune"));
        ASSERT_TRUE(runEventsUntil([&] { return connected; }));
        // The other copy is asked exactly once in both cases. With Ack the search ends there and
        // the own topic stays at 0; with Nack the client goes on to its own process, which then
        // counts 1.
        EXPECT_EQ(other.initiates, 1);
        EXPECT_EQ(opened, c.ownOpened);
    }
}

TEST_F(DdeConversation, HostilePeersAreDroppedWithoutHarmToOthers) {
    // Shortened because two cases, the peer that sends nothing and the one with an unfinished
    // frame, give no wrong byte to react to and end by timeout. It must run out well within the
    // limit of waitClosed.
    SetDdeTimeoutForTests(200);
    Linked good;
    ASSERT_TRUE(link(good));
    const char* const noOpening = "The conversation opens with message kind 1 first.";
    const char* const noVersion =
        "The opening starts with the protocol version, the byte 1, before the topic.";
    // The unfinished frame announces 16 bytes, the type and 15 of payload, but delivers only 5 of
    // them. Cases with reachesTopic begin with a valid opening and then break the rules; the
    // others fail at the opening itself.
    const struct {
        const char* what;
        std::string bytes;
        bool reachesTopic;   // the peer was past the opening, so the window hears of it
        const char* answer;  // the refusal a peer that never opened is told before the close
    } cases[] = {
        {"oversized length", initiate("Tune") + std::string("\x7f\xff\xff\xff", 4), true, nullptr},
        {"unknown type", initiate("Tune") + EncodeDdeFrame(static_cast<DdeMessage>(0x42), "x"), true,
         nullptr},
        {"answer from a client", initiate("Tune") + EncodeDdeFrame(DdeMessage::Ack, ""), true, nullptr},
        {"poke without item", initiate("Tune") + EncodeDdeFrame(DdeMessage::Poke, ""), true, nullptr},
        {"request before opening", EncodeDdeFrame(DdeMessage::Request, "labelDdeSrc"), false, noOpening},
        {"wrong version", EncodeDdeFrame(DdeMessage::Initiate, "\x09Tune"), false, noVersion},
        {"opening without the version byte", EncodeDdeFrame(DdeMessage::Initiate, "Tune"), false, noVersion},
        {"opening without a topic", EncodeDdeFrame(DdeMessage::Initiate, "\x01"), false, "No such topic."},
        {"never opens", "", false, nullptr},
        {"unfinished frame", initiate("Tune") + std::string("\0\0\0\x10\x02half", 9), true, nullptr},
    };
    int expectedErrors = 0;
    for (const auto& c : cases) {
        RawPeer raw(ownSocket());
        raw.send(c.bytes);
        ASSERT_TRUE(raw.waitClosed()) << c.what;
        if (c.reachesTopic) ++expectedErrors;
        // For a peer that never got past the opening the expected number does not change, so the
        // wait ends at once and the check on closed shows that the window was not bothered.
        ASSERT_TRUE(runEventsUntil([&] { return static_cast<int>(linkErrors.size()) == expectedErrors; }))
            << c.what;
        EXPECT_EQ(closed, expectedErrors) << c.what;
        if (!c.answer) continue;
        ASSERT_EQ(raw.frames.size(), 1u) << c.what;
        EXPECT_EQ(raw.frames[0].type, static_cast<uint8_t>(DdeMessage::Nack)) << c.what;
        EXPECT_EQ(raw.frames[0].payload, c.answer) << c.what;
    }
    EXPECT_TRUE(executed.empty());

    // The good peer still works.
    bool answered = false;
    good.client.execute("START", [&](bool ok, const std::string&) { answered = ok; });
    // The first value came with the link, so this update makes two. Together with the accepted
    // command it shows that both directions of the good conversation outlived the bad peers.
    source.setItem("labelDdeSrc", "OK Start1");
    ASSERT_TRUE(runEventsUntil([&] { return answered && good.data.size() == 2; }));
    EXPECT_TRUE(good.errors.empty());
}

TEST_F(DdeConversation, APeerThatStopsReadingIsDroppedAndOthersKeepTheirUpdates) {
    Linked good;
    ASSERT_TRUE(link(good));
    RawPeer stuck(ownSocket());
    // With a read buffer of one byte Qt stops taking data from the system, so the unread updates
    // pile up on the sending side. The peer's own read handler is removed as well, since it would
    // keep emptying the buffer.
    stuck.socket.setReadBufferSize(1);
    QObject::disconnect(&stuck.socket, &QLocalSocket::readyRead, nullptr, nullptr);
    stuck.send(initiate("Tune") + EncodeDdeFrame(DdeMessage::Advise, "labelDdeSrc"));
    ASSERT_TRUE(runEventsUntil([&] { return source.conversationCount() == 2; }));

    // 60000 bytes stay below the frame limit of 65536, so it is the backlog that trips the limit
    // and not a single frame. Forty rounds offer up to 2.4 million bytes to a peer that does not
    // read.
    std::string big(60000, 'a');
    for (int i = 0; i < 40 && linkErrors.empty(); ++i) {
        // The first letter alternates between a and b, because setting the same text again is no
        // change and would send nothing.
        big[0] = static_cast<char>('a' + i % 2);
        source.setItem("labelDdeSrc", big);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(runEventsUntil([&] { return !linkErrors.empty(); }));
    EXPECT_EQ(linkErrors[0], DdeError::Overflow);
    source.setItem("labelDdeSrc", "last");
    // The good peer may still have many large updates queued, so the test waits for the last value
    // with a longer limit instead of counting them.
    ASSERT_TRUE(runEventsUntil([&] { return !good.data.empty() && good.data.back() == "last"; }, 5000));
    EXPECT_TRUE(good.errors.empty());
}

TEST_F(DdeConversation, ConversationsAreCappedPerService) {
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kDdeMaxConversations; ++i) {
        peers.push_back(std::make_unique<RawPeer>(ownSocket()));
        peers.back()->send(initiate("Tune"));
    }
    ASSERT_TRUE(runEventsUntil([&] { return opened == kDdeMaxConversations; }));
    // One more than the cap. The extra peer is cut off without reaching the topic, so the number
    // of openings stays at the cap.
    RawPeer extra(ownSocket());
    extra.send(initiate("Tune"));
    ASSERT_TRUE(extra.waitClosed());
    EXPECT_EQ(opened, kDdeMaxConversations);
    // Destroying the peer closes its socket, which is what gives the place back.
    peers.pop_back();
    Linked l;
    ASSERT_TRUE(link(l)) << "a freed place is taken again";
}

}  // namespace
}  // namespace tgx::platform
