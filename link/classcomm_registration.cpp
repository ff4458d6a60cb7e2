#include "link/classcomm.h"

#include <QTimer>

#include "link/classcomm_internal.h"
#include "link/commandsenders.h"
#include "platform/clock.h"

namespace tgx {

using namespace detail;

// ---- registration ---------------------------------------------------------------------------

const char* classComm::listName(List list) {
    static constexpr const char* kNames[ListCount] = {
        "DecodedData", "DecodedDataRS485", "DmpData",   "RawData",   "TxComplete", "RxBreak",
        "SRecord",     "RxCrLf",           "CtsChange", "DcdChange", "DsrChange",  "CtsTimeout",
        "TcpData",     "TcpConnect",       "UdpData",   "IcmpData"};
    return static_cast<unsigned>(list) < ListCount ? kNames[list] : "unknown";
}

bool classComm::anyAlive(List list) const {
    const auto& l = lists_[list];
    return std::any_of(l.begin(), l.end(), [](const Entry& e) { return e.alive(); });
}

void classComm::pruneDead(List list) {
    // Inside a dispatch loop the positions must stay as they are.
    if (dispatchDepth_ > 0) return;
    auto& l = lists_[list];
    l.erase(std::remove_if(l.begin(), l.end(), [](const Entry& e) { return !e.alive(); }), l.end());
}

bool classComm::Register(List list, CommCallbacks* frm, bool closeFirst) {
    if (list == DmpData) buildDmpBaudList();
    bool accepted = frm != nullptr;
    if (closeFirst) CloseCommPort();
    if (!GetCommPortOpen()) {
        if (frm && frm == refusedThisTurn_) {
            // A window registers for several lists in one go: the port that could not open for its
            // first list is not tried again, with a box each, for the others.
            accepted = false;
        } else {
            QPointer<classComm> self(this);
            if (!OpenCommPort(true)) {
                accepted = false;
                if (!self) return false;
                refusedThisTurn_ = frm;
                // Cleared once the window's run of registrations is over, so its next try is a try.
                QTimer::singleShot(0, this, [this] { refusedThisTurn_ = nullptr; });
            }
            if (!self) return false;
        }
    }
    return addToList(list, accepted ? frm : nullptr);
}

bool classComm::DeRegister(List list, CommCallbacks* frm) {
    const bool found = removeFromList(list, frm);
    if (!AnyCommFormRegistered()) CloseCommPort();
    return found;
}

void classComm::DeRegisterForAll(CommCallbacks* frm) {
    for (int list = DecodedData; list <= CtsTimeout; ++list) DeRegister(static_cast<List>(list), frm);
}

bool classComm::windowsKeepOpen() const {
    for (int list = DecodedData; list <= RxCrLf; ++list)
        if (anyAlive(static_cast<List>(list))) return true;
    return false;
}

bool classComm::RegisteredOnLine(const CommCallbacks* frm) const {
    if (!frm) return false;
    for (int list = DecodedData; list <= CtsTimeout; ++list)
        for (const Entry& e : lists_[list])
            if (e.callbacks == frm && e.alive()) return true;
    return false;
}

bool classComm::AnyCommFormRegistered() {
    if (windowsKeepOpen()) return true;
    if (forcedOpen_) {
        OverrideHandshaking(forcedTxMode_, false, 0);
        OverrideSettings(forcedBaudRate_, false, forcedDataBits_, forcedStopBits_, forcedParityStr_);
        return true;
    }
    return false;
}

void classComm::ForceCommPortOpen(PortTxMode txMode, int32_t rate, int16_t dataBitCount, int16_t stopBitCount,
                                  const std::string& parity) {
    forcedOpen_ = true;
    forcedTxMode_ = txMode;
    forcedBaudRate_ = rate;
    forcedDataBits_ = dataBitCount;
    forcedStopBits_ = stopBitCount;
    forcedParityStr_ = parity;
    // A line that failed is opened again by the next request (GetDSR), not by a baud search on
    // its way to failing.
    if (!GetCommPortOpen() && !closedByFailure()) OpenCommPort(true);
}

bool classComm::addToList(List list, CommCallbacks* frm) {
    pruneDead(list);
    auto& l = lists_[list];
    if (frm && std::none_of(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; })) {
        Entry e;
        e.callbacks = frm;
        if (auto* object = dynamic_cast<QObject*>(frm)) {
            e.guard = object;
            e.guarded = true;
        }
        l.push_back(e);
    }
    return !l.empty();
}

