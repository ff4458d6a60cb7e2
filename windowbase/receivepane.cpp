#include "windowbase/receivepane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tgx {

namespace {

constexpr int kMargin = 4;         // pixels around the text, as a text box has
constexpr int kAutoScrollMs = 50;  // a selection dragged past the edge scrolls on at this pace
constexpr int kHangingBlanks = 1;  // blanks drawn past a row's edge (the rest are never seen)

// A character with no glyph of its own (a control character) takes its cell as a blank: the rows
// stay in columns, and what is copied is the character itself.
QString drawn(QStringView text) {
    QString shown = text.toString();
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = u' ';
    return shown;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\n' || c == u'\t';
}

}  // namespace

ReceivePane::ReceivePane(QWidget* parent) : QAbstractScrollArea(parent) {
    lines_.emplace_back();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    autoScroll_ = new QTimer(this);
    autoScroll_->setInterval(kAutoScrollMs);
    connect(autoScroll_, &QTimer::timeout, this, [this] { autoScroll(); });
    // Rows are drawn in columns: a font of one width for every character.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    takeFontMetrics();
}

ReceivePane::~ReceivePane() = default;

// ---- The store ----

void ReceivePane::append(QStringView text, const std::vector<qsizetype>& shownBreaks) {
    if (text.isEmpty()) return;
    fitColumns();
    auto shown = shownBreaks.begin();
    Line* last = &lines_.back();
    int layOutFrom = last->rows() - 1;  // the last row may grow; the rows before it stay
    for (qsizetype i = 0;;) {
        qsizetype j = i;
        while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
        last->text += text.mid(i, j - i);
        layOut(*last, layOutFrom);
        layOutFrom = 0;
        if (j == text.size()) break;
        while (shown != shownBreaks.end() && *shown < j) ++shown;
        last->shownBreak = shown != shownBreaks.end() && *shown == j;
        i = j + (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n' ? 2 : 1);
        Line next;
        next.start = last->start + last->text.size() + 1;
        next.firstRow = last->firstRow + last->rows();
        lines_.push_back(std::move(next));
        last = &lines_.back();
    }
    updateScrollBar();
    viewport()->update();
}

void ReceivePane::cutFront(std::size_t count) {
    const qint64 to = clamped(begin() + static_cast<qint64>(std::min<std::size_t>(count, length())));
    if (to <= begin()) return;
    fitColumns();
    const qint64 top = firstRow() + verticalScrollBar()->value();
    while (lines_.size() > 1 && lines_[1].start <= to) lines_.pop_front();
    Line& first = lines_.front();
    if (const qint64 cut = to - first.start; cut > 0) {
        const int rows = first.rows();
        first.text.remove(0, static_cast<qsizetype>(cut));
        first.start = to;
        layOut(first);
        first.firstRow += rows - first.rows();
    }
    updateScrollBar();
    verticalScrollBar()->setValue(static_cast<int>(std::max<qint64>(0, top - firstRow())));
    viewport()->update();
}

void ReceivePane::setPlainText(QStringView text) {
    clear();
    append(text);
}

void ReceivePane::clear() {
    lines_.clear();
    lines_.emplace_back();
    anchor_ = position_ = 0;
    updateScrollBar();
    viewport()->update();
}

std::size_t ReceivePane::length() const {
    return static_cast<std::size_t>(end() - begin());
}

QString ReceivePane::toPlainText() const {
    return text(begin(), end(), false);
}

QString ReceivePane::receivedText() const {
    return text(begin(), end(), true);
}

QString ReceivePane::lineText(int line) const {
    return line >= 0 && line < lineCount() ? lines_[static_cast<std::size_t>(line)].text : QString();
}

qint64 ReceivePane::clamped(qint64 position) const {
    return std::clamp(position, begin(), end());
}

std::size_t ReceivePane::lineOf(qint64 position) const {
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), position,
                                        [](qint64 p, const Line& line) { return p < line.start; });
    return after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin() - 1);
}

