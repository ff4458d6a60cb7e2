// Windows are laid out from the design's sizes, in the design's font, which was narrower than the
// fonts here. These grow a control (never shrink it) to its text measured with its own font, give
// each caption with an access key the control it leads to, and keep a window inside the client
// area with its caption whole.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace tgx {

// Whether the text marks an access key: a single '&' before a character ("&&" shows one '&').
bool HasAccessKey(const QString& text);

// What a sub-window's title bar leaves for its caption, as the title bar measures it.
int CaptionRoom(const QMdiSubWindow* sub);
// The width its caption takes there, whole.
int CaptionNeed(const QMdiSubWindow* sub);

// A caption that changed once the window stood (a run's question waiting, a connection's two ends)
// shown whole: the window grows across by what its title bar lacks, as far as the client area
// reaches, moving left where its right edge would pass the client area's. A maximised or minimised
// window, and one whose caption fits, stay as they are.
void HoldWholeCaption(QMdiSubWindow* sub);

// The size a label, button, check box, radio button, one-line field or list box needs to show
// `text` whole (its own text when `text` is null); an empty size for any other widget.
QSize TextRoomNeeded(const QWidget* control, const QString& text = {});

// Grows the control to show `text` (its own text when null) whole: a control in a layout takes
// that as its minimum, a placed one grows to the right (to the left when its text is aligned
// right), and the widgets it sits in grow with it.
void GrowToText(QWidget* control, const QString& text = {});

// Every control of the window grown to its text, and every caption with an access key given the
// control beside it in its row, so that the key works and no '&' shows.
void FitControlsToText(QWidget* window);

// The window's controls fitted, then the window made large enough for its layout (every tab page
// counted) and, a sub-window, wide enough for its caption, yet no larger than the client area leaves
// it where it stands. Controls that need more room than the whole client area has go onto a page
// that scrolls; a window on such a page (or with tab pages in ScrollingFrame) opens as large as its
// pages where the client area has the room, and scrolls only in the direction that lacks it. Its OK,
// Cancel and Close buttons stay in view, never scrolled away with the page: below it, with the row
// they stand in and the rows under it to the window's edge where these hold only push buttons, check
// boxes, captions and progress bars (a progress row); beside it, with the other push buttons of a
// column they stand in.
void FitWindow(QWidget* window);

// What a sub-window needs of a place: the size at which none of its controls scroll out of view (its
// pages counted whole, as before its controls went onto them), and the least it can take, its
// controls scrolling, with what it keeps in view.
struct WindowNeed {
    QSize whole;
    QSize least;
};
// The sub-window's controls fitted as FitWindow fits them, for `room` in place of the whole client
// area; what the window needs then (its least larger than `room` only where what it keeps in view
// needs more).
WindowNeed FitWindowNeed(QMdiSubWindow* sub, QSize room);

// The client area as large as it is without its scroll bars, where an arrangement lays the windows
// out: bars that the windows' places before brought go as the windows move inside it.
QRect ClientAreaWithoutBars(const QMdiArea* mdi);

enum class PlaceFill {
    Whole,     // the window takes the whole place
    AsNeeded,  // the window takes what it asks for (a page whole), within the place
};
// Puts the sub-window at the place's top-left corner, sized as `fill` says, its controls on a page
// that scrolls where they need more room than the place has; never smaller than it needs, nor larger
// than the client area, nor out of it further than the place reaches.
void FitWindowTo(QMdiSubWindow* sub, const QRect& place, PlaceFill fill);
// The size FitWindowTo gives the sub-window in a place of `place`'s size, its controls fitted to it.
QSize FittedSize(QMdiSubWindow* sub, QSize place, PlaceFill fill);

// A page inside `form` that scrolls when the client area is smaller than it: lay the form's
// controls out on the page. The form asks for the page's whole size; FitSubWindow bounds it.
QWidget* ScrollingPage(QWidget* form);
// The page in a frame that scrolls when it is given less room than the page needs.
QWidget* ScrollingFrame(QWidget* page);

}  // namespace tgx
