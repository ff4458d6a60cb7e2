#include "windowbase/displaysink.h"

#include <QScopedValueRollback>
#include <QScrollBar>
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

// What one append cuts from the front beyond what it adds: a box that holds more than its limit
// (its text set from outside, or the limit lowered) comes down to it over several turns, each of
// which costs what it cuts rather than what the box holds.
constexpr std::size_t kExcessStep = 16 * 1024;

}  // namespace

std::size_t AppendToReceiveBox(ReceivePane* box, QStringView text, const ReceiveRules& rules, AppendView view,
                               std::ptrdiff_t lengthForTrim, const std::vector<qsizetype>& shownBreaks) {
    if (!box) return 0;
    const std::size_t limit = limitOf(rules);
    const std::size_t current = box->length();
    // Of text longer than the whole scrollback only its end can ever be seen.
    const qsizetype skipped =
        static_cast<std::size_t>(text.size()) > limit ? text.size() - static_cast<qsizetype>(limit) : 0;
    const QStringView incoming = text.mid(skipped);
    const std::size_t added = static_cast<std::size_t>(incoming.size());
    std::size_t drop = 0;
    if (rules.trim) {
        const ReceiveBox info{current, rules.maxLength, box->width() * 15};
        const std::size_t declared = lengthForTrim >= 0 ? static_cast<std::size_t>(lengthForTrim) : added;
        drop = std::min(current, ReceivedTextTrimCount(info, declared, rules.lines));
    }
    if (current - drop + added > limit)
        drop = std::min(current, std::min(current + added - limit, added + kExcessStep));

    // A bare caret at the end stays at the end.
    const bool caretAtEnd = !box->hasSelection() && static_cast<std::size_t>(box->position()) >= current;
    box->cutFront(drop);
    std::vector<qsizetype> breaks;
    for (qsizetype at : shownBreaks)
        if (at >= skipped) breaks.push_back(at - skipped);
    box->append(incoming, breaks);
    if (caretAtEnd || view == AppendView::CaretToEnd) box->moveCaretToEnd();
    if (view != AppendView::Keep) box->scrollToEnd();
    return drop;
}

TerminalDisplaySink::TerminalDisplaySink(ReceivePane* box, ReceiveRules rules, int intervalMs)
    : box_(box), rules_(rules) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { flush(); });
    if (!box_) return;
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
    const QString last = box_->lineText(box_->lineCount() - 1);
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
        AppendToReceiveBox(box_, shown, rules_, view, -1, shownBreaks);
        ++updates_;
    } else if (box_->length() > limit()) {
        AppendToReceiveBox(box_, QString(), rules_, view);
    }
    pending_.clear();
    // A box that still holds more than its limit comes down to it a step at each tick.
    if (box_->length() > limit()) timer_->start();
}

void TerminalDisplaySink::clear() {
    timer_->stop();
    pending_.clear();
    following_ = true;
    crShown_ = false;
    if (box_) box_->clear();
}

bool TerminalDisplaySink::empty() const {
    return pending_.isEmpty() && (!box_ || box_->isEmpty());
}

void TerminalDisplaySink::setRules(const ReceiveRules& rules) {
    rules_ = rules;
}

}  // namespace tgx
