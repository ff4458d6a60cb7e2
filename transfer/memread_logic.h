// The one-byte memory read on the window's request engine: "MEM " and the address, the
// acknowledgement (none on an NVX port), then the data reply, which counts only when it reports the
// address asked for. No resends: a time-out ends the read with a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/messagestores.h"
#include "transfer/query_logic.h"

namespace tgx {

// The byte of a memory-read reply ("nnn:AAAA BB "): the address digits go to `address`; 0 when the
// byte is missing.
int16_t ParseMemReadReply(std::string& address, std::string_view text);

class MemReadLogic {
  public:
    MemReadLogic(QueryHost& host, classComm& port) : engine_(host, port) {}

    enum State { Idle = 0, AwaitAck = 1, AwaitData = 2 };

    // False when a read is already running.
    bool readMemory(int32_t address);
    // The byte shown, or -1 when the reply is not the answer.
    int RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void reset();

    State requestState() const { return requestState_; }

  private:
    Request request(State state);

    RequestEngine engine_;
    State requestState_ = Idle;
    int32_t askedAddress_ = 0;
    int16_t byte_ = 0;
};

}  // namespace tgx
