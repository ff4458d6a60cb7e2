#include "windowbase/receivepane.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <bit>
#include <cmath>

namespace tgx {

namespace {

constexpr int kMargin = 4;         // pixels around the text, as a text box has
constexpr int kAutoScrollMs = 50;  // a selection dragged past the edge scrolls on at this pace
constexpr int kHangingBlanks = 1;  // blanks drawn past a row's edge (the rest are never seen)
constexpr int kTabStop = 8;        // columns from one tab stop to the next
// What the C library's allocator takes for a block of `bytes`: a word of its own beside them, in
// steps of two words, four words at the least; a block as large as those it maps from the system
// takes whole pages. Counted as asked for, lines of 76 characters take some 2 % more than counted.
constexpr std::size_t heapBlock(std::size_t bytes) {
    constexpr std::size_t kWord = sizeof(std::size_t);
    constexpr std::size_t kMapped = std::size_t{128} << 10;  // the allocator's least threshold for mapping
    constexpr std::size_t kPage = 4096;
    const std::size_t block =
        std::max(4 * kWord, (bytes + kWord + 2 * kWord - 1) / (2 * kWord) * (2 * kWord));
    return block < kMapped ? block : (block + kWord + kPage - 1) / kPage * kPage;
}
// What a line costs beside its own fields: its share of the store's blocks of lines, of their
// headers and of the map that holds them.
constexpr std::size_t kLineShare = 4;

// A string's block holds Qt's header and its characters with a terminating one.
constexpr std::size_t textCost(qsizetype room) {
    return room > 0 ? heapBlock(sizeof(QArrayData) + sizeof(QChar) * (static_cast<std::size_t>(room) + 1))
                    : 0;
}
constexpr std::size_t breaksCost(std::size_t room) {
    return room > 0 ? heapBlock(sizeof(qint64) * room) : 0;
}
// The room a line's text may take when it grows past its block: the string at most doubles the
// block it needs.
qsizetype grownRoom(qsizetype room, qsizetype added) {
    return 2 * (room + added) + 16;
}
// What a block of row breaks holds once `breaks` are pushed into it from `room`: it doubles.
std::size_t breaksRoom(std::size_t room, std::size_t breaks) {
    return breaks <= room ? room : std::bit_ceil(breaks);
}

// The cells a character takes where it starts at cell `at` of its row: a tab reaches the next stop.
int cellsAt(QChar c, int at) {
    return c == u'\t' ? kTabStop - at % kTabStop : 1;
}

// The cells a row's text takes.
int cellsOf(QStringView row) {
    int cells = 0;
    for (QChar c : row) cells += cellsAt(c, cells);
    return cells;
}

// The character of a row nearest `cells` from its start (the row's length past its end).
int indexAtCells(QStringView row, qreal cells) {
    int at = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const int width = cellsAt(row[i], at);
        if (cells < at + width / 2.0) return static_cast<int>(i);
        at += width;
    }
    return static_cast<int>(row.size());
}

// A row as drawn, a character to a cell: a tab as blanks to its stop, and a character with no
// glyph of its own (a control character) as a blank, so that the rows stay in columns; what is
// copied is the character itself.
QString drawn(QStringView row) {
    QString shown;
    shown.reserve(row.size());
    for (QChar c : row) {
        if (c == u'\t')
            shown += QString(cellsAt(c, static_cast<int>(shown.size())), u' ');
        else
            shown += c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ? QChar(u' ') : c;
    }
    return shown;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\n' || c == u'\t';
}

// What a screen reader reads of the pane: its text, read only, with the caret and the selection.
class ReceivePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ReceivePaneAccessible(ReceivePane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? pane()->toPlainText() : QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !pane()->hasSelection()) return;
        *start = std::min(pane()->anchor(), pane()->position());
        *end = std::max(pane()->anchor(), pane()->position());
    }
    int selectionCount() const override { return pane()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { pane()->setSelection(start, end); }
    void removeSelection(int index) override {
        if (index == 0) pane()->setSelection(pane()->position(), pane()->position());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) pane()->setSelection(start, end);
    }
    int cursorPosition() const override { return pane()->position(); }
    void setCursorPosition(int position) override { pane()->setSelection(position, position); }
    QString text(int start, int end) const override { return pane()->text(start, end); }
    int characterCount() const override { return static_cast<int>(pane()->length()); }
    QRect characterRect(int offset) const override {
        const QRect cell = pane()->positionRect(offset);
        return QRect(pane()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = pane()->viewport()->mapFromGlobal(point);
        return pane()->viewport()->rect().contains(at) ? pane()->positionAt(at) : -1;
    }
    void scrollToSubstring(int start, int) override { pane()->scrollToPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    ReceivePane* pane() const { return static_cast<ReceivePane*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(ReceivePane::staticMetaObject.className()))
        if (auto* pane = qobject_cast<ReceivePane*>(object)) return new ReceivePaneAccessible(pane);
    return nullptr;
}

}  // namespace

