// The list information request on the window's request engine: "LIST" with its resends and the DMP
// baud-rate search, the reply joined across pieces and shown as up to nine lines.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "transfer/query_logic.h"

namespace tgx {

class ListRequestLogic {
  public:
    ListRequestLogic(QueryHost& host, classComm& port) : host_(host), engine_(host, port) {}

    enum State { Idle = 0, AwaitList = 1 };

    void ok();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void reset();

    int requestState() const { return requestState_; }
    int retryCount() const { return engine_.retryCount(); }
    const ListInfo& listRecord() const { return listRecord_; }

    static std::string ResultText(const ListInfo& l);

  private:
    // The request ended without its answer (its message shown, or the line's own): the window closes.
    void failed();

    QueryHost& host_;
    RequestEngine engine_;
    int requestState_ = Idle;
    ListInfo listRecord_;
};

}  // namespace tgx
