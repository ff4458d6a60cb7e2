// The display sink of a receive box: appends batched into one edit per tick, the scrollback limit
// with and without trimming, and the user's selection and scroll position kept.
#include "windowbase/displaysink.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// The text of the first row in view.
QString TopLine(ReceivePane& box) {
    return box.rowText(box.rowOf(box.positionAt(QPoint(4, 4))));
}

TEST(DisplaySink, ManyAppendsMakeOneEditPerTick) {
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    int edits = 0;  // each edit that adds rows changes the scroll bar's range once
    QObject::connect(box.verticalScrollBar(), &QScrollBar::rangeChanged, [&] { ++edits; });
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
    const char* lineEnd;   // the box holds a CR LF as one line end, and fills to its limit
};

TEST(DisplaySink, ScrollbackLimitHoldsWithAndWithoutTrimming) {
    for (const LimitCase& c : {LimitCase{true, 60, 696, "\n"}, LimitCase{false, 60, 1000, "\n"},
                               LimitCase{true, 10, 1000, "\n"}, LimitCase{false, 60, 1000, "\r\n"}}) {
        SCOPED_TRACE(testing::Message() << "trim " << c.trim << " width " << c.width << " line end "
                                        << testing::PrintToString(std::string(c.lineEnd)));
        ReceivePane box;
        box.resize(c.width, 100);
        TerminalDisplaySink sink(&box, {1000, c.trim, false});
        std::string all;
        for (int i = 0; i < 30; ++i) {
            const std::string piece = std::string(99, static_cast<char>('a' + i % 26)) + c.lineEnd;
            all += piece;
            sink.append(piece);
            sink.flush();
            ASSERT_LE(box.length(), 1000u);
        }
        const QString shown = box.toPlainText();
        EXPECT_EQ(static_cast<std::size_t>(shown.size()), c.expected);
        EXPECT_EQ(shown,
                  QString::fromLatin1(all).replace("\r\n", "\n").right(static_cast<qsizetype>(c.expected)));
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
    box.setSelection(400, 420);
    const QString selected = box.selectedText();
    sink.append(Bytes(Lines(100, 5)));
    sink.flush();
    EXPECT_LT(box.length(), 1000u + 50);  // the front went
    EXPECT_EQ(box.selectedText(), selected);
    EXPECT_EQ(box.anchor(), 400 - 256);

    // A selection that reaches the end does not grow with the new text.
    const int end = static_cast<int>(box.length());
    box.setSelection(end, end - 5);
    const QString tailText = box.selectedText();
    sink.append("new");
    sink.flush();
    EXPECT_EQ(box.selectedText(), tailText);

    // A bare caret at the end follows the end.
    box.moveCaretToEnd();
    sink.append("newer");
    sink.flush();
    EXPECT_FALSE(box.hasSelection());
    EXPECT_EQ(box.position(), static_cast<int>(box.length()));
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
    EXPECT_EQ(box.lineCount(), 330 - 230 + 1);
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
// the box holds in memory stays bounded, however much went through it and whatever its lines:
// long ones, short ones, or bare line ends, each of which costs the store a line of its own. A row
// for each, so that each stays a share of the test program's run.
struct FullBoxCase {
    const char* name;
    int lineLength;      // characters before each line end
    std::size_t length;  // of the stream at each tick
    int rounds;
};

class FullBoxTest : public testing::TestWithParam<FullBoxCase> {};

TEST_P(FullBoxTest, AFullBoxUnderAFastStreamHoldsBoundedMemory) {
    const FullBoxCase& c = GetParam();
    ReceivePane box;
    TerminalDisplaySink sink(&box);
    std::string stream;
    for (int i = 0; stream.size() < c.length; ++i) {
        if (c.lineLength > 0)
            stream += std::to_string(1000 + i % 9000) + "\xA0" +
                      std::string(static_cast<std::size_t>(c.lineLength), static_cast<char>('a' + i % 26));
        stream += "\n";
    }
    const size_t before = tgx::test::HeapBytesInUse();
    size_t held = 0;
    for (int round = 0; round < c.rounds; ++round) {
        const int end = static_cast<int>(box.length());
        box.setSelection(std::max(0, end - 100), std::max(0, end - 60));
        const QString selected = box.selectedText();
        sink.append(stream);
        sink.flush();
        held = std::max(held, tgx::test::HeapBytesInUse() - before);
        EXPECT_EQ(box.selectedText(), selected) << round;
        EXPECT_LE(box.heldBytes(), kScrollbackBytes) << round;
    }
    EXPECT_LT(static_cast<double>(held) / 1048576, 8) << "megabytes held by the box";
    const QString received = QString::fromLatin1(stream).repeated(c.rounds);
    EXPECT_TRUE(box.toPlainText() == received.right(static_cast<qsizetype>(box.length())));
    EXPECT_GE(box.length(), std::min(kDefaultScrollback, 2 * stream.size())) << "kept too little";
}

INSTANTIATE_TEST_SUITE_P(DisplaySink, FullBoxTest,
                         testing::Values(FullBoxCase{"LongLines", 694, kDefaultScrollback - 800, 12},
                                         FullBoxCase{"ShortLines", 6, 200000, 8},
                                         FullBoxCase{"BareLineEnds", 0, 40000, 9}),
                         [](const testing::TestParamInfo<FullBoxCase>& info) { return info.param.name; });

// What the pane counts as held is what its lines take of the heap (a little more, never less):
// bare line ends, short lines and one long line, each many times over. The pane counts for the C
// library's allocator; the sanitizer's count leaves out what that allocator takes beside each block,
// up to a fifth of a short line.
TEST(DisplaySink, ThePanesCountIsWhatItsLinesTake) {
    struct Row {
        const char* name;
        QString text;
    };
    const Row rows[] = {{"bare line ends", QString(100000, QChar(u'\n'))},
                        {"lines of 76", QString(QString(76, QChar(u'x')) + u'\n').repeated(20000)},
                        {"a line of a million", QString(1000000, QChar(u'y'))}};
    const double most = tgx::test::HeapCountIsSanitizers() ? 1.25 : 1.1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ReceivePane box;
        box.resize(600, 400);
        const size_t heapBefore = tgx::test::HeapBytesInUse();
        const size_t countedBefore = box.heldBytes();
        box.append(r.text);
        const auto heap = static_cast<double>(tgx::test::HeapBytesInUse() - heapBefore);
        const auto counted = static_cast<double>(box.heldBytes() - countedBefore);
        EXPECT_GE(counted, heap);
        EXPECT_LE(counted, most * heap);
    }
}

// A box whose text changes its kind under a fast stream (long lines, text without line ends, bare
// line ends) never holds more than its bytes, not even in the middle of an append (seen as each
// append lays out its rows), and what it holds in memory stays bounded after each turn, whatever it
// held before: a long line before the bare line ends gives its room back, also where one turn
// brings more line ends than the box holds and takes the long line's place whole.
struct Phase {
    std::string pattern;
    std::size_t total;  // bytes streamed
    std::size_t turn;   // bytes a turn
};
struct ChangeOfTextCase {
    const char* name;
    std::vector<Phase> phases;
};

void PrintTo(const ChangeOfTextCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeOfTextTest : public testing::TestWithParam<ChangeOfTextCase> {};

TEST_P(ChangeOfTextTest, TheBoxHoldsItsBytesWhateverItHeldBefore) {
    ReceivePane box;
    box.resize(600, 400);
    TerminalDisplaySink sink(&box);
    std::size_t most = 0;
    QObject::connect(box.verticalScrollBar(), &QScrollBar::rangeChanged,
                     [&] { most = std::max(most, box.heldBytes()); });
    const size_t before = tgx::test::HeapBytesInUse();
    size_t held = 0;
    for (const Phase& phase : GetParam().phases) {
        std::string turn;
        while (turn.size() < phase.turn) turn += phase.pattern;
        for (std::size_t sent = 0; sent < phase.total; sent += turn.size()) {
            sink.append(turn);
            sink.flush();
            held = std::max(held, tgx::test::HeapBytesInUse() - before);
        }
    }
    EXPECT_LE(most, kScrollbackBytes);
    EXPECT_LE(box.heldBytes(), kScrollbackBytes);
    EXPECT_LT(static_cast<double>(held) / 1048576, 8) << "megabytes held by the box";
}

const std::string kLongLine = std::string(3000, 'L') + "\r\n";
const std::string kNoLineEnds = "0123456789ABCDEF";
constexpr std::size_t kTurn = 64 * 1024;

INSTANTIATE_TEST_SUITE_P(
    DisplaySink, ChangeOfTextTest,
    testing::Values(
        ChangeOfTextCase{
            "LongLinesThenNoneThenBareLineEnds",
            {{kLongLine, 1300000, kTurn}, {kNoLineEnds, 1300000, kTurn}, {"\r\n", 400000, kTurn}}},
        ChangeOfTextCase{"NoLineEndsThenBareLineEnds",
                         {{kNoLineEnds, 1300000, kTurn}, {"\r\n", 400000, kTurn}}},
        ChangeOfTextCase{"LongLinesThenBareLineEnds", {{kLongLine, 1300000, kTurn}, {"\r\n", 400000, kTurn}}},
        ChangeOfTextCase{"NoLineEndsThenATurnOfMoreLineEndsThanTheBoxHolds",
                         {{kNoLineEnds, 1300000, kTurn}, {"\n", 500000, 500000}}}),
    [](const testing::TestParamInfo<ChangeOfTextCase>& info) { return info.param.name; });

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

// A line that arrived whole is one line however long, also when it arrives over several ticks:
// its rows are the pane's width wherever they fall (none shorter in the middle, as a cut in the
// line would leave), also after a resize, and Select All and Copy give it back as it arrived.
TEST(DisplaySink, ALongLineIsOneLineWrappedAtThePanesWidth) {
    ReceivePane box;
    box.resize(300, 200);
    box.show();
    TerminalDisplaySink sink(&box);
    std::string received;
    for (int i = 0; i < 3000; ++i) received += static_cast<char>('0' + i % 10);
    for (std::size_t at = 0; at < received.size(); at += 600) {
        sink.append(std::string_view(received).substr(at, 600));
        sink.flush();
    }
    sink.append("\r\nshort");
    sink.flush();
    const QString expected = QString::fromLatin1(received) + "\nshort";
    for (int width : {300, 517}) {
        SCOPED_TRACE(width);
        box.resize(width, 200);
        QCoreApplication::processEvents();
        EXPECT_EQ(box.lineCount(), 2);
        const int columns = static_cast<int>(box.rowText(0).size());
        ASSERT_GT(box.rowCount(), 3000 / columns);
        QString rows;
        for (int i = 0; i < box.rowCount() - 1; ++i) {
            rows += box.rowText(i);
            if (i + 2 < box.rowCount()) {
                ASSERT_EQ(box.rowText(i).size(), columns) << "row " << i;
            }
        }
        EXPECT_EQ(rows, QString::fromLatin1(received));
        box.selectAll();
        box.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
        // A selection across a row's wrap: the characters of both rows, no line end.
        box.setSelection(columns - 2, columns + 3);
        EXPECT_EQ(box.selectedText(), QString::fromLatin1(received.substr(columns - 2, 5)));
    }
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
    EXPECT_EQ(box.lineCount(), expected.count('\n') + 1);
    EXPECT_EQ(box.toPlainText(), expected);
    for (size_t at = 1; at < stream.size(); ++at) {
        sink.clear();
        sink.append(std::string_view(stream).substr(0, at));
        sink.flush();
        sink.append(std::string_view(stream).substr(at));
        sink.flush();
        ASSERT_EQ(box.toPlainText(), expected) << "split at " << at;
    }
    sink.clear();
    for (char c : stream) {
        sink.append(std::string_view(&c, 1));
        sink.flush();
    }
    EXPECT_EQ(box.toPlainText(), expected);
    // A CR shown last still stands for a line end of its own.
    sink.append("seven");
    sink.flush();
    EXPECT_EQ(box.toPlainText(), expected + "seven");
}

// A full box under an endless line: trimmed at the front, it still gives back the newest part of
// what was received as one line, with no line end in it.
TEST(DisplaySink, AFullBoxUnderAnEndlessLineKeepsItsNewestPart) {
    ReceivePane box;
    box.resize(60, 100);  // a trim drops 256 characters
    TerminalDisplaySink sink(&box, {5000, true, false});
    std::string received;
    for (int i = 0; i < 40; ++i) {
        const std::string piece(700, static_cast<char>('a' + i % 26));
        received += piece;
        sink.append(piece);
        sink.flush();
        const QString text = box.toPlainText();
        ASSERT_EQ(text, QString::fromLatin1(received).right(text.size())) << i;
    }
    EXPECT_GT(box.toPlainText().size(), 4000);
    EXPECT_EQ(box.lineCount(), 1);
    EXPECT_GT(box.rowCount(), 1);
}

}  // namespace

namespace {

// A copy gives what arrived, a line for each line that arrived: also where line ends of two
// characters (CR LF) come in the same tick as a line longer than the box shows in a row.
TEST(DisplaySink, ACopyIsWhatArrivedAroundALongLine) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string stream = std::string("first line") + end + "ab " + std::string(1100, 'c');
        for (const char* line : {"1", "2", "3", "4", "end"}) stream += end + std::string(line);
        ReceivePane box;
        TerminalDisplaySink sink(&box);
        sink.append(stream);
        sink.flush();
        EXPECT_EQ(box.lineCount(), 7);
        const QString expected = LinesOf(stream);
        EXPECT_EQ(box.toPlainText(), expected);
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
    std::vector<int> lengths{static_cast<int>(box.length())};
    // Each cut drops rows, which changes the scroll bar's range.
    QObject::connect(box.verticalScrollBar(), &QScrollBar::rangeChanged,
                     [&] { lengths.push_back(static_cast<int>(box.length())); });
    sink.append("newest\r\n");
    ASSERT_TRUE(test::runEventsUntil([&] { return static_cast<int>(box.length()) <= limit; }, 20000));
    EXPECT_GT(lengths.size(), 4u) << "came down in one cut";
    for (size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i - 1] - lengths[i], 20000) << i;
    EXPECT_EQ(static_cast<int>(box.length()), limit);
    EXPECT_TRUE(box.toPlainText().endsWith("line 39999\nnewest\n"));
}

}  // namespace