QString ReceivePane::text(qint64 from, qint64 to, bool received) const {
    QString out;
    out.reserve(static_cast<qsizetype>(std::max<qint64>(0, to - from)));
    for (std::size_t i = lineOf(from); i < lines_.size() && lines_[i].start <= to; ++i) {
        const Line& line = lines_[i];
        const qint64 first = std::max<qint64>(from - line.start, 0);
        const qint64 last = std::min<qint64>(to - line.start, line.text.size());
        if (last > first) out += QStringView(line.text).mid(first, last - first);
        const bool lineEndIn = line.start + line.text.size() < to && i + 1 < lines_.size();
        if (lineEndIn && !(received && line.shownBreak)) out += u'\n';
    }
    return out;
}

QChar ReceivePane::charAt(qint64 position) const {
    const Line& line = lines_[lineOf(position)];
    const qint64 at = position - line.start;
    return at < line.text.size() ? line.text[at] : QChar(u'\n');
}

// ---- Rows ----

void ReceivePane::takeFontMetrics() {
    const QFontMetricsF metrics(font());
    columnWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max<qreal>(1, metrics.height());
    ascent_ = metrics.ascent();
}

void ReceivePane::layOut(Line& line, int fromRow) const {
    line.breaks.resize(static_cast<std::size_t>(fromRow));
    const QString& text = line.text;
    const qsizetype size = text.size();
    qsizetype start = fromRow > 0 ? line.breaks.back() : 0;
    while (size - start > columns_) {
        qsizetype end = start + columns_;
        if (text[end] == u' ') {
            // Blanks at a row's end stay on it, past its edge.
            while (end < size && text[end] == u' ') ++end;
            if (end == size) break;
        } else {
            // After the row's last blank, so that a word (a hex byte) is never split; anywhere in
            // a row without one.
            qsizetype blank = end;
            while (blank > start && text[blank - 1] != u' ') --blank;
            if (blank > start) end = blank;
        }
        line.breaks.push_back(static_cast<int>(end));
        start = end;
    }
}

void ReceivePane::layOutAll() {
    qint64 row = 0;
    for (Line& line : lines_) {
        layOut(line);
        line.firstRow = row;
        row += line.rows();
    }
}

void ReceivePane::fitColumns() {
    // A pane not shown yet has no viewport laid out: its frame's inside stands in for it.
    const int width = isVisible() ? viewport()->width() : contentsRect().width();
    const int columns = std::max(1, static_cast<int>((width - 2 * kMargin) / columnWidth_));
    if (columns == columns_) return;
    columns_ = columns;
    layOutAll();
}

int ReceivePane::rowsInView() const {
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / rowHeight_));
}

void ReceivePane::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int view = rowsInView();
    bar->setRange(0, std::max(0, rowCount() - view));
    bar->setPageStep(view);
    bar->setSingleStep(1);
}

ReceivePane::Row ReceivePane::row(qint64 absoluteRow) const {
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), absoluteRow,
                                        [](qint64 r, const Line& line) { return r < line.firstRow; });
    const std::size_t index =
        after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin() - 1);
    const Line& line = lines_[index];
    const auto k =
        static_cast<std::size_t>(std::clamp<qint64>(absoluteRow - line.firstRow, 0, line.rows() - 1));
    const int from = k == 0 ? 0 : line.breaks[k - 1];
    const int to = k < line.breaks.size() ? line.breaks[k] : static_cast<int>(line.text.size());
    return {index, from, to};
}

qint64 ReceivePane::rowOfPosition(qint64 position) const {
    const Line& line = lines_[lineOf(position)];
    const auto at = static_cast<int>(position - line.start);
    return line.firstRow +
           (std::upper_bound(line.breaks.begin(), line.breaks.end(), at) - line.breaks.begin());
}

int ReceivePane::rowCount() const {
    return static_cast<int>(rowEnd() - firstRow());
}

QString ReceivePane::rowText(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const Row r = row(firstRow() + index);
    return lines_[r.line].text.mid(r.from, r.to - r.from);
}

int ReceivePane::rowOf(int position) const {
    return static_cast<int>(rowOfPosition(clamped(begin() + position)) - firstRow());
}

