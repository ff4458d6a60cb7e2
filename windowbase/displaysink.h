// The display sink of a receive box: received text is collected and shown in batches on a short
// timer, as one edit, so a fast stream costs a few redraws a second rather than one per piece. The
// scrollback limit always holds and the user's selection stays where it was. The view shows the
// newest text at any rate until the user scrolls away from the end; it then stays on the text the
// user looks at, and follows again once the user is back at the end.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <string_view>

#include "windowbase/receivepane.h"

class QTimer;

namespace tgx {

// How text goes into a receive box.
struct ReceiveRules {
    int maxLength = 0;  // the box's MaxLength; 0 or less: kDefaultScrollback
    // Near the limit, drop a width-sized chunk from the front before appending (the receive boxes'
    // own trimming); the limit itself holds either way.
    bool trim = true;
    bool lines = false;  // the chunk of AppendReceivedLines rather than AppendReceivedText
};

// What a box without a MaxLength keeps at the most, in characters: about a megabyte of received text
// (some 13,000 lines of 80), which the box holds in a few megabytes however few line ends the
// stream has. The earlier program's boxes took up to 16,777,216 characters; a document of that many
// costs a hundred megabytes and more, and a flood into two terminals kept that after it ended.
inline constexpr std::size_t kDefaultScrollback = std::size_t{1} << 20;
// What any box keeps at the most in bytes, whatever its lines and whatever it held before: each
// line costs a little beside its characters, so that a box of short or empty lines reaches this
// before its count of characters (a full box of lines of 80 stays well below it; a box of bare line
// ends holds some 90,000).
inline constexpr std::size_t kScrollbackBytes = std::size_t{6} << 20;

// What an append does with the caret and the view.
enum class AppendView {
    CaretToEnd,  // the plain append: the caret goes to the end, and the end is shown
    Keep,        // the selection and the scroll position stay with the text they were on
    ShowEnd,     // the selection stays; the view shows the newest text
};

// Appends `text` to the box: the front is trimmed by the rules, then cut as far as the limits (its
// characters, kScrollbackBytes) need with the text added, before it is added. Returns the
// characters dropped. `lengthForTrim` stands in for
// the text's length in the nearly-full test when given (the length of a text before its line ends
// were normalised).
std::size_t AppendToReceiveBox(ReceivePane* box, QStringView text, const ReceiveRules& rules, AppendView view,
                               std::ptrdiff_t lengthForTrim = -1);

class TerminalDisplaySink : public QObject {
  public:
    static constexpr int kDefaultIntervalMs = 50;

    // The sink works on the box while both exist.
    explicit TerminalDisplaySink(ReceivePane* box, ReceiveRules rules = {},
                                 int intervalMs = kDefaultIntervalMs);
    ~TerminalDisplaySink() override;
    TerminalDisplaySink(const TerminalDisplaySink&) = delete;
    TerminalDisplaySink& operator=(const TerminalDisplaySink&) = delete;

    // How bytes become the box's characters, one for each: Latin-1 (the default, for hex rows and
    // machine text) or Windows-1252 (lines a person reads).
    enum class Bytes { Latin1, Windows1252 };
    void setBytes(Bytes bytes) { bytes_ = bytes; }

    // Received bytes, shown at the next tick. The box shows the same text whatever pieces they come
    // in: a CR at the end of one piece and an LF at the start of the next are one line end.
    void append(std::string_view bytes);
    // Text whose line ends are first made CR LF when asked (NormalizeLineEnds).
    void appendLines(std::string_view text, bool normalise);
    // Shows what is pending now: before the window reads, saves or clears the box.
    void flush();
    // Empties the box and drops what is pending.
    void clear();
    // Nothing shown and nothing pending: the box as its window opened it, or as Clear left it.
    bool empty() const;

    void setRules(const ReceiveRules& rules);
    const ReceiveRules& rules() const { return rules_; }
    std::size_t pendingLength() const { return static_cast<std::size_t>(pending_.size()); }
    int updates() const { return updates_; }  // edits made so far, one per tick with text
    ReceivePane* box() const { return box_; }

  private:
    void queue(QString text);
    std::size_t limit() const;
    bool overLimit() const;  // the box holds more than its limits

    QPointer<ReceivePane> box_;
    ReceiveRules rules_;
    Bytes bytes_ = Bytes::Latin1;
    QTimer* timer_ = nullptr;
    QString pending_;
    int updates_ = 0;
    // The view shows the newest text: from the start, until the user moves it off the end.
    bool following_ = true;
    bool moving_ = false;   // the sink itself edits the box or moves its view
    bool crShown_ = false;  // the box's text ends with a received CR: an LF next completes its line end
};

}  // namespace tgx
