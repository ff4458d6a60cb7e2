// The edits of the Diagnostic IDs and Alarms window on its copy of the tables: adding, refusing,
// deleting, the default entry, the clamp of the limits and the commit.
#include <gtest/gtest.h>

#include "diagnostics/formdiagfilt_logic.h"
#include "platform/msgbox.h"

namespace tgx::test {

namespace {

// Fixture for the window's logic. Edits stay in the logic object until they are committed, while
// loading and committing go through the globals diagIdList and diagAlarmLimits.
class DiagFiltLogicTest : public ::testing::Test {
  protected:
    // The globals outlive each test, so they are put back to their defaults; otherwise a committed
    // list would leak into the next test.
    void TearDown() override {
        diagIdList = DiagIdList{};
        diagAlarmLimits = DiagAlarmLimits{};
    }
    // Leaves three entries in insertion order with the last one selected. A failed ASSERT here
    // returns only from this helper, and the calling test goes on.
    void addAll() {
        ASSERT_TRUE(logic.add(12, 1));
        ASSERT_TRUE(logic.add(5, 2));
        ASSERT_TRUE(logic.add(300, 3));
    }
    std::vector<DiagFiltEntry> list(std::initializer_list<std::pair<int, double>> items) {
        std::vector<DiagFiltEntry> v;
        for (auto [id, a] : items) v.push_back({static_cast<int16_t>(id), a});
        return v;
    }

    ScriptedMessageBoxes boxes;
    DiagFiltLogic logic;
};

}  // namespace

TEST_F(DiagFiltLogicTest, AddsInOrderAndAListedIdTakesTheNewAddress) {
    addAll();
    EXPECT_EQ(logic.entries, list({{12, 1}, {5, 2}, {300, 3}}));
    EXPECT_EQ(logic.selected, 2);
    // Cleared so that the check below proves the second add sets it, not the three before. ID 5
    // keeps its place at index 1, takes address 9 and becomes the selection.
    logic.dataChanged = false;
    EXPECT_TRUE(logic.add(5, 9));
    EXPECT_EQ(logic.entries, list({{12, 1}, {5, 9}, {300, 3}}));
    EXPECT_EQ(logic.selected, 1);
    EXPECT_TRUE(logic.dataChanged);
}

TEST_F(DiagFiltLogicTest, RefusedIdChangesNothing) {
    addAll();
    // The selection is moved off the last entry so that a refusal which touched it would show.
    // Each of the three refused IDs raises one message box.
    logic.select(0);
    logic.dataChanged = false;
    EXPECT_FALSE(logic.add(255, 77));
    EXPECT_FALSE(logic.add(0, 77));
    EXPECT_FALSE(logic.add(1024, 77));
    EXPECT_EQ(logic.entries, list({{12, 1}, {5, 2}, {300, 3}}));
    EXPECT_EQ(logic.selected, 0);
    EXPECT_FALSE(logic.dataChanged);
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "An ID of 255 is an Invalid Short ID!");
    EXPECT_EQ(boxes.shown()[2].text, "An ID of 1024 is too Large of a Short ID!");
}

TEST_F(DiagFiltLogicTest, DeleteRemovesExactlyThatIdWithItsAddress) {
    addAll();
    logic.select(0);  // the selection is elsewhere: the ID named goes, not the selected one
    logic.remove(5);
    EXPECT_EQ(logic.entries, list({{12, 1}, {300, 3}}));
    logic.remove(300);
    EXPECT_EQ(logic.entries, list({{12, 1}}));
    logic.remove(77);  // not listed
    EXPECT_EQ(logic.entries, list({{12, 1}}));
    logic.remove(12);
    EXPECT_TRUE(logic.entries.empty());
    // An empty list has no selection, marked by -1.
    EXPECT_EQ(logic.selected, -1);
}

// The default is stored as an index, so deleting an entry before it must shift it: ID 300 moves
// from 2 to 1 when ID 12 goes. Deleting the default entry itself steps back by one, and the index
// stays at 0 even for an empty list, unlike the selection.
TEST_F(DiagFiltLogicTest, DefaultFollowsItsEntryAndMovesBackWhenDeleted) {
    addAll();
    logic.select(2);
    logic.makeSelectedDefault();
    EXPECT_EQ(logic.defaultIndex, 2);
    logic.remove(12);
    EXPECT_EQ(logic.defaultIndex, 1);  // still ID 300
    logic.remove(300);
    EXPECT_EQ(logic.defaultIndex, 0);
    logic.remove(5);
    EXPECT_EQ(logic.defaultIndex, 0);
}

// A limit out of range goes to a fixed value inside the range, not to the bound itself: a low RSSI
// of -141 becomes -139. The last value, 8, is in range and stays.
TEST_F(DiagFiltLogicTest, ClampPullsLimitsBackByOneStep) {
    const DiagAlarmLimits c = ClampAlarmLimits({-141, -29, -75, 181, -1, 25, -0.5f, 8});
    EXPECT_EQ(c, (DiagAlarmLimits{-139, -31, -65, 175, 1, 23, 0.1f, 8}));
    // The defaults must pass unchanged, or committing them untouched would alter them.
    EXPECT_EQ(ClampAlarmLimits(kDefaultAlarmLimits), kDefaultAlarmLimits);
}

TEST_F(DiagFiltLogicTest, CommitWritesTheListTheDefaultAndTheClampedLimits) {
    addAll();
    logic.select(1);
    logic.makeSelectedDefault();
    logic.applyEdits({-130, -40, -75, 170, 6.5f, 20, 1.5f, 6});
    EXPECT_EQ(diagIdList.diagIdCount, 3);
    EXPECT_EQ(diagIdList.entries[0].id, 12);
    EXPECT_EQ(diagIdList.entries[2].ipAddress, 3);
    // The slot after the last entry must read as free.
    EXPECT_EQ(diagIdList.entries[3].id, kDiagIdFree);
    EXPECT_EQ(diagIdList.diagDefaultIndex, 1);
    // Equals the address of the default entry, ID 5, which was added with address 2.
    EXPECT_EQ(diagIdList.diagIdZeroAddress, 2);
    EXPECT_EQ(diagAlarmLimits.lowTemperature, -65);
}

// IDs 0 and 255 and the second 7 are dropped, and the first 7 keeps its address 70. Three entries
// before the default go, so its index falls from 5 to 2. The limits are clamped on loading too:
// -150 becomes -139.
TEST_F(DiagFiltLogicTest, LoadLeavesOutWhatTheListCannotHoldWithItsAddress) {
    const std::vector<std::pair<int, double>> file{{7, 70}, {0, 1}, {9, 90}, {7, 71}, {255, 2}, {11, 110}};
    for (size_t i = 0; i < file.size(); ++i)
        diagIdList.entries[i] = {static_cast<uint16_t>(file[i].first), file[i].second};
    diagIdList.diagIdCount = static_cast<int16_t>(file.size());
    diagIdList.diagDefaultIndex = 5;
    diagAlarmLimits = {-150, -40, -70, 170, 6.5f, 20, 1.5f, 6};
    logic.loadFromModule();
    EXPECT_EQ(logic.entries, list({{7, 70}, {9, 90}, {11, 110}}));
    EXPECT_EQ(logic.defaultIndex, 2);  // still ID 11
    EXPECT_EQ(logic.limits.lowRssi, -139);
}

}  // namespace tgx::test
