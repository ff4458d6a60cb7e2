// Where a window stands, as the settings file keeps it: its left and top edges (and, for the windows
// that keep their size, its width and height) in twips, the unit of the settings files the earlier
// program wrote. Every window reads, writes, takes and puts its place through these functions, so a
// place means the same on every window and a file from the earlier program opens each window where
// it was.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace tgx {

struct WindowPlace {
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0;  // 0: the window's own size
    bool operator==(const WindowPlace&) const = default;
};

// The one conversion between the settings' twips and the screen's pixels: the screen's own ratio,
// 15 twips per pixel at 96 dpi.
int PlaceTwipsToPixels(int twips);
int PlacePixelsToTwips(int pixels);

// "Left" and "Top", and with `withSize` "Width" and "Height"; a key that is missing or holds no
// number leaves its value as it was.
void ReadWindowPlace(const std::string& fileName, const std::string& section, WindowPlace& place,
                     bool withSize = false);
void WriteWindowPlace(const std::string& fileName, const std::string& section, const WindowPlace& place,
                      bool withSize = false);

// Takes the place of a window's frame (a child window's sub-window) as it stands now; a minimised
// window leaves the place as it was.
void TakeWindowPlace(const QWidget* frame, WindowPlace& place, bool withSize = false);
// Puts the frame at the place, then pulls it back into its parent's area: a child window stays
// inside the main window's client area with its title bar and buttons within reach. Given a valid
// `ownSize`, the frame first takes the stored size, or `ownSize` where none is stored, never less
// than its smallest size.
void PutWindowAtPlace(QWidget* frame, const WindowPlace& place, QSize ownSize = {});
// Puts a child window where it was last and has its unload remember where it was left.
void KeepWindowPlace(std::function<void()>& onUnload, QWidget* frame, WindowPlace& place);
// The pull-back alone, for a window that has grown or moved since it was put in place. A frame with
// no parent, or whose parent has no size yet, stays where it is.
void KeepInsideParent(QWidget* frame);

// Where a window of `size` wanted at `wanted` goes so that it lies inside `available`: as far in as
// it must, its top-left corner first where it is larger than the area.
QPoint PullBackInside(const QPoint& wanted, const QSize& size, const QRect& available);

}  // namespace tgx
