// The display sink of a receive box: appends batched into one edit per tick, the scrollback limit
// with and without trimming, and the user's selection and scroll position kept.
#include "windowbase/displaysink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <string>

#include "heapbytes.h"
#include "testsupport.h"
#include "windowbase/editops.h"

using namespace tgx;

namespace {

QString Lines(int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i) text += QString("line %1\n").arg(i, 4, 10, QChar('0'));
    return text;
}

std::string Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// The text of the first line in view.
QString TopLine(QPlainTextEdit& box) {
    return box.cursorForPosition(QPoint(4, 4)).block().text();
}

TEST(DisplaySink, ManyAppendsMakeOneEditPerTick) {
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    int edits = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&](int, int, int) { ++edits; });
    std::string all;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = "piece " + std::to_string(i) + "\r\n";
        sink.append(piece);
        all += piece;
    }
    EXPECT_TRUE(box.toPlainText().isEmpty());  // nothing shown before the tick
    EXPECT_EQ(sink.pendingLength(), all.size());
    ASSERT_TRUE(test::runEventsUntil([&] { return sink.updates() == 1; }, 1000));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(sink.pendingLength(), 0u);
    EXPECT_EQ(box.toPlainText(), QString::fromLatin1(all).replace("\r\n", "\n"));  // CR LF: one line break
    EXPECT_TRUE(box.toPlainText().endsWith("piece 999\n"));

    sink.append("more");
    sink.append(" text");
    ASSERT_TRUE(test::runEventsUntil([&] { return sink.updates() == 2; }, 1000));
    EXPECT_EQ(edits, 2);
    EXPECT_TRUE(box.toPlainText().endsWith("more text"));
    sink.appendLines("a\rb", true);
    sink.flush();  // at once, for a window about to read the box
    EXPECT_EQ(sink.updates(), 3);
    EXPECT_TRUE(box.toPlainText().endsWith("more texta\nb"));
}

struct LimitCase {
    bool trim;
    int width;             // pixels: 60 gives 4 x 64 characters a trim
    std::size_t expected;  // characters left after 3000 in pieces of 100 into a box of 1000
};

TEST(DisplaySink, ScrollbackLimitHoldsWithAndWithoutTrimming) {
    for (const LimitCase& c :
         {LimitCase{true, 60, 696}, LimitCase{false, 60, 1000}, LimitCase{true, 10, 1000}}) {
        SCOPED_TRACE(testing::Message() << "trim " << c.trim << " width " << c.width);
        ReceivePane box;
        box.resize(c.width, 100);
        TerminalDisplaySink sink(&box, {1000, c.trim, false});
        std::string all;
        for (int i = 0; i < 30; ++i) {
            const std::string piece = std::string(99, static_cast<char>('a' + i % 26)) + "\n";
            all += piece;
            sink.append(piece);
            sink.flush();
            ASSERT_LE(box.document()->characterCount() - 1, 1000);
        }
        const QString shown = box.toPlainText();
        EXPECT_EQ(static_cast<std::size_t>(shown.size()), c.expected);
        EXPECT_EQ(shown, QString::fromLatin1(all.substr(all.size() - c.expected)));
    }
    // A burst larger than the whole scrollback keeps its end only.
    ReceivePane box;
    TerminalDisplaySink sink(&box, {100, false, false});
    sink.append(std::string(150, 'x') + std::string(100, 'y'));
    EXPECT_EQ(sink.pendingLength(), 100u);
    sink.flush();
    EXPECT_EQ(box.toPlainText(), QString(100, 'y'));
}

TEST(DisplaySink, PlainAppendAppliesTheLimitWithTrimmingOff) {
    ReceivePane box;
    box.setPlainText(QString(900, 'a'));
    AppendReceivedText(&box, 1000, std::string(200, 'b'), false);
    EXPECT_EQ(box.toPlainText(), QString(800, 'a') + QString(200, 'b'));
    AppendReceivedLines(&box, 1000, std::string(50, 'c'), false, false);
    EXPECT_EQ(box.toPlainText().size(), 1000);
    EXPECT_TRUE(box.toPlainText().endsWith(QString(50, 'c')));
}