QSize ReceivePane::minimumSizeHint() const {
    // The thumb never gets shorter than the style's least length, however much the pane holds. In a
    // track not much longer than that, the thumb fills most of it and barely moves, and where the
    // thumb is drawn lighter than the track (Fusion) the bare rest of the track looks like the thumb:
    // a person drags that and only pages. The track holds the thumb three times over, so the thumb
    // is always the smaller part and sits where the view is.
    const QScrollBar* bar = verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    const int thumb = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &option, bar);
    // The bar's own least height holds its buttons and one thumb.
    const int barHeight = bar->sizeHint().height() + 2 * thumb;
    QSize least = QAbstractScrollArea::minimumSizeHint();
    least.setHeight(std::max(least.height(), barHeight + 2 * frameWidth()));
    return least;
}

void ReceivePane::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

qint64 ReceivePane::positionAtPoint(QPoint point) const {
    const auto inView = static_cast<qint64>(std::floor((point.y() - kMargin) / rowHeight_));
    const qint64 absolute =
        std::clamp(firstRow() + verticalScrollBar()->value() + inView, firstRow(), rowEnd() - 1);
    const Row r = row(absolute);
    const Line& line = lines_[r.line];
    int column =
        std::clamp(static_cast<int>(std::lround((point.x() - kMargin) / columnWidth_)), 0, r.to - r.from);
    // The end of a row that wraps is the start of the next: a point past it stays on its row.
    if (column == r.to - r.from && r.to < line.text.size() && column > 0) --column;
    return line.start + r.from + column;
}

int ReceivePane::positionAt(QPoint point) const {
    return static_cast<int>(positionAtPoint(point) - begin());
}

QRect ReceivePane::positionRect(int position) const {
    const qint64 at = clamped(begin() + position);
    const qint64 absolute = rowOfPosition(at);
    const Row r = row(absolute);
    const qint64 column = at - lines_[r.line].start - r.from;
    const qreal y =
        kMargin + static_cast<qreal>(absolute - firstRow() - verticalScrollBar()->value()) * rowHeight_;
    return QRectF(kMargin + column * columnWidth_, y, columnWidth_, rowHeight_).toAlignedRect();
}

// ---- The selection ----

bool ReceivePane::hasSelection() const {
    return clamped(anchor_) != clamped(position_);
}

int ReceivePane::anchor() const {
    return static_cast<int>(clamped(anchor_) - begin());
}

int ReceivePane::position() const {
    return static_cast<int>(clamped(position_) - begin());
}

void ReceivePane::setSelection(int anchor, int position) {
    select(begin() + anchor, begin() + position);
}

void ReceivePane::select(qint64 anchor, qint64 position) {
    anchor_ = clamped(anchor);
    position_ = clamped(position);
    viewport()->update();
}

void ReceivePane::selectAll() {
    select(begin(), end());
}

void ReceivePane::moveCaretToEnd() {
    select(end(), end());
}

QString ReceivePane::selectedText() const {
    return text(std::min(clamped(anchor_), clamped(position_)),
                std::max(clamped(anchor_), clamped(position_)), false);
}

QString ReceivePane::selectedReceivedText() const {
    return text(std::min(clamped(anchor_), clamped(position_)),
                std::max(clamped(anchor_), clamped(position_)), true);
}

QMimeData* ReceivePane::selectionData() const {
    auto* data = new QMimeData;
    data->setText(selectedReceivedText());
    return data;
}

void ReceivePane::copy() {
    if (clamped(anchor_) != clamped(position_)) QApplication::clipboard()->setMimeData(selectionData());
}

qint64 ReceivePane::wordStart(qint64 position) const {
    while (position > begin() && !isBlank(charAt(position - 1))) --position;
    return position;
}

qint64 ReceivePane::wordEnd(qint64 position) const {
    while (position < end() && !isBlank(charAt(position))) ++position;
    return position;
}

void ReceivePane::ensureCaretVisible() {
    QScrollBar* bar = verticalScrollBar();
    const auto caretRow = static_cast<int>(rowOfPosition(clamped(position_)) - firstRow());
    if (caretRow < bar->value())
        bar->setValue(caretRow);
    else if (caretRow >= bar->value() + rowsInView())
        bar->setValue(caretRow - rowsInView() + 1);
}

// ---- Painting ----

