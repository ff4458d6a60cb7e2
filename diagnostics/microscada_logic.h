// The Micro SCADA request cycle: reads the two external I/O lines of the local modem or of a remote
// unit with "DIAG" and switches its outputs with "EXT1S"/"EXT1C"/"EXT2S"/"EXT2C", one request at
// a time on the primary port. Whether a line is an output is learnt from the unit's device 0
// "External IO" value: the local unit's from its current settings, a remote unit's from a
// "DEV00NOVPARD" dump read before its first command. Requests made while one is outstanding wait,
// at most one per kind, and start in the order output 1, output 2, DIAG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/parmlists.h"
#include "core/radioparms.h"
#include "core/shortid.h"
#include "diagnostics/diagreplies.h"
#include "link/messagestores.h"

namespace tgx {

class classComm;

struct ScadaUnitRecord {
    DiagValues values;
    bool configKnown = false;
    bool valuesValid = false;
    int16_t ioConfig = 48;  // flag 16: I/O 1 is an output, flag 32: I/O 2; both until known
};

inline constexpr int16_t kExt1OutputFlag = 16;
inline constexpr int16_t kExt2OutputFlag = 32;
inline constexpr int kScadaResponseMs = 1500;
inline constexpr int kScadaRetries = 3;
// Ticks of the response timer after DSR came back before the settings are read again.
inline constexpr int kScadaDsrTicks = 5;

// What the cycle asks of its window.
class MicroScadaHost {
  public:
    virtual ~MicroScadaHost() = default;
    virtual void startResponseTimer(int intervalMs) = 0;
    virtual void stopResponseTimer() = 0;
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    // Shows the current-settings window for the local unit, registered to report back.
    virtual void requestCurrentSettings() = 0;
    virtual void closeWindow() = 0;
    // Runs the window's activation again.
    virtual void activateAgain() = 0;
    virtual void setBusyPointer(bool busy) = 0;

    virtual bool localSelected() const = 0;
    virtual IdComboList& remoteIds() = 0;
    virtual bool outputChecked(int line) const = 0;
    virtual int32_t localIdField() const = 0;
    // The local ID field: its limits for the modem's firmware, and the ID.
    virtual void showLocalId(const VersionInfo& version) = 0;
    virtual void showUnitId(const std::string& text) = 0;
    virtual void showExt(int line, const std::string& text) = 0;
    virtual void setOutputBox(int line, bool checked, bool enabled) = 0;
};

class MicroScadaLogic {
  public:
    MicroScadaLogic(MicroScadaHost& host, classComm& port) : host_(host), port_(port) {}

    int32_t requestState = 0;
    int16_t retryCount = 0;
    double nvxUnitAddress = 0;
    int32_t unitAddress = 0;
    int16_t recordIndex = 0;
    std::vector<ScadaUnitRecord> unitRecords;
    std::string replyText;
    ParmList device0List;
    RadioParms scadaParms;
    bool parmsRequested = false;
    bool listReady = false;
    bool clicksEnabled = false;
    bool diagPending = false;
    bool ext1Pending = false;
    bool ext2Pending = false;
    int16_t lastLocalId = 0;
    int16_t lastPortNumber = 0;
    int responseIntervalMs = kScadaResponseMs;

    void load();
    void activate();
    void unload() { unitRecords.clear(); }
    void updateParms(bool parmsWereFound);
    void rxDmpData(const DmpMessage& message);
    // A tick of the response timer that passed the window's gate.
    void responseTimeout();
    void rxDsrChange(bool dsrFlag);

    void requestCurrentSettings();
    void requestDevice0();
    void requestDiags(bool clearFirst);
    void requestExt1Output() { requestOutput(1); }
    void requestExt2Output() { requestOutput(2); }
    void endRequest();
    void outputClicked(int line);

    void displayUnit(int index);
    void clearDisplay();
    void showSelectedUnit();
    void fillRemoteIdList();

  private:
    // Selects the unit of the request; false (nothing is sent) when the remote list has no item.
    bool selectUnit(int& opcode);
    void send(const std::string& command, int opcode);
    void requestOutput(int line);
    void outputReply(int line, const std::string& data);
    ScadaUnitRecord* record(int index);
    bool nvx() const;

    MicroScadaHost& host_;
    classComm& port_;
};

}  // namespace tgx
