/*
 * Drives the numeric field's property page and its About box with nobody at the screen. Each page
 * test selects one or two fields, edits the page's boxes, and then reads the outcome from the
 * boxes, from pageSettings() or, after ApplyChanges(), from the field itself. The expected texts
 * are formatted numbers, so the fixture fixes the decimal separator before it builds the fields.
 * The About tests open the box through a callback, or check the revision line on its own.
 */
#include "controls/numfield/propertypage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <memory>

#include "controls/numfield/aboutbox.h"
#include "controls/numfield/spinval.h"
#include "numfield_testlocale.h"

namespace tgx {
namespace {

using namespace numfield;

// Opens the About box through `open`, reads its texts and closes it from the event loop, so the
// modal box never waits for a person.
std::map<QString, QString> readAboutBox(const std::function<void()>& open) {
    std::map<QString, QString> texts;
    // Has to be queued before open() is called: a modal open() returns only after the box is
    // closed, so a timer set later would come too late.
    QTimer::singleShot(0, [&texts] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<FormAbout*>(w);
            if (!about || !about->isVisible()) continue;
            texts["caption"] = about->windowTitle();
            // The object names serve as keys, which lets a test compare everything two boxes show
            // with a single map comparison.
            for (QLabel* label : {about->labelTitle, about->labelRevision, about->labelPartNumber,
                                  about->labelCopyright, about->labelCompanyName})
                texts[label->objectName()] = label->text();
            about->buttonOk->click();
        }
    });
    open();
    return texts;
}

class PropertyPageTest : public ::testing::Test {
  protected:
    // The fields differ in type and maximum, UserFloat with 100 against DecimalByte with 255, so a
    // test can tell which of the two the page shows or writes.
    PropertyPageTest() : dot_(u'.') {
        first_ = new Spinval(host_.get());
        second_ = new Spinval(host_.get());
        first_->setNumType(UserFloat);
        first_->setNumMax(100);
        second_->setNumType(DecimalByte);
    }

    // setText() alone leaves an entry uncommitted. The FocusOut event sent by hand commits it
    // without a visible window or real focus.
    void commit(QLineEdit* field, const QString& text) {
        field->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }

    // Declared first, so the separator is set before the widgets exist and goes back only after
    // they are destroyed.
    test::NumLocaleScope dot_;
    // Owns the two fields as their Qt parent. The page is declared later and so is destroyed while
    // the fields it was given still exist.
    std::unique_ptr<QWidget> host_ = std::make_unique<QWidget>();
    Spinval* first_ = nullptr;
    Spinval* second_ = nullptr;
    PropertySpinval page_;
};

TEST_F(PropertyPageTest, ShowsTheFirstSelectedFieldAndAppliesToItOnly) {
    page_.setSelectedControls({first_, second_});
    EXPECT_EQ(page_.comboNumType->currentIndex(), UserFloat);
    EXPECT_EQ(page_.txtNumFormat->text(), "0.00");
    EXPECT_EQ(page_.txtNumMax->text(), "100.00");
    EXPECT_TRUE(page_.Changed());  // loading the fields counts as a change

    commit(page_.txtNumMax, "60");
    commit(page_.txtNumIncUpDn, "2.5");
    page_.ApplyChanges();
    EXPECT_DOUBLE_EQ(first_->NumMax(), 60);
    EXPECT_DOUBLE_EQ(first_->NumIncUpDn(), 2.5);
    // 255 and 1 are still the values of DecimalByte: being selected second does not bring the
    // edits to this field.
    EXPECT_DOUBLE_EQ(second_->NumMax(), 255);
    EXPECT_DOUBLE_EQ(second_->NumIncUpDn(), 1);
}

TEST_F(PropertyPageTest, ChoosingATypeLoadsItsDefaultsAndLocksWhatItFixes) {
    page_.setSelectedControls({first_});
    // Loading the selection has already marked the page as changed, so the mark is cleared to show
    // that choosing a type sets it again.
    page_.setChanged(false);
    page_.comboNumType->setCurrentIndex(HexByte);
    // Qt emits activated() when a user picks an entry, not on setCurrentIndex(), so the signal is
    // emitted by hand.
    emit page_.comboNumType->activated(HexByte);
    EXPECT_TRUE(page_.Changed());
    EXPECT_EQ(page_.txtNumFormat->text(), "00");
    EXPECT_EQ(page_.txtNumMax->text(), "FF");
    EXPECT_EQ(page_.txtNumIncPageUpDn->text(), "10");
    EXPECT_FALSE(page_.txtNumMin->isEnabled());
    EXPECT_FALSE(page_.txtMaxLength->isEnabled());
    EXPECT_TRUE(page_.txtNumIncUpDn->isEnabled());

    // ASCII locks the other way round from HexByte: the limits are open and the step is closed.
    page_.comboNumType->setCurrentIndex(ASCII);
    emit page_.comboNumType->activated(ASCII);
    EXPECT_TRUE(page_.txtNumMin->isEnabled());
    EXPECT_FALSE(page_.txtNumIncUpDn->isEnabled());
    EXPECT_EQ(page_.txtNumMax->text(), "126");
}

