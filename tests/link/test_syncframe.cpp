/*
 * Tests the sync and escape framing without addresses. Encoder tests compare whole frames, lengths
 * and cuts with worked values; decoder tests feed streams in one or more chunks and check
 * messages, dribble and ring slots. Round trips join the two at each character width from 5 to 8
 * bits, with the short and the extended length field. The opcode functions get -1 as address here,
 * which yields frames with no address in them.
 */
#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/opcodemessages.h"
#include "link/syncframe.h"

namespace tgx {
namespace {

using test::Bytes;
using test::Values;

const SyncEscSettings kPlain{};
const SyncEscSettings kExtended{8, 186, 218, true};

TEST(SyncEscChars, CompensationAtEachWidth) {
    struct Case {
        int bits, sync, esc;
    };
    // The characters are cut to the width: 186 is 58 in 7 or 6 bits, 218 is 90 in 7 and 26 in 6.
    // In 5 bits both would become 26 and could not be told apart, so sync is moved to 27 and
    // escape to 25.
    for (const Case& c : {Case{8, 186, 218}, Case{7, 58, 90}, Case{6, 58, 26}, Case{5, 27, 25}}) {
        SCOPED_TRACE(c.bits);
        const SyncEscSettings settings{c.bits, 186, 218, false};
        EXPECT_EQ(GetCompensatedSyncChar(settings), c.sync);
        EXPECT_EQ(GetCompensatedEscChar(settings), c.esc);
    }
}

TEST(MessSyncEsc, WorkedFrames) {
    // The length is the payload plus the checksum, 3 + 1 = 4. The checksum completes the sum from
    // the length onward to a multiple of 256: 04+10+01+02 = 23, and 256 - 23 = 233 = E9.
    EXPECT_EQ(MessSyncEsc(Values(Bytes("10 01 02")), kPlain), Bytes("BA 04 10 01 02 E9"));
    EXPECT_EQ(MessSyncEsc(Values(Bytes("10 01 02")), kExtended), Bytes("BA 00 04 10 01 02 E9"));
    // The length stays 02 because the escape is not counted, and the checksum is taken over the
    // plain value: 256 - (2 + 186) = 68 = 44.
    EXPECT_EQ(MessSyncEsc(Values(Bytes("BA")), kPlain), Bytes("BA 02 DA BA 44"));
    EXPECT_EQ(MessSyncEsc(Values(Bytes("44")), kPlain), Bytes("BA 02 44 DA BA"));  // escaped checksum
    // An opcode-only message without an address carries one zero as data, hence length 03: opcode,
    // zero, checksum.
    EXPECT_EQ(OpcodeOnlyMessage(0x41, -1, kPlain), Bytes("BA 03 41 00 BC"));
}

TEST(MessSyncEsc, ExtendedLengthIsHighPartFirst) {
    const std::vector<int16_t> payload(299, 0);
    const std::string frame = MessSyncEsc(payload, kExtended);
    // 299 payload values and the checksum make 300, which is 1 * 256 + 44, or 01 2C.
    EXPECT_EQ(frame.substr(1, 2), Bytes("01 2C"));
}

TEST(MessSyncEsc, PayloadIsCutToWhatTheLengthFieldHolds) {
    const std::vector<int16_t> data(300, 7);
    const std::string frame = OpcodeAndDataMessage(0x10, data, -1, kPlain);
    // One sync, one length value, 254 payload values and one checksum. The one-value length can
    // say at most 255, and the checksum takes one of those. The opcode takes one of the 254, so
    // 253 data values are left of the 300.
    ASSERT_EQ(frame.size(), 1u + 1 + 254 + 1);
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 255);

