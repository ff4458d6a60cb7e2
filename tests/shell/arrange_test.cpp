// Where Tile Vertically and Tile Horizontally put the windows: side by side (one above the other) up
// to three, in a grid past that; whole where the area has the room in some way (fewer lines, another
// order, lines the other way), else each given at least its least size, the room shared by the
// windows' whole sizes; where no tiling holds the least sizes, in more lines running past the area's
// end for it to scroll to; and never over one another.
#include "shell/arrange.h"

#include <gtest/gtest.h>

#include <string>

namespace tgx {
namespace {

struct TileCase {
    const char* what;
    Tiling tiling;
    std::vector<WindowNeed> needs;
    std::vector<QRect> places;
    bool whole = true;  // some tiling holds every window whole
    bool fits = true;   // some tiling holds every window's least size
    int scrollBar = 0;  // what a scroll bar takes across
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.what;
}

class TilePlacesTest : public ::testing::TestWithParam<TileCase> {};

const QRect kArea(0, 0, 600, 400);

TEST_P(TilePlacesTest, PlacesTheWindows) {
    const TileCase& c = GetParam();
    const std::vector<QRect> places = TilePlaces(kArea, c.needs, c.tiling, c.scrollBar);
    EXPECT_EQ(places, c.places);
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j])) << i << j;
        const QSize held = !c.fits   ? c.needs[i].least
                           : c.whole ? c.needs[i].whole.boundedTo(kArea.size())
                                     : c.needs[i].least;
        EXPECT_GE(places[i].width(), held.width()) << i;
        EXPECT_GE(places[i].height(), held.height()) << i;
        // Past the area's end only where the least sizes fit in no way, and then only past its right
        // and bottom, where the area scrolls.
        if (c.fits)
            EXPECT_TRUE(kArea.contains(places[i])) << i;
        else
            EXPECT_TRUE(places[i].left() >= kArea.left() && places[i].top() >= kArea.top()) << i;
    }
}

// A window that needs the same whole as at least.
WindowNeed Plain(QSize size) {
    return {size, size};
}

const WindowNeed kSmall = Plain({100, 100});