ReceivePane::ReceivePane(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(accessible);
    lines_.emplace_back();
    bytes_ = costOf(lines_.back());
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

void ReceivePane::append(QStringView text) {
    if (text.isEmpty()) return;
    fitColumns();
    const qint64 at = end();
    Line* last = &lines_.back();
    int layOutFrom = last->rows() - 1;  // the last row may grow; the rows before it stay
    for (qsizetype i = 0;;) {
        qsizetype j = i;
        while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
        if (j > i) {
            bytes_ -= costOf(*last);
            // A line that arrives whole is held in a block of its own size.
            if (last->text.isEmpty())
                last->text = text.mid(i, j - i).toString();
            else
                last->text += text.mid(i, j - i);
            layOut(*last, layOutFrom);
            bytes_ += costOf(*last);
        }
        if (j == text.size()) break;
        // A line that grew over several appends gives back the room it grew into once it ends.
        if (last->text.capacity() > last->text.size() + last->text.size() / 8 + 8) {
            bytes_ -= costOf(*last);
            last->text.squeeze();
            bytes_ += costOf(*last);
        }
        i = j + (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n' ? 2 : 1);
        Line next;
        next.start = last->start + last->text.size() + 1;
        next.firstRow = last->firstRow + last->rows();
        lines_.push_back(std::move(next));
        bytes_ += costOf(lines_.back());
        last = &lines_.back();
        layOutFrom = 0;
    }
    updateScrollBar();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(at - begin()), textOf(at, end()));
        QAccessible::updateAccessibility(&inserted);
    }
}

void ReceivePane::cutFront(std::size_t count) {
    const qint64 to = clamped(begin() + static_cast<qint64>(std::min<std::size_t>(count, length())));
    if (to <= begin()) return;
    if (QAccessible::isActive()) {
        QAccessibleTextRemoveEvent removed(this, 0, textOf(begin(), to));
        QAccessible::updateAccessibility(&removed);
    }
    fitColumns();
    const qint64 top = firstRow() + verticalScrollBar()->value();
    while (lines_.size() > 1 && lines_[1].start <= to) {
        bytes_ -= costOf(lines_.front());
        lines_.pop_front();
    }
    Line& first = lines_.front();
    if (const qint64 cut = to - first.start; cut > 0) {
        // The rows before the cut go and the row it falls in starts there; the rest stay as they
        // were laid out, so that however long the line, the cut costs what it cuts.
        bytes_ -= costOf(first);
        first.text.remove(0, static_cast<qsizetype>(cut));
        first.start = to;
        const auto gone = std::upper_bound(first.breaks.begin(), first.breaks.end(), to);
        first.firstRow += gone - first.breaks.begin();
        first.breaks.erase(first.breaks.begin(), gone);
        bytes_ += costOf(first);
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
    const bool held = !isEmpty();
    lines_.clear();
    lines_.emplace_back();
    bytes_ = costOf(lines_.back());
    anchor_ = position_ = 0;
    updateScrollBar();
    viewport()->update();
    if (held && QAccessible::isActive()) {
        QAccessibleEvent reset(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&reset);
    }
}

std::size_t ReceivePane::costOf(const Line& line) {
    return sizeof(Line) + kLineShare + textCost(line.text.capacity()) + breaksCost(line.breaks.capacity());
}

std::size_t ReceivePane::costOfAppend(QStringView text) const {
    const Line& last = lines_.back();
    const int columns = std::max(1, columns_);
    qsizetype j = 0;
    while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
    std::size_t cost = 0;
    if (j > 0) {
        // Onto the last line: its block grows once it is full, its breaks by the rows the
        // characters take at the pane's width now.
        const qsizetype room = last.text.isEmpty() ? j
                               : last.text.size() + j > last.text.capacity()
                                   ? grownRoom(last.text.capacity(), j)
                                   : last.text.capacity();
        cost += textCost(room) - std::min(textCost(room), textCost(last.text.capacity()));
        const qsizetype rowStart = last.breaks.empty() ? 0 : last.breaks.back() - last.start;
        const std::size_t breaks =
            last.breaks.size() +
            static_cast<std::size_t>(
                (cellsOf(QStringView(last.text).mid(rowStart)) + cellsOf(text.first(j))) / columns);
        cost += breaksCost(breaksRoom(last.breaks.capacity(), breaks)) - breaksCost(last.breaks.capacity());
    }
    // A line of its own after each line end, its text in a block of its size.
    for (qsizetype i = j; i < text.size();) {
        i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        qsizetype k = i;
        while (k < text.size() && text[k] != u'\r' && text[k] != u'\n') ++k;
        const auto breaks = static_cast<std::size_t>(cellsOf(text.mid(i, k - i)) / columns);
        cost += sizeof(Line) + kLineShare + textCost(k - i) + breaksCost(breaksRoom(0, breaks));
        i = k;
    }
    return cost;
}

std::size_t ReceivePane::lengthHolding(std::size_t bytes, std::size_t most) const {
    std::size_t freed = 0;
    for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
        const auto through = static_cast<std::size_t>(lines_[i + 1].start - begin());
        freed += costOf(lines_[i]);
        if (freed >= bytes || through >= most) return std::min(through, most);
    }
    // The rest is in the last line, a QChar a character.
    const std::size_t rest = (bytes - freed + sizeof(QChar) - 1) / sizeof(QChar);
    return std::min({length(), most, static_cast<std::size_t>(lines_.back().start - begin()) + rest});
}

