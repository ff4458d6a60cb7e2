// Drag-to-copy on the dBm converter: both fields drag, and a drop converts like typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "controls/numfield/spinval.h"
#include "shell/formdbm.h"
#include "testsupport.h"
#include "windowbase/fielddrag.h"
#include "windowbase/fielddrag_fixture.h"

namespace tgx::test {
namespace {

// The shared fixture's dragged list tells which fields the double-clicks handed over, and direct
// dropOnto calls stand for the drops, one into each field, so the conversion is checked both ways.
TEST_F(FieldDragTest, DbmConverterDragsBothFieldsAndADropConverts) {
    formDbmConv::ResetRunStateForTests();
    auto* w = new formDbmConv;
    w->show();
    doubleClick(w->textDbm->textDigits());
    doubleClick(w->textWatts->textDigits());
    EXPECT_EQ(dragged, (std::vector<Spinval*>{w->textDbm, w->textWatts}));

    Spinval other;
    other.setText("40.0");
    EXPECT_TRUE(FieldDragCopy::dropOnto(w->textDbm, &other));
    EXPECT_EQ(w->textDbm->Text(), "40.0");
    // 40.0 dBm is 10000 mW.
    EXPECT_EQ(w->textWatts->Text(), "10.00");
    EXPECT_EQ(w->focusWidget(), w->textDbm->textDigits());

    other.setText("5.00");
    EXPECT_TRUE(FieldDragCopy::dropOnto(w->textWatts, &other));
    // 10 * log10(5000 mW) = 36.99, rounded to one decimal.
    EXPECT_EQ(w->textDbm->Text(), "37.0");
    w->close();
    // Deferred deletions wait for an event loop, so they are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    formDbmConv::ResetRunStateForTests();
}

}  // namespace
}  // namespace tgx::test
