// Drag-to-copy between numeric fields: the double-click starts the drag of that very field, a drop
// copies the dragged field's text and gives the target the focus, any other source is refused;
// and the dBm converter, whose drop converts like typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "shell/fielddrag.h"
#include "shell/formdbm.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// A static hook receives each field whose double-click starts a drag and records it in dragged, so
// the order of the clicks can be checked afterwards. Drops are made by calling dropOnto directly
// with a target and a source; the texts, the Change count and the focus then show what the drop
// did. The hook captures the fixture, so TearDown has to replace it with an empty one before the
// fixture is destroyed.
class FieldDragTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FieldDragCopy::SetDragStarterForTests([this](Spinval* f) { dragged.push_back(f); });
    }
    void TearDown() override { FieldDragCopy::SetDragStarterForTests({}); }
    std::vector<Spinval*> dragged;
};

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

    // b is clicked before a, against the order they were added, so the expected list tells the
    // clicked field from the first one registered.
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
    // 40.0 dBm is 10^(40/10) = 10000 mW, hence 10.00 W.
    EXPECT_EQ(w->textDbm->Text(), "40.0");
    EXPECT_EQ(w->textWatts->Text(), "10.00");
    EXPECT_EQ(w->focusWidget(), w->textDbm->textDigits());

    other.setText("5.00");
    EXPECT_TRUE(FieldDragCopy::dropOnto(w->textWatts, &other));
    // 5.00 W is 5000 mW, and 10 * log10(5000) = 36.99, shown as 37.0.
    EXPECT_EQ(w->textDbm->Text(), "37.0");
    w->close();
    // Carries out any deletion the close deferred, before the run state is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    formDbmConv::ResetRunStateForTests();
}

}  // namespace
}  // namespace tgx::test
