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
// of their number each, the last line taking the rest. Where the windows can all stand whole (each
// its whole size, as far as the area has it), they do: in those lines, else in fewer lines of more
// windows each, then in another order, then in lines the other way. Where they can in no way, each is
// given its whole width and at least its least height, tried in the same order; and only where that
// fits in no way either, at least its least size. The room is shared in proportion to the windows'
// whole sizes, each taking at least its part; where even the least sizes fit in no way, each window
// has its least size.
std::vector<QRect> TilePlaces(const QRect& area, const std::vector<WindowNeed>& needs, Tiling tiling);

// The visible windows that are not minimised, tiled in the client area less the row of minimised
// windows along its bottom.
void TileWindows(QMdiArea* mdi, Tiling tiling);

// Every visible window that is not minimised, in its stacking order, each a title bar further down
// and to the right than the one below it (starting again at the top-left corner once the next would
// take more than a third of the client area's height), as large as it asks for within the client area.
void CascadeWindows(QMdiArea* mdi);

}  // namespace tgx
