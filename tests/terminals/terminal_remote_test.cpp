// The terminals' remote-control service driven by a test peer over the local conversation service:
// off until the user enables it, each command one line for the port (whole, however much longer than
// what a person may type) and the same one again nothing, link names taken from any command, the one
// that completes them linking back and not sent (once linked such a command is a line like any
// other), nothing at all while the window sends its own lines to the peer, and those lines through
// its source item.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "core/modes.h"
#include "platform/dde.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"

namespace tgx::test {

TEST(TerminalRemote, TopicsAndLinkCommands) {
    EXPECT_EQ(TerminalTopic(TerminalKindOf(4)), "VorErididevPrimary");
    EXPECT_EQ(TerminalTopic(TerminalKindOf(7)), "VorErididevUdp");
    DdePeerLink link;
    EXPECT_TRUE(TakeDdeLinkValues("App=X Topic=Y Item=Z", link));
    EXPECT_EQ(link.app, "X");
    EXPECT_EQ(link.topic, "Y");
    EXPECT_EQ(link.item, "Z");
    EXPECT_TRUE(link.complete());
    // A later command names some of them again; what it does not name stands.
    EXPECT_TRUE(TakeDdeLinkValues("Topic=V App=W", link));
    EXPECT_EQ(link.app + " " + link.topic + " " + link.item, "W V Z");
    EXPECT_FALSE(TakeDdeLinkValues("GETRev", link));
    DdePeerLink part;
    EXPECT_TRUE(TakeDdeLinkValues("App=X Topic=Y", part));
    EXPECT_FALSE(part.complete());
    // Each key is taken at its first place, wherever it stands, among other words too, and its value
    // runs to the next blank: the names not named stand.
    struct Case {
        const char* line;
        const char* names;  // app, topic, item after the line, from "A T I"
    };
    for (const Case c :
         {Case{"SET Item=5", "A T 5"}, Case{"App=X then", "X T I"}, Case{"  App=X  App=Y Item=Z ", "X T Z"},
          Case{"XApp=1", "1 T I"}, Case{"Item=", "A T "}, Case{"Topic=a b Topic=c", "A a I"}}) {
        SCOPED_TRACE(c.line);
        DdePeerLink named{"A", "T", "I"};
        EXPECT_TRUE(TakeDdeLinkValues(c.line, named));
        EXPECT_EQ(named.app + " " + named.topic + " " + named.item, c.names);
    }
    // Keys are written as they are: a line without one names nothing.
    for (const char* line : {"app=x", "App", "ITEM=3"}) {
        SCOPED_TRACE(line);
        DdePeerLink kept{"A", "T", "I"};
        EXPECT_FALSE(TakeDdeLinkValues(line, kept));
        EXPECT_EQ(kept.app + " " + kept.topic + " " + kept.item, "A T I");
    }
}

class TerminalRemoteTest : public PortToolTest {
  protected:
    void SetUp() override {
        PortToolTest::SetUp();
        platform::SetDdeFolderForTests(dir.path("dde"));
    }
    void TearDown() override {
        peer.reset();
        PortToolTest::TearDown();
        platform::SetDdeFolderForTests("");
    }
    formHexText* openPrimary() {
        main->RunCommand("menuUtilsTextPrimary");
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextPrimary));
        return entry ? entry->window() : nullptr;
    }
    // Opens the test peer's conversation; whether it came up.
    bool connectPeer(const std::string& topic) {
        peer = std::make_unique<platform::DdeClient>();
        bool up = false, failed = false;
        peer->onConnected = [&] { up = true; };
        peer->onError = [&](platform::DdeError, const std::string&) { failed = true; };
        if (!peer->connectTo(platform::kDdeApplicationName, topic)) return false;
        runEventsUntil([&] { return up || failed; }, 3000);
        return up;
    }
    bool execute(const std::string& command) {
        bool answered = false, accepted = false;
        peer->execute(command, [&](bool ok, const std::string&) {
            answered = true;
            accepted = ok;
        });
        runEventsUntil([&] { return answered; }, 3000);
        return accepted;
    }
    std::string written() const {
        std::string all;
        for (const auto& w : serialPrimary->writes) all += w;
        return all;
    }
    // The primary terminal under remote control, in conversation with the test peer, which offers a
    // topic of its own (item "Out"), with nothing written to the port since.
    ::testing::AssertionResult underRemoteControl(platform::DdeSource& peerSource) {
        window = openPrimary();
        if (!window) return ::testing::AssertionFailure() << "no terminal";
        window->checkRemoteControl->click();
        if (!connectPeer("VorErididevPrimary")) return ::testing::AssertionFailure() << "no conversation";
        if (!peerSource.offer()) return ::testing::AssertionFailure() << "the peer's topic is not offered";
        peerSource.setItem("Out", "");
        serialPrimary->writes.clear();
        return ::testing::AssertionSuccess();
    }
    // So, and linked back by a command to the peer's own topic.
    ::testing::AssertionResult linkedBackTo(platform::DdeSource& peerSource) {
        if (auto up = underRemoteControl(peerSource); !up) return up;
        if (!execute("App=PeerApp Topic=PeerTopic Item=Out"))
            return ::testing::AssertionFailure() << "the link command was refused";
        if (!runEventsUntil([&] { return peerSource.conversationCount() == 1; }, 3000))
            return ::testing::AssertionFailure() << "the window did not link back";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<platform::DdeClient> peer;
    formHexText* window = nullptr;
};

