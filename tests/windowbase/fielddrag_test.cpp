// Drag-to-copy between numeric fields: the double-click starts the drag of that very field, a drop
// copies the dragged field's text and gives the target the focus, any other source is refused.
#include "windowbase/fielddrag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "testsupport.h"
#include "windowbase/fielddrag_fixture.h"

namespace tgx::test {
namespace {

TEST_F(FieldDragTest, DropCopiesTheDraggedFieldAndRefusesOtherSources) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* a = new Spinval(&host);
    auto* b = new Spinval(&host);
    auto* plain = new QLineEdit("99", &host);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(plain)})
        layout->addWidget(w);
    auto* drag = new FieldDragCopy(&host);
    drag->add(a);
    drag->add(b);
    a->setText("12");
    b->setText("7");
    int changes = 0;
    b->Change = [&changes] { ++changes; };
    host.show();

    doubleClick(b->textDigits());
    doubleClick(a->textDigits());
    EXPECT_EQ(dragged, (std::vector<Spinval*>{b, a}));

    EXPECT_TRUE(FieldDragCopy::dropOnto(b, a));
    EXPECT_EQ(b->Text(), "12");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.focusWidget(), b->textDigits());

    EXPECT_FALSE(FieldDragCopy::dropOnto(b, plain));
    EXPECT_FALSE(FieldDragCopy::dropOnto(b, nullptr));
    EXPECT_EQ(b->Text(), "12");
}

}  // namespace
}  // namespace tgx::test