void ReceivePane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.base());
    painter.setFont(font());
    const qint64 top = firstRow() + verticalScrollBar()->value();
    const qint64 selectedFrom = std::min(clamped(anchor_), clamped(position_));
    const qint64 selectedTo = std::max(clamped(anchor_), clamped(position_));
    const int rows = static_cast<int>(viewport()->height() / rowHeight_) + 2;
    for (int i = 0; i < rows && top + i < rowEnd(); ++i) {
        const Row r = row(top + i);
        const Line& line = lines_[r.line];
        const qreal y = kMargin + i * rowHeight_;
        const QString shown =
            drawn(QStringView(line.text).mid(r.from, std::min(r.to - r.from, columns_ + kHangingBlanks)));
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QPointF(kMargin, y + ascent_), shown);
        // The selected part of the row, its line end a cell of its own.
        const qint64 rowStart = line.start + r.from, rowStop = line.start + r.to;
        const bool lineEnd = r.to == line.text.size() && r.line + 1 < lines_.size();
        const qint64 from = std::max(selectedFrom, rowStart);
        const qint64 to = std::min(selectedTo, rowStop + (lineEnd ? 1 : 0));
        if (from >= to) continue;
        const QRectF cells(kMargin + static_cast<qreal>(from - rowStart) * columnWidth_, y,
                           static_cast<qreal>(to - from) * columnWidth_, rowHeight_);
        painter.fillRect(cells, colours.highlight());
        painter.save();
        painter.setClipRect(cells);
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(QPointF(kMargin, y + ascent_), shown);
        painter.restore();
    }
    if (hasFocus()) {
        const QRect caret = positionRect(position());
        painter.fillRect(QRectF(caret.left(), caret.top(), 1, caret.height()), colours.color(QPalette::Text));
    }
}

void ReceivePane::scrollContentsBy(int, int) {
    viewport()->update();
}

void ReceivePane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const Row topRow = row(firstRow() + bar->value());
    const qint64 topPosition = lines_[topRow.line].start + topRow.from;
    fitColumns();
    updateScrollBar();
    // The view stays on the text it showed, or at the end.
    bar->setValue(atEnd ? bar->maximum() : static_cast<int>(rowOfPosition(topPosition) - firstRow()));
}

void ReceivePane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    takeFontMetrics();
    columns_ = 0;  // lays every row out again at the new cell
    QResizeEvent resize(viewport()->size(), viewport()->size());
    resizeEvent(&resize);
    viewport()->update();
}

void ReceivePane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ReceivePane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- The keys ----

bool ReceivePane::event(QEvent* event) {
    // Copy and Select All are the pane's own while it has the keyboard, as in any text box.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool ReceivePane::moveByKey(QKeyEvent* event) {
    using K = QKeySequence;
    enum By { ByCharacter, ByWord, ByRow, ByPage, ToRowEdge, ToTextEdge };
    struct Move {
        K::StandardKey move, select;
        By by;
        int way;
    };
    static constexpr Move kMoves[] = {
        {K::MoveToNextChar, K::SelectNextChar, ByCharacter, 1},
        {K::MoveToPreviousChar, K::SelectPreviousChar, ByCharacter, -1},
        {K::MoveToNextWord, K::SelectNextWord, ByWord, 1},
        {K::MoveToPreviousWord, K::SelectPreviousWord, ByWord, -1},
        {K::MoveToNextLine, K::SelectNextLine, ByRow, 1},
        {K::MoveToPreviousLine, K::SelectPreviousLine, ByRow, -1},
        {K::MoveToNextPage, K::SelectNextPage, ByPage, 1},
        {K::MoveToPreviousPage, K::SelectPreviousPage, ByPage, -1},
        {K::MoveToEndOfLine, K::SelectEndOfLine, ToRowEdge, 1},
        {K::MoveToStartOfLine, K::SelectStartOfLine, ToRowEdge, -1},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, ToTextEdge, 1},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, ToTextEdge, -1},
    };
    for (const Move& m : kMoves) {
        const bool extend = event->matches(m.select);
        if (!extend && !event->matches(m.move)) continue;
        const qint64 at = clamped(position_);
        const qint64 atRow = rowOfPosition(at);
        const Row r = row(atRow);
        const Line& line = lines_[r.line];
        qint64 to = at;
        switch (m.by) {
            case ByCharacter:
                to = at + m.way;
                break;
            case ByWord:
                if (m.way > 0) {
                    to = wordEnd(at);
                    while (to < end() && isBlank(charAt(to))) ++to;
                } else {
                    while (to > begin() && isBlank(charAt(to - 1))) --to;
                    to = wordStart(to);
                }
                break;
            case ByRow:
            case ByPage: {
                const int step = m.by == ByPage ? rowsInView() : 1;
                const qint64 target = std::clamp(atRow + m.way * step, firstRow(), rowEnd() - 1);
                const Row t = row(target);
                const Line& there = lines_[t.line];
                // On a row that wraps, its end is the next row's start: the caret stays before it.
                const int last = std::max(0, t.to - t.from - (t.to < there.text.size() ? 1 : 0));
                to = there.start + t.from + std::min<qint64>(at - line.start - r.from, last);
                if (m.by == ByPage)
                    verticalScrollBar()->setValue(verticalScrollBar()->value() + m.way * step);
                break;
            }
            case ToRowEdge:
                to = line.start +
                     (m.way < 0 ? r.from : r.to - (r.to < line.text.size() && r.to > r.from ? 1 : 0));
                break;
            case ToTextEdge:
                to = m.way < 0 ? begin() : end();
                break;
        }
        select(extend ? anchor_ : to, to);
        ensureCaretVisible();
        event->accept();
        return true;
    }
    return false;
}