TEST(DisplaySink, SelectionStaysOnItsText) {
    ReceivePane box;
    box.resize(60, 100);  // a trim drops 256 characters
    box.setPlainText(Lines(0, 100));
    TerminalDisplaySink sink(&box, {1200, true, false});
    QTextCursor select(box.document());
    select.setPosition(400);
    select.setPosition(420, QTextCursor::KeepAnchor);
    box.setTextCursor(select);
    const QString selected = box.textCursor().selectedText();
    sink.append(Bytes(Lines(100, 5)));
    sink.flush();
    EXPECT_LT(box.document()->characterCount() - 1, 1000 + 50);  // the front went
    EXPECT_EQ(box.textCursor().selectedText(), selected);
    EXPECT_EQ(box.textCursor().anchor(), 400 - 256);

    // A selection that reaches the end does not grow with the new text.
    QTextCursor tail(box.document());
    tail.movePosition(QTextCursor::End);
    tail.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 5);
    box.setTextCursor(tail);
    const QString tailText = box.textCursor().selectedText();
    sink.append("new");
    sink.flush();
    EXPECT_EQ(box.textCursor().selectedText(), tailText);

    // A bare caret at the end follows the end.
    box.moveCursor(QTextCursor::End);
    sink.append("newer");
    sink.flush();
    EXPECT_TRUE(box.textCursor().atEnd());
}

TEST(DisplaySink, ScrollStaysUnlessTheViewWasAtTheEnd) {
    ReceivePane box;
    box.resize(300, 200);
    box.show();
    box.setPlainText(Lines(0, 300));
    TerminalDisplaySink sink(&box, {6000, true, true});  // about 2000 lines' worth of scrollback: no trim
    QScrollBar* bar = box.verticalScrollBar();
    bar->setValue(50);
    const QString top = TopLine(box);
    sink.append(Bytes(Lines(300, 20)));
    sink.flush();
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(TopLine(box), top);

    // Once the front is trimmed, the view stays on the same text.
    box.resize(600, 200);  // 9000 twips: a trim drops 32 x 72 characters, 230 and a bit lines
    sink.setRules({3400, true, true});
    bar->setValue(250);
    const QString kept = TopLine(box);
    sink.append(Bytes(Lines(320, 10)));
    sink.flush();
    EXPECT_EQ(box.document()->blockCount(), 330 - 230 + 1);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(TopLine(box), kept);

    bar->setValue(bar->maximum());
    sink.append(Bytes(Lines(330, 20)));
    sink.flush();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(TopLine(box) != top);
}

// A fast stream of large appends into a full box: the box keeps the newest text of the stream,
// every byte as received (a no-break space too), the user's selection stays on its text, and what
// the box holds in memory stays bounded, however much went through it.
TEST(DisplaySink, AFullBoxUnderAFastStreamHoldsBoundedMemory) {
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    std::string stream;  // nearly a whole scrollback at each tick
    for (int i = 0; i < 1300; ++i)
        stream += std::to_string(1000 + i) + "\xA0" + std::string(694, 'a' + i % 26) + "\n";
    const size_t before = tgx::test::HeapBytesInUse();
    size_t held = 0;
    for (int round = 0; round < 12; ++round) {
        const int end = box.document()->characterCount() - 1;
        QTextCursor select(box.document());
        select.setPosition(std::max(0, end - 100));
        select.setPosition(std::max(0, end - 60), QTextCursor::KeepAnchor);
        box.setTextCursor(select);
        const QString selected = box.textCursor().selectedText();
        sink.append(stream);
        sink.flush();
        held = std::max(held, tgx::test::HeapBytesInUse() - before);
        EXPECT_EQ(box.textCursor().selectedText(), selected) << round;
    }
    EXPECT_LT(static_cast<double>(held) / 1048576, 8)
        << "megabytes held by a box of " << kDefaultScrollback << " characters";
    QString text = box.document()->toRawText();
    const QString received = QString::fromLatin1(stream + stream);
    EXPECT_TRUE(text.replace(QChar::ParagraphSeparator, '\n') ==
                received.right(static_cast<qsizetype>(kDefaultScrollback)));
}

// What a stream means as text: each CR, LF or CR LF one line end.
QString LinesOf(const std::string& bytes) {
    QString text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        text += c == '\r' || c == '\n' ? QChar('\n') : QChar::fromLatin1(c);
    }
    return text;
}

// A stream without line ends is shown in lines of a bounded length, also across ticks; the box
// holds all that was received, in order, and gives it back (its text, its Copy) without the breaks
// it only shows.
TEST(DisplaySink, EndlessLineIsShownInBoundedLines) {
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    const int longest = TerminalDisplaySink::kLongestLine;
    std::string received;
    for (int i = 0; i < 5; ++i) {
        const std::string piece(700, static_cast<char>('a' + i));
        received += piece;
        sink.append(piece);
        sink.flush();
    }
    sink.append("\r\nshort");
    sink.flush();
    int longestShown = 0;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        longestShown = std::max(longestShown, static_cast<int>(b.text().size()));
    EXPECT_EQ(longestShown, longest);
    EXPECT_EQ(box.document()->blockCount(), 3500 / longest + 1 + 1);
    const QString expected = QString::fromLatin1(received) + "\nshort";
    EXPECT_EQ(ReceivedText(&box), expected);
    box.selectAll();
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    // A selection from inside one shown line into the next: the part of each, no line end.
    QTextCursor part(box.document());
    part.setPosition(longest - 2);
    part.setPosition(longest + 3, QTextCursor::KeepAnchor);
    box.setTextCursor(part);
    EXPECT_EQ(box.selectedReceivedText(), QString::fromLatin1(received.substr(longest - 2, 4)));
}

