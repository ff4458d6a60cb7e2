// The deck-image senders: the hex text of the header and synthesizer blocks after the command.
#include <gtest/gtest.h>

#include <vector>

#include "deck/deckimage.h"
#include "deck/radiotables.h"
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "util/bytes.h"

namespace tgx::test {
namespace {

// Puts a parameter record with distinct channels behind a primary port that writes to a fake, so a
// test can compare the text that left the port with hex text made straight from the deck image
// builders.
class DeckSenders : public ::testing::Test {
  protected:
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    RadioParms parms;
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
        RadioInfo& r = parms.RadioInfo;
        r.radioType = 0;
        r.radioRange = 5;
        r.rssiThreshold = 20;
        for (int i = 0; i < kChannelCount; ++i) {
            // Each channel gets its own frequency and power, so a block built from the wrong
            // channel shows in the text: channel 3 has 450075000 and power 103.
            r.channels[i].rxFrequency = r.channels[i].txFrequency = 450000000 + i * 25000;
            r.channels[i].userPowerSet = static_cast<int16_t>(100 + i);
        }
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the ports are released while the fake
        // still exists. The two radio specs are globals and would carry their values into the next
        // test.
        ReleaseCommPorts();
        workingRadioSpecs = defaultRadioSpecs = TransceiverParms{};
    }
    std::string sent() {
        std::string all;
        for (const auto& w : fake.writes) all += w;
        // Emptying the list makes the next call return only what was sent since, and lets a test
        // check that refused sends wrote nothing.
        fake.writes.clear();
        return all;
    }
    static std::string hexOf(int16_t (*build)(ByteSpan, const TuneParms&), const TuneParms& tune) {
        // The builder fills this zeroed buffer and returns the number of entries in the block,
        // which bounds the hex text.
        std::vector<int16_t> b(129, 0);
        return IntArrayToHexText(b, build(b, tune));
    }
    // With `full` set, byte 29 of the block is FF; without it, the tests find the channel's user
    // power there.
    static std::string synthHex(const TuneParms& tune, bool full) {
        std::vector<int16_t> b(129, 0);
        return IntArrayToHexText(b, BuildDeckSynth(b, tune, true, full));
    }
};

TEST_F(DeckSenders, TuneRecordBlocksAsPlainLines) {
    TuneParms tune;
    ParmsToTune(tune, parms, 3);
    // Passing -1 as the unit sends a plain line ended by CR LF instead of a frame.
    EXPECT_TRUE(SendDmpDeckHeader(portPrimary(), "DECK00SET 00:", tune, -1));
    const std::string header = sent();
    EXPECT_EQ(header, "DECK00SET 00:" + hexOf(BuildDeckHeader, tune) + "\r\n");
    // 13 characters of command, 40 image bytes as two hex digits each, then CR LF.
    EXPECT_EQ(header.size(), 13u + 80u + 2u);
    EXPECT_EQ(header.substr(13 + 2 * 17, 2), "6E");             // RSSI threshold 20 as 110
    EXPECT_EQ(header.substr(13 + 2 * 34, 12), "000000000000");  // the unused tail goes out as zeros

    EXPECT_TRUE(SendDmpDeckSynth(portPrimary(), "TJDECK00SET 01:", tune, -1, true));
    const std::string synth = sent();
    EXPECT_EQ(synth, "TJDECK00SET 01:" + synthHex(tune, true) + "\r\n");
    // Channel 3 has user power 103, hex 67, so FF here can't be the channel's own value.
    EXPECT_EQ(synth.substr(15 + 2 * 29, 2), "FF");
}

TEST_F(DeckSenders, ParameterRecordBlocksAreNumberedByChannel) {
    TuneParms tune0;
    ParmsToTune(tune0, parms, 0);
    EXPECT_TRUE(SendDmpParmsDeckHeader(portPrimary(), "DECK00NOVSET 00:", parms, -1));
    EXPECT_EQ(sent(), "DECK00NOVSET 00:" + hexOf(BuildDeckHeader, tune0) + "\r\n");

    struct Case {
        int16_t channel;
        const char* number;
    };
    // Block 00 is the header, so a channel's block number is the channel plus 1 in two hex digits:
    // 9 gives 0A and 15 gives 10.
    for (const Case& c : {Case{0, "01"}, Case{9, "0A"}, Case{15, "10"}}) {
        TuneParms tune;
        ParmsToTune(tune, parms, c.channel);
        EXPECT_TRUE(SendDmpParmsChannelSynth(portPrimary(), "DECK00NOVSET ", parms, c.channel, -1, false));
        const std::string text = sent();
        EXPECT_EQ(text, std::string("DECK00NOVSET ") + c.number + ":" + synthHex(tune, false) + "\r\n");
        // The text before the image is 13 + 2 + 1 = 16 characters. For channel 9 the power is 109,
        // so the byte reads 6D.
        EXPECT_EQ(text.substr(16 + 2 * 29, 2),
                  ByteToHex(static_cast<int16_t>(100 + c.channel)));  // user power
    }
    // The channels just outside 0..15 are refused, as a plain line and as a frame alike.
    EXPECT_FALSE(SendDmpParmsChannelSynth(portPrimary(), "DECK00NOVSET ", parms, 16, -1, false));
    EXPECT_FALSE(SendDmpParmsChannelSynth(portPrimary(), "DECK00NOVSET ", parms, -1, 0, false));
    EXPECT_TRUE(fake.writes.empty());
}

// A deck type outside 0..4, or a range its deck has no plan for, has no deck image: nothing is sent.
TEST_F(DeckSenders, DeckWithoutAPlanSendsNothing) {
    struct Case {
        int32_t deckType, range;
        bool sent;
    };
    // Type 3 is refused with range 0 and accepted with range 3, so type and range have to be
    // judged as a pair.
    for (const Case& c : {Case{7, 5, false}, Case{-1, 0, false}, Case{3, 0, false}, Case{0, 10, false},
                          Case{3, 3, true}, Case{4, 5, true}}) {
        SCOPED_TRACE(std::to_string(c.deckType) + "/" + std::to_string(c.range));
        parms.RadioInfo.radioType = c.deckType;
        parms.RadioInfo.radioRange = c.range;
        TuneParms tune;
        ParmsToTune(tune, parms, 0);
        EXPECT_EQ(DeckImageBuildable(c.deckType, c.range), c.sent);
        EXPECT_EQ(SendDmpDeckHeader(portPrimary(), "DECK00SET 00:", tune, -1), c.sent);
        EXPECT_EQ(SendDmpDeckSynth(portPrimary(), "TJDECK00SET 01:", tune, -1, false), c.sent);
        EXPECT_EQ(SendDmpParmsDeckHeader(portPrimary(), "DECK00NOVSET 00:", parms, -1), c.sent);
        EXPECT_EQ(SendDmpParmsChannelSynth(portPrimary(), "DECK00NOVSET ", parms, 0, -1, false), c.sent);
        // Four senders ran, and an accepted one makes exactly one write.
        EXPECT_EQ(fake.writes.size(), c.sent ? 4u : 0u);
        fake.writes.clear();
    }
}

// A block read from the modem goes back exactly as it came.
TEST_F(DeckSenders, HeldBlockGoesOutAsItCame) {
    // Block 0 and the 16 channel blocks, 40 entries each. The last starts at 640, where 640 % 256
    // = 128, so its text starts with 80 while block 0 starts with 00.
    std::vector<int16_t> image(17 * 40);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<int16_t>(i % 256);
    const ConstByteSpan held(image);
    EXPECT_TRUE(SendDmpDeckBlock(portPrimary(), "DECK00NOVSET ", 0, held.subspan(0, 40), -1));
    EXPECT_EQ(sent(), "DECK00NOVSET 00:" + IntArrayToHexText(held.subspan(0, 40), 40) + "\r\n");
    EXPECT_TRUE(SendDmpDeckBlock(portPrimary(), "DECK00NOVSET ", 16, held.subspan(640, 40), -1));
    EXPECT_EQ(sent(), "DECK00NOVSET 10:" + IntArrayToHexText(held.subspan(640, 40), 40) + "\r\n");
    // Block 17 is past the last one, and 39 entries are one short of a block; neither is sent in
    // part.
    EXPECT_FALSE(SendDmpDeckBlock(portPrimary(), "DECK00NOVSET ", 17, held.subspan(0, 40), -1));
    EXPECT_FALSE(SendDmpDeckBlock(portPrimary(), "DECK00NOVSET ", 1, held.subspan(0, 39), -1));
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DeckSenders, FramedForAUnit) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    EXPECT_TRUE(SendDmpParmsDeckHeader(portPrimary(), "DECK00NOVSET 00:", parms, 0));
    // Unit 0 is a real address, unlike -1: the same text goes into a frame with opcode s and
    // sub-address 0, without the CR LF of a plain line.
    EXPECT_EQ(sent(), MessDmp("DECK00NOVSET 00:" + hexOf(BuildDeckHeader, tune), 0, 's', 0));
}

}  // namespace
}  // namespace tgx::test
