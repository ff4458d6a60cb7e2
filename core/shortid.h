// Short IDs, the unit addresses of a network: the limits of an ID entry field, the check with its
// refusal messages, the ID combo boxes, the IP address listed for an ID and the two layout-version
// checks of a modem.
#pragma once

#include <cstdint>
#include <string>

#include "core/diagidlist.h"
#include "core/features.h"
#include "core/radioparms.h"

namespace tgx {

// Limits a numeric entry field (NumMax, MaxLength) to the IDs the modem accepts.
template <typename Field>
void SetupIdField(Field& idField, const VersionInfo& version) {
    const bool extended = SupportsExtendedShortId(version);
    idField.setNumMax(extended ? 1023 : 254);
    idField.setMaxLength(extended ? 4 : 3);
}

// 1..maxId without 255; shows why an ID is refused when asked to.
bool ValidateShortId(int16_t id, int16_t maxId, bool showMessage);

// What the ID routines need of a combo box, so they are tested without widgets (the windows adapt a
// real one, windowbase/comboboxes.h). Texts are Latin-1.
class IdComboList {
  public:
    virtual ~IdComboList() = default;
    virtual int count() const = 0;
    virtual std::string itemText(int index) const = 0;
    virtual int currentIndex() const = 0;  // -1: none
    virtual void setCurrentIndex(int index) = 0;
    virtual void addItem(const std::string& text, int32_t data) = 0;
    virtual void removeItem(int index) = 0;
};

// Adds a valid ID (up to 1023, whatever the firmware) not yet listed; selects the ID's item in
// any case. True when it was added.
bool AddIdToCombo(IdComboList& idCombo, int16_t id, bool showMessage);
// Removes the ID's item and keeps the selection at the same position. True when it was there.
bool RemoveIdFromCombo(IdComboList& idCombo, int16_t id);

// The IPv4 address listed for the ID (an unsigned 32-bit value), -1 when none.
double FindIpAddressForId(const DiagIdList& idList, int32_t id);

// Whether this program can program the modem's parameter and radio layouts.
bool IsParmsVerSupported(const VersionInfo& version, const ListInfo& list);
bool IsRadioVerSupported(const VersionInfo& version, const ListInfo& list);

}  // namespace tgx