// The same bytes give the same text whatever pieces they arrive in: split at every boundary, and one
// byte at a time, each piece shown on its own tick. Line ends of every kind, a CR and its LF in two
// pieces among them, and a line longer than the box shows in one.
TEST(DisplaySink, TheTextIsTheSameWhateverTheReadBoundaries) {
    std::string stream = "one\r\ntwo\rthree\n\rfour\n\nfive";
    for (int i = 0; i < 420; ++i) stream += "D4 ";
    stream += "\r\nsix\r";
    const QString expected = LinesOf(stream);
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    sink.append(stream);
    sink.flush();
    ASSERT_GT(box.document()->blockCount(), expected.count('\n') + 1) << "no line the box only shows";
    EXPECT_EQ(ReceivedText(&box), expected);
    for (size_t at = 1; at < stream.size(); ++at) {
        sink.clear();
        sink.append(std::string_view(stream).substr(0, at));
        sink.flush();
        sink.append(std::string_view(stream).substr(at));
        sink.flush();
        ASSERT_EQ(ReceivedText(&box), expected) << "split at " << at;
    }
    sink.clear();
    for (char c : stream) {
        sink.append(std::string_view(&c, 1));
        sink.flush();
    }
    EXPECT_EQ(ReceivedText(&box), expected);
    // A CR shown last still stands for a line end of its own.
    sink.append("seven");
    sink.flush();
    EXPECT_EQ(ReceivedText(&box), expected + "seven");
}

// A full box under an endless line: trimmed at the front and laid down afresh, it still gives back
// the newest part of what was received, with no line end in it.
TEST(DisplaySink, AFullBoxKeepsTheBreaksItOnlyShows) {
    ReceivePane box;
    box.resize(60, 100);  // a trim drops 256 characters
    TerminalDisplaySink sink(&box, {5000, true, false});
    std::string received;
    for (int i = 0; i < 40; ++i) {
        const std::string piece(700, static_cast<char>('a' + i % 26));
        received += piece;
        sink.append(piece);
        sink.flush();
        const QString text = ReceivedText(&box);
        ASSERT_EQ(text, QString::fromLatin1(received).right(text.size())) << i;
    }
    EXPECT_GT(ReceivedText(&box).size(), 4000);
    EXPECT_GT(box.document()->blockCount(), 1);
}

}  // namespace

namespace {

// A copy gives what arrived wherever the box breaks a long line it only shows: also where line ends
// of two characters (CR LF) come before the break in the same tick, and a short word ends the line
// just before it, so a break counted one character off falls into the line before.
TEST(DisplaySink, ACopyIsWhatArrivedAroundTheBreaksItOnlyShows) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string stream = std::string("first line") + end + "ab " + std::string(1100, 'c');
        for (const char* line : {"1", "2", "3", "4", "end"}) stream += end + std::string(line);
        ReceivePane box;
        TerminalDisplaySink sink(&box);
        sink.append(stream);
        sink.flush();
        ASSERT_GT(box.document()->blockCount(), 7) << "no line the box only shows";
        const QString expected = LinesOf(stream);
        EXPECT_EQ(ReceivedText(&box), expected);
        box.selectAll();
        box.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
    }
}

// A box that holds far more than its limit (its text set from outside) comes down to the limit over
// several ticks, none of which cuts more than a bounded step beyond what it adds: a tick costs what
// arrived, not what the box holds. It comes down without more text arriving, and the newest text
// stays whole.
TEST(DisplaySink, ABoxOverItsLimitComesDownInBoundedSteps) {
    ReceivePane box;
    box.setPlainText(Lines(0, 40000));  // 400,000 characters
    const int limit = 100000;
    TerminalDisplaySink sink(&box, {limit, false, false});
    std::vector<int> lengths{box.document()->characterCount() - 1};
    QObject::connect(box.document(), &QTextDocument::contentsChanged,
                     [&] { lengths.push_back(box.document()->characterCount() - 1); });
    sink.append("newest\r\n");
    ASSERT_TRUE(test::runEventsUntil([&] { return box.document()->characterCount() - 1 <= limit; }, 20000));
    EXPECT_GT(lengths.size(), 4u) << "came down in one cut";
    for (size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i - 1] - lengths[i], 20000) << i;
    EXPECT_EQ(box.document()->characterCount() - 1, limit);
    EXPECT_TRUE(ReceivedText(&box).endsWith("line 39999\nnewest\n"));
}

}  // namespace