    MessageStore<DecodedMessage> store;
    SyncEscDecoder decoder(store, kPrimarySlotBase);
    EXPECT_EQ(decoder.feed(frame, kPlain).count, 1);
    EXPECT_EQ(store[0].dataCount, 253);
}

// Frames are built in growable buffers: a long payload that needs an escape before every value
// comes out whole.
TEST(MessSyncEsc, EveryValueEscapedInALongFrame) {
    const std::vector<int16_t> payload(12000, 186);
    const std::string frame = MessSyncEsc(payload, kExtended);
    // sync, two length values (neither needs escaping), 2 per payload value, checksum.
    const unsigned char checksum = static_cast<unsigned char>(frame.back());
    // The checksum can itself equal sync or escape. An escaped checksum still ends in its own
    // value, so the last byte of the frame tells whether an extra escape stands before it.
    const size_t checksumSize = (checksum == 186 || checksum == 218) ? 2 : 1;
    EXPECT_EQ(frame.size(), 1 + 2 + 2 * payload.size() + checksumSize);
}

// Decodes a stream with one decoder and returns the committed messages.
struct Decoded {
    std::vector<DecodedMessage> messages;
    uint32_t dribble = 0;
};

// One decoder takes the chunks in order, so a frame left open by one chunk goes on in the next.
// The copies are made before the next feed can reuse the slots.
Decoded DecodeChunks(const std::vector<std::string>& chunks, const SyncEscSettings& settings) {
    MessageStore<DecodedMessage> store;
    SyncEscDecoder decoder(store, kPrimarySlotBase);
    Decoded out;
    for (const std::string& chunk : chunks) {
        const DecodeResult r = decoder.feed(chunk, settings);
        for (int k = 0; k < r.count; ++k) out.messages.push_back(decoder.ring().at(r.ringIndex(k)));
        out.dribble += r.dribble;
    }
    return out;
}

TEST(SyncEscDecoder, WorkedFramesAtEveryCutWithNoiseInFront) {
    struct Case {
        SyncEscSettings settings;
        std::string frame;
        int opCode;
        std::vector<int16_t> data;
    };
    const std::string noise = Bytes("00 DA 41 FF");
    // Three of the frames carry an escaped value or a zero data value. A cut between an escape and
    // the value after it must not change the result, nor may it change the dribble added up over
    // the chunks.
    for (const Case& c :
         {Case{kPlain, Bytes("BA 04 10 01 02 E9"), 0x10, {1, 2}},
          Case{kExtended, Bytes("BA 00 04 10 01 02 E9"), 0x10, {1, 2}},
          Case{kPlain, Bytes("BA 02 DA BA 44"), 0xBA, {}}, Case{kPlain, Bytes("BA 02 44 DA BA"), 0x44, {}},
          Case{kPlain, Bytes("BA 03 41 00 BC"), 0x41, {0}}}) {
        test::ForEveryChunking(noise + c.frame, [&](const std::vector<std::string>& chunks) {
            const Decoded d = DecodeChunks(chunks, c.settings);
            ASSERT_EQ(d.messages.size(), 1u);
            EXPECT_EQ(d.messages[0].opCode, c.opCode);
            EXPECT_EQ(d.messages[0].dataCount, static_cast<int>(c.data.size()));
            EXPECT_EQ(d.messages[0].data, c.data);
            EXPECT_EQ(d.dribble, noise.size());
        });
    }
}

TEST(SyncEscDecoder, RoundTripsEscapedValuesAtEveryWidth) {
    for (int bits = 5; bits <= 8; ++bits) {
        for (bool extended : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (extended ? " bits, extended" : " bits"));
            const SyncEscSettings settings{bits, 186, 218, extended};
            const SyncEscChars chars = CompensatedChars(settings);
            // The first value becomes the opcode, so the escape character is tried as opcode and
            // as data. At 5 bits, for instance, the payload starts 25, 27, 25.
            const std::vector<int16_t> payload{
                static_cast<int16_t>(chars.esc),  static_cast<int16_t>(chars.sync),
                static_cast<int16_t>(chars.esc),  0,
                static_cast<int16_t>(chars.mask), 3};
            const Decoded d = DecodeChunks({MessSyncEsc(payload, settings)}, settings);
            ASSERT_EQ(d.messages.size(), 1u);
            EXPECT_EQ(d.messages[0].opCode, payload[0]);
            EXPECT_EQ(d.messages[0].data, std::vector<int16_t>(payload.begin() + 1, payload.end()));
            EXPECT_EQ(d.dribble, 0u);
        }
    }
}

TEST(SyncEscDecoder, DribbleAndRejects) {
    const std::string good = Bytes("BA 04 10 01 02 E9");
    struct Case {
        const char* name;
        std::string stream;
        size_t messages;
        uint32_t dribble;
    };
    // A frame needs at least an opcode and a checksum, so lengths 0 and 1 end it and count one
    // dribble each. A sync inside a frame also counts one, then opens a new frame. A wrong
    // checksum, E8 for E9, drops the frame but adds nothing. In the last case 03+10+DA = 237, and
    // 256 - 237 = 19 = 13, so that frame is good too.
    const Case cases[] = {
        {"five stray bytes before a sync", Bytes("01 02 03 04 05") + good, 1, 5},
        // The broken escape counts one, then 01 02 E9 are stray until the next sync.
        {"escape before an ordinary value", Bytes("BA 04 DA 10 01 02 E9") + good, 1, 4},
        {"sync inside a frame restarts it", Bytes("BA 04 10") + good, 1, 1},
        {"length 0", Bytes("BA 00") + good, 1, 1},
        {"length 1", Bytes("BA 01") + good, 1, 1},
        {"bad checksum counts nothing", Bytes("BA 04 10 01 02 E8") + good, 1, 0},
        {"escaped escape is data", Bytes("BA 03 10 DA DA 13") + good, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeChunks({c.stream}, kPlain);
        EXPECT_EQ(d.messages.size(), c.messages);
        EXPECT_EQ(d.dribble, c.dribble);
        // Stops here when nothing was decoded, as back() on an empty vector is undefined.
        ASSERT_FALSE(d.messages.empty());
        EXPECT_EQ(d.messages.back().data, (std::vector<int16_t>{1, 2}));
    }
}

TEST(SyncEscDecoder, OpcodeOnlyFrameHasNoData) {
    const Decoded d = DecodeChunks({Bytes("BA 02 41 BD")}, kPlain);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0].dataCount, 0);
    EXPECT_TRUE(d.messages[0].data.empty());
}

