// Parameter transfer between the document and a modem: the reading sequence both transfer windows
// share (banner, board revision, LIST, CWID, deck image, the three device dumps and the
// calibration-table blocks), one request at a time on the window's request engine, with its resends,
// the DMP baud-rate search and the messages of a step that gets no answer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/parmlists.h"
#include "core/radioparms.h"
#include "link/messagestores.h"
#include "link/requestengine.h"

namespace tgx {

inline constexpr int kAutoStartIntervalMs = 100;
inline constexpr int kTableBlockCount = 25;
inline constexpr int kTableWordCount = 800;
// The deck image as the modem holds it: the 40-byte header block, then one per channel.
inline constexpr int kHeldDeckBlockBytes = 40;
using HeldDeckImage = std::array<int16_t, kHeldDeckBlockBytes*(1 + kChannelCount)>;

// What a transfer sequence asks of its window beyond its request engine's needs.
class TransferHost : public RequestHost {
  public:
    virtual void setPercent(int percent) = 0;
    // The status is the system's text (UTF-8), as it names the data or test file as the status bar
    // does; bytes it might quote go in through Latin1AsUtf8 (util/text.h).
    virtual void setStatus(const std::string& /*text*/) {}
    virtual bool isActiveChild() const = 0;
    // The main window's status-bar counter of resends: cleared (false) or advanced (true).
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
};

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
    ParmsReader(TransferHost& host, RequestEngine& engine) : host_(host), engine_(engine) {}

    // Starts from a copy of `base`; the read overwrites what it receives. Failed when its first
    // request ended at once (the line refused the send).
    [[nodiscard]] ReadEvent start(const RadioParms& base, bool includeTables, double dstID);
    ReadEvent onMessage(const DmpMessage& message);
    ReadEvent onTimeout();
    void stop();

    ReadStep step() const { return step_; }
    int retryCount() const { return engine_.retryCount(); }
    const RadioParms& record() const { return record_; }
    RadioParms& record() { return record_; }
    const std::array<int16_t, kTableWordCount>& tableWords() const { return tableWords_; }
    const HeldDeckImage& deckImage() const { return deckImage_; }
    bool sixteenChannels() const { return sixteenChannels_; }
    bool includeTables() const { return includeTables_; }
    int stepTotal() const { return stepTotal_; }
    int stepCounter() const { return stepCounter_; }
    int listIndex() const { return listIndex_; }

  private:
    Request request(ReadStep step);
    std::string parse(ReadStep step, const std::string& collected);
    ReadEvent next(ReadStep step);
    ReadEvent stepDone();
    void finish();
    void countStep(int steps);

    TransferHost& host_;
    RequestEngine& engine_;
    ReadStep step_ = ReadStep::Idle;
    double dstID_ = 0;
    // The port's departures of the modem as the read began (link/modemsession.h).
    uint64_t departuresAtStart_ = 0;
    bool includeTables_ = false;
    bool sixteenChannels_ = false;
    int stepTotal_ = 0;
    int stepCounter_ = 0;
    int listIndex_ = 0;
    int16_t deckChannelsParsed_ = 0;
    ParmList dev0List_, dev1List_, dev2List_;
    std::array<int16_t, kTableWordCount> tableWords_{};
    HeldDeckImage deckImage_{};
    RadioParms record_;
};

// The message box of every failed step.
void ShowTransferError(const std::string& text);

}  // namespace tgx
