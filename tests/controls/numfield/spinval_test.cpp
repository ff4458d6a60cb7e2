/*
 * Exercises the numeric field the way a user and a host program meet it. Key and mouse events go
 * straight to the inner line edit behind textDigits(), and the outcome is read through the field's
 * own properties. The fixture records KeyDown and Change, so a test can check what the host was
 * told as well as what became of the text. Several tests depend on the difference between two
 * writes: setText() on the field formats and limits the value, while setText() on the inner edit
 * is merely filtered and waits for Enter or loss of focus to be normalised.
 */
#include "controls/numfield/spinval.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "numfield_testlocale.h"
#include "testsupport.h"

namespace tgx {
namespace {

using namespace numfield;

class SpinvalTest : public ::testing::Test {
  protected:
    SpinvalTest() : dot_(u'.') {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        field_ = new Spinval(window_.get());
        other_ = new QLineEdit(window_.get());
        layout->addWidget(field_);
        layout->addWidget(other_);
        // Records the code and shift state as they reach the host and changes neither, so the
        // default handler does not influence the field.
        field_->KeyDown = [this](int& keyCode, int& shift) { keyDowns_.push_back({keyCode, shift}); };
        field_->Change = [this] { ++changes_; };
    }

    // Sends one key as the keyboard would, with the character it types.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        // sendEvent() delivers before it returns, so a test can read the result right after
        // press() without running the event loop.
        QApplication::sendEvent(field_->textDigits(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(field_->textDigits(), &up);
    }

    // Qt's key codes for Latin letters and digits equal the upper case character codes. For a the
    // key is therefore Key_A, while the typed text stays a lower case a.
    void type(const QString& characters) {
        for (QChar c : characters) press(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }

    // Delivers the event alone; the field need not hold the focus, nor does another widget receive
    // it.
    void loseFocus() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field_->textDigits(), &out);
    }

    // An empty text is ruled out, because start 0 and length 0 would otherwise pass as a full
    // selection.
    bool wholeTextSelected() const {
        return field_->SelStart() == 0 && field_->SelLength() == field_->Text().size() &&
               !field_->Text().isEmpty();
    }