namespace {

// A pane in the terminals' font.
void UseTerminalFont(ReceivePane& box) {
    QFont font("Fixedsys", 9);
    font.setStyleHint(QFont::TypeWriter);
    box.setFont(font);
}

void DragThumbTo(QScrollBar* bar, int value) {
    bar->setSliderDown(true);
    bar->setSliderPosition(value);
    bar->setSliderDown(false);
    QCoreApplication::processEvents();
}

// A tab goes on to the next stop of every eight columns, as on a terminal: it is drawn as the
// blanks that reach it, the mouse and the caret find the characters after it in their columns, and
// Copy gives the tab itself.
TEST(DisplaySink, ATabReachesTheNextStopEveryEightColumns) {
    struct Case {
        QString received, drawn;
    };
    for (const Case& c :
         {Case{"12345678\t|", "12345678        |"}, Case{"1234567\t|", "1234567 |"},
          Case{"\t|x\tyz\t", "        |x      yz      "}, Case{"a\t\tb", "a               b"}}) {
        SCOPED_TRACE(c.received.toStdString());
        ReceivePane box, reference;
        for (ReceivePane* pane : {&box, &reference}) {
            UseTerminalFont(*pane);
            pane->resize(400, 100);
        }
        box.setPlainText(c.received + "\n" + c.received);
        reference.setPlainText(c.drawn + "\n" + c.drawn);
        EXPECT_EQ(box.grab().toImage(), reference.grab().toImage());
        // The end of the first line, and the character before it.
        const auto end = static_cast<int>(c.received.size());
        const QRect cell = box.positionRect(end);
        EXPECT_EQ(cell, reference.positionRect(static_cast<int>(c.drawn.size())));
        EXPECT_EQ(box.positionAt(QPoint(cell.left() + 1, cell.center().y())), end);
        const QRect before = box.positionRect(end - 1);
        EXPECT_EQ(box.positionAt(QPoint(before.left() + 1, before.center().y())), end - 1);
        box.selectAll();
        box.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), c.received + "\n" + c.received);
    }
}

