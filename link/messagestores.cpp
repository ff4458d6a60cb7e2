#include "link/messagestores.h"

#include <stdexcept>

namespace tgx {

ReceivedMessageStores& receivedMessageStores() {
    // Allocated once and never freed, so a port that outlives static destruction still has them.
    static auto* stores = new ReceivedMessageStores;
    return *stores;
}

template <typename Record>
MessageRing<Record>::MessageRing(MessageStore<Record>& store, int slotBase)
    : store_(store), slotBase_(slotBase) {
    if (slotBase != kPrimarySlotBase && slotBase != kSecondarySlotBase)
        throw std::invalid_argument("message ring slot base must be 0 or 32");
}

template class MessageRing<DmpMessage>;
template class MessageRing<DecodedMessage>;
template class MessageRing<DecodedMessageRS485>;
template class MessageRing<SRecordMessage>;

}  // namespace tgx
