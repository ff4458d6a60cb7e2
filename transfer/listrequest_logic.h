// The list information request as a plain state machine: "LIST" with its resends and the DMP
// baud-rate search, the reply joined across pieces and shown as up to nine lines.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "transfer/query_logic.h"

namespace tgx {

class ListRequestLogic {
  public:
    explicit ListRequestLogic(QueryHost& host) : host_(host) {}

    void ok();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void reset() { requestState_ = 0; }

    int requestState() const { return requestState_; }
    int retryCount() const { return retryCount_; }
    const ListInfo& listRecord() const { return listRecord_; }

    static std::string ResultText(const ListInfo& l);

  private:
    void sendList();

    QueryHost& host_;
    int requestState_ = 0;
    int retryCount_ = 0;
    double dstID_ = 0;
    std::string replyText_;
    ListInfo listRecord_;
};

}  // namespace tgx