// A screen reader reads the pane: its text, the caret and the selection, a character's place and
// the character at a place, and the line and the word at an offset; it may move the selection.
TEST(DisplaySink, AScreenReaderReadsThePane) {
    ReceivePane box;
    box.resize(300, 200);
    box.show();
    TerminalDisplaySink sink(&box);
    sink.append("first line\r\nsecond\tline\r\nthird");
    sink.flush();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().readOnly);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = "first line\nsecond\tline\nthird";
    EXPECT_EQ(accessible->text(QAccessible::Value), all);
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    EXPECT_EQ(text->text(11, 17), "second");
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end), "second");
    EXPECT_EQ(start, 11);
    EXPECT_TRUE(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end).startsWith("second\tline"));
    const QRect cell = text->characterRect(18);
    EXPECT_EQ(text->offsetAtPoint(cell.center()), 18);

    box.setSelection(6, 10);
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(6, 10));
    EXPECT_EQ(text->cursorPosition(), 10);
    text->setSelection(0, 11, 17);
    EXPECT_EQ(box.selectedText(), "second");
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // What a cut from the front leaves is what is read.
    box.cutFront(11);
    EXPECT_EQ(text->text(0, text->characterCount()), all.mid(11));
}

// The scroll bar spans every row the pane holds, drawn or not: lines streamed fifty at a tick, the
// pane painted between ticks; the thumb dragged to the top shows the first line held, to the bottom
// the end. Past the scrollback the first line held is the oldest one kept.
TEST(DisplaySink, TheScrollBarReachesEveryLineThePaneHolds) {
    struct Case {
        int lines, height;
    };
    for (const Case& c : {Case{200, 150}, Case{200, 400}, Case{30000, 300}}) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.height << " pixels high");
        ReceivePane box;
        UseTerminalFont(box);
        box.resize(400, c.height);  // a line takes two rows
        box.show();
        TerminalDisplaySink sink(&box);
        QString received;
        for (int i = 1; i <= c.lines;) {
            std::string tick;
            for (int k = 0; k < 50 && i <= c.lines; ++k, ++i) {
                const std::string number = std::to_string(i);
                tick += "line " + number + " " + std::string(73 - number.size(), '-') + "\r\n";
            }
            received += QString::fromLatin1(tick).replace("\r\n", "\n");
            sink.append(tick);
            sink.flush();
            QCoreApplication::processEvents();  // the paint between ticks
        }
        const QString held = received.right(static_cast<qsizetype>(box.length()));
        QScrollBar* bar = box.verticalScrollBar();
        DragThumbTo(bar, bar->minimum());
        EXPECT_EQ(box.positionAt(QPoint(4, 4)), 0);
        const QString top = TopLine(box);  // the first row of the line shown first
        EXPECT_TRUE(!top.isEmpty() && held.section('\n', 0, 0).startsWith(top)) << top.toStdString();
        DragThumbTo(bar, bar->maximum());
        EXPECT_TRUE(
            box.viewport()->rect().contains(box.positionRect(static_cast<int>(box.length())).center()));
    }
}

