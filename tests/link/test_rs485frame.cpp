/*
 * Tests the addressed frame format in both directions: frames built by the opcode functions are
 * compared with worked bytes, and byte streams are fed to the decoder to see which messages and
 * how much dribble come out. Most decoding tests go through DecodeChunks, which keeps one decoder
 * alive over a list of chunks and copies messages out after each feed. The tests on slot use call
 * the decoder directly, since they look into the store itself.
 */
#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/opcodemessages.h"
#include "link/rs485frame.h"

namespace tgx {
namespace {

using test::Bytes;

const SyncEscSettings kPlain{};

TEST(MessSyncEscRS485, WorkedFrames) {
    // The length 07 counts the opcode, two destination values, two source values, one data value
    // and the checksum. The checksum brings the sum from the length onward to a multiple of 256:
    // 07+10+01+02+FF+FE+33 is 586, 586 % 256 is 74, and 256 - 74 = 182 = B6. The sync is not part
    // of the sum.
    EXPECT_EQ(OpcodeAndByteMessage(0x10, 0x33, 258, kPlain), Bytes("BA 07 10 01 02 FF FE 33 B6"));
    EXPECT_EQ(OpcodeOnlyMessage(0x10, 258, kPlain), Bytes("BA 06 10 01 02 FF FE EA"));
    // 47802 is BA BA in hex, so both address values need an escape. The escapes count neither in
    // the length, still 06, nor in the checksum.
    EXPECT_EQ(OpcodeOnlyMessage(0x10, 47802, kPlain), Bytes("BA 06 10 DA BA DA BA FF FE 79"));
}

struct Decoded {
    std::vector<DecodedMessageRS485> messages;
    uint32_t dribble = 0;
};

// The decoder outlives the single chunk, so a frame cut in two can be completed by the next feed.
// Messages are copied out right after each feed because the ring reuses its slots after 32
// messages.
Decoded DecodeChunks(const std::vector<std::string>& chunks, const SyncEscSettings& settings) {
    MessageStore<DecodedMessageRS485> store;
    SyncEscRS485Decoder decoder(store, kPrimarySlotBase);
    Decoded out;
    for (const std::string& chunk : chunks) {
        const DecodeResult r = decoder.feed(chunk, settings);
        for (int k = 0; k < r.count; ++k) out.messages.push_back(decoder.ring().at(r.ringIndex(k)));
        out.dribble += r.dribble;
    }
    return out;
}

TEST(SyncEscRS485Decoder, WorkedFramesAtEveryCutWithNoiseInFront) {
    struct Case {
        std::string frame;
        int32_t dstAddr;
        std::vector<int16_t> data;
    };
    // None of the three values is a sync, so each counts as dribble; the DA does not act as an
    // escape while no frame is open.
    const std::string noise = Bytes("FE DA 10");
    for (const Case& c : {Case{Bytes("BA 07 10 01 02 FF FE 33 B6"), 258, {51}},
                          Case{Bytes("BA 06 10 DA BA DA BA FF FE 79"), 47802, {}}}) {
        test::ForEveryChunking(noise + c.frame, [&](const std::vector<std::string>& chunks) {
            const Decoded d = DecodeChunks(chunks, kPlain);
            ASSERT_EQ(d.messages.size(), 1u);
            EXPECT_EQ(d.messages[0].opCode, 16);
            EXPECT_EQ(d.messages[0].dstAddr, c.dstAddr);
            EXPECT_EQ(d.messages[0].srcAddr, kOwnStationAddress);
            EXPECT_EQ(d.messages[0].dataCount, static_cast<int>(c.data.size()));
            EXPECT_EQ(d.messages[0].data, c.data);
            EXPECT_EQ(d.dribble, noise.size());
        });
    }
}

// Six is the smallest length that covers an opcode, two 2-value addresses and a checksum. A
// smaller one drops the frame at once and counts one dribble.
TEST(SyncEscRS485Decoder, LengthBelowSixIsDribble) {
    Decoded d = DecodeChunks({Bytes("BA 05")}, kPlain);
    EXPECT_TRUE(d.messages.empty());
    EXPECT_EQ(d.dribble, 1u);

    // L = 6: no data, both addresses filled in.
    d = DecodeChunks({Bytes("BA 05"), Bytes("BA 06 22 12 34 56 78 C4")}, kPlain);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0].dataCount, 0);
    EXPECT_EQ(d.messages[0].dstAddr, 0x1234);
    EXPECT_EQ(d.messages[0].srcAddr, 0x5678);
    EXPECT_EQ(d.dribble, 1u);
}

