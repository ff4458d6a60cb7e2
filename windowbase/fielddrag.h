// The window's half of the entry fields' drag-to-copy: double-clicking a numeric field or a text box
// starts dragging it, and dropping a dragged field on another copies its text there and gives that
// field the focus, whose Change then runs as after typing. Also the address boxes' select-all.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QLineEdit;
class QMimeData;
class QWidget;

namespace tgx {

class Spinval;

class FieldDragCopy : public QObject {
  public:
    explicit FieldDragCopy(QObject* parent) : QObject(parent) {}

    // Makes `field` a drag source and a drop target; its DblClick handler becomes the drag.
    void add(Spinval* field);
    // The same, but the field takes no drop while it is locked.
    void addUnlessLocked(Spinval* field);
    // Makes a text box a drag source and a drop target; its double-click drags in place of
    // selecting a word. It takes no drop while it is read-only.
    void add(QLineEdit* box);
    // Makes `field` a drag source only: a field whose window takes no drop.
    static void addSource(Spinval* field);
    // Makes a text box a drag source only; it takes no drop, of a field or of other text.
    void addSource(QLineEdit* box);
    // The drop; false (and nothing changes) when the source is no field that drags.
    static bool dropOnto(QWidget* target, QObject* source);
    // What a drag of `field` carries; nullptr when it is no field that drags.
    static QMimeData* dragData(QWidget* field);

    // Tests replace the platform's drag, whose loop would wait for a mouse that never moves.
    static void SetDragStarterForTests(std::function<void(Spinval*)> starter);
    static void SetFieldDragStarterForTests(std::function<void(QWidget*)> starter);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Target {
        QPointer<QWidget> field;    // the Spinval or the text box
        QPointer<QWidget> watched;  // the box that sees the mouse and the drops
        bool refuseWhileLocked = false;
        bool takesDrop = true;
    };
    void addTarget(QWidget* field, QWidget* watched, bool refuseWhileLocked, bool takesDrop = true);
    const Target* targetOf(QObject* watched) const;

    std::vector<Target> targets_;
};

// The box selects its whole text whenever it gets the focus, so that typing replaces it.
void SelectAllOnFocus(QLineEdit* box);

}  // namespace tgx