TEST_F(TerminalRemoteTest, OffUntilTheUserEnablesIt) {
    formHexText* w = openPrimary();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->checkRemoteControl->isChecked());
    EXPECT_FALSE(connectPeer("VorErididevPrimary"));
    w->checkRemoteControl->click();
    EXPECT_TRUE(connectPeer("VorErididevPrimary"));
    w->checkRemoteControl->click();
    EXPECT_FALSE(connectPeer("VorErididevPrimary"));
}

// A command stands until the next one: the same command again changes nothing and sends nothing,
// until another one (an empty one too, which itself sends nothing) or the end of the conversation.
TEST_F(TerminalRemoteTest, EachCommandIsOneLineAndTheSameOneAgainHasNoEffect) {
    formHexText* w = openPrimary();
    w->checkRemoteControl->click();
    ASSERT_TRUE(connectPeer("VorErididevPrimary"));
    serialPrimary->writes.clear();
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_EQ(written(), "GETRev\r\n");
    EXPECT_TRUE(execute(""));
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_EQ(written(), "GETRev\r\nGETRev\r\n");
    w->LinkClose();
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_EQ(written(), "GETRev\r\nGETRev\r\nGETRev\r\n");
    // Byte for byte, those a text terminal shows in Windows-1252 too.
    serialPrimary->writes.clear();
    EXPECT_TRUE(
        execute("Price \x80"
                "5 \x93"));
    EXPECT_EQ(written(),
              "Price \x80"
              "5 \x93\r\n");
}

// A line the port refuses (another window's run holds the line, as a flash does) is answered as not
// sent, and the same line again, once the line is free, is a new try that goes out.
TEST_F(TerminalRemoteTest, ALineThePortRefusedIsAnsweredAsNotSent) {
    formHexText* w = openPrimary();
    w->checkRemoteControl->click();
    ASSERT_TRUE(connectPeer("VorErididevPrimary"));
    serialPrimary->writes.clear();
    QObject run;
    {
        LineHold hold = portPrimary().HoldForSequence(&run);
        ASSERT_TRUE(hold.held());
        EXPECT_FALSE(execute("GETRev"));
        EXPECT_EQ(written(), "");
    }
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_EQ(written(), "GETRev\r\n");
}