TEST(SyncEscDecoder, StopsAfterThirtyTwoMessagesInAChunk) {
    MessageStore<DecodedMessage> store;
    SyncEscDecoder decoder(store, kSecondarySlotBase);
    ASSERT_EQ(decoder.feed(Bytes("BA 02 41 BD"), kPlain).count, 1);  // ring index 1 on entry below

    std::string chunk;
    for (int i = 0; i < 40; ++i)
        chunk += MessSyncEsc(std::vector<int16_t>{static_cast<int16_t>(100 + i)}, kPlain);
    const DecodeResult r = decoder.feed(chunk, kPlain);
    EXPECT_EQ(r.count, 32);
    // The message fed before took position 0, slot 32. This chunk starts at position 1, so opcodes
    // 100 to 130 go to slots 33 to 63 and opcode 131 goes round to slot 32, over that earlier
    // message. Opcodes 132 to 139 are dropped.
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.packed(), 32 * 256 + 1);
    EXPECT_EQ(r.dribble, 0u);
    // The ring wrapped: the 32nd frame went to ring position 0, on this port's slots from 32.
    EXPECT_EQ(store[33].opCode, 100);
    EXPECT_EQ(store[63].opCode, 130);
    EXPECT_EQ(store[32].opCode, 131);
    // The store is fresh, so a zero opcode shows that the secondary ring never wrote below its
    // base.
    for (int slot = 0; slot < 32; ++slot) EXPECT_EQ(store[slot].opCode, 0) << slot;  // primary's slots
    // The rest of the chunk was never examined: the next chunk starts from idle.
    EXPECT_EQ(decoder.feed(Bytes("BA 04 10 01 02 E9"), kPlain).count, 1);
}

// A frame announcing more data than a slot holds keeps the first values a slot holds and is
// committed; its count says no more than it keeps, and the decoder stays in step with the line.
TEST(SyncEscDecoder, FrameLongerThanASlotKeepsWhatASlotHolds) {
    std::vector<int16_t> payload(12001);  // the largest frame the program's own encoder builds
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<int16_t>(i % 256);
    const std::string tooLong = MessSyncEsc(payload, kExtended);
    const std::string next = Bytes("BA 00 04 10 01 02 E9");

    // The frame after the long one is the real check: it decodes with no dribble only if the
    // decoder counted the surplus values, escapes included, up to the end of the long frame.
    const Decoded d = DecodeChunks({tooLong + next}, kExtended);
    EXPECT_EQ(d.dribble, 0u);
    ASSERT_EQ(d.messages.size(), 2u);
    EXPECT_EQ(d.messages[0].opCode, 0);
    EXPECT_EQ(d.messages[0].dataCount, kMaxDecodedData);
    EXPECT_EQ(d.messages[0].data,
              std::vector<int16_t>(payload.begin() + 1, payload.begin() + 1 + kMaxDecodedData));
    EXPECT_EQ(d.messages[1].data, (std::vector<int16_t>{1, 2}));
}

TEST(OpcodeMessages, ValuesGoHighByteFirst) {
    struct Case {
        std::string frame;
        std::vector<int16_t> data;
    };
    // An integer is sent as its low 16 bits: -2 gives FF FE, and 1BADA loses its leading 1. The
    // long value goes in as a double because 3134053050 is above the signed 32-bit limit; in hex
    // it is BACDDABA. Several of these values equal sync or escape, so they also pass through
    // escaping.
    for (const Case& c :
         {Case{OpcodeAndByteMessage(0x20, 0x33, -1, kPlain), {0x33}},
          Case{OpcodeAndIntegerMessage(0x20, -2, -1, kPlain), {0xFF, 0xFE}},
          Case{OpcodeAndIntegerMessage(0x20, 0x1BADA, -1, kPlain), {0xBA, 0xDA}},
          Case{OpcodeAndLongMessage(0x20, 3134053050.0, -1, kPlain), {0xBA, 0xCD, 0xDA, 0xBA}}}) {
        const Decoded d = DecodeChunks({c.frame}, kPlain);
        ASSERT_EQ(d.messages.size(), 1u);
        EXPECT_EQ(d.messages[0].opCode, 0x20);
        EXPECT_EQ(d.messages[0].data, c.data);
    }
}

}  // namespace
}  // namespace tgx
