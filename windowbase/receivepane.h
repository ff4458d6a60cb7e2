// The pane a terminal shows received text in. Its lines live in a store of its own and it draws
// only the rows in view: adding text at the end and cutting text from the front cost what is added
// or cut, never what the pane holds, however long a line, and the scroll bar spans every row the
// pane holds from the start. A line that arrived whole stays one line: it wraps at the pane's width
// after its last blank, as a hex row of "D4 " bytes needs, and a tab goes on to the next of the
// stops every eight columns, as on a terminal. However a window squeezes it, the pane keeps the
// height its scroll bar needs to be usable. The user selects with the mouse and the keys; Copy (the
// keys, its menu, a drag, Edit > Copy) gives the selection as received, each line end as "\n".
// Screen readers read its text, its caret and its selection.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <deque>
#include <vector>

class QMimeData;
class QTimer;

namespace tgx {

class ReceivePane : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ReceivePane(QWidget* parent = nullptr);
    ~ReceivePane() override;

    // Adds text at the end. CR, LF and CR LF each end a line.
    void append(QStringView text);
    // Drops the first `count` characters (a line end counts as one). The view stays on the text it
    // shows, the selection on its text.
    void cutFront(std::size_t count);
    void setPlainText(QStringView text);

    // Characters held, each line end one.
    std::size_t length() const;
    bool isEmpty() const { return length() == 0; }
    // What the store takes in memory, in bytes: its characters and what each line costs beside them.
    std::size_t heldBytes() const { return bytes_; }
    // What appending `text` adds to heldBytes(), the rows it wraps into taken at the pane's width
    // now, so that room is made before the append.
    std::size_t costOfAppend(QStringView text) const;
    // The characters from the start whose lines take at least `bytes` of the store, `most` at the
    // most: the walk costs what it finds, not what the pane holds.
    std::size_t lengthHolding(std::size_t bytes, std::size_t most) const;
    // Where the end of `text` that the store holds in `bytes` starts.
    static qsizetype endHolding(QStringView text, std::size_t bytes);
    // The text, every line end "\n".
    QString toPlainText() const;
    // Of the characters from `from` to `to`.
    QString text(int from, int to) const;
    int lineCount() const { return static_cast<int>(lines_.size()); }
    QString lineText(int line) const;

    // The selection, in positions from 0 (before the first character held) to length(); the caret
    // is at position().
    int anchor() const;
    int position() const;
    void setSelection(int anchor, int position);
    bool hasSelection() const;
    QString selectedText() const;
    void moveCaretToEnd();

    // The rows the lines are drawn in at the pane's width; the scroll bar's value is the top row.
    int rowCount() const;
    QString rowText(int row) const;
    int rowOf(int position) const;
    // The position nearest a point of the viewport, and the cell of a position in it.
    int positionAt(QPoint point) const;
    QRect positionRect(int position) const;
    void scrollToEnd();
    // Scrolls the least that brings the row of a position into view.
    void scrollToPosition(int position);
    // Tall enough for a scroll bar a person can use (see the definition).
    QSize minimumSizeHint() const override;

  public slots:
    void selectAll();
    void copy();
    void clear();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // Positions and rows are counted from the pane's start, so that what points into the text (the
    // selection, the top row) stays on its text when the front is cut.
    struct Line {
        QString text;
        qint64 start = 0;            // the position of its first character
        qint64 firstRow = 0;         // its first row
        std::vector<qint64> breaks;  // the positions its rows after the first start at
        int rows() const { return static_cast<int>(breaks.size()) + 1; }
    };
    struct Row {
        std::size_t line;
        int from, to;  // of the line's text
    };

    qint64 begin() const { return lines_.front().start; }
    qint64 end() const { return lines_.back().start + lines_.back().text.size(); }
    qint64 firstRow() const { return lines_.front().firstRow; }
    qint64 rowEnd() const { return lines_.back().firstRow + lines_.back().rows(); }
    qint64 clamped(qint64 position) const;
    std::size_t lineOf(qint64 position) const;
    Row row(qint64 absoluteRow) const;
    qint64 rowOfPosition(qint64 position) const;
    QString textOf(qint64 from, qint64 to) const;
    // The text of a row, up to `most` characters.
    QStringView rowView(const Row& r, int most = -1) const;
    static std::size_t costOf(const Line& line);
    int rowsInView() const;
    int viewWidth() const;
    // Lays the rows out for the pane's width, where it changed.
    void fitColumns();
    void takeFontMetrics();
    // Lays the line's rows out afresh, from its row `fromRow` on.
    void layOut(Line& line, int fromRow = 0) const;
    void layOutAll();
    void updateScrollBar();
    qint64 positionAtPoint(QPoint point) const;
    void select(qint64 anchor, qint64 position);
    void ensureCaretVisible();
    // Tells screen readers that the caret or the selection moved.
    void tellSelection() const;
    bool moveByKey(QKeyEvent* event);
    QChar charAt(qint64 position) const;  // a line end is "\n"
    qint64 wordStart(qint64 position) const;
    qint64 wordEnd(qint64 position) const;
    QMimeData* selectionData() const;
    void dragSelection();
    void autoScroll();

    std::deque<Line> lines_;  // never empty: an empty pane holds one empty line
    std::size_t bytes_ = 0;   // what the lines cost, kept as they change
    qint64 anchor_ = 0, position_ = 0;
    int columns_ = 1;                                     // characters a row holds
    qreal columnWidth_ = 1, rowHeight_ = 1, ascent_ = 0;  // the font's cell
    // The mouse: a selection that follows it, or a press inside the selection that may drag it.
    bool selecting_ = false;
    bool mightDrag_ = false;
    QPoint pressedAt_, mouseAt_;
    QTimer* autoScroll_ = nullptr;
};

}  // namespace tgx
