/*
 * Checks the DMP frame format in both directions: MessDmp against frames written out byte by byte,
 * and DmpDecoder against those frames, broken ones and the encoder's own output. The decoder takes
 * a stream in chunks of any size, keeps a half-read frame between calls, and stores finished
 * messages in a ring that is a port's part of a shared store. A feed returns how many messages it
 * stored and where they start. Messages must be read before later feeds reuse their slots.
 */
#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/dmpframe.h"

namespace tgx {
namespace {

using test::Bytes;

// SOH, unit letter A, sub-address ".0", opcode s, STX, the data with its CR, EOT, and the check.
// The check is the XOR of all bytes before it, SOH included: here 24.
const std::string kList = Bytes("01 41 2E 30 73 02 4C 49 53 54 0D 04 24");
// Without a sub-address both the ".0" and the STX are absent, and the data follows the opcode
// directly.
const std::string kListNoSub = Bytes("01 41 73 4C 49 53 54 0D 04 38");
// Data holding an EOT is put between DLE STX and DLE EOT and gets no CR. The two DLEs cancel out
// in the XOR, so the check is 2C with or without them.
const std::string kTransparent = Bytes("01 41 2E 30 73 10 02 31 04 32 10 04 2C");

// A frame body without transparency DLEs followed by its check character.
std::string WithCheck(const std::string& body) {
    int check = 0;
    for (char c : body) check ^= static_cast<unsigned char>(c);
    return body + static_cast<char>(check);
}

// SOH, `afterSoh` and the check character.
std::string Frame(const std::string& afterSoh) {
    // The check is right for whatever is passed in, so a malformed frame built here can be
    // rejected for its structure alone.
    return WithCheck("\x01" + afterSoh);
}

TEST(MessDmp, Frames) {
    struct Case {
        const char* name;
        std::string frame;
        std::string expected;
    };
    // A unit is written as its hex digits, with 1 to F as the letters A to O and 0 as P, so 0x1A2B
    // becomes AJBK. Sub-addresses are single digits; 10 is treated like none.
    const Case cases[] = {
        {"sub-address 0", MessDmp("LIST", 1, 's', 0), kList},
        {"no sub-address", MessDmp("LIST", 1, 's', -1), kListNoSub},
        {"sub-address out of range", MessDmp("LIST", 1, 's', 10), kListNoSub},
        {"transparent", MessDmp(std::string{'1', '\x04', '2'}, 1, 's', 0), kTransparent},
        {"opcode r has no CR", MessDmp("LIST", 1, 'r', -1), Frame("ArLIST\x04")},
        {"no escapes outside a transparent frame", MessDmp("\x10\x06", 1, 's', -1),
         Frame("As\x10\x06\r\x04")},
        {"no unit gives no letters", MessDmp("X", -1, 's', -1), Frame("sX\r\x04")},
        {"unit 0 is P", MessDmp("X", 0, 's', -1), Frame("PsX\r\x04")},
        {"unit 0x1A2B", MessDmp("X", 0x1A2B, 's', -1), Frame("AJBKsX\r\x04")},
        {"NVX mode is a plain line", MessDmp("LIST", 1, 's', 0, true), "LIST\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame, c.expected);
    }
}

TEST(MessDmp, TransparentFrameEscapesControlDataAndEndsWithDleEot) {
    // The r opcode makes no difference once the frame is transparent.
    const std::string frame = MessDmp(std::string("\x04\x10", 2), 1, 'r', 0);
    // The EOT in the data makes the frame transparent. It goes out unchanged, while the data's DLE
    // is doubled so that it can't be read as the start of DLE EOT. The last character, the check,
    // is left out of the comparison.
    EXPECT_EQ(frame.substr(0, frame.size() - 1), Bytes("01 41 2E 30 72 10 02 04 10 10 10 04"));
}

struct Decoded {
    std::vector<DmpMessage> messages;
};

// One decoder serves all chunks, so a frame may span them. Messages are copied out after each
// feed, before the next one can overwrite their ring slots.
Decoded DecodeChunks(const std::vector<std::string>& chunks) {
    MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kPrimarySlotBase);
    Decoded out;
    for (const std::string& chunk : chunks) {
        const DecodeResult r = decoder.feed(chunk);
        EXPECT_EQ(r.dribble, 0u);
        for (int k = 0; k < r.count; ++k) out.messages.push_back(decoder.ring().at(r.ringIndex(k)));
    }
    return out;
}

TEST(DmpDecoder, WorkedFramesAtEveryCutWithNoiseInFront) {
    struct Case {
        std::string frame;
        int subAddress;
        bool transparent;
        std::string data;
    };
    // Stray characters, a bare EOT and a lone check-like byte; none is a one-character answer.
    const std::string noise = "xyz\x04\x24";
    // The data of a plain frame keeps its closing CR; that of a transparent frame comes back
    // exactly as it was given.
    for (const Case& c : {Case{kList, 0, false, "LIST\r"}, Case{kTransparent, 0, true, {'1', '\x04', '2'}}}) {
        test::ForEveryChunking(noise + c.frame, [&](const std::vector<std::string>& chunks) {
            const Decoded d = DecodeChunks(chunks);
            ASSERT_EQ(d.messages.size(), 1u);
            const DmpMessage& m = d.messages[0];
            EXPECT_EQ(m.unitAddress, 1);
            EXPECT_EQ(m.subAddress, c.subAddress);
            EXPECT_EQ(m.opCode, 's');
            EXPECT_EQ(m.transparent, c.transparent);
            EXPECT_EQ(m.data, c.data);
        });
    }
}

TEST(DmpDecoder, RoundTripsWhatTheEncoderBuilds) {
    std::string every;
    for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
    struct Case {
        std::string data;
        double unit;
        int opcode;
        int sub;
    };
    // The 256 byte values include EOT and DLE, so they test both the switch to a transparent frame
    // and the doubling. Unit 4294967295 is the largest that eight letters can name, and 4096 has
    // zero digits that must survive as P.
    for (const Case& c : {Case{every, 0x1A2B, 'g', 9}, Case{"T\x04", 4294967295.0, 'z', 0},
                          Case{"plain text", 4096, 'a', 5}}) {
        const Decoded d = DecodeChunks({MessDmp(c.data, c.unit, c.opcode, c.sub)});
        ASSERT_EQ(d.messages.size(), 1u);
        EXPECT_EQ(d.messages[0].unitAddress, c.unit);
        EXPECT_EQ(d.messages[0].subAddress, c.sub);
        EXPECT_EQ(d.messages[0].opCode, c.opcode);
        const bool transparent = c.data.find('\x04') != std::string::npos;
        EXPECT_EQ(d.messages[0].transparent, transparent);
        // The encoder adds a CR to a plain frame and the decoder doesn't take it off.
        EXPECT_EQ(d.messages[0].data, transparent ? c.data : c.data + "\r");
    }
}

// Each broken frame is followed by a good one, which must come through alone.
TEST(DmpDecoder, BrokenFramesStoreNothing) {
    std::string badCheck = kList;
    // The right check is 24, so one wrong bit is enough to lose the frame.
    badCheck.back() = '\x25';
    // One character more than the longest data the decoder keeps.
    std::string data1026(1026, 'd');
    struct Case {
        const char* name;
        std::string broken;
    };
    const Case cases[] = {
        {"bad check character", badCheck},
        {"nine address letters", Frame("AAAAAAAAAsX\r\x04")},
        {"sub-address not a digit", Frame("A.xsX\r\x04")},
        {"opcode after sub-address not a letter", Frame("A.0SX\r\x04")},
        {"unexpected character after the opcode", Frame("A.0sX\r\x04")},
        {"DLE in the data of a plain frame", Frame("As\x02X\x10Y\r\x04")},
        {"1026 data characters", Frame("As\x02" + data1026 + "\x04")},
        {"SOH inside the address is lost with the frame", std::string{1, 'A', 1, 'A', 's'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good frame follows in the same chunk, so the decoder must give up the broken one
        // early enough to see the next SOH.
        const Decoded d = DecodeChunks({c.broken + kList});
        ASSERT_EQ(d.messages.size(), 1u);
        EXPECT_EQ(d.messages[0].data, "LIST\r");
    }
}

TEST(DmpDecoder, LongestAddressAndDataAreKept) {
    const std::string data(1025, 'd');
    // Eight letters O are eight hex digits F, the full 32-bit range; a ninth letter breaks the
    // frame.
    const Decoded d = DecodeChunks({Frame("OOOOOOOOs\x02" + data + "\x04")});
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0].unitAddress, 4294967295.0);
    EXPECT_EQ(d.messages[0].data, data);
}

TEST(DmpDecoder, OneCharacterAnswers) {
    // Outside a frame ACK, NAK, DC3 and ENQ are messages of their own. They carry no address, so
    // unit and sub-address are -1 and the byte itself is the opcode.
    const Decoded d = DecodeChunks({"\x06\x15\x13\x05" + Frame("As\x02\x06\x04")});
    ASSERT_EQ(d.messages.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.messages[i].unitAddress, -1);
        EXPECT_EQ(d.messages[i].subAddress, -1);
        EXPECT_FALSE(d.messages[i].transparent);
        EXPECT_TRUE(d.messages[i].data.empty());
    }
    EXPECT_EQ(d.messages[0].opCode, 6);
    EXPECT_EQ(d.messages[1].opCode, 21);
    EXPECT_EQ(d.messages[2].opCode, 19);
    EXPECT_EQ(d.messages[3].opCode, 5);
    // An ACK inside a frame is data.
    EXPECT_EQ(d.messages[4].data, "\x06");
}

TEST(DmpDecoder, RingOfThirtyTwoPerPort) {
    MessageStore<DmpMessage> store;
    DmpDecoder primary(store, kPrimarySlotBase);
    DmpDecoder secondary(store, kSecondarySlotBase);

    // One feed stores at most 32 messages and leaves the rest of the chunk unread, so a full ring
    // isn't overwritten before its caller has read it.
    DecodeResult r = primary.feed(std::string(40, '\x06'));
    // The packed result is the count times 256 plus the ring index of the first message.
    EXPECT_EQ(r.packed(), 32 * 256 + 0);
    EXPECT_EQ(primary.ring().index(), 0);  // the last 8 were never read

    r = primary.feed(kList + MessDmp("LIST", 1, 's', 7));
    EXPECT_EQ(r.packed(), 2 * 256 + 0);
    EXPECT_EQ(store[0].subAddress, 0);
    EXPECT_EQ(store[1].subAddress, 7);

    r = secondary.feed(kList);
    // The index is relative to the port's own ring: the secondary port reports 0, but its first
    // message lies in slot 32 of the store.
    EXPECT_EQ(r.packed(), 256 + 0);
    EXPECT_EQ(store[32].data, "LIST\r");
    EXPECT_EQ(store[2].opCode, 6);  // the primary port's slots keep their messages
}

TEST(DmpDecoder, SimulatedModeStoresTheChunkAndKeepsTheFrameState) {
    MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kSecondarySlotBase);
    // These six bytes end with the STX, so the frame is waiting for its data when the simulated
    // chunk arrives.
    EXPECT_EQ(decoder.feed(kList.substr(0, 6)).count, 0);