// The user selects with the mouse (a press and a drag, a double click on a word, Shift and a click)
// and with the keys (Shift and the arrows, End, Ctrl+Shift+End, Ctrl+A); Ctrl+C and the pane's own
// menu copy what was selected, each line end as "\n".
TEST(DisplaySink, TheUserSelectsWithTheMouseAndTheKeys) {
    ReceivePane box;
    UseTerminalFont(box);
    box.resize(400, 200);
    box.show();
    box.setPlainText(u"alpha beta gamma\r\ndelta epsilon\rzeta");
    QWidget* view = box.viewport();
    auto at = [&](int position) {
        const QRect cell = box.positionRect(position);
        return QPoint(cell.left(), cell.center().y());
    };
    auto mouse = [&](QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, view->mapToGlobal(point), button, held, modifiers);
        QApplication::sendEvent(view, &event);
    };
    mouse(QEvent::MouseButtonPress, at(6));
    mouse(QEvent::MouseMove, at(12));
    mouse(QEvent::MouseMove, at(20));
    mouse(QEvent::MouseButtonRelease, at(20));
    EXPECT_EQ(box.selectedText(), "beta gamma\ndel");
    mouse(QEvent::MouseButtonPress, at(19));
    mouse(QEvent::MouseButtonRelease, at(19));
    EXPECT_FALSE(box.hasSelection());
    mouse(QEvent::MouseButtonDblClick, at(19));
    EXPECT_EQ(box.selectedText(), "delta");
    mouse(QEvent::MouseButtonPress, at(33), Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, at(33), Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), "delta epsilon\nze");

    box.setFocus();
    box.setSelection(0, 0);
    for (int i = 0; i < 5; ++i) QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), "alpha");
    QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), "alpha beta gamma\ndelta");
    QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), "alpha beta gamma\ndelta epsilon");
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_FALSE(box.hasSelection());
    QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(box.selectedText(), "n\nzeta");

    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta gamma\ndelta epsilon\nzeta");
    box.setSelection(6, 10);
    QApplication::clipboard()->clear();
    QContextMenuEvent menuAt(QContextMenuEvent::Mouse, at(8), view->mapToGlobal(at(8)));
    QApplication::sendEvent(view, &menuAt);
    auto* menu = box.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->actions().front()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "beta");
    menu->close();
}

}  // namespace
