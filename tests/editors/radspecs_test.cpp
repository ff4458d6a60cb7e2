// The radio-spec table editor without widgets: entries edited under several deck types and
// ranges, the reset to the built-in table, the two questions, and the commit, which writes
// "radspecs.cfg" before it replaces the table in use.
#include "editors/radspecs_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <tuple>

#include "core/radiospecfile.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

using namespace tgx;

namespace {

using Exit = RadSpecsEditor::Exit;

// Each test starts with an editor already loaded from workingRadioSpecs and with scripted message
// boxes. The answer to a question has to be queued before Ok or Cancel is called.
class RadSpecs : public test::FreshDeckTables {
  protected:
    RadSpecsEditor e;
    ScriptedMessageBoxes boxes;
    std::string file;

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // Fixed before the load, because the tests type and expect frequencies with a point, such
        // as "450.0125".
        decimalSeparator = ".";
        InitRadioTables();
        file = RadioSpecsFileName();
        workingRadioSpecs.radioType = 3;  // members the table editor carries along
        workingRadioSpecs.rssiThreshold = 33;
        e.Load(workingRadioSpecs);
    }
    // The returned reference points into r, so a lookup made after Ok sees the committed values.
    static const RadioSpecPoint& entry(const TransceiverParms& r, int type, int range, int point) {
        return r.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, point))];
    }
    // Sets the text only. The editor takes it into its table later, when another range or type is
    // chosen or on Ok.
    void type(RsColumn c, int point, const char* text) { e.field(c, point).text = QString::fromLatin1(text); }
    // Takes a range number, not a list position, since a deck type's list need not start at 0: the
    // lowest VHF range is 4.
    void chooseRange(int32_t range) {
        for (std::size_t i = 0; i < e.comboRadioRange.items.size(); ++i)
            if (e.comboRadioRange.items[i].second == range) return e.chooseRange(static_cast<int>(i));
        // FAIL ends this helper only; the calling test runs on with the range unchanged.
        FAIL() << "no range " << range;
    }
    void expectQuestion(std::size_t index, const char* text) {
        ASSERT_LT(index, boxes.shown().size());
        const MsgBoxRequest& q = boxes.shown()[index];
        EXPECT_EQ(q.text, text);
        EXPECT_EQ(q.title, "Exit");
        EXPECT_EQ(q.buttons, MsgButtons::OkCancel);
        EXPECT_EQ(q.icon, MsgIcon::None);
    }
};

TEST_F(RadSpecs, OpensOnTheFirstDeckTypeAndRange) {
    EXPECT_EQ(e.comboRadioType.index, 0);
    EXPECT_EQ(e.comboRadioType.items[0].first, "UHF");
    EXPECT_EQ(e.comboRadioRange.data(), 0);
    EXPECT_EQ(e.comboRadioRange.items.size(), 9u);  // UHF: ranges 0..8
    // numVal() gives the table's own unit, so a frequency shown in MHz compares directly with the
    // stored Hz.
    EXPECT_EQ(e.field(RsColumn::RxFreq, 0).numVal(), entry(workingRadioSpecs, 0, 0, 0).rxFrequency);
    EXPECT_EQ(e.field(RsColumn::TxFC5, 2).numVal(), entry(workingRadioSpecs, 0, 0, 2).txFc5);
}

TEST_F(RadSpecs, EditsUnderSeveralEntriesAllReachTheTableAndFileWithOneOk) {
    const TransceiverParms before = workingRadioSpecs;
    type(RsColumn::RxFreq, 0, "450.0125");
    // Leaving range 0 and coming back sends the text through the table: "450.0125" is stored as
    // 450012500 and shown again with six decimals, one for each digit down to 1 Hz.
    chooseRange(1);
    chooseRange(0);
    EXPECT_EQ(e.field(RsColumn::RxFreq, 0).text, "450.012500");
    type(RsColumn::TxCN, 1, "77");
    e.chooseType(1);  // VHF from range 0: its lowest range, 4
    EXPECT_EQ(e.comboRadioRange.data(), 4);
    type(RsColumn::RxFC5, 2, "12");
    e.chooseType(2);  // 900 MHz keeps range 4
    type(RsColumn::TxFreq, 1, "930.5");

    boxes.queueAnswer(MsgResult::Ok);
    ASSERT_EQ(e.Ok(workingRadioSpecs, file), Exit::Close);
    expectQuestion(0, "Exit and save any changes?");
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 0).rxFrequency, 450012500);
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 1).txCn, 77);
    EXPECT_EQ(entry(workingRadioSpecs, 1, 4, 2).rxFc5, 12);
    EXPECT_EQ(entry(workingRadioSpecs, 2, 4, 1).txFrequency, 930500000);
    EXPECT_EQ(workingRadioSpecs.rssiThreshold, 33);

    // The file holds the whole table, ranges no deck type lists included.
    TransceiverParms reread;
    ASSERT_TRUE(LoadRadioSpecs(reread, file));
    EXPECT_EQ(reread.RadioSpecs, workingRadioSpecs.RadioSpecs);
    // The expected result is the old table with just the four edited points taken from the new
    // one, so a change to any other point or member fails the comparison. Within those four points
    // only the edited columns are checked, by the lines above.
    TransceiverParms expect = before;
    for (auto [t, r, p] :
         {std::tuple{0, 0, 0}, std::tuple{0, 0, 1}, std::tuple{1, 4, 2}, std::tuple{2, 4, 1}}) {
        const auto i = static_cast<std::size_t>(RadioSpecIndex(t, r, p));
        expect.RadioSpecs[i] = workingRadioSpecs.RadioSpecs[i];
    }
    EXPECT_EQ(workingRadioSpecs, expect);
}

