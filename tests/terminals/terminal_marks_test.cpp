// The array test's dribble-bit separators in the terminal windows: before each array, every open
// primary and secondary terminal shows a blank line pair among what its port receives, whichever
// port the array goes on, except a terminal that is itself paused.
#include <QCheckBox>
#include <QPushButton>

#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"
#include "windowbase/displaysink.h"

namespace tgx::test {

class TerminalMarksTest : public PortToolTest {
  protected:
    void SetUp() override {
        PortToolTest::SetUp();
        engineeringFlag = true;
    }
    void TearDown() override {
        engineeringFlag = false;
        PortToolTest::TearDown();
    }
};

TEST_F(TerminalMarksTest, EachArrayIsMarkedInEveryOpenTerminalThatIsNotPaused) {
    struct Row {
        WindowId id;
        const char* menu;
        bool paused;
    };
    const Row rows[] = {{WindowId::terminalHexPrimary, "menuUtilsHexPrimary", false},
                        {WindowId::terminalTextPrimary, "menuUtilsTextPrimary", false},
                        {WindowId::terminalHexSecondary, "menuUtilsHexSecondary", true},
                        {WindowId::terminalTextSecondary, "menuUtilsTextSecondary", false}};
    for (const Row& r : rows) {
        main->RunCommand(r.menu);
        formHexText* terminal = form<TerminalWindow>(r.id);
        ASSERT_TRUE(terminal) << r.menu;
        terminal->checkPause->setChecked(r.paused);
    }
    // One array on the secondary port, the array window in front.
    main->RunCommand("menuUtilsArrayTest");
    formTstArray* array = form<TstArrayWindow>(WindowId::formTstArray);
    ASSERT_TRUE(array);
    ASSERT_TRUE(array->checkTestDribbleBit->isVisible());
    array->checkTestDribbleBit->setChecked(true);
    array->optionSecondaryCom->click();
    array->comboArrayType->setCurrentIndex(BinaryPattern);
    array->scrollNumPackets->setValue(4);
    array->textNbrOfPackets->setText("4");
    array->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return !array->logic.running(); }));
    EXPECT_FALSE(serialSecondary->writes.empty());
    EXPECT_TRUE(serialPrimary->writes.empty());

    for (const Row& r : rows) {
        SCOPED_TRACE(r.menu);
        formHexText* terminal = form<TerminalWindow>(r.id);
        terminal->rxSink()->flush();
        EXPECT_EQ(terminal->textRxedData->toPlainText().toStdString(), r.paused ? "" : "\n\n");
    }
}

}  // namespace tgx::test
