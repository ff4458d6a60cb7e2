#include "windowbase/displaysink.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/latin1.h"
#include "util/text.h"

namespace tgx {

namespace {

std::size_t limitOf(const ReceiveRules& rules) {
    return rules.maxLength > 0 ? static_cast<std::size_t>(rules.maxLength) : kDefaultScrollback;
}

std::size_t lengthOf(const QTextDocument* doc) {
    return static_cast<std::size_t>(std::max(0, doc->characterCount() - 1));
}

// A document keeps the characters cut from its front in its buffer until it lays its buffer down
// afresh by itself, which it does only when an edit leaves the buffer nearly full: one large insert
// can step over that point and double the buffer instead, again and again under a fast stream. Text
// goes in pieces small enough that some edit always lands there, so the box's memory stays bounded
// by what it shows, and no turn lays down the whole text.
constexpr qsizetype kInsertPiece = 16 * 1024;

// What one append cuts from the front beyond what it adds: a box that holds more than its limit
// (its text set from outside, or the limit lowered) comes down to it over several turns, each of
// which costs what it cuts rather than what the box holds.
constexpr std::size_t kExcessStep = 16 * 1024;

// Cuts the first `count` characters. A document whose undo is off counts what is cut towards laying
// its buffer down afresh, which copies every character it still holds in one go, at the edit that
// crosses the count. A box far over its limit would pay that for all it holds at its first cuts; while
// it is over, it cuts uncounted instead (the undo history it keeps meanwhile is dropped at once), so
// that it lays its buffer down only once it is back at its limit, at a cost bounded by the limit.
void cutFront(QTextDocument* doc, std::size_t count, bool excess) {
    QTextCursor cut(doc);
    cut.setPosition(static_cast<int>(count), QTextCursor::KeepAnchor);
    const bool uncounted = excess && !doc->isUndoRedoEnabled();
    if (uncounted) doc->setUndoRedoEnabled(true);
    cut.removeSelectedText();
    if (uncounted) doc->setUndoRedoEnabled(false);
}

void insertInPieces(QTextCursor& edit, QStringView text) {
    while (!text.isEmpty()) {
        qsizetype n = std::min(text.size(), kInsertPiece);
        // A CR LF is one line end only when both go in together.
        if (n < text.size() && text[n - 1] == u'\r' && text[n] == u'\n') ++n;
        edit.insertText(text.left(n).toString());
        text = text.mid(n);
    }
}

// The text of [from, to) as received: a block's end is a line end unless the box only shows it.
QString receivedText(const QTextDocument* doc, int from, int to) {
    QString text;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        const int start = b.position();
        const QString line = b.text();
        const qsizetype first = std::max(from - start, 0);
        const qsizetype last = std::min<qsizetype>(to - start, line.size());
        if (last > first) text += QStringView(line).mid(first, last - first);
        const int end = start + b.length() - 1;
        if (end < to && b.next().isValid() && b.userState() != kShownBreakState) text += u'\n';
    }
    return text;
}

// After `shownSize` characters were added at the end of the box: the blocks that end at
// `shownBreaks` (positions in the added text) end with a break only shown. (A break is never the
// last character added, so the box's last block, which grows next, is never such a block.)
void markShownBreaks(QTextDocument* doc, qsizetype shownSize, const std::vector<qsizetype>& shownBreaks) {
    const qsizetype end = std::max(0, doc->characterCount() - 1);
    for (qsizetype at : shownBreaks) {
        const qsizetype position = end - shownSize + at;
        if (position >= 0) doc->findBlock(static_cast<int>(position)).setUserState(kShownBreakState);
    }
}

}  // namespace

QString ReceivedText(const QTextCursor& selection) {
    const QTextDocument* doc = selection.document();
    return doc ? receivedText(doc, selection.selectionStart(), selection.selectionEnd()) : QString();
}

QString ReceivedText(const QPlainTextEdit* box) {
    const QTextDocument* doc = box->document();
    return receivedText(doc, 0, std::max(0, doc->characterCount() - 1));
}

QString ReceivePane::selectedReceivedText() const {
    return ReceivedText(textCursor());
}

QMimeData* ReceivePane::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(selectedReceivedText());
    return data;
}