qsizetype ReceivePane::endHolding(QStringView text, std::size_t bytes) {
    // A character takes a QChar, a line end a line with a block of its own.
    constexpr std::size_t kLineEnd = sizeof(Line) + kLineShare + textCost(1);
    std::size_t cost = 0;
    for (qsizetype i = text.size(); i > 0; --i) {
        const QChar c = text[i - 1];
        cost += c == u'\n' || c == u'\r' ? kLineEnd : sizeof(QChar);
        if (cost > bytes) return i;
    }
    return 0;
}

std::size_t ReceivePane::length() const {
    return static_cast<std::size_t>(end() - begin());
}

QString ReceivePane::toPlainText() const {
    return textOf(begin(), end());
}

QString ReceivePane::text(int from, int to) const {
    return textOf(clamped(begin() + from), clamped(begin() + to));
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

QString ReceivePane::textOf(qint64 from, qint64 to) const {
    QString out;
    out.reserve(static_cast<qsizetype>(std::max<qint64>(0, to - from)));
    for (std::size_t i = lineOf(from); i < lines_.size() && lines_[i].start <= to; ++i) {
        const Line& line = lines_[i];
        const qint64 first = std::max<qint64>(from - line.start, 0);
        const qint64 last = std::min<qint64>(to - line.start, line.text.size());
        if (last > first) out += QStringView(line.text).mid(first, last - first);
        if (line.start + line.text.size() < to && i + 1 < lines_.size()) out += u'\n';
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
    qsizetype start = fromRow > 0 ? line.breaks.back() - line.start : 0;
    for (;;) {
        // What fits in the row's columns; a row holds one character at the least.
        qsizetype end = start;
        for (int cells = 0; end < size; ++end) {
            cells += cellsAt(text[end], cells);
            if (cells > columns_ && end > start) break;
        }
        if (end == size) break;
        if (isBlank(text[end])) {
            // Blanks at a row's end stay on it, past its edge.
            while (end < size && isBlank(text[end])) ++end;
            if (end == size) break;
        } else {
            // After the row's last blank, so that a word (a hex byte) is never split; anywhere in
            // a row without one.
            qsizetype blank = end;
            while (blank > start && !isBlank(text[blank - 1])) --blank;
            if (blank > start) end = blank;
        }
        line.breaks.push_back(line.start + end);
        start = end;
    }
}

void ReceivePane::layOutAll() {
    qint64 row = 0;
    bytes_ = 0;
    for (Line& line : lines_) {
        layOut(line);
        line.firstRow = row;
        row += line.rows();
        bytes_ += costOf(line);
    }
}

int ReceivePane::viewWidth() const {
    // A pane not shown yet has no viewport laid out: its frame's inside stands in for it.
    return isVisible() ? viewport()->width() : contentsRect().width();
}

void ReceivePane::fitColumns() {
    const int columns = std::max(1, static_cast<int>((viewWidth() - 2 * kMargin) / columnWidth_));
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
    const auto from = static_cast<int>(k == 0 ? 0 : line.breaks[k - 1] - line.start);
    const auto to = static_cast<int>(k < line.breaks.size() ? line.breaks[k] - line.start : line.text.size());
    return {index, from, to};
}

qint64 ReceivePane::rowOfPosition(qint64 position) const {
    const Line& line = lines_[lineOf(position)];
    return line.firstRow +
           (std::upper_bound(line.breaks.begin(), line.breaks.end(), position) - line.breaks.begin());
}

int ReceivePane::rowCount() const {
    return static_cast<int>(rowEnd() - firstRow());
}

QString ReceivePane::rowText(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    return rowView(row(firstRow() + index)).toString();
}

QStringView ReceivePane::rowView(const Row& r, int most) const {
    const int size = most >= 0 ? std::min(r.to - r.from, most) : r.to - r.from;
    return QStringView(lines_[r.line].text).mid(r.from, size);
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
    int column = indexAtCells(rowView(r), std::max<qreal>(0, (point.x() - kMargin) / columnWidth_));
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
    // A place past the row's edge (after the blanks that hang there) is shown at the edge, as a
    // terminal keeps its cursor in the last column: the newest text stays in view.
    const int in = static_cast<int>(std::min<qint64>(at - lines_[r.line].start - r.from, columns_ + 1));
    const int column = std::min(cellsOf(rowView(r, in)), columns_);
    const qreal x = std::min(kMargin + column * columnWidth_, viewWidth() - columnWidth_);
    const qreal y =
        kMargin + static_cast<qreal>(absolute - firstRow() - verticalScrollBar()->value()) * rowHeight_;
    return QRectF(std::max<qreal>(0, x), y, columnWidth_, rowHeight_).toAlignedRect();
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
    const bool moved = clamped(anchor) != clamped(anchor_) || clamped(position) != clamped(position_);
    anchor_ = clamped(anchor);
    position_ = clamped(position);
    viewport()->update();
    if (moved) tellSelection();
}

void ReceivePane::selectAll() {
    select(begin(), end());
}

void ReceivePane::moveCaretToEnd() {
    select(end(), end());
}

QString ReceivePane::selectedText() const {
    return textOf(std::min(clamped(anchor_), clamped(position_)),
                  std::max(clamped(anchor_), clamped(position_)));
}

QMimeData* ReceivePane::selectionData() const {
    auto* data = new QMimeData;
    data->setText(selectedText());
    return data;
}

void ReceivePane::copy() {
    if (clamped(anchor_) != clamped(position_)) QApplication::clipboard()->setMimeData(selectionData());
}

// A word never reaches past its line: a line end is a blank.
qint64 ReceivePane::wordStart(qint64 position) const {
    const Line& line = lines_[lineOf(position)];
    auto at = static_cast<qsizetype>(position - line.start);
    while (at > 0 && !isBlank(line.text[at - 1])) --at;
    return line.start + at;
}

qint64 ReceivePane::wordEnd(qint64 position) const {
    const Line& line = lines_[lineOf(position)];
    auto at = static_cast<qsizetype>(position - line.start);
    while (at < line.text.size() && !isBlank(line.text[at])) ++at;
    return line.start + at;
}

void ReceivePane::ensureCaretVisible() {
    scrollToPosition(position());
}

void ReceivePane::tellSelection() const {
    if (!QAccessible::isActive()) return;
    auto* self = const_cast<ReceivePane*>(this);
    QAccessibleTextCursorEvent caret(self, position());
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selected(self, std::min(anchor(), position()),
                                           std::max(anchor(), position()));
    QAccessible::updateAccessibility(&selected);
}

void ReceivePane::scrollToPosition(int position) {
    QScrollBar* bar = verticalScrollBar();
    const int at = rowOf(position);
    if (at < bar->value())
        bar->setValue(at);
    else if (at >= bar->value() + rowsInView())
        bar->setValue(at - rowsInView() + 1);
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
        const QStringView seen = rowView(r, columns_ + kHangingBlanks);
        const QString shown = drawn(seen);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(QPointF(kMargin, y + ascent_), shown);
        // The selected part of the row, its line end a cell of its own.
        const qint64 rowStart = line.start + r.from, rowStop = line.start + r.to;
        const bool lineEnd = r.to == line.text.size() && r.line + 1 < lines_.size();
        const qint64 from = std::max(selectedFrom, rowStart);
        const qint64 to = std::min(selectedTo, rowStop + (lineEnd ? 1 : 0));
        if (from >= to) continue;
        auto cellOf = [&](qint64 at) {
            const qint64 in = at - rowStart;
            return in > seen.size() ? shown.size() + 1 : cellsOf(seen.left(static_cast<qsizetype>(in)));
        };
        const QRectF cells(kMargin + static_cast<qreal>(cellOf(from)) * columnWidth_, y,
                           static_cast<qreal>(cellOf(to) - cellOf(from)) * columnWidth_, rowHeight_);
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
                // The caret keeps its column, a tab's cells counted.
                const int cells = cellsOf(rowView(r, static_cast<int>(at - line.start - r.from)));
                to = there.start + t.from + std::min(indexAtCells(rowView(t), cells), last);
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
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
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