    // The chunk is stored whole and unparsed, with unit and sub-address 1 and the opcode from the
    // caller.
    const DecodeResult r = decoder.feedSimulated("OK\r\n", 's');
    EXPECT_EQ(r.packed(), 256);
    EXPECT_EQ(store[32].unitAddress, 1);
    EXPECT_EQ(store[32].subAddress, 1);
    EXPECT_EQ(store[32].opCode, 's');
    EXPECT_FALSE(store[32].transparent);
    EXPECT_EQ(store[32].data, "OK\r\n");

    // The rest of the frame still completes it. The simulated message took ring index 0, so this
    // one is at index 1, slot 33.
    EXPECT_EQ(decoder.feed(kList.substr(6)).packed(), 256 + 1);
    EXPECT_EQ(store[33].data, "LIST\r");
}

// The sender of a frame under way, byte by byte: which units it may still be from. Unit 0x12 is
// "AB", unit 1 "A", unit 2 "B"; a leading "P" is a leading zero.
TEST(DmpDecoder, TheHeadOfAFrameNamesItsSender) {
    MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kPrimarySlotBase);
    struct Look {
        size_t fed;  // bytes of the frame fed so far
        std::vector<double> may, mayNot;
    };
    const std::string frame = MessDmp("001:3\r", 0x12, 's', 0);
    const Look looks[] = {
        {1, {0x12, 1, 2, 0}, {}},         // SOH: anybody
        {2, {0x12, 1, 0x1F}, {2, 0x21}},  // "A": 1 or "A?"
        {3, {0x12}, {1, 2, 0x13}},        // "AB"
        {4, {0x12}, {1, 0x120, 0x12A}},   // "." after "AB": its sender is whole
        {frame.size() - 1, {0x12}, {1}},
    };
    size_t fed = 0;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.fed);
        // Feeds just the bytes added since the last look; without the check character no message
        // may come out.
        EXPECT_EQ(decoder.feed(std::string_view(frame).substr(fed, look.fed - fed)).count, 0);
        fed = look.fed;
        const DmpSenderSoFar sender = decoder.senderSoFar();
        for (const double unit : look.may) EXPECT_TRUE(MayBeFrom(sender, unit)) << unit;
        for (const double unit : look.mayNot) EXPECT_FALSE(MayBeFrom(sender, unit)) << unit;
    }
    EXPECT_EQ(decoder.feed(frame.substr(frame.size() - 1)).count, 1);
    // The check character ends the frame, and the letters must go with it, or the old sender would
    // still be named while the line is idle.
    EXPECT_TRUE(decoder.senderSoFar().letters.empty()) << "between frames";
    // A leading "P" is a leading zero: "PA" is unit 1.
    EXPECT_TRUE(MayBeFrom({"P", false}, 1));
    EXPECT_TRUE(MayBeFrom({"PA", true}, 1));
    // The flag says that the address is complete. A lone P is then unit 0, while an unfinished P
    // could still become PA.
    EXPECT_FALSE(MayBeFrom({"P", true}, 1));
    // A finished address without letters may be from unit 0.
    EXPECT_TRUE(MayBeFrom({"", true}, 0));
}

}  // namespace
}  // namespace tgx