void ReceivePane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else if (!moveByKey(event)) {
        event->ignore();  // typing goes to the window
    }
}

// ---- The mouse ----

void ReceivePane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    pressedAt_ = mouseAt_ = event->position().toPoint();
    const qint64 at = positionAtPoint(mouseAt_);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const qint64 from = std::min(clamped(anchor_), clamped(position_));
    const qint64 to = std::max(clamped(anchor_), clamped(position_));
    if (!extend && from < to && at >= from && at < to) {
        mightDrag_ = true;  // a press on the selection may drag it out; a click leaves a caret
        return;
    }
    select(extend ? anchor_ : at, at);
    selecting_ = true;
}

void ReceivePane::mouseMoveEvent(QMouseEvent* event) {
    mouseAt_ = event->position().toPoint();
    if (mightDrag_) {
        if ((mouseAt_ - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        mightDrag_ = false;
        dragSelection();
        return;
    }
    if (!selecting_) return;
    select(anchor_, positionAtPoint(mouseAt_));
    const bool outside = mouseAt_.y() < 0 || mouseAt_.y() >= viewport()->height();
    if (outside && !autoScroll_->isActive())
        autoScroll_->start();
    else if (!outside)
        autoScroll_->stop();
}

void ReceivePane::autoScroll() {
    const int height = static_cast<int>(rowHeight_);
    const int y = mouseAt_.y();
    const int step = y < 0 ? -(1 - y / height) : 1 + (y - viewport()->height()) / height;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    select(anchor_, positionAtPoint(mouseAt_));
}

void ReceivePane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    if (mightDrag_) {
        const qint64 at = positionAtPoint(event->position().toPoint());
        select(at, at);
    }
    mightDrag_ = false;
    selecting_ = false;
    autoScroll_->stop();
    // Where the window system has a selection of its own (X11), the pane's selection is it.
    if (hasSelection() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedReceivedText(), QClipboard::Selection);
}

void ReceivePane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const qint64 at = positionAtPoint(event->position().toPoint());
    select(wordStart(at), wordEnd(at));
    selecting_ = false;
    mightDrag_ = false;
}

void ReceivePane::dragSelection() {
    const QPointer<ReceivePane> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(selectionData());
    drag->exec(Qt::CopyAction);
    if (self) selecting_ = false;
}

void ReceivePane::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copying = menu->addAction(tr("&Copy"), this, &ReceivePane::copy);
    copying->setShortcut(QKeySequence::Copy);
    copying->setEnabled(hasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, &ReceivePane::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!isEmpty());
    menu->popup(event->globalPos());
}

}  // namespace tgx