bool classComm::removeFromList(List list, CommCallbacks* frm) {
    auto& l = lists_[list];
    const auto it = std::find_if(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; });
    const bool found = it != l.end();
    if (found) l.erase(it);
    pruneDead(list);
    return found;
}

// ---- receive dispatch -----------------------------------------------------------------------

const std::string& classComm::crLfLine(int ringIndex) const {
    return crLfDecoder_.line(ringIndex);
}

size_t classComm::DmpFrameStillToCome() const {
    // A decoder behind the line starts afresh with the next bytes: what it holds is no frame.
    if (!dmpDecoder_ || simulatedDmpProtocol_ || decoderBehind_[DmpData]) return 0;
    return dmpDecoder_->mostStillToCome();
}

uint64_t classComm::DmpFramesBegun() const {
    return dmpDecoder_ ? dmpDecoder_->framesBegun() : 0;
}

DmpSenderSoFar classComm::DmpFrameSender() const {
    if (DmpFrameStillToCome() == 0) return {};
    return dmpDecoder_->senderSoFar();
}

bool classComm::feedsDecoder(List list) {
    if (!anyAlive(list)) {
        decoderBehind_[list] = true;
        return false;
    }
    if (decoderBehind_[list]) {
        decoderBehind_[list] = false;
        restartDecoder(list);
    }
    return true;
}

// A frame left half-read by bytes the decoder never saw would take the start of the next frame for
// its rest, and so lose that frame too.
void classComm::restartDecoder(List list) {
    switch (list) {
        case DecodedData:
            syncDecoder_->restart();
            break;
        case DecodedDataRS485:
            rs485Decoder_->restart();
            break;
        case DmpData:
            dmpDecoder_->restart();
            break;
        case RxCrLf:
            crLfDecoder_.restart();
            break;
        case SRecord:
            sRecordDecoder_->restart();
            break;
        default:
            break;
    }
}

namespace {

// Feeds `decode` the chunk from `offset` on, again and again while it stops at its message limit,
// so that nothing that arrived waits for another chunk (or is lost) for want of a pass; `deliver`
// hands on each pass's messages and says false when the port object went away.
template <typename Decode, typename Deliver>
bool feedAll(const std::string& chunk, Decode&& decode, Deliver&& deliver) {
    size_t offset = 0;
    for (;;) {
        const DecodeResult r = decode(std::string_view(chunk).substr(offset));
        if (!deliver(r)) return false;
        offset += r.consumed;
        if (r.count < kMaxMessagesPerChunk || r.consumed == 0 || offset >= chunk.size()) return true;
    }
}

}  // namespace

