/*
 * Drives the request cycle as a state machine over requestState, moved by messages, timer ticks
 * and DSR changes. State 0 is idle, 1 and 2 wait for the settings and the activation after them, 3
 * reads a device 0 dump, 4/5, 6/7 and 8/9 are the acknowledgement and text phases of DIAG, EXT1
 * and EXT2, and 10 and 11 follow DSR going and returning. A request made outside state 0 only sets
 * its pending flag, which endRequest takes up later. Results land in unitRecords, record 0 for the
 * local unit, and displayUnit shows them from there.
 */
#include "diagnostics/microscada_logic.h"

#include <QPointer>
#include <algorithm>
#include <string_view>

#include "core/devicelists.h"
#include "core/diagidlist.h"
#include "core/replies.h"
#include "diagnostics/diagconv.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int kDevice0MinLastIndex = 36;

bool contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

bool isTextReply(int opcode) {
    return opcode == kTextOpcode || opcode == kOtherTextOpcode;
}

}  // namespace

bool MicroScadaLogic::nvx() const {
    return port_.GetWorkingTcpUseNvxPort();
}

// Null when the index is out of range. The pointer is into the vector and goes stale once
// fillRemoteIdList rebuilds it or unload clears it.
ScadaUnitRecord* MicroScadaLogic::record(int index) {
    if (index < 0 || index >= static_cast<int>(unitRecords.size())) return nullptr;
    return &unitRecords[static_cast<size_t>(index)];
}

void MicroScadaLogic::load() {
    clicksEnabled = listReady = parmsRequested = false;
    diagPending = ext1Pending = ext2Pending = false;
    // Not idle from the start, so requests made before the settings arrive are kept as pending
    // instead of being sent.
    requestState = 1;
    host_.incrementTestNumber(false);
}

void MicroScadaLogic::activate() {
    const bool ip = port_.GetWorkingTcpUseIpPort() || port_.GetWorkingTcpUseNvxPort();
    // On an IP or NVX link the port's own interval counts only when it is longer: 4000 gives 4000
    // ms, 800 still gives 1500.
    responseIntervalMs =
        ip && port_.ipResponseInterval > kScadaResponseMs ? port_.ipResponseInterval : kScadaResponseMs;
    nvxUnitAddress = nvx() ? -1 : 0;
    QPointer<classComm> port(&port_);
    port_.OverrideDmpSettings();
    // The guard covers the port being deleted during the call; port_ would then dangle.
    if (!port) return;
    if (port_.portNumber != lastPortNumber) {
        lastPortNumber = port_.portNumber;
        parmsRequested = false;
    }
    if (!port_.GetDSR()) {
        if (!port_.RetryFailureTold())
            MsgBox("Make sure Modem is Connected to Serial Cable and Power is Applied!");
        requestState = 0;
        host_.closeWindow();
        return;
    }
    // The first pass asks for the settings and leaves state 1. With the window in front,
    // updateParms then activates again, and that second pass goes idle and starts whatever waited.
    if (parmsRequested)
        endRequest();
    else
        requestCurrentSettings();
    // Filling the combo can change its selection; showSelectedUnit ignores such changes while this
    // is false.
    listReady = false;
    fillRemoteIdList();
    listReady = true;
}

void MicroScadaLogic::requestCurrentSettings() {
    requestState = 1;
    parmsRequested = true;
    host_.requestCurrentSettings();
}

void MicroScadaLogic::updateParms(bool parmsWereFound) {
    if (!parmsWereFound || (requestState != 1 && requestState != 11)) {
        endRequest();
        return;
    }
    scadaParms = currentParms;
    // The local unit's lines are known from now on, whether or not the remote list is rebuilt at
    // the activation that follows: its record would otherwise keep the value taken before the
    // settings arrived.
    if (ScadaUnitRecord* local = record(0)) {
        local->configKnown = true;
        local->ioConfig = scadaParms.Device0Parms.externalIo;
    }
    // A widget changed from code may report a click; with this off outputClicked drops it, so no
    // EXT command goes out.
    clicksEnabled = false;
    host_.showLocalId(scadaParms.VersionInfo);
    clicksEnabled = true;
    requestState = 2;
    if (host_.isActiveChild()) host_.activateAgain();
}