// A peer's line longer than a person may type into the entry line goes out whole, in either kind,
// and is answered as taken.
TEST_F(TerminalRemoteTest, APeersLineLongerThanTheEntryLineGoesOutWhole) {
    std::string text, pairs, bytes;
    for (int i = 0; text.size() < 20000; ++i) text += static_cast<char>('A' + i % 26);
    for (int i = 0; i < 10000; ++i) {
        const auto b = static_cast<unsigned char>(i * 7);
        pairs += {"0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 15], ' '};
        bytes += static_cast<char>(b);
    }
    struct Row {
        WindowId id;
        const char* menu;
        const char* topic;
        classComm& port;
        platform::FakeSerialPort* serial;
        std::string line, sent;
    };
    const Row rows[] = {{WindowId::terminalTextSecondary, "menuUtilsTextSecondary", "VorErididevSecondary",
                         portSecondary(), serialSecondary, text, text + "\r\n"},
                        {WindowId::terminalHexPrimary, "menuUtilsHexPrimary", "VorErididevPrimary",
                         portPrimary(), serialPrimary, pairs, bytes}};
    // Whether the port has sent all it was handed.
    struct Drained : CommCallbacks {
        bool done = false;
        void TxComplete() override { done = true; }
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.menu);
        main->RunCommand(r.menu);
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(r.id));
        ASSERT_TRUE(entry && entry->loaded());
        formHexText* w = entry->window();
        ASSERT_GT(r.line.size(), static_cast<size_t>(w->textTxData->maxLength()));
        w->checkRemoteControl->click();
        ASSERT_TRUE(connectPeer(r.topic));
        Drained drained;
        r.port.RegisterForTxComplete(&drained, false);
        r.serial->writes.clear();
        EXPECT_TRUE(execute(r.line));
        EXPECT_TRUE(runEventsUntil([&] { return drained.done; }));
        r.port.DeRegisterForAll(&drained);
        std::string sent;
        for (const auto& chunk : r.serial->writes) sent += chunk;
        EXPECT_TRUE(sent == r.sent) << sent.size() << " bytes of " << r.sent.size();
        peer.reset();
    }
}

TEST_F(TerminalRemoteTest, ALinkCommandLinksBackAndIsNeverSent) {
    // The peer offers a topic of its own, which the window links back to.
    platform::DdeSource peerSource("PeerTopic", "PeerApp");
    ASSERT_TRUE(linkedBackTo(peerSource));
    EXPECT_EQ(written(), "");
    // What the peer puts on its item reaches the port, once each.
    peerSource.setItem("Out", "ATI");
    ASSERT_TRUE(runEventsUntil([&] { return written() == "ATI\r\n"; }, 3000)) << written();
}

// A peer may name the program, its topic and its item in separate commands: each name stands until
// it is named again, and the window links back once all three are known. Each command before the
// one that makes the link is a line for the port as well, that one is not; the end of the
// conversation forgets the names.
TEST_F(TerminalRemoteTest, TheLinkNamesMayComeInSeparateCommands) {
    platform::DdeSource peerSource("PeerTopic", "PeerApp");
    ASSERT_TRUE(underRemoteControl(peerSource));
    EXPECT_TRUE(execute("App=Elsewhere Topic=PeerTopic"));
    EXPECT_TRUE(execute("App=PeerApp"));
    EXPECT_EQ(written(), "App=Elsewhere Topic=PeerTopic\r\nApp=PeerApp\r\n");
    EXPECT_EQ(peerSource.conversationCount(), 0);
    serialPrimary->writes.clear();
    EXPECT_TRUE(execute("Item=Out"));
    ASSERT_TRUE(runEventsUntil([&] { return peerSource.conversationCount() == 1; }, 3000));
    EXPECT_EQ(written(), "");
    peerSource.setItem("Out", "ATI");
    ASSERT_TRUE(runEventsUntil([&] { return written() == "ATI\r\n"; }, 3000)) << written();

    window->LinkClose();
    ASSERT_TRUE(runEventsUntil([&] { return peerSource.conversationCount() == 0; }, 3000));
    serialPrimary->writes.clear();
    EXPECT_TRUE(execute("Item=Out"));
    EXPECT_EQ(written(), "Item=Out\r\n");
    EXPECT_EQ(peerSource.conversationCount(), 0);
}

