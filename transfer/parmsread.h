// Parameter transfer between the document and a modem on the primary port: the reading sequence
// both transfer windows share (banner, board revision, LIST, CWID, deck image, the three device
// dumps and the calibration-table blocks), one request at a time, with its resends, the DMP
// baud-rate search and the messages of a step that gets no answer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/parmlists.h"
#include "core/radioparms.h"
#include "link/messagestores.h"

namespace tgx {

// The reply time-out of every request; an IP link may ask for longer.
inline constexpr int kResponseTimeoutMs = 1500;
inline constexpr int kAutoStartIntervalMs = 100;
// Resends of one request before its step fails.
inline constexpr int kMaxResends = 3;
inline constexpr int kTableBlockCount = 25;
inline constexpr int kTableWordCount = 800;

// What a transfer sequence asks of its window. The window owns the response timer: started, it
// runs one full interval and the window calls the sequence's time-out (while it is the active
// child); the sequence stops and restarts it as replies arrive.
class TransferHost {
  public:
    virtual ~TransferHost() = default;
    virtual void startResponseTimer() = 0;
    virtual void stopResponseTimer() = 0;
    virtual void setPercent(int percent) = 0;
    virtual void setStatus(const std::string& /*text*/) {}
    virtual bool isActiveChild() const = 0;
    // The main window's status-bar counter of resends: cleared (false) or advanced (true).
    virtual void incrementTestNumber(bool advance) = 0;
};

// The reply time-out for the primary port's link.
int ResponseIntervalMs();
bool PrimaryIsNvx();
// Round half to even, at most 100.
int ProgressPercent(int32_t done, int32_t total);

enum class ReadStep { Idle, Banner, BoardRev, List, Cwid, Deck, Dev0, Dev1, Dev2, Table };

// What a reply or a time-out did to the read.
enum class ReadEvent {
    Nothing,      // not for this read, or the reply is still incomplete
    Advanced,     // the next request went out
    Done,         // the record is complete (dumps and tables applied)
    TypeRefused,  // "Invalid Modem Type!!!" was shown
    Resent,       // a time-out sent the request again
    Failed,       // a step's failure message was shown
};

class ParmsReader {
  public:
    explicit ParmsReader(TransferHost& host) : host_(host) {}

    // Starts from a copy of `base`; the read overwrites what it receives.
    void start(const RadioParms& base, bool includeTables, double dstID);
    ReadEvent onMessage(const DmpMessage& message);
    ReadEvent onTimeout();
    void stop() { step_ = ReadStep::Idle; }

    ReadStep step() const { return step_; }
    int retryCount() const { return retryCount_; }
    const RadioParms& record() const { return record_; }
    RadioParms& record() { return record_; }
    const std::array<int16_t, kTableWordCount>& tableWords() const { return tableWords_; }
    bool sixteenChannels() const { return sixteenChannels_; }
    bool includeTables() const { return includeTables_; }
    int stepTotal() const { return stepTotal_; }
    int stepCounter() const { return stepCounter_; }
    int listIndex() const { return listIndex_; }

  private:
    void sendRequest();
    void next(ReadStep step);
    void finish();
    void countStep(int steps);

    TransferHost& host_;
    ReadStep step_ = ReadStep::Idle;
    double dstID_ = 0;
    int retryCount_ = 0;
    bool includeTables_ = false;
    bool sixteenChannels_ = false;
    int stepTotal_ = 0;
    int stepCounter_ = 0;
    int listIndex_ = 0;
    int16_t deckChannelsParsed_ = 0;
    std::string replyText_;
    ParmList dev0List_, dev1List_, dev2List_;
    std::array<int16_t, kTableWordCount> tableWords_{};
    RadioParms record_;
};

// The message box of every failed step.
void ShowTransferError(const std::string& text);

}  // namespace tgx