bool MicroScadaLogic::selectUnit(int& opcode) {
    if (host_.localSelected()) {
        recordIndex = 0;
        unitAddress = 0;
        opcode = kTextOpcode;
    } else {
        IdComboList& list = host_.remoteIds();
        const int index = list.currentIndex();
        if (index < 0) return false;
        // Record 0 is the local unit, so list item 0 belongs to record 1.
        recordIndex = static_cast<int16_t>(index + 1);
        const auto id = WireDecimal<int32_t>(list.itemText(index));
        unitAddress = id.value_or(0);
        opcode = kOtherTextOpcode;
    }
    ScadaUnitRecord* r = record(recordIndex);
    if (!r) return false;
    r->values.unitId = host_.localSelected() ? host_.localIdField() : unitAddress;
    return true;
}

void MicroScadaLogic::send(const std::string& command, int opcode) {
    SendDmpCommand(port_, command, nvx() ? nvxUnitAddress : unitAddress, static_cast<int16_t>(opcode));
}

void MicroScadaLogic::requestDevice0() {
    device0List.clear();
    send("DEV00NOVPARD", kTextOpcode);
    requestState = 3;
    retryCount = 0;
    host_.startResponseTimer(responseIntervalMs);
    replyText.clear();
}

void MicroScadaLogic::requestDiags(bool clearFirst) {
    if (requestState != 0) {
        diagPending = true;
        return;
    }
    if (clearFirst) clearDisplay();
    host_.stopResponseTimer();
    int opcode = 0;
    if (!selectUnit(opcode)) {
        diagPending = false;
        return;
    }
    ScadaUnitRecord& r = *record(recordIndex);
    // If DIAG goes unanswered, the unit shows dashes rather than its earlier values.
    r.valuesValid = false;
    if (r.configKnown) {
        replyText.clear();
        send("DIAG", opcode);
        // No acknowledgement is awaited on NVX, so the cycle starts in the text phase there.
        requestState = nvx() ? 5 : 4;
        retryCount = 0;
        host_.startResponseTimer(responseIntervalMs);
        diagPending = false;
    } else {
        requestDevice0();
        // The dump ends in endRequest, which finds this flag and sends the DIAG that could not go
        // out yet.
        diagPending = true;
    }
    host_.setBusyPointer(true);
}

void MicroScadaLogic::requestOutput(int line) {
    bool& pending = line == 1 ? ext1Pending : ext2Pending;
    if (requestState != 0) {
        pending = true;
        return;
    }
    host_.stopResponseTimer();
    int opcode = 0;
    if (!selectUnit(opcode)) {
        pending = false;
        return;
    }
    // S for a ticked box, C for a clear one, read as the command is built: a request that waited
    // sends what the box shows by then.
    const std::string command =
        std::string(line == 1 ? "EXT1" : "EXT2") + (host_.outputChecked(line) ? "S" : "C");
    if (record(recordIndex)->configKnown) {
        send(command, opcode);
        requestState = line == 1 ? (nvx() ? 7 : 6) : (nvx() ? 9 : 8);
        retryCount = 0;
        host_.startResponseTimer(responseIntervalMs);
        pending = false;
    } else {
        requestDevice0();
        pending = true;
    }
    host_.setBusyPointer(true);
}

void MicroScadaLogic::endRequest() {
    requestState = 0;
    host_.setBusyPointer(false);
    // Each flag is cleared before its request starts. With EXT1 and DIAG waiting on a serial link,
    // EXT1 goes out and moves the state to 6, so requestDiags merely sets its flag again and waits
    // for the next call.
    if (ext1Pending) {
        ext1Pending = false;
        requestExt1Output();
    }
    if (ext2Pending) {
        ext2Pending = false;
        requestExt2Output();
    }
    if (diagPending) {
        diagPending = false;
        requestDiags(true);
    }
}