// A line that holds a key among other words names it as well: "SET Item=Out" after the program and
// its topic completes the names, makes the link and is not sent; before they are known it is a line.
TEST_F(TerminalRemoteTest, ALineHoldingAKeyAmongOtherWordsNamesItToo) {
    platform::DdeSource peerSource("PeerTopic", "PeerApp");
    ASSERT_TRUE(underRemoteControl(peerSource));
    EXPECT_TRUE(execute("SET Topic=PeerTopic"));
    EXPECT_EQ(written(), "SET Topic=PeerTopic\r\n");
    EXPECT_TRUE(execute("App=PeerApp Item=Out and more"));
    ASSERT_TRUE(runEventsUntil([&] { return peerSource.conversationCount() == 1; }, 3000));
    EXPECT_EQ(written(), "SET Topic=PeerTopic\r\n");
}

// Once linked back, a command naming a program again is no new link but a line like any other.
TEST_F(TerminalRemoteTest, ALinkCommandWhileLinkedIsSentAsALine) {
    platform::DdeSource peerSource("PeerTopic", "PeerApp");
    ASSERT_TRUE(linkedBackTo(peerSource));
    EXPECT_TRUE(execute("App=Other Topic=PeerTopic Item=Out"));
    EXPECT_EQ(written(), "App=Other Topic=PeerTopic Item=Out\r\n");
    EXPECT_EQ(peerSource.conversationCount(), 1);
}

// While the window sends its own lines to the peer program ("DDE" ticked), a peer's command does
// nothing: it reaches neither the port nor, through the window's source item, the peer again.
TEST_F(TerminalRemoteTest, APeersCommandDoesNothingWhileTheWindowSendsToThePeer) {
    productionFlag = debugFlag = true;
    formHexText* w = openPrimary();
    ASSERT_TRUE(w->checkDdeEnable->isEnabled());
    platform::DdeSource peerProgram("VorErididev", "Portlark");
    ASSERT_TRUE(peerProgram.offer());
    peerProgram.setItem("labelDdeSrc", "");
    w->checkDdeEnable->click();
    ASSERT_TRUE(runEventsUntil([&] { return peerProgram.conversationCount() == 1; }, 3000));
    ASSERT_TRUE(connectPeer("VorErididevPrimary"));
    std::vector<std::string> seen;
    peer->onData = [&](const std::string&, const std::string& value) { seen.push_back(value); };
    bool advised = false;
    peer->advise("labelDdeSrc", [&](bool ok, const std::string&) { advised = ok; });
    ASSERT_TRUE(runEventsUntil([&] { return advised; }, 3000));
    serialPrimary->writes.clear();
    EXPECT_TRUE(execute("GETRev"));
    EXPECT_EQ(written(), "");
    // The window's own line still goes to the peer, behind anything the command would have sent it.
    w->textTxData->setText("ATI");
    w->SendTxLine();
    EXPECT_TRUE(runEventsUntil([&] { return std::count(seen.begin(), seen.end(), "ATI") == 1; }, 3000));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "GETRev"), 0);
    EXPECT_EQ(written(), "");
}

TEST_F(TerminalRemoteTest, TheSameLineTwiceReachesALinkedClientTwice) {
    formHexText* w = openPrimary();
    w->checkRemoteControl->click();
    ASSERT_TRUE(connectPeer("VorErididevPrimary"));
    std::vector<std::string> seen;
    peer->onData = [&](const std::string&, const std::string& value) { seen.push_back(value); };
    bool advised = false;
    peer->advise("labelDdeSrc", [&](bool ok, const std::string&) { advised = ok; });
    ASSERT_TRUE(runEventsUntil([&] { return advised; }, 3000));
    w->DdeSendText("GO");
    w->DdeSendText("GO");
    ASSERT_TRUE(runEventsUntil([&] { return seen.size() >= 4; }, 3000));
    EXPECT_EQ(seen, (std::vector<std::string>{"", "GO", "", "GO"}));
}

}  // namespace tgx::test
