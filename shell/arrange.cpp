#include "shell/arrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "windowbase/frontwindow.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Up to this many windows are tried in every order to find one that fits.
constexpr int kOrdersTriedUpTo = 6;

// `total` shared out in proportion to what each part wants, each at least its least, which fit.
std::vector<int> ShareAbove(int total, const std::vector<int>& least, const std::vector<int>& want) {
    const int n = static_cast<int>(least.size());
    auto weight = [&](int i) { return std::max<long long>(want[i], 1); };
    std::vector<bool> own(n, false);  // takes its least size, more than its share
    long long left = total, weights = 0;
    for (bool changed = true; changed;) {
        changed = false;
        left = total;
        weights = 0;
        for (int i = 0; i < n; ++i) own[i] ? left -= least[i] : weights += weight(i);
        for (int i = 0; i < n; ++i)
            if (!own[i] && least[i] * weights > left * weight(i)) own[i] = changed = true;
    }
    std::vector<int> parts(n);
    long long given = 0;
    for (int i = 0; i < n; ++i) {
        parts[i] = own[i] ? least[i] : static_cast<int>(left * weight(i) / weights);
        if (!own[i]) given += parts[i];
    }
    // What the shares leave over in whole pixels goes a pixel each to the first that share.
    for (int i = 0; i < n && given < left; ++i)
        if (!own[i]) ++parts[i], ++given;
    return parts;
}

// `total` shared out in proportion to what each part wants, each at least its least, the parts adding
// up to the total; where the least sizes do not fit, each part its least, running past the total
// rather than over the next part.
std::vector<int> Share(int total, const std::vector<int>& least, const std::vector<int>& want) {
    long long sum = 0;
    for (int l : least) sum += l;
    return sum > total ? least : ShareAbove(total, least, want);
}

// The client area, without the scroll bars the windows' places before brought, less the row of
// minimised windows along its bottom.
QRect RoomAbove(QMdiArea* mdi) {
    QRect area = ClientAreaWithoutBars(mdi);
    for (QMdiSubWindow* s : mdi->subWindowList())
        if (s->isVisible() && s->isMinimized() && s->y() > area.top())
            area.setBottom(std::min(area.bottom(), s->y() - 1));
    return area;
}

// The client area scrolled back to its start, where an arrangement begins: the windows it puts past
// the area's end are then where its scroll bars reach.
void ScrollToTheStart(QMdiArea* mdi) {
    mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->minimum());
    mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->minimum());
}

QList<QMdiSubWindow*> Arranged(QMdiArea* mdi, QMdiArea::WindowOrder order) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* s : mdi->subWindowList(order))
        if (s->isVisible() && !s->isMinimized()) shown.append(s);
    return shown;
}

// The places of the windows in `lines` lines across the area (the last line taking the windows left
// over), each given at least its `least` size and the room shared by what each `wants`; and whether the
// least sizes fit there.
std::pair<std::vector<QRect>, bool> PlacesInLines(const QRect& area, const std::vector<QSize>& least,
                                                  const std::vector<QSize>& wants, Tiling tiling, int lines) {
    const int n = static_cast<int>(least.size());
    // The windows go into the lines as evenly as they share out, the lines holding one more each
    // coming last.
    const int perLine = n / lines, longer = n % lines;
    // A line is a column of windows one above the other when the windows stand side by side, a row of
    // windows side by side when they stand one above the other.
    const bool columns = tiling == Tiling::SideBySide;
    auto along = [columns](QSize s) { return columns ? s.width() : s.height(); };
    auto across = [columns](QSize s) { return columns ? s.height() : s.width(); };
    auto firstOf = [&](int line) { return line * perLine + std::max(0, line - (lines - longer)); };
    auto endOf = [&](int line) { return firstOf(line + 1); };
    auto fits = [](int total, const std::vector<int>& parts) {
        long long sum = 0;
        for (int p : parts) sum += p;
        return sum <= total;
    };
    std::vector<int> lineLeast(lines, 0), lineWants(lines, 0);
    for (int l = 0; l < lines; ++l)
        for (int i = firstOf(l); i < endOf(l); ++i) {
            lineLeast[l] = std::max(lineLeast[l], along(least[i]));
            lineWants[l] = std::max(lineWants[l], along(wants[i]));
        }
    bool fit = fits(along(area.size()), lineLeast);
    const std::vector<int> lineSizes = Share(along(area.size()), lineLeast, lineWants);
    std::vector<QRect> places(n);
    int lineAt = columns ? area.left() : area.top();
    for (int l = 0; l < lines; ++l) {
        std::vector<int> windowLeast, windowWants;
        for (int i = firstOf(l); i < endOf(l); ++i) {
            windowLeast.push_back(across(least[i]));
            windowWants.push_back(across(wants[i]));
        }
        fit = fit && fits(across(area.size()), windowLeast);
        const std::vector<int> sizes = Share(across(area.size()), windowLeast, windowWants);
        int at = columns ? area.top() : area.left();
        for (int i = firstOf(l), k = 0; i < endOf(l); ++i, ++k) {
            places[i] = columns ? QRect(lineAt, at, lineSizes[l], sizes[k])
                                : QRect(at, lineAt, sizes[k], lineSizes[l]);
            at += sizes[k];
        }
        lineAt += lineSizes[l];
    }
    return {places, fit};
}

}  // namespace

