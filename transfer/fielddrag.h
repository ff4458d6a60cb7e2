// The window's half of the numeric fields' drag-to-copy: double-clicking a field starts dragging it,
// and dropping a dragged numeric field on another copies its text there and gives that field the
// focus, whose Change then runs as after typing.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace tgx {

class Spinval;

class FieldDragCopy : public QObject {
  public:
    explicit FieldDragCopy(QObject* parent) : QObject(parent) {}

    // Makes `field` a drag source and a drop target; its DblClick handler becomes the drag.
    void add(Spinval* field);
    // Makes `field` a drag source only: a field whose window takes no drop.
    static void addSource(Spinval* field);
    // The drop; false (and nothing changes) when the source is no numeric field.
    static bool dropOnto(Spinval* target, QObject* source);

    // Tests replace the platform's drag, whose loop would wait for a mouse that never moves.
    static void SetDragStarterForTests(std::function<void(Spinval*)> starter);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Spinval* fieldOf(QObject* watched) const;

    std::vector<QPointer<Spinval>> fields_;
};

}  // namespace tgx
