/*
 * Checks unit IDs, keeps them in combo lists, looks up their addresses and decides which layout
 * versions a modem type may have. An ID is validated before it enters a list, and list items are
 * found by the number in their text, not by their stored data.
 */
#include "core/shortid.h"

#include "core/replies.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

// Text that is no number is skipped; the first of several equal items wins.
int findItem(const IdComboList& combo, int16_t id) {
    for (int i = 0; i < combo.count(); ++i) {
        const auto value = WireDecimal<int32_t>(combo.itemText(i));
        if (value && *value == id) return i;
    }
    return -1;
}

// Type 2 takes layouts up to 1, types 3 and 4 only up to 0; an unlisted type is refused.
bool versionSupported(int32_t modemTypeCode, int16_t layoutVersion) {
    switch (modemTypeCode) {
        case 2:
            return layoutVersion <= 1;
        case 3:
        case 4:
            return layoutVersion <= 0;
        default:
            return false;
    }
}

}  // namespace

bool ValidateShortId(int16_t id, int16_t maxId, bool showMessage) {
    if (id > maxId) {
        if (showMessage) MsgBox("An ID of " + std::to_string(id) + " is too Large of a Short ID!");
        return false;
    }
    // A negative ID addresses no unit, any more than 0 (broadcast) or 255 do.
    if (id <= 0 || id == 255) {
        if (showMessage) MsgBox("An ID of " + std::to_string(id) + " is an Invalid Short ID!");
        return false;
    }
    return true;
}

bool AddIdToCombo(IdComboList& idCombo, int16_t id, bool showMessage) {
    bool ok = ValidateShortId(id, 1023, showMessage);
    if (ok && findItem(idCombo, id) >= 0) ok = false;
    if (ok) idCombo.addItem(std::to_string(id), id);
    // This runs for refused IDs too: a duplicate gets its existing item selected, while an ID not
    // in the list leaves the selection alone.
    if (const int at = findItem(idCombo, id); at >= 0) idCombo.setCurrentIndex(at);
    return ok;
}

bool RemoveIdFromCombo(IdComboList& idCombo, int16_t id) {
    int selected = idCombo.currentIndex();
    const int at = findItem(idCombo, id);
    if (at >= 0) idCombo.removeItem(at);
    // With the last of three items selected (index 2), removing one moves the selection to 1; an
    // emptied list gives -1, none.
    if (selected >= idCombo.count()) selected = idCombo.count() - 1;
    idCombo.setCurrentIndex(selected);
    return at >= 0;
}

// A double holds each unsigned 32-bit address exactly and still leaves -1 free for "none".
double FindIpAddressForId(const DiagIdList& idList, int32_t id) {
    // ID 0 has its own address, whatever it is (0 too); -1 where none is set.
    if (id == 0) return idList.diagIdZeroAddress;
    for (const DiagIdEntry& entry : idList.entries)
        if (static_cast<int16_t>(entry.id) == id) return entry.ipAddress;
    return -1;
}

bool IsParmsVerSupported(const VersionInfo& version, const ListInfo& list) {
    return versionSupported(version.modemTypeCode, list.parmsVer);
}

bool IsRadioVerSupported(const VersionInfo& version, const ListInfo& list) {
    return versionSupported(version.modemTypeCode, list.radioVer);
}

}  // namespace tgx
