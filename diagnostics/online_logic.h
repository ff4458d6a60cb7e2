// Online diagnostics: the reports units send by themselves, received on the primary port as "g"
// frames, CR LF text lines or (from an NVX modem) UDP datagrams, decoded, kept in a ring of the last
// 4096 and shown as grid rows, one per record in arrival order or one per unit. OnlineStore is the
// ring and the rows; OnlineLogic the window's link set-up and its few requests (the current
// settings, the "LOCKSTATE" check of DMP mode, the NVX start and stop).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <QPointer>

#include "core/radioparms.h"
#include "diagnostics/onlinediag.h"
#include "link/callbacks.h"
#include "link/classcomm.h"
#include "link/messagestores.h"

namespace tgx {

// ---- The store and its rows ----

inline constexpr int kOnlineRingSize = 4096;
inline constexpr int kOnlineMaxRows = 4096;
inline constexpr int kOnlineBaseRows = 17;
inline constexpr int kOnlineColumns = 14;  // 15 with the engineering column
inline constexpr double kOnlineRowCounterWrap = 4000000000.0;

using OnlineCells = std::array<std::string, kOnlineColumns + 1>;

// The cells of one grid row: unit, temperature, alarm, battery, alarm, local RSSI, alarm, forward
// power, alarm, reverse power, remote RSSI, alarm, quality, time; "~" marks an RSSI without value.
// The engineering column holds `rowCounter`.
OnlineCells OnlineRowCells(const OnlineDiagRecord& record, bool engineering, double rowCounter);

enum class OnlineFilter { Off, SelectedId, IdList };

class OnlineStore {
  public:
    // The filter and display options of the window.
    OnlineFilter filter = OnlineFilter::Off;
    bool slotted = false;
    std::string comboText;  // the text of the filter combo
    bool engineering = false;

    // Keeps the record and shows it when the filter passes it; true when a row changed.
    bool store(const OnlineDiagRecord& record);
    bool passesIdFilter(const OnlineDiagRecord& record) const;
    // Empties the ring and the rows ("Clear").
    void clear();
    // Shows every kept record again under the current options (a changed filter or display).
    void redisplay();

    int recordCount() const { return recordCount_; }
    const OnlineDiagRecord& record(int k) const;  // k-th oldest kept record
    const std::deque<OnlineCells>& rows() const { return rows_; }
    int rowsInUse() const { return static_cast<int>(rows_.size()); }
    // The rows the grid shows: at least the base rows, empty below the used ones.
    int gridRows() const { return std::max(kOnlineBaseRows, rowsInUse()); }
    // Rows removed at the top since the last clear (the grid scrolls them away).
    int64_t rowsDropped() const { return rowsDropped_; }

  private:
    void showRow(const OnlineDiagRecord& record);
    void clearRows();

    std::vector<OnlineDiagRecord> ring_ = std::vector<OnlineDiagRecord>(kOnlineRingSize);
    int nextRecordIndex_ = 0, oldestRecordIndex_ = 0, recordCount_ = 0;
    std::deque<OnlineCells> rows_;
    std::deque<int32_t> rowUnits_;
    double rowCounter_ = 0;
    int64_t rowsDropped_ = 0;
};

// ---- The window's link and requests ----

inline constexpr int32_t kNvxDiagPort = 47802;
inline constexpr int kOnlineResends = 3;
inline constexpr int kOnlineResponseMs = 1500;

enum OnlineState : int32_t {
    kOnReceiving = 0,
    kOnReadingSettings = 1,
    kOnSettingsArrived = 2,
    kOnLockState = 5,
    kOnStopping = 6,
};

class OnlineHost {
  public:
    virtual ~OnlineHost() = default;
    virtual void startResponseTimer(int intervalMs) = 0;
    virtual void stopResponseTimer() = 0;
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    virtual void closeWindow() = 0;
    // Opens the current-settings window for the local modem with this window registered.
    virtual void fetchCurrentParms() = 0;
    virtual void showLocalId(const VersionInfo& version) = 0;
    virtual void showNvxButtons(bool visible, bool enabled) = 0;
    virtual void fillFilterCombo() = 0;
    virtual void recordDecoded(const OnlineDiagRecord& record) = 0;
    virtual void decodeFailed() = 0;
};

class OnlineLogic {
  public:
    OnlineLogic(OnlineHost& host, classComm& port) : host_(host), port_(&port) {}

    bool pause = false;    // checkPause
    bool dmpMode = false;  // checkDmpMode

    // Load registers `window` with the port for what its link delivers; false when a TCP port did
    // not open (the window closes).
    bool load(CommCallbacks* window);
    bool activate();
    void updateParms(bool parmsWereFound);
    void dmpModeClicked(bool checked);
    void startNvx(CommCallbacks* window);
    void stopNvx();
    void responseTimeout();
    void rxDmpData(const DmpMessage& message);
    void rxCrLfData(const std::string& line);
    void rxUdpData(const std::string& data, const std::string& peerAddress, int peerPort);
    // Leaves the port, and gives it back the UDP and NVX settings the window changed.
    void unload(CommCallbacks* window);

    OnlineState requestState() const { return requestState_; }
    bool parmsKnown() const { return parmsKnown_; }
    const std::string& nvxHost() const { return nvxHost_; }
    bool nvxLink() const;
    // A request of the window's own awaits its answer (the lock state, the NVX stop). Listening is no
    // run: the window hears whatever line its port works on, and reads the settings of the modem
    // there again once the port's line changed. The response timer that watches a TCP link says
    // nothing of it.
    bool requestUnderWay() const { return requestState_ == kOnLockState || requestState_ == kOnStopping; }

  private:
    void requestCurrentParms();
    bool connectNvx();
    double lookupNvxAddress() const;
    void sendLockState();
    void sendStop();
    void decoded(bool ok, const OnlineDiagRecord& record);
    // Receiving over a TCP link (not NVX): the window only listens, so no request of its own would
    // connect the link again once the modem's end has gone. The response timer watches the link
    // instead, and a link found down is connected as a send would connect it.
    bool watchesTcpLink() const;
    void watchLink();

    OnlineHost& host_;
    QPointer<classComm> port_;
    OnlineState requestState_ = kOnReadingSettings;
    int retryCount_ = 0;
    int intervalMs_ = kOnlineResponseMs;
    bool parmsKnown_ = false;
    bool nvxOverridden_ = false;
    bool udpOverridden_ = false;
    std::string nvxHost_;
    int16_t lastPortNumber_ = 0;
    std::string lastRemoteHost_, lastHostAddress_;
    // The port's UDP settings when the window loaded.
    std::string savedUdpHost_;
    int32_t savedUdpRemotePort_ = 0, savedUdpLocalPort_ = 0;
};

}  // namespace tgx