INSTANTIATE_TEST_SUITE_P(
    Tiles, TilePlacesTest,
    ::testing::Values(
        TileCase{"OneFillsTheArea", Tiling::SideBySide, {kSmall}, {kArea}},
        TileCase{
            "TwoSideBySide", Tiling::SideBySide, {kSmall, kSmall}, {{0, 0, 300, 400}, {300, 0, 300, 400}}},
        TileCase{"TwoOneAboveTheOther",
                 Tiling::OneAboveTheOther,
                 {kSmall, kSmall},
                 {{0, 0, 600, 200}, {0, 200, 600, 200}}},
        TileCase{"ThreeShareTheWidthToThePixel",
                 Tiling::SideBySide,
                 {kSmall, kSmall, kSmall},
                 {{0, 0, 200, 400}, {200, 0, 200, 400}, {400, 0, 200, 400}}},
        TileCase{"FourInTwoColumns",
                 Tiling::SideBySide,
                 {kSmall, kSmall, kSmall, kSmall},
                 {{0, 0, 300, 200}, {0, 200, 300, 200}, {300, 0, 300, 200}, {300, 200, 300, 200}}},
        TileCase{"FiveTheLastColumnTakesTheRest",
                 Tiling::SideBySide,
                 {kSmall, kSmall, kSmall, kSmall, kSmall},
                 {{0, 0, 300, 200},
                  {0, 200, 300, 200},
                  {300, 0, 300, 134},
                  {300, 134, 300, 133},
                  {300, 267, 300, 133}}},
        // The room goes by the windows' whole widths, not alike: the wide window has the most.
        TileCase{"TheWidthGoesByTheWholeWidths",
                 Tiling::SideBySide,
                 {Plain({350, 100}), kSmall, kSmall},
                 {{0, 0, 382, 400}, {382, 0, 109, 400}, {491, 0, 109, 400}}},
        // Side by side they need 700 of 600: one above the other they fit.
        TileCase{"TooWideSideBySideGoesIntoOneColumn",
                 Tiling::SideBySide,
                 {Plain({350, 150}), Plain({350, 150})},
                 {{0, 0, 600, 200}, {0, 200, 600, 200}}},
        // Two columns fit only with the narrow window alone in the first.
        TileCase{"AnotherOrderWhereTheGivenOneDoesNotFit",
                 Tiling::SideBySide,
                 {Plain({400, 150}), Plain({150, 150}), Plain({400, 150})},
                 {{164, 0, 436, 200}, {0, 0, 164, 400}, {164, 200, 436, 200}}},
        // Side by side their controls would scroll, though they could: one above the other they
        // stand whole.
        TileCase{"OneAboveTheOtherWhereSideBySideWouldCutThem",
                 Tiling::SideBySide,
                 {{{400, 150}, {100, 100}}, {{400, 150}, {100, 100}}},
                 {{0, 0, 600, 200}, {0, 200, 600, 200}}},
        // Tiled one above the other, a window taller than half the area would scroll its fields out of
        // view where side by side both stand whole.
        TileCase{"SideBySideWhereOneAboveTheOtherWouldCutThem",
                 Tiling::OneAboveTheOther,
                 {{{250, 300}, {100, 100}}, {{250, 150}, {100, 100}}},
                 {{0, 0, 300, 400}, {300, 0, 300, 400}}},
        // Neither way can both stand whole: one above the other, each keeps its whole width and
        // scrolls only its lower rows, where side by side the narrower share would scroll the fields
        // beside its captions out of view.
        TileCase{"OneAboveTheOtherWhereNeitherWayKeepsThemWhole",
                 Tiling::SideBySide,
                 {{{359, 284}, {196, 156}}, {{407, 314}, {407, 133}}},
                 {{0, 0, 600, 190}, {0, 190, 600, 210}},
                 false},
        // A window taller than the area stands as whole as the area has it.
        TileCase{"AWindowTallerThanTheAreaIsWholeAsFarAsItCanBe",
                 Tiling::SideBySide,
                 {{{200, 900}, {100, 100}}, kSmall},
                 {{0, 0, 400, 400}, {400, 0, 200, 400}}},
        // In no way can both stand whole, nor one above the other at their whole widths: they scroll,
        // sharing the width by their whole widths.
        TileCase{"WhereNoneCanStandWholeTheWidthGoesByTheWholeWidths",
                 Tiling::SideBySide,
                 {{{600, 300}, {100, 250}}, {{300, 300}, {100, 250}}},
                 {{0, 0, 400, 400}, {400, 0, 200, 400}},
                 false},
        // A window's least comes before its share.
        TileCase{"ALeastAboveItsShareHasItsLeast",
                 Tiling::SideBySide,
                 {{{900, 300}, {100, 250}}, {{300, 300}, {350, 250}}},
                 {{0, 0, 250, 400}, {250, 0, 350, 400}},
                 false},
        // Both ways they would stand at their least sizes, side by side cutting across: one above
        // the other each keeps its whole width and scrolls only its lower rows.
        TileCase{"WholeWidthsOneAboveTheOtherBeforeCuttingAcross",
                 Tiling::SideBySide,
                 {{{400, 300}, {250, 150}}, {{400, 300}, {250, 150}}},
                 {{0, 0, 600, 200}, {0, 200, 600, 200}},
                 false},
        // Eight fit in three columns only as three, three and two, never two, two and four.
        TileCase{"EightInThreeColumnsSharedEvenly",
                 Tiling::SideBySide,
                 std::vector<WindowNeed>(8, Plain({190, 130})),
                 {{0, 0, 200, 200},
                  {0, 200, 200, 200},
                  {200, 0, 200, 134},
                  {200, 134, 200, 133},
                  {200, 267, 200, 133},
                  {400, 0, 200, 134},
                  {400, 134, 200, 133},
                  {400, 267, 200, 133}}},
        // Nowhere room for both: each takes its least in a column of its own, the second past the
        // area's right edge, the scroll bar along the bottom taking its room from their height.
        TileCase{"NoTilingFitsTheColumnsRunPastTheRight",
                 Tiling::SideBySide,
                 {Plain({500, 300}), Plain({500, 300})},
                 {{0, 0, 500, 380}, {500, 0, 500, 380}},
                 false,
                 false,
                 20},
        TileCase{"NoTilingFitsTheRowsRunPastTheBottom",
                 Tiling::OneAboveTheOther,
                 {Plain({500, 300}), Plain({500, 300}), Plain({500, 300})},
                 {{0, 0, 580, 300}, {0, 300, 580, 300}, {0, 600, 580, 300}},
                 false,
                 false,
                 20},
        // Five take more columns than the square's two: two in a column would not hold their height.
        TileCase{"NoTilingFitsFiveTakeAColumnEach",
                 Tiling::SideBySide,
                 std::vector<WindowNeed>(5, Plain({250, 250})),
                 {{0, 0, 250, 380},
                  {250, 0, 250, 380},
                  {500, 0, 250, 380},
                  {750, 0, 250, 380},
                  {1000, 0, 250, 380}},
                 false,
                 false,
                 20},
        // Side by side they would run past the right and, less the scroll bar, past the bottom too:
        // one above the other they scroll down only.
        TileCase{"WhereTheWayAskedForScrollsBothWaysTheOtherWay",
                 Tiling::SideBySide,
                 std::vector<WindowNeed>(3, Plain({300, 390})),
                 {{0, 0, 580, 390}, {0, 390, 580, 390}, {0, 780, 580, 390}},
                 false,
                 false,
                 20}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tgx