void classComm::ProcessRx(std::string& rxStr) {
    if (rxStr.empty()) return;
    lastReceivedAt_ = platform::MonotonicSeconds();
    if (!dmpDecoder_) return;
    QPointer<classComm> self(this);
    auto& stores = receivedMessageStores();
    const SyncEscSettings sync = syncEscSettings();

    if (anyAlive(RawData)) {
        dispatch(RawData, [&](CommCallbacks& w) { w.RxRawData(rxStr); });
        if (!self) return;
    }
    // What the raw windows leave is what the decoders see.
    const std::string& chunk = rxStr;
    if (feedsDecoder(DecodedData)) {
        const bool alive = feedAll(
            chunk, [&](std::string_view part) { return syncDecoder_->feed(part, sync); },
            [&](const DecodeResult& r) {
                addCounter(dribbleBytes_, r.dribble);
                for (int k = 0; k < r.count; ++k) {
                    auto& m = stores.decodedMessages[syncDecoder_->ring().slotIndex(r.ringIndex(k))];
                    dispatch(DecodedData,
                             [&](CommCallbacks& w) { w.RxDecodedData(m.opCode, m.dataCount, m.data); });
                    if (!self) return false;
                }
                return true;
            });
        if (!alive) return;
    }
    if (feedsDecoder(DecodedDataRS485)) {
        const bool alive = feedAll(
            chunk, [&](std::string_view part) { return rs485Decoder_->feed(part, sync); },
            [&](const DecodeResult& r) {
                addCounter(dribbleBytes_, r.dribble);
                for (int k = 0; k < r.count; ++k) {
                    auto& m = stores.decodedMessagesRS485[rs485Decoder_->ring().slotIndex(r.ringIndex(k))];
                    if (m.srcAddr == kOwnStationAddress ||
                        (m.dstAddr != kOwnStationAddress && m.dstAddr != kBroadcastStationAddress))
                        continue;
                    dispatch(DecodedDataRS485, [&](CommCallbacks& w) {
                        w.RxDecodedDataRS485(m.opCode, m.dataCount, m.data, m.srcAddr);
                    });
                    if (!self) return false;
                }
                return true;
            });
        if (!alive) return;
    }
    if (feedsDecoder(DmpData)) {
        const bool alive = feedAll(
            chunk,
            [&](std::string_view part) {
                return simulatedDmpProtocol_ ? dmpDecoder_->feedSimulated(part, simulatedDmpFunction_)
                                             : dmpDecoder_->feed(part);
            },
            [&](const DecodeResult& r) {
                for (int k = 0; k < r.count; ++k) {
                    const int slot = dmpDecoder_->ring().slotIndex(r.ringIndex(k));
                    const int op = stores.dmpMessages[slot].opCode;
                    // The modem restarted: nothing it was told before holds, whoever hears it, and it
                    // may answer as another unit now (a Short ID it saved). Another unit's restart
                    // is that unit's own affair.
                    if (op == kRestartOpcode && MayBeModemOnLine(stores.dmpMessages[slot].unitAddress))
                        modemSessions_.end(ModemLeft::Restart);
                    if ((op == 'q' || op == 's' || op == 't' || op == kEnq || op == 'g') &&
                        !simulatedDmpProtocol_ && !workingTcpUseNvxPort_) {
                        // The acknowledgement is part of the exchange under way on the line, whoever
                        // is in front: it goes out as the doing of the run holding the line.
                        const ActingFor acting(*this, LineOwner());
                        SendCharacter(kAck, workingTxMode_);
                        if (!self) return false;
                    }
                    // The modem's answer to the unkeying the port sent it by itself is no window's.
                    if (takeUnkeyAnswer(stores.dmpMessages[slot])) continue;
                    dispatch(DmpData, [slot](CommCallbacks& w) { w.RxDmpData(slot); });
                    if (!self) return false;
                }
                return true;
            });
        if (!alive) return;
    }
    if (feedsDecoder(RxCrLf)) {
        const bool alive = feedAll(
            chunk, [&](std::string_view part) { return crLfDecoder_.feed(part); },
            [&](const DecodeResult& r) {
                for (int k = 0; k < r.count; ++k) {
                    const std::string line = crLfDecoder_.line(r.ringIndex(k)) + "\r\n";
                    dispatch(RxCrLf, [&](CommCallbacks& w) { w.RxCrLfData(line); });
                    if (!self) return false;
                }
                return true;
            });
        if (!alive) return;
    }
    if (feedsDecoder(SRecord)) {
        feedAll(
            chunk, [&](std::string_view part) { return sRecordDecoder_->feed(part); },
            [&](const DecodeResult& r) {
                for (int k = 0; k < r.count; ++k) {
                    const int slot = sRecordDecoder_->ring().slotIndex(r.ringIndex(k));
                    dispatch(SRecord, [slot](CommCallbacks& w) { w.RxSRecordData(slot); });
                    if (!self) return false;
                }
                return true;
            });
    }
}

}  // namespace tgx
