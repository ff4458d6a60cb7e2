// Which child window is in front, and so has the keyboard, as windows leave the front. A window that
// closes, is hidden or freed, or is minimised hands the front to the window beneath it by activation
// history that a person can work in (visible and not minimised), never to the first window opened nor
// to an icon; the window taking the front, by whatever road, gets the keyboard back on the control it
// last had and is scrolled into view.
#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace tgx {

// The child window (of whichever area) that is `w` or holds it; null where none does.
QMdiSubWindow* ChildWindowHolding(QWidget* w);

// The window activated most recently before `leaving` that is visible and not minimised; null where
// there is none.
QMdiSubWindow* WindowBeneath(const QMdiArea* mdi, const QMdiSubWindow* leaving);

// Where `leaving` is the window in front, the window beneath it comes to the front, with the keyboard
// on the control that had it there.
void HandFrontOn(QMdiArea* mdi, QMdiSubWindow* leaving);

// A window in front that is minimised (or none in front) while windows a person can work in stand:
// the one most recently in front of those comes to the front.
void BringWorkingWindowToFront(QMdiArea* mdi);

// The control that had the keyboard in the window as it last left the front (or became an icon), which
// gets it back as the window comes to the front again; null where there is none.
QWidget* KeyboardComingBack(const QMdiSubWindow* sub);

// Brings a child window to the front as a person choosing it from a menu means it: a minimised one
// is restored first, to work in with the keyboard, not activated as an icon that hands the front
// straight back to the window it came from. A window coming back has the keyboard on the control that
// had it there. The window is scrolled into view, also where it already was in front.
void BringToFront(QMdiSubWindow* sub);

// The child window `step` (1 or -1) from the one in front in the order the windows opened, round past
// the ends and past icons and hidden windows: where Ctrl+Tab and Ctrl+F6 (Ctrl+Shift+Tab and
// Ctrl+Shift+F6) go. The window in front where it is the only one a person can work in; null for none.
QMdiSubWindow* NextWorkingWindow(const QMdiArea* mdi, int step);

// The client area scrolled so that the active window shows, its top left corner (its title) first and
// as much of the rest as the area holds: a window arranged past the area's end, or brought to the
// front there, has the keyboard in view.
void ScrollToActiveWindow(QMdiArea* mdi);

// Has every child window of the area, those open and those still to come, hand the front on by
// whichever road it leaves it (closed, hidden, freed or minimised), and take the keyboard back on the
// control that had it by whichever road it comes to the front (a menu, a key, a click on its frame, the
// window above it leaving, the program's window made active again), scrolled into view; a window
// brought to the front by a click on one of its controls keeps the keyboard there. A window maximised
// while the area was scrolled, and restored, goes back to its place beside the others (the area's view,
// and the others with it, moved while it was maximised).
void KeepFrontByActivationHistory(QMdiArea* mdi);

// Takes a child window's frame off the screen as the window unloads: the front goes on at once (before
// the frame hides, which would otherwise pass the keyboard along the focus chain to whichever window
// comes next there), and the frame is freed once no modal loop runs.
void ReleaseChildFrame(QMdiSubWindow* sub);

}  // namespace tgx