std::vector<QRect> TilePlaces(const QRect& area, const std::vector<WindowNeed>& needs, Tiling tiling,
                              int scrollBar) {
    const int n = static_cast<int>(needs.size());
    if (n == 0) return {};
    int perLine = 1;
    while ((perLine + 1) * (perLine + 1) <= n) ++perLine;
    const int lines = n / perLine;
    // A window larger than the area stands as whole as the area lets it.
    std::vector<QSize> whole, wholeWidth, least;
    for (const WindowNeed& need : needs) {
        least.push_back(need.least);
        whole.push_back(need.whole.boundedTo(area.size()).expandedTo(need.least));
        // Cut short, its page scrolls up and down, and the bar for that takes its room across.
        const int bar = whole.back().height() > need.least.height() ? scrollBar : 0;
        wholeWidth.push_back({std::min(whole.back().width() + bar, area.width()), need.least.height()});
    }
    // The lines tried: as many as the square holds, then fewer of more windows each, then more of
    // fewer each, down to a window a line.
    std::vector<int> lineCounts;
    for (int count = lines; count >= 1; --count) lineCounts.push_back(count);
    for (int count = lines + 1; count <= n; ++count) lineCounts.push_back(count);
    const Tiling other = tiling == Tiling::SideBySide ? Tiling::OneAboveTheOther : Tiling::SideBySide;
    // Calls `place` with the windows' sizes in each order tried (every order of a few windows, else the
    // order given) and the order, until it says it is done.
    auto eachOrder = [n](const std::vector<QSize>& held, const std::vector<QSize>& wants, auto&& place) {
        std::vector<int> tried(n);
        for (int i = 0; i < n; ++i) tried[i] = i;
        do {
            std::vector<QSize> heldInOrder, wantsInOrder;
            for (int i : tried) {
                heldInOrder.push_back(held[i]);
                wantsInOrder.push_back(wants[i]);
            }
            if (place(heldInOrder, wantsInOrder, tried)) return;
        } while (n <= kOrdersTriedUpTo && std::next_permutation(tried.begin(), tried.end()));
    };
    auto byWindow = [n](const std::vector<QRect>& places, const std::vector<int>& order) {
        std::vector<QRect> placed(n);
        for (int k = 0; k < n; ++k) placed[order[k]] = places[k];
        return placed;
    };
    // Where the windows do not fit so, fewer lines of more windows each, then more lines of fewer,
    // the windows in another order, and at last lines the other way; whole first; else each as wide as it is
    // whole, its rows scrolling up and down (a window cut across scrolls away the fields beside its captions,
    // one cut short only its lower rows); and only where they can in no way stand so, with their controls
    // scrolling either way.
    for (const std::vector<QSize>* held : {&whole, &wholeWidth, &least})
        for (Tiling way : {tiling, other})
            for (int count : lineCounts) {
                std::vector<QRect> found;
                eachOrder(*held, whole,
                          [&](const auto& heldInOrder, const auto& wholeInOrder, const auto& order) {
                              auto [places, fit] = PlacesInLines(area, heldInOrder, wholeInOrder, way, count);
                              if (fit) found = byWindow(places, order);
                              return fit;
                          });
                if (!found.empty()) return found;
            }
    // No tiling holds every least size: each line takes its windows' least size along it, the lines
    // running on past the area's end (to the right side by side, down one above the other) where the
    // area scrolls to them, and the scroll bar that then shows takes its room across the lines. Each
    // window is as wide as it is whole where it can be: the area scrolls already, and a window cut
    // across as well would scroll sideways inside it, its fields away from their captions. Of the
    // lines and orders tried, those that scroll one way only, with the windows whole across, the way
    // asked for before the other, and the least far.
    struct Past {
        bool across;      // past the area across the lines as well, which then scrolls both ways
        bool cut;         // the windows cut across to their least widths
        bool otherWay;    // in lines the other way than asked for
        long long along;  // how far past the area's end the lines run
        bool operator<(const Past& o) const {
            return std::tie(across, cut, otherWay, along) < std::tie(o.across, o.cut, o.otherWay, o.along);
        }
    };
    std::optional<Past> best;
    std::vector<QRect> bestPlaces;
    for (const std::vector<QSize>* held : {&wholeWidth, &least})
        for (Tiling way : {tiling, other}) {
            const bool columns = way == Tiling::SideBySide;
            const QRect room =
                columns ? area.adjusted(0, 0, 0, -scrollBar) : area.adjusted(0, 0, -scrollBar, 0);
            for (int count : lineCounts)
                eachOrder(*held, whole,
                          [&](const auto& heldInOrder, const auto& wholeInOrder, const auto& order) {
                              const std::vector<QRect> places =
                                  PlacesInLines(room, heldInOrder, wholeInOrder, way, count).first;
                              QRect reach;
                              for (const QRect& p : places) reach |= p;
                              const Past past{
                                  columns ? reach.bottom() > room.bottom() : reach.right() > room.right(),
                                  held == &least, way != tiling,
                                  columns ? reach.right() - room.right() : reach.bottom() - room.bottom()};
                              if (!best || past < *best) {
                                  best = past;
                                  bestPlaces = byWindow(places, order);
                              }
                              return false;
                          });
        }
    return bestPlaces;
}

