/*
 * Moves a window's place between three forms: keys in the settings file, a WindowPlace in twips,
 * and a frame on the screen in pixels. Reading and then putting restores a window; taking and then
 * writing saves it. Twips become pixels only where a frame is touched, and every placed frame ends
 * with the pull-back into its parent.
 */
#include "windowbase/windowplace.h"

#include <QWidget>
#include <algorithm>

#include "controls/framesizer/framefit.h"
#include "core/inifile.h"

namespace tgx {

namespace {

// The horizontal ratio serves both axes, so tops and heights are converted with it too. At 15
// twips per pixel, 1500 twips are 100 pixels.
double twipsPerPixel() {
    return screenTwips(nullptr).twipsPerPixelX;
}

}  // namespace

int PlaceTwipsToPixels(int twips) {
    return twipsToPixels(twips, twipsPerPixel());
}

int PlacePixelsToTwips(int pixels) {
    return pixelsToTwips(pixels, twipsPerPixel());
}

void ReadWindowPlace(const std::string& fileName, const std::string& section, WindowPlace& place,
                     bool withSize) {
    ReadIniField(fileName, section, "Left", place.left);
    ReadIniField(fileName, section, "Top", place.top);
    if (!withSize) return;
    ReadIniField(fileName, section, "Width", place.width);
    ReadIniField(fileName, section, "Height", place.height);
}

void WriteWindowPlace(const std::string& fileName, const std::string& section, const WindowPlace& place,
                      bool withSize) {
    WriteSetting(fileName, section, "Left", place.left);
    WriteSetting(fileName, section, "Top", place.top);
    if (!withSize) return;
    WriteSetting(fileName, section, "Width", place.width);
    WriteSetting(fileName, section, "Height", place.height);
}

void TakeWindowPlace(const QWidget* frame, WindowPlace& place, bool withSize) {
    if (!frame || frame->isMinimized()) return;
    place.left = PlacePixelsToTwips(frame->x());
    place.top = PlacePixelsToTwips(frame->y());
    if (!withSize) return;
    place.width = PlacePixelsToTwips(frame->width());
    place.height = PlacePixelsToTwips(frame->height());
}

void PutWindowAtPlace(QWidget* frame, const WindowPlace& place, QSize ownSize) {
    if (!frame) return;
    // A default QSize is invalid, so callers that pass no size keep the frame's present one.
    // Sizing comes before the move because the pull-back measures the frame.
    if (ownSize.isValid()) {
        const QSize least = frame->minimumSizeHint();
        const int width = place.width > 0 ? PlaceTwipsToPixels(place.width) : ownSize.width();
        const int height = place.height > 0 ? PlaceTwipsToPixels(place.height) : ownSize.height();
        // Width and height are settled separately: a stored 3000 twips gives 200 pixels at 15 per
        // pixel, but a least width of 240 wins.
        frame->resize(std::max(width, least.width()), std::max(height, least.height()));
    }
    frame->move(PlaceTwipsToPixels(place.left), PlaceTwipsToPixels(place.top));
    KeepInsideParent(frame);
}

// The stored function holds the bare frame pointer and a reference to the place, so it must run
// while the frame exists, and the place must outlive it. It replaces whatever onUnload held, and
// keeps the position only, not the size.
void KeepWindowPlace(std::function<void()>& onUnload, QWidget* frame, WindowPlace& place) {
    onUnload = [frame, &place] { TakeWindowPlace(frame, place); };
    PutWindowAtPlace(frame, place);
}

void KeepInsideParent(QWidget* frame) {
    if (!frame || !frame->parentWidget() || frame->isMinimized() || frame->isMaximized()) return;
    const QRect area = frame->parentWidget()->rect();
    if (area.isEmpty()) return;
    const QPoint at = PullBackInside(frame->pos(), frame->size(), area);
    if (at != frame->pos()) frame->move(at);
}

QPoint PullBackInside(const QPoint& wanted, const QSize& size, const QRect& available) {
    // Measured in 64 bits: a stored place far out must not overflow on its way back.
    auto start = [](int64_t stored, int64_t from, int64_t room, int64_t length) {
        // The lower bound is applied last, so the near edge wins. In an area from 0 to 800, a
        // window 300 wide wanted at 700 goes to 500; one 1000 wide gets min(700, -200), then 0.
        return static_cast<int>(std::max(from, std::min(stored, from + room - length)));
    };
    return {start(wanted.x(), available.x(), available.width(), size.width()),
            start(wanted.y(), available.y(), available.height(), size.height())};
}

}  // namespace tgx
