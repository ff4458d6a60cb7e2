// Short-ID rules: the entry-field limits, the check with its messages, the ID combo boxes, the IP
// look-up and the layout-version checks.
#include "core/shortid.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/numfield/spinval.h"
#include "platform/msgbox.h"

using namespace tgx;

namespace {

class FakeIdCombo final : public IdComboList {
  public:
    std::vector<std::string> items;
    std::vector<int32_t> data;
    int selected = -1;
    int count() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items[static_cast<size_t>(index)]; }
    int currentIndex() const override { return selected; }
    void setCurrentIndex(int index) override { selected = index; }
    void addItem(const std::string& text, int32_t value) override {
        items.push_back(text);
        data.push_back(value);
    }
    // Both vectors lose the entry before the selection is looked at, because count() reads items.
    // A selection past the new end moves to the last item, or to -1 when the list has become
    // empty: 0 - 1 = -1. Otherwise it keeps its number, even if another item now stands there.
    void removeItem(int index) override {
        items.erase(items.begin() + index);
        data.erase(data.begin() + index);
        if (selected >= count()) selected = count() - 1;
    }
};

// Holds the type code at 2, so firmware is the only input that varies between calls.
VersionInfo gx(double firmware) {
    VersionInfo v;
    v.modemTypeCode = 2;
    v.firmwareVersion = firmware;
    return v;
}

}  // namespace

TEST(ShortId, EntryFieldLimits) {
    Spinval field;
    SetupIdField(field, gx(210));
    EXPECT_EQ(field.NumMax(), 1023);
    EXPECT_EQ(field.MaxLength(), 4);
    // The same field is set up again, so the second call has to overwrite the wider limits: 209 is
    // just below 210 and brings 1023 down to 254.
    SetupIdField(field, gx(209));
    EXPECT_EQ(field.NumMax(), 254);
    EXPECT_EQ(field.MaxLength(), 3);
}

TEST(ShortId, ValidateWithMessages) {
    struct Case {
        int16_t id, maxId;
        bool valid;
        const char* message;
    };
    // The maximum itself passes, and so does 256, while 255 is refused even under a maximum of
    // 1023. Zero and negative IDs get the Invalid text, IDs above the maximum the too Large one.
    const Case cases[] = {
        {1, 254, true, nullptr},
        {254, 254, true, nullptr},
        {256, 1023, true, nullptr},
        {1023, 1023, true, nullptr},
        {255, 1023, false, "An ID of 255 is an Invalid Short ID!"},
        {0, 254, false, "An ID of 0 is an Invalid Short ID!"},
        {-3, 254, false, "An ID of -3 is an Invalid Short ID!"},
        {300, 254, false, "An ID of 300 is too Large of a Short ID!"},
        {1024, 1023, false, "An ID of 1024 is too Large of a Short ID!"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case starts with no boxes. The silent call comes first, so that
        // its empty check cannot see the box of the second call.
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(ValidateShortId(c.id, c.maxId, false), c.valid) << c.id;
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(ValidateShortId(c.id, c.maxId, true), c.valid) << c.id;
        if (c.message) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.message);
            EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::None);
            EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::Ok);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
    }
}

TEST(ShortId, ComboAddAndRemove) {
    ScriptedMessageBoxes boxes;
    FakeIdCombo combo;
    combo.addItem("x", 0);  // no number: equals no ID
    EXPECT_TRUE(AddIdToCombo(combo, 5, true));
    EXPECT_TRUE(AddIdToCombo(combo, 600, true));  // above a 254 modem's limit, still accepted here
    EXPECT_EQ(combo.items, (std::vector<std::string>{"x", "5", "600"}));
    EXPECT_EQ(combo.data.back(), 600);
    EXPECT_EQ(combo.selected, 2);
    EXPECT_FALSE(AddIdToCombo(combo, 5, true));  // already there: selected, not added
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(combo.count(), 3);
    // Only the text changes; data[1] stays 5. The removal of 255 further down therefore finds its
    // item by text.
    combo.items[1] = "255";
    EXPECT_FALSE(AddIdToCombo(combo, 255, false));  // invalid, but its item is still selected
    EXPECT_EQ(combo.selected, 1);
    EXPECT_TRUE(boxes.shown().empty());

    EXPECT_FALSE(RemoveIdFromCombo(combo, 7));
    EXPECT_EQ(combo.selected, 1);
    EXPECT_TRUE(RemoveIdFromCombo(combo, 255));
    EXPECT_EQ(combo.items, (std::vector<std::string>{"x", "600"}));
    EXPECT_EQ(combo.selected, 1);  // the same position, now the next item
    EXPECT_TRUE(RemoveIdFromCombo(combo, 600));
    EXPECT_EQ(combo.selected, 0);
    FakeIdCombo single;
    single.addItem("9", 9);
    single.selected = 0;
    EXPECT_TRUE(RemoveIdFromCombo(single, 9));
    EXPECT_EQ(single.count(), 0);
    EXPECT_EQ(single.selected, -1);
}

TEST(ShortId, IpAddressLookUp) {
    DiagIdList list;
    EXPECT_EQ(FindIpAddressForId(list, 0), -1);  // no address set for ID 0
    EXPECT_EQ(FindIpAddressForId(list, 1023), -1);
    EXPECT_EQ(FindIpAddressForId(list, -1), -1);  // free entries hold 65535, which is no ID
    list.entries[3] = {12, 167772161.0};
    // A second entry for ID 12: the look-up has to stop at entry 3 and not return this 1.0.
    list.entries[9] = {12, 1.0};
    EXPECT_EQ(FindIpAddressForId(list, 12), 167772161.0);
    // This value is above the int32_t maximum of 2147483647, but a double holds it exactly.
    list.diagIdZeroAddress = 3232235777.0;
    EXPECT_EQ(FindIpAddressForId(list, 0), 3232235777.0);
    list.diagIdZeroAddress = 0;  // an address like any other: ID 0 is not unlisted
    EXPECT_EQ(FindIpAddressForId(list, 0), 0);
}

TEST(ShortId, LayoutVersions) {
    struct Case {
        int32_t type;
        int16_t version;
        bool supported;
    };
    for (const Case& c : {Case{2, 1, true}, Case{2, 2, false}, Case{3, 0, true}, Case{3, 1, false},
                          Case{4, 0, true}, Case{4, 1, false}, Case{1, 0, false}, Case{5, -1, false}}) {
        VersionInfo v;
        v.modemTypeCode = c.type;
        ListInfo parms, radio;
        // One version goes into both records, as the two checks are expected to agree: type 2
        // passes with 1, types 3 and 4 with 0.
        parms.parmsVer = c.version;
        radio.radioVer = c.version;
        EXPECT_EQ(IsParmsVerSupported(v, parms), c.supported) << c.type << " " << c.version;
        EXPECT_EQ(IsRadioVerSupported(v, radio), c.supported) << c.type << " " << c.version;
    }
}
