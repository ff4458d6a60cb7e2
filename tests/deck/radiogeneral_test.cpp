// The range selector.
#include "deck/radiogeneral.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <climits>
#include <string>
#include <vector>

#include "deck/deck_fixture.h"
#include "deck/deckmodels.h"
#include "util/numtext.h"
#include "windowbase/comboboxes.h"

using namespace tgx;

namespace {

// A list that records every selection set on it.
class FakeList final : public ComboList {
  public:
    struct Item {
        std::string text;
        int32_t data;
    };
    std::vector<Item> items;
    int selected = -1;
    std::vector<int> selections;

    int currentIndex() const override { return selected; }
    void setCurrentIndex(int index) override {
        // An index outside the list clears the selection, but the raw index is still recorded, so
        // selections counts calls and not successful changes.
        selected = index >= 0 && index < count() ? index : -1;
        selections.push_back(index);
    }
    int count() const override { return static_cast<int>(items.size()); }
    int32_t itemData(int index) const override { return items.at(static_cast<size_t>(index)).data; }
    void clear() override {
        items.clear();
        // Clearing drops the selection without recording it, so a refill leaves entries just for
        // its setCurrentIndex calls.
        selected = -1;
    }
    void insertItem(int position, const std::string& text, int32_t data) override {
        // Inserting selects nothing here, unlike QComboBox, which makes the first item put into an
        // empty list current. The position must lie between 0 and count().
        items.insert(items.begin() + position, Item{text, data});
    }
    std::vector<int32_t> data() const {
        std::vector<int32_t> out;
        for (const Item& i : items) out.push_back(i.data);
        return out;
    }
};

class RangeCombo : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        test::AllPlans();
    }
};

TEST_F(RangeCombo, ListsTheOfferedRangesAscending) {
    const std::vector<std::vector<int32_t>> expected = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, {4, 5, 6, 7, 9}, {4, 5}, {3, 5}, {4, 5}};
    for (int t = 0; t < kDeckTypeCount; ++t) {
        FakeList list;
        FillRangeCombo(list, t);
        EXPECT_EQ(list.data(), expected[static_cast<size_t>(t)]) << t;
        EXPECT_EQ(list.selected, -1);  // no selection before, none after
        EXPECT_TRUE(list.selections.empty());
    }
    // Index 4 holds range 9, so the text has to come from the range number and not from the
    // position.
    FakeList q620;
    FillRangeCombo(q620, 1);
    EXPECT_EQ(q620.items[4].text, "9");
}

TEST_F(RangeCombo, UnknownDeckTypesListEveryRange) {
    for (int t : {5, -1}) {
        FakeList list;
        FillRangeCombo(list, t);
        EXPECT_EQ(list.data(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

TEST_F(RangeCombo, KeepsTheRangeOrMovesToTheNextOffered) {
    struct Case {
        int fromDeck, fromRange, toDeck;
        // Deck type 1 offers 4, 5, 6, 7 and 9, so range 2 moves up to 4 and range 8 to 9. Nothing
        // on deck type 2 lies above range 9, so the highest one, 5, is taken.
        int32_t expected;
    } cases[] = {{0, 2, 1, 4}, {0, 8, 1, 9}, {1, 9, 2, 5}, {0, 5, 3, 5}, {1, 6, 0, 6}, {0, 0, 3, 3}};
    for (const Case& c : cases) {
        FakeList list;
        FillRangeCombo(list, c.fromDeck);
        // The selection is planted directly, bypassing setCurrentIndex, so the single entry
        // counted below stems from the second fill.
        for (int i = 0; i < list.count(); ++i)
            if (list.itemData(i) == c.fromRange) list.selected = i;
        FillRangeCombo(list, c.toDeck);
        ASSERT_GE(list.selected, 0);
        EXPECT_EQ(list.itemData(list.selected), c.expected)
            << c.fromDeck << "/" << c.fromRange << " -> " << c.toDeck;
        EXPECT_EQ(list.selections.size(), 1u);  // the selection event is raised once
    }
}

TEST_F(RangeCombo, RaisesTheComboBoxSelectionEvent) {
    QComboBox box;
    QComboBoxList list(box);
    FillRangeCombo(list, 0);
    box.setCurrentIndex(2);
    int32_t chosen = -1;
    // Connected after the first fill and selection, so that just the refill reports here. Index
    // -1, which a box sends when it is cleared, carries no item and is skipped.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&](int index) {
        if (index >= 0) chosen = box.itemData(index).toInt();
    });
    FillRangeCombo(list, 2);  // range 2 is gone: range 4 is chosen
    EXPECT_EQ(chosen, 4);
}

TEST_F(RangeCombo, AnEmptyListKeepsNoSelection) {
    FakeList list;
    FillRangeCombo(list, 0);
    list.selected = 3;
    // Deck type 1 now offers nothing, so there is no higher or highest range to fall back on for
    // the earlier choice, range 3.
    rangeAvailable[1] = {};
    FillRangeCombo(list, 1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected, -1);
}

}  // namespace