void MicroScadaLogic::rxDmpData(const DmpMessage& message) {
    const int opcode = message.opCode;
    if (opcode == kRestartOpcode) {
        if (host_.isActiveChild())
            requestCurrentSettings();
        else
            parmsRequested = false;
        return;
    }
    ScadaUnitRecord* r = record(recordIndex);
    switch (requestState) {
        case 3:
            if (!isTextReply(opcode)) return;
            host_.stopResponseTimer();
            // Text left over is kept and the next message is appended to it; an empty result means
            // the dump is complete.
            replyText = ParseDeviceDump(device0List, replyText + message.data, 0, kDevice0MinLastIndex);
            if (!replyText.empty()) {
                host_.startResponseTimer(responseIntervalMs);
                return;
            }
            ApplyDev0List(scadaParms, device0List);
            if (r) {
                r->configKnown = true;
                r->ioConfig = scadaParms.Device0Parms.externalIo;
            }
            endRequest();
            return;
        case 4:
        case 6:
        case 8:
            if (opcode != kAck) return;
            host_.stopResponseTimer();
            // The even states wait for the acknowledgement; adding one gives the matching text
            // state: 4 to 5, 6 to 7, 8 to 9.
            ++requestState;
            host_.startResponseTimer(responseIntervalMs);
            if (requestState == 5) replyText.clear();
            return;
        case 5:
            if (!isTextReply(opcode)) return;
            host_.stopResponseTimer();
            replyText += message.data;
            // The reply may come in several messages, so the collected text is parsed from its
            // start with each one until it is whole.
            if (!r || !ParseDiagUnitReply(r->values, replyText)) {
                host_.startResponseTimer(responseIntervalMs);
                return;
            }
            r->valuesValid = true;
            displayUnit(recordIndex);
            endRequest();
            return;
        case 7:
        case 9:
            if (isTextReply(opcode)) outputReply(requestState == 7 ? 1 : 2, message.data);
            return;
        default:
            return;
    }
}

void MicroScadaLogic::outputReply(int line, const std::string& data) {
    ScadaUnitRecord* r = record(recordIndex);
    if (contains(data, ":Ok") || contains(data, " Ok")) {
        // accepted
    } else if (contains(data, "Not an output")) {
        if (r)
            r->ioConfig =
                static_cast<int16_t>(r->ioConfig & ~(line == 1 ? kExt1OutputFlag : kExt2OutputFlag));
    } else {
        return;
    }
    if (line == 1 && r && (r->ioConfig & kExt2OutputFlag)) {
        host_.stopResponseTimer();
        requestState = 0;
        requestExt2Output();
        return;
    }
    requestState = 0;
    requestDiags(false);
}

void MicroScadaLogic::responseTimeout() {
    host_.stopResponseTimer();
    // Sending again sets retryCount to 0, so the count is saved here and put back one higher. With
    // 3 retries an unanswered command goes out four times, and the fourth timeout gives up.
    const int16_t tries = retryCount;
    auto resend = [this, tries](bool count) {
        const int32_t state = requestState;
        requestState = 0;
        if (state == 4 || state == 5)
            requestDiags(false);
        else if (state == 6 || state == 7)
            requestExt1Output();
        else
            requestExt2Output();
        retryCount = static_cast<int16_t>(tries + 1);
        if (count) host_.incrementTestNumber(true);
    };
    switch (requestState) {
        case 3:
            if (tries < kScadaRetries) {
                requestDevice0();
                retryCount = static_cast<int16_t>(tries + 1);
                host_.incrementTestNumber(true);
            } else {
                requestState = 0;
                MsgBox("Unit not responding with Device 0!", MsgButtons::Ok, MsgIcon::Critical, "Error");
                host_.closeWindow();
            }
            return;
        case 4:
        case 6:
        case 8:
            if (tries < kScadaRetries)
                resend(true);
            else
                endRequest();
            return;
        case 5:
        case 7:
        case 9:
            if (tries < kScadaRetries) {
                resend(false);
                host_.startResponseTimer(responseIntervalMs);
            } else {
                endRequest();
            }
            return;
        case 11:
            // Five ticks are only counted and the sixth reads the settings: 9 s at 1500 ms each.
            if (tries < kScadaDsrTicks) {
                retryCount = static_cast<int16_t>(tries + 1);
                host_.startResponseTimer(responseIntervalMs);
            } else {
                requestCurrentSettings();
            }
            return;
        default:
            return;
    }
}

