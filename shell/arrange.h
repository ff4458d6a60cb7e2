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
// shared in proportion to the windows' whole sizes, each taking at least its part; where even the
// least sizes fit in no way, the room is cut short of them alike.
std::vector<QRect> TilePlaces(const QRect& area, const std::vector<WindowNeed>& needs, Tiling tiling);

// The visible windows that are not minimised, tiled in the client area less the row of minimised
// windows along its bottom. A window never takes less than its least size, so where the least sizes
// fit in no way it reaches over the place of its neighbour.
void TileWindows(QMdiArea* mdi, Tiling tiling);

// Every visible window that is not minimised, in its stacking order, each a title bar further down
// and to the right than the one below it, as large as it asks for within the client area; the stack
// starts again at the top, a title bar further right, only where the next window would have less than
// its least height below its place, so that no title is hidden.
void CascadeWindows(QMdiArea* mdi);

// Window > Arrange Icons: the minimised windows in rows along the bottom of the client area, left to
// right in the order they opened, a row filled before the next starts above it.
void ArrangeIcons(QMdiArea* mdi);

}  // namespace tgx