void ScrollReceiveBoxToEnd(QPlainTextEdit* box) {
    QScrollBar* bar = box->verticalScrollBar();
    // Each move lays out the rows it brings into view; a few moves settle on the real end.
    for (int i = 0; i < 16 && bar->value() != bar->maximum(); ++i) bar->setValue(bar->maximum());
}

std::size_t AppendToReceiveBox(QPlainTextEdit* box, const QString& text, const ReceiveRules& rules,
                               AppendView view, std::ptrdiff_t lengthForTrim) {
    if (!box) return 0;
    QTextDocument* doc = box->document();
    const std::size_t limit = limitOf(rules);
    const std::size_t current = lengthOf(doc);
    // Of text longer than the whole scrollback only its end can ever be seen.
    const QStringView incoming = static_cast<std::size_t>(text.size()) > limit
                                     ? QStringView(text).right(static_cast<qsizetype>(limit))
                                     : QStringView(text);
    const std::size_t added = static_cast<std::size_t>(incoming.size());
    std::size_t drop = 0;
    if (rules.trim) {
        const ReceiveBox info{current, rules.maxLength, box->width() * 15};
        const std::size_t declared = lengthForTrim >= 0 ? static_cast<std::size_t>(lengthForTrim) : added;
        drop = std::min(current, ReceivedTextTrimCount(info, declared, rules.lines));
    }
    if (current - drop + added > limit)
        drop = std::min(current, std::min(current + added - limit, added + kExcessStep));

    // What the user looks at before the edit.
    QScrollBar* vertical = box->verticalScrollBar();
    QScrollBar* horizontal = box->horizontalScrollBar();
    const int topLine = vertical->value();
    const int left = horizontal->value();
    // Positions, not the cursor: a cursor follows the edit by itself.
    const int userAnchor = box->textCursor().anchor();
    const int userPosition = box->textCursor().position();
    const bool caretAtEnd = userAnchor == userPosition && static_cast<std::size_t>(userPosition) >= current;
    const int droppedLines = drop > 0 ? doc->findBlock(static_cast<int>(drop)).firstLineNumber() : 0;

    // The insert and the cut are edits of their own: one edit from the front to the end would have
    // the box lay out again every row it holds. The insert goes first: into a buffer that is full
    // it grows the buffer, where a cut first would have the document lay down the whole buffer
    // afresh at once.
    QTextCursor edit(doc);
    edit.movePosition(QTextCursor::End);
    insertInPieces(edit, incoming);
    if (drop > 0) cutFront(doc, drop, current > limit);
    edit.movePosition(QTextCursor::End);

    if (view == AppendView::CaretToEnd) {
        box->setTextCursor(edit);
        box->ensureCursorVisible();
        ScrollReceiveBoxToEnd(box);
        return drop;
    }
    QTextCursor kept(doc);
    if (caretAtEnd) {
        kept.movePosition(QTextCursor::End);
    } else {
        auto shifted = [&](int position) { return std::max(0, position - static_cast<int>(drop)); };
        kept.setPosition(shifted(userAnchor));
        kept.setPosition(shifted(userPosition), QTextCursor::KeepAnchor);
    }
    // Setting the box's cursor scrolls to it, so it is set only when the edit moved it.
    const QTextCursor now = box->textCursor();
    if (now.anchor() != kept.anchor() || now.position() != kept.position()) box->setTextCursor(kept);
    horizontal->setValue(left);
    if (view == AppendView::ShowEnd)
        ScrollReceiveBoxToEnd(box);
    else
        vertical->setValue(std::max(0, topLine - droppedLines));
    return drop;
}

TerminalDisplaySink::TerminalDisplaySink(ReceivePane* box, ReceiveRules rules, int intervalMs)
    : box_(box), rules_(rules) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { flush(); });
    if (!box_) return;
    box_->document()->setUndoRedoEnabled(false);
    QScrollBar* bar = box_->verticalScrollBar();
    // Whoever moves the view other than the sink is the user (the scroll bar, the wheel, the keys):
    // off the end the view stays put, at the end it follows. An action reports where the bar is
    // going before it gets there.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar] {
        if (!moving_) following_ = bar->sliderPosition() >= bar->maximum();
    });
    connect(bar, &QAbstractSlider::valueChanged, this, [this, bar] {
        if (!moving_) following_ = bar->value() >= bar->maximum();
    });
    // Rows laid out when they are first drawn, or again at a new width, lengthen the range after the
    // edit: a view that follows moves on to the new end once the box has settled.
    connect(bar, &QAbstractSlider::rangeChanged, this, [this] {
        if (moving_ || !following_ || endQueued_) return;
        endQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            endQueued_ = false;
            if (following_) showEnd();
        });
    });
}