TEST(SyncEscRS485Decoder, RoundTripsAtEveryWidth) {
    for (int bits = 5; bits <= 8; ++bits) {
        for (bool extended : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (extended ? " bits, extended" : " bits"));
            const SyncEscSettings settings{bits, 186, 218, extended};
            const SyncEscChars chars = CompensatedChars(settings);
            // The opcode and two data values are the sync and escape characters of the current
            // width, so the encoder must escape them and the decoder must restore them.
            const std::vector<int16_t> data{static_cast<int16_t>(chars.sync), static_cast<int16_t>(chars.esc),
                                            1};
            const Decoded d = DecodeChunks({OpcodeAndDataMessage(static_cast<int16_t>(chars.esc), data,
                                                                 kBroadcastStationAddress, settings)},
                                           settings);
            ASSERT_EQ(d.messages.size(), 1u);
            EXPECT_EQ(d.messages[0].opCode, chars.esc);
            EXPECT_EQ(d.messages[0].dstAddr, kBroadcastStationAddress);
            EXPECT_EQ(d.messages[0].data, data);
            EXPECT_EQ(d.dribble, 0u);
        }
    }
}

TEST(SyncEscRS485Decoder, DribbleAndRejects) {
    const std::string good = Bytes("BA 07 10 01 02 FF FE 33 B6");
    struct Case {
        const char* name;
        std::string stream;
        size_t messages;
        uint32_t dribble;
    };
    // Each stream ends with a good frame, which must still decode. In the second case the broken
    // escape counts one and takes the 01 with it, then 02 FF FE 33 B6 are five strays: 6. A
    // complete frame with a wrong checksum, B7 for B6, is dropped without adding dribble.
    const Case cases[] = {
        {"sync inside the addresses restarts the frame", Bytes("BA 07 10 01") + good, 1, 1},
        {"escape before an ordinary value", Bytes("BA 07 10 DA 01 02 FF FE 33 B6") + good, 1, 6},
        {"bad checksum counts nothing", Bytes("BA 07 10 01 02 FF FE 33 B7") + good, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeChunks({c.stream}, kPlain);
        EXPECT_EQ(d.messages.size(), c.messages);
        EXPECT_EQ(d.dribble, c.dribble);
    }
}

TEST(SyncEscRS485Decoder, StopsAfterThirtyTwoMessagesInAChunk) {
    MessageStore<DecodedMessageRS485> store;
    SyncEscRS485Decoder decoder(store, kSecondarySlotBase);
    std::string chunk;
    for (int i = 0; i < 40; ++i) chunk += OpcodeOnlyMessage(static_cast<int16_t>(100 + i), 1, kPlain);
    const DecodeResult r = decoder.feed(chunk, kPlain);
    // The ring starts at position 0, so the packed result is the count alone in the upper part.
    // Opcodes 100 to 131 fill slots 32 to 63, and the last eight frames of the chunk are dropped.
    EXPECT_EQ(r.packed(), 32 * 256);
    EXPECT_EQ(store[32].opCode, 100);
    EXPECT_EQ(store[63].opCode, 131);
    EXPECT_EQ(decoder.feed(Bytes("BA 07 10 01 02 FF FE 33 B6"), kPlain).count, 1);
}

// A frame announcing more data than a slot holds keeps the first values a slot holds and is
// committed, its count no more than it keeps.
TEST(SyncEscRS485Decoder, FrameLongerThanASlotKeepsWhatASlotHolds) {
    const SyncEscSettings extended{8, 186, 218, true};
    // One value more than a slot holds, each of them an escaped 218. The decoder still has to run
    // through the surplus value and the checksum, or the frame that follows would not decode with
    // zero dribble.
    const std::string tooLong =
        OpcodeAndDataMessage(0x10, std::vector<int16_t>(kMaxDecodedData + 1, 218), 1, extended);
    const std::string fits =
        OpcodeAndDataMessage(0x11, std::vector<int16_t>(kMaxDecodedData, 7), 1, extended);
    const Decoded d = DecodeChunks({tooLong + fits}, extended);
    EXPECT_EQ(d.dribble, 0u);
    ASSERT_EQ(d.messages.size(), 2u);
    EXPECT_EQ(d.messages[0].opCode, 0x10);
    EXPECT_EQ(d.messages[0].dstAddr, 1);
    EXPECT_EQ(d.messages[0].dataCount, kMaxDecodedData);
    EXPECT_EQ(d.messages[0].data, std::vector<int16_t>(kMaxDecodedData, 218));
    EXPECT_EQ(d.messages[1].opCode, 0x11);
    EXPECT_EQ(d.messages[1].dataCount, kMaxDecodedData);
    EXPECT_EQ(d.messages[1].data.size(), static_cast<size_t>(kMaxDecodedData));
}

}  // namespace
}  // namespace tgx
