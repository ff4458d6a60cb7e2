/*
 * Checks the storage rules behind the frame decoders: one set of stores for the whole run, two
 * ports that share a store with 32 slots each, and a decode result that packs into a single
 * number.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "link/messagestores.h"

namespace tgx {
namespace {

TEST(MessageStores, OneSharedSetForTheRun) {
    ReceivedMessageStores& stores = receivedMessageStores();
    EXPECT_EQ(&stores, &receivedMessageStores());
}

TEST(MessageRing, PortsOwnTheirHalfAndWrap) {
    MessageStore<SRecordMessage> store;
    MessageRing<SRecordMessage> secondary(store, kSecondarySlotBase);
    for (int i = 0; i < 33; ++i) {
        secondary.assembling().address = i;
        secondary.advance();
    }
    EXPECT_EQ(secondary.index(), 1);
    EXPECT_EQ(store[32].address, 32);  // the 33rd message reused the 1st one's slot
    EXPECT_EQ(store[63].address, 31);
    EXPECT_EQ(store[31].address, 0);
    // A position wraps at 32 before the port's base is added: 32 + 33 % 32 = 33.
    EXPECT_EQ(secondary.slotIndex(33), 33);
    EXPECT_THROW(MessageRing<SRecordMessage>(store, 33), std::invalid_argument);
}

TEST(DecodeResult, PackedForm) {
    EXPECT_EQ((DecodeResult{5, 0, 3}.packed()), 0);
    // The count sits above the low byte, which holds the first ring index: 2 * 256 + 31 = 543.
    // With no messages the packed form is 0, whatever the first index.
    EXPECT_EQ((DecodeResult{31, 2, 0}.packed()), 2 * 256 + 31);
    EXPECT_EQ((DecodeResult{31, 2, 0}.ringIndex(1)), 0);
}

}  // namespace
}  // namespace tgx