void MicroScadaLogic::rxDsrChange(bool dsrFlag) {
    retryCount = 0;
    if (dsrFlag) {
        requestState = 11;
        host_.startResponseTimer(responseIntervalMs);
    } else {
        requestState = 10;
        host_.stopResponseTimer();
    }
}

void MicroScadaLogic::outputClicked(int line) {
    if (!clicksEnabled) return;
    const ScadaUnitRecord* r = record(recordIndex);
    if (r && (r->ioConfig & (line == 1 ? kExt1OutputFlag : kExt2OutputFlag)))
        requestOutput(line);
    else
        endRequest();
}

void MicroScadaLogic::displayUnit(int index) {
    if (!parmsRequested) return;
    const ScadaUnitRecord* r = record(index);
    if (!r) return;
    clicksEnabled = false;
    host_.showUnitId(std::to_string(r->values.unitId));
    if (r->valuesValid) {
        for (int line : {1, 2}) {
            const int16_t value = line == 1 ? r->values.ext1 : r->values.ext2;
            // An output shows its state and an enabled box, ticked when the value reads as
            // grounded; an input shows volts and a disabled box.
            if (r->ioConfig & (line == 1 ? kExt1OutputFlag : kExt2OutputFlag)) {
                host_.showExt(line, FormatAnalogInputState(value));
                host_.setOutputBox(line, IsAnalogInputGrounded(value), true);
            } else {
                host_.showExt(line, FormatAnalogVolts(value));
                host_.setOutputBox(line, false, false);
            }
        }
    } else {
        clearDisplay();
    }
    clicksEnabled = true;
}

void MicroScadaLogic::clearDisplay() {
    clicksEnabled = false;
    host_.showUnitId("-");
    for (int line : {1, 2}) {
        host_.showExt(line, "---- V");
        host_.setOutputBox(line, false, false);
    }
    clicksEnabled = true;
}

void MicroScadaLogic::showSelectedUnit() {
    if (!listReady) return;
    displayUnit(host_.localSelected() ? 0 : host_.remoteIds().currentIndex() + 1);
}

void MicroScadaLogic::fillRemoteIdList() {
    IdComboList& list = host_.remoteIds();
    const auto localId = static_cast<int16_t>(host_.localIdField());
    bool changed = false;
    if (localId != lastLocalId) {
        lastLocalId = localId;
        changed = true;
    }
    if (list.count() == 0) changed = true;
    const int count = std::min<int>(diagIdList.diagIdCount, kDiagIdEntries);
    // i walks the known IDs and k the combo, which leaves out the local ID: with IDs 1, 2, 3 and
    // local ID 2, ID 3 is compared with item 1.
    for (int i = 0, k = 0; !changed && i < count; ++i) {
        const auto id = static_cast<int16_t>(diagIdList.entries[static_cast<size_t>(i)].id);
        if (id == localId) continue;
        if (k >= list.count() || WireDecimal<int32_t>(list.itemText(k)).value_or(-1) != id) changed = true;
        ++k;
    }
    if (!changed) return;

    int index = list.currentIndex();
    clearDisplay();
    while (list.count() > 0) list.removeItem(list.count() - 1);
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<int16_t>(diagIdList.entries[static_cast<size_t>(i)].id);
        if (id != localId) AddIdToCombo(list, id, false);
    }
    const int items = list.count();
    // Keeps the selected position where it can: position 4 with 3 items left becomes 2. For an
    // empty combo the index ends at 0, and the last test selects nothing.
    if (index >= 0 && index >= items) index = items - 1;
    if (index < 0) index = 0;
    // What was learnt about remote units is dropped, since a position may now stand for another
    // ID; their device 0 is read again before the next command.
    unitRecords.assign(static_cast<size_t>(items) + 1, ScadaUnitRecord{});
    unitRecords[0].configKnown = true;
    unitRecords[0].ioConfig = scadaParms.Device0Parms.externalIo;
    if (index < items) list.setCurrentIndex(index);
}

}  // namespace tgx