TEST_F(PropertyPageTest, LimitsCommitWithinEachOther) {
    page_.setSelectedControls({first_});
    // 500 lies above the maximum of 100, so the minimum stops at 100. A maximum of 5 would then
    // lie below that minimum and goes back up to 100.
    commit(page_.txtNumMin, "500");
    EXPECT_EQ(page_.txtNumMin->text(), "100.00");
    EXPECT_DOUBLE_EQ(page_.pageSettings().NumMin, 100);
    commit(page_.txtNumMax, "5");
    EXPECT_EQ(page_.txtNumMax->text(), "100.00");
}

TEST_F(PropertyPageTest, StepAboveTheMaximumBecomesTheMaximum) {
    // The new type brings its own maximum of 999 in place of the 100 set by the fixture, so 5000
    // is cut to 999 and shown with six decimals.
    first_->setNumType(RadioFrequency);
    page_.setSelectedControls({first_});
    commit(page_.txtNumIncCtrlPageUpDn, "5000");
    EXPECT_EQ(page_.txtNumIncCtrlPageUpDn->text(), "999.000000");
    EXPECT_DOUBLE_EQ(page_.pageSettings().NumIncCtrlPageUpDn, 999);
}

TEST_F(PropertyPageTest, FieldsFilterWhatIsTyped) {
    page_.setSelectedControls({first_});
    // No FocusOut is sent here: the x is struck out as soon as the text changes.
    page_.txtNumMin->setText("12x");
    EXPECT_EQ(page_.txtNumMin->text(), "12");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(page_.txtMaxLength, &key);
    EXPECT_EQ(page_.txtMaxLength->text(), "32");
}

TEST_F(PropertyPageTest, TypeOutsideTheListKeepsTheSelectionButLoadsTheRest) {
    Spinval odd(host_.get());
    odd.setNumType(40);
    odd.setNumMax(77);
    page_.setSelectedControls({&odd});
    EXPECT_EQ(page_.comboNumType->currentIndex(), -1);
    // With no matching entry the page's type stays 0, while the limits of the field are loaded all
    // the same.
    EXPECT_EQ(page_.pageSettings().NumType, 0);
    EXPECT_DOUBLE_EQ(page_.pageSettings().NumMax, 77);
}

TEST_F(PropertyPageTest, ApplyTakesTextNotYetCommitted) {
    page_.setSelectedControls({first_});
    // The box never loses the focus, so ApplyChanges() itself has to pick the text up; the field
    // then formats 33 as 33.00.
    page_.txtText->setText("33");
    page_.ApplyChanges();
    EXPECT_EQ(first_->Text(), "33.00");
}

TEST_F(PropertyPageTest, TextFieldsHoldNoMoreThanMaxLength) {
    first_->setMaxLength(4);
    page_.setSelectedControls({first_});
    EXPECT_EQ(page_.txtText->maxLength(), 4);
    EXPECT_EQ(page_.txtNumFormat->maxLength(), 4);
}

TEST(SpinvalAboutBox, ShowsTheLibraryIdentityFromEitherDoor) {
    test::NumLocaleScope comma(u',');
    QWidget host;
    Spinval field(&host);
    const auto fromControl = readAboutBox([&field] { field.ShowAboutBox(); });
    EXPECT_EQ(fromControl.at("caption"), "SpinvalControl");
    EXPECT_EQ(fromControl.at("labelTitle"), "Spinval Control");
    EXPECT_EQ(fromControl.at("labelPartNumber"), "Spinval Custom Control");
    EXPECT_EQ(fromControl.at("labelRevision"), "Revision 1,02,00");

    PropertySpinval page;
    // The page's button has to lead to the same box, so all five labels and the caption are
    // compared at once.
    const auto fromPage = readAboutBox([&page] { page.buttonAbout->click(); });
    EXPECT_EQ(fromPage, fromControl);
}

TEST(SpinvalAboutBox, RevisionLine) {
    // The second and third numbers are padded to two digits and the first is not: 2, 5, 7 gives
    // 2.05.07.
    const LibraryVersion version{"", "", "", "", "", 2, 5, 7};
    EXPECT_EQ(revisionText(version, u'.'), "Revision 2.05.07");
    EXPECT_EQ(revisionText(version, u','), "Revision 2,05,07");
}

}  // namespace
}  // namespace tgx
