/*
 * Drives the property page the way a user would and checks what reaches the control. Each test
 * starts with one control already selected in the page, types text into boxes looked up by
 * property name, applies through the page or its buttons, then reads the control's getters. Text
 * that parses goes on to the setters, which may still adjust it, so the typed number and the
 * stored number are compared separately.
 */
#include "controls/framesizer/pageframefit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "controls/framesizer/framefit.h"

using tgx::controlFramefit;
using tgx::pageFramefit;

namespace {

// The order is the expected tab order, left column first, so moving an entry changes what the
// focus test demands.
const char* const kAll[] = {"MaximizedTop",  "MaximizedLeft",  "MaximizedWidth", "MaximizedHeight",
                            "MinTrackWidth", "MinTrackHeight", "MaxTrackWidth",  "MaxTrackHeight"};

// Members are destroyed in reverse order, so the page goes before the host widget.
class FramefitPage : public ::testing::Test {
  protected:
    void SetUp() override {
        control = new controlFramefit(&host);
        page.setSelectedControls({control});
    }
    // ASSERT_NE returns from this helper only, so the calling test carries on after a missing box.
    // setText emits textChanged but not textEdited.
    void type(const char* property, const QString& text) {
        QLineEdit* box = page.box(property);
        ASSERT_NE(box, nullptr) << property;
        box->setText(text);
    }
    QWidget host;
    controlFramefit* control = nullptr;
    pageFramefit page;
};

}  // namespace

TEST_F(FramefitPage, ShowsTheSelectedControlsValues) {
    EXPECT_EQ(page.windowTitle(), "Framefit");
    EXPECT_EQ(page.box("MinTrackWidth")->text(), "1600");
    EXPECT_EQ(page.box("MinTrackHeight")->text(), "600");
    for (const char* name : {"MaxTrackWidth", "MaxTrackHeight", "MaximizedLeft", "MaximizedTop",
                             "MaximizedWidth", "MaximizedHeight"})
        EXPECT_EQ(page.box(name)->text(), "0") << name;
    // Filling the boxes is not an edit.
    EXPECT_FALSE(page.isChanged());

    for (const char* name : kAll) {
        ASSERT_NE(page.box(name), nullptr) << name;
        EXPECT_EQ(page.box(name)->objectName(), QStringLiteral("txt") + name);
        EXPECT_EQ(page.label(name)->text(), QString::fromLatin1(name) + ":");
    }
    EXPECT_EQ(page.box("MinTrackWidth")->toolTip(), "The Minimum Width of the normal form");
}

TEST_F(FramefitPage, TabRunsDownTheLeftColumnThenTheRight) {
    QStringList order;
    QWidget* w = page.box(kAll[0]);
    // The focus chain is a ring, so the guard ends the walk if fewer than eight edits are in it.
    // Other widgets on the way are skipped, and mid(3) drops the "txt" prefix.
    for (int guard = 0; guard < 64 && order.size() < 8; ++guard, w = w->nextInFocusChain())
        if (auto* edit = qobject_cast<QLineEdit*>(w)) order << edit->objectName().mid(3);
    QStringList expected;
    for (const char* name : kAll) expected << name;
    EXPECT_EQ(order, expected);
}

TEST_F(FramefitPage, EditingMarksThePageChangedAndApplyClearsIt) {
    QPushButton* apply = page.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    EXPECT_FALSE(apply->isEnabled());
    type("MaxTrackHeight", "5000");
    EXPECT_TRUE(page.isChanged());
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(control->MaxTrackHeight(), 5000);
    EXPECT_FALSE(page.isChanged());
    EXPECT_FALSE(apply->isEnabled());
}

TEST_F(FramefitPage, AppliedValuesPassThroughTheSetters) {
    // Raised to the smallest minimum.
    type("MinTrackWidth", "1000");
    // True means that the boxes could be read, not that the control holds what was typed: 1000
    // ends up as 1600.
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(control->MinTrackWidth(), 1600);

    // The minimum is written first, so it is held to the old maximum.
    control->setMaxTrackWidth(4000);
    // The maximum was changed behind the page's back, so the control is selected again before the
    // next edits.
    page.setSelectedControls({control});
    type("MinTrackWidth", "5000");
    type("MaxTrackWidth", "6000");
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(control->MinTrackWidth(), 4000);
    EXPECT_EQ(control->MaxTrackWidth(), 6000);

    // Signs and surrounding blanks are accepted.
    type("MaximizedTop", " +750 ");
    type("MaximizedLeft", "-20");
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(control->MaximizedTop(), 750);
    EXPECT_EQ(control->MaximizedLeft(), 0);
}

TEST_F(FramefitPage, OnlyTheFirstSelectedControlChanges) {
    // Declared before the control so that it is destroyed after it; a Qt parent that went first
    // would delete its children, and this control lives on the stack.
    QWidget otherHost;
    controlFramefit other(&otherHost);
    other.setMinTrackHeight(900);
    page.setSelectedControls({control, &other});
    type("MinTrackHeight", "2400");
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(control->MinTrackHeight(), 2400);
    EXPECT_EQ(other.MinTrackHeight(), 900);
}

TEST_F(FramefitPage, TextThatIsNoWholeNumberWritesNothing) {
    page.show();
    // Empty, blank, letters, a fraction, and a number past the 32-bit range.
    for (const QString& bad : {QString(), QStringLiteral("  "), QStringLiteral("abc"), QStringLiteral("12.5"),
                               QStringLiteral("99999999999")}) {
        page.setSelectedControls({control});
        type("MinTrackWidth", "3000");  // before the bad box in writing order
        type("MaximizedTop", bad);
        EXPECT_FALSE(page.applyChanges()) << '"' << bad.toStdString() << '"';
        EXPECT_EQ(control->MinTrackWidth(), 1600) << "nothing is written when one box is bad";
        EXPECT_FALSE(page.errorLabel()->isHidden());
        EXPECT_TRUE(page.isChanged());
    }
    // OK keeps the page open on a bad box and closes it once the box is fixed.
    page.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(page.isVisible());
    type("MaximizedTop", "0");
    page.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(page.result(), QDialog::Accepted);
    // The 3000 was typed in the last pass of the loop and stayed in its box through the refused
    // attempts.
    EXPECT_EQ(control->MinTrackWidth(), 3000);
}

// The pending edit has no target left. Having nothing to write counts as success, and the deleted
// control must not be touched.
TEST_F(FramefitPage, ApplyAfterTheControlIsGoneDoesNothing) {
    type("MinTrackWidth", "3000");
    delete control;
    EXPECT_TRUE(page.applyChanges());
}
