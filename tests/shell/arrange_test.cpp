// Where Tile Vertically and Tile Horizontally put the windows: side by side (one above the other) up
// to three, in a grid past that, each given at least its least size where the area has the room, in
// fewer lines or another order where it has not, and never over one another where some tiling fits.
#include "shell/arrange.h"

#include <gtest/gtest.h>

#include <string>

namespace tgx {
namespace {

struct TileCase {
    const char* what;
    Tiling tiling;
    std::vector<QSize> least;
    std::vector<QRect> places;
    bool fits = true;  // some tiling holds every window's least size
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.what;
}

class TilePlacesTest : public ::testing::TestWithParam<TileCase> {};

const QRect kArea(0, 0, 600, 400);

TEST_P(TilePlacesTest, PlacesTheWindows) {
    const TileCase& c = GetParam();
    const std::vector<QRect> places = TilePlaces(kArea, c.least, c.tiling);
    EXPECT_EQ(places, c.places);
    if (!c.fits) return;
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_TRUE(kArea.contains(places[i])) << i;
        EXPECT_GE(places[i].width(), c.least[i].width()) << i;
        EXPECT_GE(places[i].height(), c.least[i].height()) << i;
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j])) << i << j;
    }
}

const QSize kSmall(100, 100);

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
        // A window that needs more than a like share has it; the others share what is left.
        TileCase{"AWideWindowHasItsLeast",
                 Tiling::SideBySide,
                 {{350, 100}, kSmall, kSmall},
                 {{0, 0, 350, 400}, {350, 0, 125, 400}, {475, 0, 125, 400}}},
        // Side by side they need 700 of 600: one above the other they fit.
        TileCase{"TooWideSideBySideGoesIntoOneColumn",
                 Tiling::SideBySide,
                 {{350, 150}, {350, 150}},
                 {{0, 0, 600, 200}, {0, 200, 600, 200}}},
        // Two columns fit only with the narrow window alone in the first.
        TileCase{"AnotherOrderWhereTheGivenOneDoesNotFit",
                 Tiling::SideBySide,
                 {{400, 150}, {150, 150}, {400, 150}},
                 {{200, 0, 400, 200}, {0, 0, 200, 400}, {200, 200, 400, 200}}},
        // Nowhere room for both: each has its least size, and they overlap.
        TileCase{"NoTilingFitsEachHasItsLeast",
                 Tiling::SideBySide,
                 {{500, 300}, {500, 300}},
                 {{0, 0, 500, 400}, {500, 0, 500, 400}},
                 false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tgx