TEST_F(RadSpecs, AnotherDeckTypeKeepsTheRangeOrTakesTheNextOne) {
    chooseRange(8);
    e.chooseType(1);
    EXPECT_EQ(e.comboRadioRange.data(), 9);
    EXPECT_EQ(e.field(RsColumn::RxFreq, 1).numVal(), entry(workingRadioSpecs, 1, 9, 1).rxFrequency);
    // Coming from 9, the 900 MHz type lands on 5 and not on 4, which it has as well; the new range
    // can thus be lower than the one left.
    e.chooseType(2);
    EXPECT_EQ(e.comboRadioRange.data(), 5);
    e.chooseType(0);
    chooseRange(0);
    e.chooseType(3);
    EXPECT_EQ(e.comboRadioRange.data(), 3);
    EXPECT_EQ(e.currentRadioType, 3);
    EXPECT_EQ(e.currentRadioRange, 3);
}

TEST_F(RadSpecs, CancelAnsweredCancelStaysAndOkLeavesEverythingAsItWas) {
    const TransceiverParms before = workingRadioSpecs;
    type(RsColumn::RxFreq, 0, "460");
    boxes.queueAnswer(MsgResult::Cancel);
    EXPECT_EQ(e.Cancel(), Exit::StayOpen);
    boxes.queueAnswer(MsgResult::Ok);
    EXPECT_EQ(e.Cancel(), Exit::Close);
    expectQuestion(0, "Exit without saving any changes?");
    expectQuestion(1, "Exit without saving any changes?");
    EXPECT_EQ(workingRadioSpecs, before);
    // Neither answer to Cancel may create the file, so it must still be absent here.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));

    boxes.clear();
    boxes.queueAnswer(MsgResult::Cancel);  // "Exit and save any changes?": the window stays
    EXPECT_EQ(e.Ok(workingRadioSpecs, file), Exit::StayOpen);
    // Still "460" and not "460.000000": a refused Ok leaves the typed text as it was.
    EXPECT_EQ(e.field(RsColumn::RxFreq, 0).text, "460");
    EXPECT_EQ(workingRadioSpecs, before);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
}

TEST_F(RadSpecs, ResetDropsEveryEditAndOkWritesTheBuiltInTable) {
    for (auto& point : workingRadioSpecs.RadioSpecs) point.rxCn = 250;  // a site's own table
    // Edits and table are separate until Ok, so a change made directly to workingRadioSpecs needs
    // a new load before the editor works from it.
    e.Load(workingRadioSpecs);
    type(RsColumn::RxCN, 0, "11");
    chooseRange(4);
    type(RsColumn::RxCN, 0, "12");
    // Called while range 4 is shown. The fields are refilled for that range, and the edit left
    // behind under range 0 has to go too, which the whole-table comparison after Ok proves.
    e.Reset(defaultRadioSpecs);
    EXPECT_EQ(e.field(RsColumn::RxCN, 0).numVal(), entry(defaultRadioSpecs, 0, 4, 0).rxCn);

    boxes.queueAnswer(MsgResult::Ok);
    // Taken after the reset but before Ok, when the table in use still holds the 250s.
    const TransceiverParms kept = workingRadioSpecs;
    ASSERT_EQ(e.Ok(workingRadioSpecs, file), Exit::Close);
    EXPECT_EQ(workingRadioSpecs.RadioSpecs, defaultRadioSpecs.RadioSpecs);
    TransceiverParms others = workingRadioSpecs;
    // With the old table put back into the copy, any difference left would be in another member.
    others.RadioSpecs = kept.RadioSpecs;
    EXPECT_EQ(others, kept);  // only the table changed
}

TEST_F(RadSpecs, AFailedWriteIsReportedAndKeepsTheTableInUse) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));  // a folder where the file should be
    const TransceiverParms before = workingRadioSpecs;
    type(RsColumn::TxFreq, 2, "470");
    boxes.queueAnswer(MsgResult::Ok);
    EXPECT_EQ(e.Ok(workingRadioSpecs, file), Exit::StayOpen);
    EXPECT_EQ(workingRadioSpecs, before);
    // The save question comes first and the error second, so the report is at index 1.
    ASSERT_EQ(boxes.shown().size(), 2u);
    const MsgBoxRequest& m = boxes.shown()[1];
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.text, "The radio-spec file " + file + " could not be written.\r\n" +
                          "It is not a file but a device, a pipe or a folder.");

    // Once the file can be written, the same edits go through.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(file)));
    // The folder was removed without the ini layer's knowledge, so its cache is dropped before the
    // next write.
    ini::ClearProfileCache();
    boxes.queueAnswer(MsgResult::Ok);
    // Nothing was loaded or typed again: the failed Ok must have kept the edit for this to store
    // 470 MHz.
    EXPECT_EQ(e.Ok(workingRadioSpecs, file), Exit::Close);
    EXPECT_EQ(entry(workingRadioSpecs, 0, 0, 2).txFrequency, 470000000);
}

}  // namespace