void TileWindows(QMdiArea* mdi, Tiling tiling) {
    const QList<QMdiSubWindow*> shown = Arranged(mdi, QMdiArea::CreationOrder);
    if (shown.isEmpty()) return;
    ScrollToTheStart(mdi);
    const QRect area = RoomAbove(mdi);
    for (QMdiSubWindow* s : shown)
        if (s->isMaximized()) s->showNormal();
    // Each window learns what it needs of a like share, its controls going onto a page that scrolls
    // where they need more, and what it needs to show all of them; the places follow from that.
    const std::vector<QRect> alike =
        TilePlaces(area, std::vector<WindowNeed>(shown.size(), {QSize(0, 0), QSize(0, 0)}), tiling);
    std::vector<WindowNeed> needs;
    for (qsizetype i = 0; i < shown.size(); ++i) needs.push_back(FitWindowNeed(shown[i], alike[i].size()));
    const std::vector<QRect> places =
        TilePlaces(area, needs, tiling, mdi->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mdi));
    for (qsizetype i = 0; i < shown.size(); ++i) FitWindowTo(shown[i], places[i], PlaceFill::Whole);
    BringWorkingWindowToFront(mdi);
    ScrollToActiveWindow(mdi);
}

void CascadeWindows(QMdiArea* mdi) {
    const QList<QMdiSubWindow*> shown = Arranged(mdi, QMdiArea::StackingOrder);
    if (shown.isEmpty()) return;
    ScrollToTheStart(mdi);
    for (QMdiSubWindow* s : shown)
        if (s->isMaximized()) s->showNormal();
    const QRect area = RoomAbove(mdi);
    QStyleOptionTitleBar opt;
    opt.initFrom(shown.front());
    const int step =
        std::max(1, shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, shown.front()));
    // Each window a title bar further down and to the right than the one beneath, so that every title
    // stays in view. A window with less than its least height left below its place runs on past the
    // area's bottom, where the area scrolls to it: a stack started again at the top would lay the
    // windows above over the titles of those beneath.
    auto placeOf = [&](QMdiSubWindow* s, QPoint at, const QRect& room) {
        QRect place(at, room.bottomRight());
        place.setHeight(std::max(place.height(), FitWindowNeed(s, place.size()).least.height()));
        // A window narrower in what the stack leaves it than it asks for steps back left, inside the
        // room, as far as it needs and the room lets it: rather than be cut across, its page or grid
        // scrolling sideways where the area has room for it, or run on past the area's right edge
        // (under the bar, where the stack scrolls down).
        const int wants = FittedSize(s, QSize(room.width(), place.height()), PlaceFill::AsNeeded).width();
        if (wants > place.width()) place.setLeft(std::max(room.left(), room.right() + 1 - wants));
        return place;
    };
    // A stack that runs past the bottom has the area scroll down, and the bar for that takes its room
    // at the right: the windows stay left of it, rather than run under it and have the area scroll
    // sideways as well.
    QRect room = area;
    QPoint at = area.topLeft();
    for (QMdiSubWindow* s : shown) {
        if (placeOf(s, at, area).bottom() > area.bottom()) {
            room.setRight(area.right() - mdi->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mdi));
            break;
        }
        at += QPoint(step, step);
    }
    at = room.topLeft();
    for (QMdiSubWindow* s : shown) {
        FitWindowTo(s, placeOf(s, at, room), PlaceFill::AsNeeded);
        s->raise();
        at += QPoint(step, step);
    }
    BringWorkingWindowToFront(mdi);
    ScrollToActiveWindow(mdi);
}

void ArrangeIcons(QMdiArea* mdi) {
    const QRect area = mdi->viewport()->rect();
    QPoint at(area.left(), area.bottom() + 1);
    int rowHeight = 0;
    for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isVisible() || !s->isMinimized()) continue;
        const QSize icon = s->size();
        if (at.x() > area.left() && at.x() + icon.width() > area.right() + 1) {
            at = QPoint(area.left(), at.y() - rowHeight);
            rowHeight = 0;
        }
        // Each stands on the row's bottom line; the next row goes above the tallest.
        s->move(at.x(), at.y() - icon.height());
        rowHeight = std::max(rowHeight, icon.height());
        at.rx() += icon.width();
    }
}

}  // namespace tgx
