// Window > Cascade, Tile Horizontally and Tile Vertically: the open child windows arranged inside the
// main window's client area, each fitted to the place it is given (its controls scroll where they
// need more room than the place has).
#pragma once

#include <QRect>
#include <vector>

#include "windowbase/textfit.h"

class QMdiArea;

namespace tgx {

// Side by side (Tile Vertically) or one above the other (Tile Horizontally).
enum class Tiling { SideBySide, OneAboveTheOther };

// The places of `needs.size()` tiled windows in `area`, in the order given: up to three stand in one
// line across the area (side by side, or one above the other); more go into lines of the square root
// of their number each, shared out evenly, the longer lines last. Where the windows can all stand
// whole (each its whole size, as far as the area has it), they do: in those lines, else in fewer lines
// of more windows each, else in more lines of fewer, then in another order, then in lines the other
// way. Where they can in no way, each is given its whole width and at least its least height, tried in
// the same order; and only where that fits in no way either, at least its least size. The room is
// shared in proportion to the windows' whole sizes, each taking at least its part. Where even the
// least sizes fit in no way, each window takes its least size in lines that run on past the area's end
// (to the right side by side, down one above the other), for the area to scroll to, leaving
// `scrollBar` across the lines for the bar that scrolls along them: the lines and order that scroll
// one way only and least far. No place ever lies over another.
std::vector<QRect> TilePlaces(const QRect& area, const std::vector<WindowNeed>& needs, Tiling tiling,
                              int scrollBar = 0);

// The visible windows that are not minimised, tiled in the client area less the row of minimised
// windows along its bottom, the client area scrolled back to its start; where their least sizes fit
// in no way, the area scrolls to those tiled past its end.
void TileWindows(QMdiArea* mdi, Tiling tiling);

// Every visible window that is not minimised, in its stacking order, each a title bar further down
// and to the right than the one below it, as large as it asks for within the client area; a window
// that would have less than its least height below its place runs on past the area's bottom, where
// the area scrolls to it, so that no title is hidden, and one that would have less than its whole
// width right of its place steps back left to have it, as far as the client area is wide.
void CascadeWindows(QMdiArea* mdi);

// Window > Arrange Icons: the minimised windows in rows along the bottom of the client area, left to
// right in the order they opened, a row filled before the next starts above it.
void ArrangeIcons(QMdiArea* mdi);

}  // namespace tgx
