/*
 * Tests S-record lines in both directions: MessSRecord picks the record type and builds the hex
 * text, and SRecordDecoder turns text back into type, address and data. Streams are fed whole or
 * in pieces, with noise or broken records in front of a good one. DecodeChunks collects the
 * results; the last test reads the store directly to see which slots were used.
 */
#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/srecord.h"

namespace tgx {
namespace {

using test::Bytes;
using test::Values;

const char* const kRecord = "S1130000285F245F2212226A000424290008237C2A";
const std::string kRecordData = Bytes("28 5F 24 5F 22 12 22 6A 00 04 24 29 00 08 23 7C");

TEST(MessSRecord, BodiesAndRecordTypes) {
    struct Case {
        int32_t address;
        std::string data;
        int type;
        const char* body;
    };
    // The body starts at the count, which covers address, data and checksum: 06 is 2 + 3 + 1. The
    // checksum is the complement of the low byte of the sum: 06+10+00+01+02+03 = 1C gives E3. The
    // last case starts at FFFE, which fits in 16 bits, but its third byte lies at 10000, so type 2
    // with a three-byte address is expected.
    for (const Case& c :
         {Case{0x1000, Bytes("01 02 03"), 1, "061000010203E3"}, Case{0x12345, Bytes("55"), 2, "05012345553C"},
          Case{0, kRecordData, 1, "130000285F245F2212226A000424290008237C2A"},
          Case{0xFFFE, Bytes("AA BB CC"), 2, "0700FFFEAABBCCCA"}}) {
        SCOPED_TRACE(c.body);
        const SRecordBody record = MessSRecord(c.address, Values(c.data));
        EXPECT_EQ(record.body, c.body);
        EXPECT_EQ(record.recordType, c.type);
        EXPECT_EQ(record.line(), "S" + std::to_string(c.type) + c.body);
    }
}

TEST(MessSRecord, LongDataIsCutAndTheCountSaysSo) {
    const std::vector<int16_t> data(300, 0x11);
    const SRecordBody narrow = MessSRecord(0, data);
    EXPECT_EQ(narrow.body.substr(0, 2), "FF");
    // Two hex digits per byte: the count itself, two address bytes, the data and the checksum. A
    // count of FF leaves 255 - 2 - 1 = 252 data bytes; the three-byte address below leaves 251.
    EXPECT_EQ(narrow.body.size(), 2u * (1 + 2 + kMaxSRecordData16 + 1));
    const SRecordBody wide = MessSRecord(0x10000, data);
    EXPECT_EQ(wide.body.substr(0, 2), "FF");
    EXPECT_EQ(wide.body.size(), 2u * (1 + 3 + kMaxSRecordData24 + 1));
}

std::vector<SRecordMessage> DecodeChunks(const std::vector<std::string>& chunks) {
    MessageStore<SRecordMessage> store;
    SRecordDecoder decoder(store, kPrimarySlotBase);
    std::vector<SRecordMessage> out;
    for (const std::string& chunk : chunks) {
        const DecodeResult r = decoder.feed(chunk);
        // Unlike the sync frame decoders, this one reports no dribble, even for the noise the
        // tests put in front.
        EXPECT_EQ(r.dribble, 0u);
        for (int k = 0; k < r.count; ++k) out.push_back(decoder.ring().at(r.ringIndex(k)));
    }
    return out;
}

TEST(SRecordDecoder, RecordAtEveryCutWithNoiseInFront) {
    // The noise holds digits and a line end but no 'S', so nothing in it can open a record.
    const std::string noise = "xyz 12#\r\n";
    test::ForEveryChunking(noise + kRecord + "\r\n", [&](const std::vector<std::string>& chunks) {
        const auto records = DecodeChunks(chunks);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].recordChar, 'S');
        EXPECT_EQ(records[0].recordType, 1);
        EXPECT_EQ(records[0].dataCount, 16);
        EXPECT_EQ(records[0].address, 0);
        EXPECT_EQ(records[0].data, Values(kRecordData));
    });
}

TEST(SRecordDecoder, AcceptedRecords) {
    struct Case {
        std::string line;
        int type;
        int32_t address;
        std::string data;
    };
    // These cover lower-case digits with a bare line feed, and a last record with no line end at
    // all, which shows that a record is committed on its checksum. In S804000000FB the count 4 is
    // one address byte, two data bytes and the checksum.
    for (const Case& c :
         {Case{"S1130000285f245f2212226a000424290008237c2a\n", 1, 0, kRecordData},
          // Type 8 has a one-byte address here.
          Case{"S804000000FB\r\n", 8, 0, Bytes("00 00")},
          Case{"S20801234555667788D4\r\n", 2, 0x12345, Bytes("55 66 77 88")}, Case{"S9030000FC", 9, 0, ""}}) {
        SCOPED_TRACE(c.line);
        const auto records = DecodeChunks({c.line});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].recordType, c.type);
        EXPECT_EQ(records[0].address, c.address);
        EXPECT_EQ(records[0].dataCount, static_cast<int>(c.data.size()));
        EXPECT_EQ(records[0].data, Values(c.data));
    }
}

// Each broken start is followed by the good record, which must come through alone.
TEST(SRecordDecoder, BrokenRecordsStoreNothing) {
    std::string badDigit = kRecord;
    badDigit.back() = 'B';
    // The bad digit makes the checksum 2B where 2A is right. B0 is the digit '0' with its top bit
    // set and must not pass as a digit. S1020000FD has a correct checksum, but type 1 needs a
    // count of at least 3 for its address and checksum.
    for (const std::string& broken :
         {badDigit + "\r\n", std::string("S1G"), std::string("S1S"), std::string("SS"),
          std::string("S113\x01"), std::string("S1130000\xB0"), std::string("S1020000FD")}) {
        SCOPED_TRACE(broken);
        const auto records = DecodeChunks({broken + kRecord + "\r\n"});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].data, Values(kRecordData));
    }
}

TEST(SRecordDecoder, RoundTripsWhatTheEncoderBuilds) {
    const std::vector<int16_t> data{0, 0xFF, 0x80, 0x7F};
    // Four data bytes from FFFB end at FFFE, while from FFFD the last one lies at 10000, so both
    // sides of the 16-bit limit are tried.
    for (int32_t address : {0, 0xFFFB, 0xFFFD, 0x123456}) {
        SCOPED_TRACE(address);
        const SRecordBody record = MessSRecord(address, data);
        const auto records = DecodeChunks({record.line() + "\r\n"});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].recordType, record.recordType);
        EXPECT_EQ(records[0].address, address);
        EXPECT_EQ(records[0].data, data);
    }
}

TEST(SRecordDecoder, StopsAfterThirtyTwoRecordsInAChunk) {
    MessageStore<SRecordMessage> store;
    SRecordDecoder decoder(store, kSecondarySlotBase);
    std::string chunk;
    for (int i = 0; i < 40; ++i) chunk += MessSRecord(i, std::vector<int16_t>{1}).line() + "\r\n";
    EXPECT_EQ(decoder.feed(chunk).packed(), 32 * 256);
    EXPECT_EQ(store[32].address, 0);
    EXPECT_EQ(store[63].address, 31);
    // One record at ring position 0 packs to 1 * 256 + 0. After 32 records the ring is back at its
    // start, so this one overwrites slot 32.
    EXPECT_EQ(decoder.feed(std::string(kRecord) + "\r\n").packed(), 256);
    EXPECT_EQ(store[32].data, Values(kRecordData));
}

}  // namespace
}  // namespace tgx
