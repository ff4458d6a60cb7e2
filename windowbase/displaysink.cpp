#include "windowbase/displaysink.h"

#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>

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

std::size_t AppendToReceiveBox(ReceivePane* box, QStringView received, const ReceiveRules& rules,
                               AppendView view, std::ptrdiff_t lengthForTrim) {
    if (!box) return 0;
    // The box holds a CR LF as one line end: shown so, the text counts as the box counts it, and
    // the box fills to its limit.
    const QString shown = received.toString().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringView text(shown);
    const std::size_t limit = limitOf(rules);
    const std::size_t current = box->length();
    // Of text longer than the whole scrollback, in characters or in bytes, only its end can ever be
    // seen.
    const qsizetype skipped = std::max(
        static_cast<std::size_t>(text.size()) > limit ? text.size() - static_cast<qsizetype>(limit) : 0,
        ReceivePane::endHolding(text, kScrollbackBytes));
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
    // The box makes room in bytes before it takes what arrived, so that it never holds more than its
    // bytes, not even for a moment: its oldest lines go, as many as hold what the append adds. Of
    // what a box held beyond its bytes before (its text set from outside) a bounded step goes as
    // well at each turn.
    const std::size_t held = box->heldBytes();
    const std::size_t adds = box->costOfAppend(incoming);
    if (held + adds > kScrollbackBytes) {
        const std::size_t need = held + adds - kScrollbackBytes;
        const std::size_t over = held > kScrollbackBytes ? held - kScrollbackBytes : 0;
        std::size_t cut = need > over ? box->lengthHolding(need - over, box->length()) : 0;
        if (over > 0) cut = box->lengthHolding(need, cut + kExcessStep);
        box->cutFront(cut);
        drop += cut;
    }
    const std::size_t ceiling = std::max(kScrollbackBytes, box->heldBytes() + adds);
    box->append(incoming);
    // Rows the estimate of the append missed (a line wrapped after its blanks more often than its
    // width gives) go after it.
    if (box->heldBytes() > ceiling) {
        const std::size_t cut = box->lengthHolding(box->heldBytes() - ceiling, added + kExcessStep);
        box->cutFront(cut);
        drop += cut;
    }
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

bool TerminalDisplaySink::overLimit() const {
    return box_->length() > limit() || box_->heldBytes() > kScrollbackBytes;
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
        AppendToReceiveBox(box_, text, rules_, view);
        ++updates_;
    } else if (overLimit()) {
        AppendToReceiveBox(box_, QString(), rules_, view);
    }
    pending_.clear();
    // A box that still holds more than its limits comes down to them a step at each tick.
    if (overLimit()) timer_->start();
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