TerminalDisplaySink::~TerminalDisplaySink() = default;

std::size_t TerminalDisplaySink::limit() const {
    return limitOf(rules_);
}

void TerminalDisplaySink::queue(QString text) {
    pending_ += text;
    // What waits is never more than the box could show.
    if (static_cast<std::size_t>(pending_.size()) > limit())
        pending_.remove(0, pending_.size() - static_cast<qsizetype>(limit()));
    if (!timer_->isActive()) timer_->start();
}

void TerminalDisplaySink::append(std::string_view bytes) {
    if (bytes.empty()) return;
    queue(bytes_ == Bytes::Windows1252 ? Cp1252Text(bytes) : Latin1Text(bytes));
}

void TerminalDisplaySink::appendLines(std::string_view text, bool normalise) {
    if (!normalise) return append(text);
    const std::string shown = NormalizeLineEnds(text);
    append(shown);
}

QString TerminalDisplaySink::withLongLinesBroken(QStringView text,
                                                 std::vector<qsizetype>& shownBreaks) const {
    // The line goes on from the box's last one. Where it reaches the longest line it is broken after
    // its last blank (the box's own last character counts as one when it is a blank), else there.
    const QString last = box_->document()->lastBlock().text();
    int run = static_cast<int>(last.size());
    qsizetype afterBlank = last.endsWith(u' ') ? 0 : -1;  // in text, on the current line
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestLine + 1);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // The box holds a CR LF as one break: shown so, every position after it counts as the
            // box counts it.
            shown += text.mid(copied, i - copied);
            copied = i + 1;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            run = 0;
            afterBlank = -1;
            continue;
        }
        if (++run > kLongestLine) {
            const qsizetype at = afterBlank >= 0 ? afterBlank : i;
            shown += text.mid(copied, at - copied);
            shownBreaks.push_back(shown.size());
            shown += u'\n';
            copied = at;
            run = static_cast<int>(i - at + 1);
            afterBlank = -1;
        }
        if (c == u' ') afterBlank = i + 1;
    }
    shown += text.mid(copied);
    return shown;
}

void TerminalDisplaySink::flush() {
    timer_->stop();
    if (!box_) {
        pending_.clear();
        return;
    }
    const QScopedValueRollback guard(moving_, true);
    const AppendView view = following_ ? AppendView::ShowEnd : AppendView::Keep;
    QStringView text(pending_);
    // A CR shown at the end of the last tick made its line end already; the LF that follows it
    // here is the rest of that one line end, as it is when both come in one piece.
    if (crShown_ && text.startsWith(u'\n')) text = text.mid(1);
    if (!pending_.isEmpty()) crShown_ = text.endsWith(u'\r');
    if (!text.isEmpty()) {
        std::vector<qsizetype> shownBreaks;
        const QString shown = withLongLinesBroken(text, shownBreaks);
        AppendToReceiveBox(box_, shown, rules_, view);
        markShownBreaks(box_->document(), shown.size(), shownBreaks);
        ++updates_;
    } else if (lengthOf(box_->document()) > limit()) {
        AppendToReceiveBox(box_, QString(), rules_, view);
    }
    pending_.clear();
    // A box that still holds more than its limit comes down to it a step at each tick.
    if (lengthOf(box_->document()) > limit()) timer_->start();
}

void TerminalDisplaySink::showEnd() {
    if (!box_) return;
    const QScopedValueRollback guard(moving_, true);
    ScrollReceiveBoxToEnd(box_);
}

void TerminalDisplaySink::clear() {
    timer_->stop();
    pending_.clear();
    following_ = true;
    crShown_ = false;
    if (box_) box_->clear();
}

bool TerminalDisplaySink::empty() const {
    return pending_.isEmpty() && (!box_ || box_->document()->isEmpty());
}

void TerminalDisplaySink::setRules(const ReceiveRules& rules) {
    rules_ = rules;
}

}  // namespace tgx