    // Comes before the window so that the separator is in place when the field is built and is
    // restored after the field is gone.
    test::NumLocaleScope dot_;
    std::unique_ptr<QWidget> window_;
    Spinval* field_ = nullptr;
    QLineEdit* other_ = nullptr;
    std::vector<std::pair<int, int>> keyDowns_;
    int changes_ = 0;
};

TEST_F(SpinvalTest, NewFieldIsAnEmptyUserDecimalFrom0To100) {
    EXPECT_EQ(field_->NumType(), UserDecimal);
    EXPECT_EQ(field_->NumFormat(), "0");
    EXPECT_DOUBLE_EQ(field_->NumMin(), 0);
    EXPECT_DOUBLE_EQ(field_->NumMax(), 100);
    // Zero stands for no length limit, not for a box that holds nothing.
    EXPECT_EQ(field_->MaxLength(), 0);
    EXPECT_EQ(field_->Text(), "");
}

TEST_F(SpinvalTest, TypingPassesTheKeyFilter) {
    // The letter and the minus are refused one key at a time, so 1 and 2 end up side by side.
    type("1a-2");
    EXPECT_EQ(field_->Text(), "12");

    field_->setNumType(HexByte);
    // The new text of the changed type is selected, so the first accepted key replaces it. The f
    // is taken as F, and g is no hexadecimal digit.
    field_->textDigits()->selectAll();
    type("fg");
    EXPECT_EQ(field_->Text(), "F");
    type("1");
    type("2");  // the box holds two characters
    EXPECT_EQ(field_->Text(), "F1");
}

// Ctrl+A selects the whole text, so what is typed next replaces it.
TEST_F(SpinvalTest, CtrlASelectsTheText) {
    field_->setText("42");
    // Puts the cursor behind the text with nothing selected, so a selection found afterwards can
    // come only from Ctrl+A.
    field_->setSelStart(2);
    // The key press carries control character 1 as its text, which must not end up in the box or
    // replace the selection.
    press(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    EXPECT_TRUE(wholeTextSelected());
    type("7");
    EXPECT_EQ(field_->Text(), "7");
}

TEST_F(SpinvalTest, HostKeyPressCanReplaceOrDropTheCharacter) {
    std::vector<int> seen;
    // The code is passed by reference and recorded before it is altered. 1 is entered as 7, and 5
    // is set to 0 and dropped, which leaves 7 as the whole text.
    field_->KeyPress = [&seen](int& keyAscii) {
        seen.push_back(keyAscii);
        if (keyAscii == '5') keyAscii = 0;
        if (keyAscii == '1') keyAscii = '7';
    };
    type("15x");
    EXPECT_EQ(field_->Text(), "7");
    EXPECT_EQ(seen, (std::vector<int>{'1', '5', 0}));  // the filter's verdict reaches the host
}

TEST_F(SpinvalTest, StepKeysStepSelectAndConsumeTheKey) {
    field_->setNumType(DecimalByte);
    field_->setText("5");
    press(Qt::Key_Up);
    EXPECT_EQ(field_->Text(), "6");
    EXPECT_TRUE(wholeTextSelected());
    ASSERT_FALSE(keyDowns_.empty());
    // The step is taken before the host is told, and the used key is reported with its code
    // cleared to 0.
    EXPECT_EQ(keyDowns_.front(), std::make_pair(0, 0));

    press(Qt::Key_PageDown);
    EXPECT_EQ(field_->Text(), "255");  // 6 - 10 passes the bottom and lands on the top

    keyDowns_.clear();
    // With a step of zero there is nothing to do, so the key is not consumed and the host receives
    // 38, the code of the Up key.
    field_->setNumIncUpDn(0);
    press(Qt::Key_Up);
    EXPECT_EQ(field_->Text(), "255");
    EXPECT_EQ(keyDowns_.front(), std::make_pair(38, 0));
}

TEST_F(SpinvalTest, CtrlChoosesTheCtrlStepsAndShiftNeverSteps) {
    field_->setNumType(DecimalInteger);
    field_->setText("1500");
    // Ctrl picks the larger steps: 1500 - 1000 = 500, and then 500 + 100 = 600. The Shift and Alt
    // presses that follow leave 600 alone.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(field_->Text(), "500");
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(field_->Text(), "600");
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(field_->Text(), "600");
}

TEST_F(SpinvalTest, NegativeStepIsStoredAndStepsByItsMagnitude) {
    field_->setNumType(DecimalByte);
    // The sign survives in the property but does not turn the direction round: Up goes from 5 to 7
    // and Down goes back to 5.
    field_->setNumIncUpDn(-2);
    EXPECT_DOUBLE_EQ(field_->NumIncUpDn(), -2);
    field_->setText("5");
    press(Qt::Key_Up);
    EXPECT_EQ(field_->Text(), "7");
    press(Qt::Key_Down);
    EXPECT_EQ(field_->Text(), "5");
}

TEST_F(SpinvalTest, LockedFieldIgnoresStepKeysEnterAndTyping) {
    field_->setNumType(UserFloat);
    field_->setText("3");
    // The field's own setText() has made this 3.00. The bare 3 is put back so that an Enter which
    // still normalised would show.
    field_->textDigits()->setText("3");
    field_->setLocked(true);
    press(Qt::Key_Up);
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    type("9");
    EXPECT_EQ(field_->Text(), "3");
    // A key that a locked field ignores is not consumed, so the host gets the Up key with its code
    // intact.
    EXPECT_EQ(keyDowns_.front(), std::make_pair(38, 0));
}

TEST_F(SpinvalTest, EnterNormalisesAndSelectsTheText) {
    field_->setNumType(UserFloat);
    field_->textDigits()->setText("3");
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(field_->Text(), "3.00");
    EXPECT_TRUE(wholeTextSelected());
    // Enter does its work without being consumed, unlike a step key: the host still receives code
    // 13.
    EXPECT_EQ(keyDowns_.front(), std::make_pair(13, 0));
}

TEST_F(SpinvalTest, WithKeyPreviewTheHostSeesTheKeyBeforeTheStep) {
    // The field looks for this dynamic property on its window. With it set, the host is called
    // once, before the step, and there is no second call with a cleared code.
    window_->setProperty("KeyPreview", true);
    field_->setNumType(DecimalByte);
    field_->setText("5");
    press(Qt::Key_Up);
    EXPECT_EQ(field_->Text(), "6");
    ASSERT_EQ(keyDowns_.size(), 1u);
    EXPECT_EQ(keyDowns_.front(), std::make_pair(38, 0));

    // Clearing the key there keeps the field from stepping.
    field_->KeyDown = [](int& keyCode, int&) { keyCode = 0; };
    press(Qt::Key_Up);
    EXPECT_EQ(field_->Text(), "6");
}

TEST_F(SpinvalTest, LosingTheFocusNormalises) {
    field_->setNumType(DecimalByte);
    // Real focus needs a window that is shown and active, unlike the tests that send their events
    // by hand.
    window_->show();
    window_->activateWindow();
    field_->setFocus();
    // Focus arrives through the event loop, so the test waits for it and stops here if it never
    // comes.
    ASSERT_TRUE(test::runEventsUntil([this] { return field_->textDigits()->hasFocus(); }));
    EXPECT_TRUE(wholeTextSelected());  // gaining the focus selects the text
    // Written to the inner edit, 300 stays as it is until the focus leaves; then it is cut to the
    // byte's top of 255.
    field_->textDigits()->setText("300");
    other_->setFocus();
    ASSERT_TRUE(test::runEventsUntil([this] { return other_->hasFocus(); }));
    EXPECT_EQ(field_->Text(), "255");

    // The other widget has the focus by now, so the event is sent by hand. An empty box becomes 0.
    field_->textDigits()->setText("");
    loseFocus();
    EXPECT_EQ(field_->Text(), "0");
}

TEST_F(SpinvalTest, EveryChangeIsFilteredAndReported) {
    field_->textDigits()->setText("12a");
    EXPECT_EQ(field_->Text(), "12");
    EXPECT_EQ(changes_, 2);  // the write of the filtered text is a change of its own
    changes_ = 0;
    field_->setText("42");
    EXPECT_EQ(changes_, 1);
    field_->setText("42");
    EXPECT_EQ(changes_, 1);  // the same text is no change
}

TEST_F(SpinvalTest, FailingHostHandlerIsPassedOver) {
    // Both handlers throw on every character typed. The field has to stop the exception itself, as
    // Qt does not support exceptions passing through its event delivery, and the characters must
    // still go in.
    field_->Change = [] { throw std::runtime_error("host fault"); };
    field_->KeyPress = [](int&) { throw std::runtime_error("host fault"); };
    EXPECT_NO_THROW(type("42"));
    EXPECT_EQ(field_->Text(), "42");
}

// What a host handler threw is logged with the handler's name; a property whose asking handler
// throws keeps its value.
TEST_F(SpinvalTest, FailingHostHandlerIsLogged) {
    field_->Change = [] { throw std::runtime_error("host fault"); };
    field_->CanPropertyChange = [](const QString&) -> bool { throw std::runtime_error("no answer"); };
    test::WarningLog warnings;
    type("4");
    EXPECT_TRUE(warnings.has({"Change handler", "host fault"}));
    field_->setNumMax(50);
    EXPECT_EQ(field_->NumMax(), 100);
    EXPECT_TRUE(warnings.has({"CanPropertyChange", "NumMax", "no answer"}));
}

TEST_F(SpinvalTest, LimitsOfFixedTypesCannotBeChanged) {
    field_->setNumType(DecimalByte);
    // For a fixed type these writes are ignored without an error, leaving the minimum at 0 and the
    // length at 3.
    field_->setNumMin(5);
    field_->setMaxLength(9);
    EXPECT_DOUBLE_EQ(field_->NumMin(), 0);
    EXPECT_EQ(field_->MaxLength(), 3);

    field_->setNumType(UserDecimal);
    field_->setText("3");
    // Raising the minimum also corrects the present value: 3 now lies below 5 and is lifted to it.
    field_->setNumMin(5);
    EXPECT_DOUBLE_EQ(field_->NumMin(), 5);
    EXPECT_EQ(field_->Text(), "5");
}

TEST_F(SpinvalTest, LimitsReadBackThroughTheirFormat) {
    field_->setNumType(RadioFrequency);
    // The limit is rounded to the six decimals of the format, so 150.1234567 reads back as
    // 150.123457. AlphaAddress has no decimals, and 70000.4 becomes 70000.
    field_->setNumMin(150.1234567);
    EXPECT_DOUBLE_EQ(field_->NumMin(), 150.123457);
    field_->setNumType(AlphaAddress);
    field_->setNumMax(70000.4);
    EXPECT_DOUBLE_EQ(field_->NumMax(), 70000);
}

TEST_F(SpinvalTest, NumTypeDiscardsEarlierSettings) {
    field_->setNumType(UserFloat);
    field_->setNumMax(10);
    field_->setText("7.5");
    // Assigning the type the field already has is not skipped: it loads the defaults again, with a
    // maximum of 4294967295, which is 2^32 - 1.
    field_->setNumType(UserFloat);
    EXPECT_DOUBLE_EQ(field_->NumMax(), 4294967295.0);
    EXPECT_EQ(field_->Text(), "0.00");
    EXPECT_EQ(field_->MaxLength(), 32);
    EXPECT_DOUBLE_EQ(field_->NumIncPageUpDn(), 0.1);
}

TEST_F(SpinvalTest, FrequencyValueIsInHertz) {
    field_->setNumType(RadioFrequency);
    field_->setText("450.125");
    EXPECT_EQ(field_->Text(), "450.125000");
    // The text is in megahertz and the value in hertz: 450.125 times 1000000 is 450125000. Setting
    // the value divides by the same factor.
    EXPECT_DOUBLE_EQ(field_->NumVal(), 450125000);
    field_->setNumVal(451250000);
    EXPECT_EQ(field_->Text(), "451.250000");
}

TEST_F(SpinvalTest, FormatIsCutToMaxLength) {
    field_->setMaxLength(3);
    field_->setNumFormat("00000");
    EXPECT_EQ(field_->NumFormat(), "000");
}

TEST_F(SpinvalTest, MaxLengthZeroLiftsTheBoxLimit) {
    field_->setMaxLength(4);
    EXPECT_EQ(field_->textDigits()->maxLength(), 4);
    field_->setMaxLength(0);
    EXPECT_EQ(field_->MaxLength(), 0);
    // Raised so that the twelve digits test the length alone; under the default maximum of 100 the
    // value itself would be limited.
    field_->setNumMax(1e12);
    field_->setText("123456789012");
    EXPECT_EQ(field_->Text(), "123456789012");
}

TEST_F(SpinvalTest, SelTextIsMendedAtOnce) {
    field_->setNumType(DecimalByte);
    field_->setText("25");
    field_->setSelStart(1);
    field_->setSelLength(1);
    EXPECT_EQ(field_->SelText(), "5");
    field_->setSelText("99");
    EXPECT_EQ(field_->Text(), "255");  // "299" is out of range
    field_->setSelStart(0);
    field_->setSelLength(3);
    // Replaces the whole text with a character the filter refuses. What remains is empty and is
    // mended to 0.
    field_->setSelText("x");
    EXPECT_EQ(field_->Text(), "0");
}

TEST_F(SpinvalTest, RefusedPutChangesNothingAndTellsNothing) {
    std::vector<QString> told;
    // The field asks by property name before it writes. A refusal stops both the new value and the
    // PropertyChanged call.
    field_->CanPropertyChange = [](const QString& property) { return property != "NumMax"; };
    field_->PropertyChanged = [&told](const QString& property) { told.push_back(property); };
    field_->setNumMax(50);
    EXPECT_DOUBLE_EQ(field_->NumMax(), 100);
    EXPECT_TRUE(told.empty());
    field_->setNumMin(10);
    EXPECT_EQ(told, (std::vector<QString>{"NumMin"}));
}

TEST_F(SpinvalTest, ClicksReachTheHost) {
    int clicks = 0;
    int doubleClicks = 0;
    field_->Click = [&clicks] { ++clicks; };
    field_->DblClick = [&doubleClicks] { ++doubleClicks; };
    const QPointF at(2, 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field_->textDigits(), &dbl);
    // Stands for the end of a double click. The two events together must count as one DblClick and
    // one Click, with no plain press sent before them.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field_->textDigits(), &release);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tgx
