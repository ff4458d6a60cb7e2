// The report layouts of the offline and online windows, and saving a report: a new file, overwrite,
// append, cancel, and a write that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnostics/diagreports.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

// Checks how diagnostics records become fixed-width report text, and how that text reaches a file.
// The layout tests build records by hand and compare whole lines with the header's width. The
// saving tests work in a folder of their own, with scripted dialogs and message boxes that give
// queued answers and record what was asked. Choosing a path and writing to it are separate steps:
// the first only settles the name, the second asks about an existing file. This helper gives a
// unit with one negative value and several kept in tenths.
OfflineUnitRecord Unit(int id) {
    OfflineUnitRecord r;
    r.diag.unitId = id;
    r.diag.rssi = -97;
    r.diag.supply = 137;
    r.diag.temperature = 13;
    r.diag.fwdPower = 25;
    r.diag.revPower = 1;
    r.diag.goodCount = 12;
    r.diag.totalCount = 15;
    return r;
}

// Binary mode keeps the CR LF pairs as written, so the line ends are compared too. A file that
// can't be opened reads as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DiagReportLayout, OfflineLinesLineUpUnderTheHeader) {
    EXPECT_EQ(std::string(kOfflineReportHeader).size(), 51u);
    const std::string line = OfflineReportLine(Unit(5));
    // Supply and power are held in tenths: 137 prints as 13.7, 25 as 2.5 and 1 as 0.1. Temperature
    // 13 is in whole degrees and prints unchanged.
    EXPECT_EQ(line, "    5   -97   13.7     13   2.5   0.1     12     15");
    EXPECT_EQ(line.size(), 51u);
    std::vector<OfflineUnitRecord> records{Unit(1), OfflineUnitRecord{}, Unit(12)};
    records[1].diag.rssi = -50;  // never addressed: no line
    // A unit with an ID but no measurements still gets its line, filled with zeros. What drops a
    // record from the report is the missing ID, not the missing values.
    OfflineUnitRecord silent;
    silent.diag.unitId = 9;
    records.push_back(silent);
    const std::string text =
        OfflineReportText(records, ToDiagDateTime({2024, 3, 7, 14, 5, 9}), DateTimeSeparators{});
    EXPECT_EQ(text, "14:05:09  03/07/2024\r\n" + std::string(kOfflineReportHeader) + "\r\n" +
                        OfflineReportLine(Unit(1)) + "\r\n" + OfflineReportLine(Unit(12)) +
                        "\r\n    9     0    0.0      0   0.0   0.0      0      0\r\n\r\n\r\n");
}

TEST(DiagReportLayout, OnlineRowsLineUpUnderTheHeader) {
    EXPECT_EQ(std::string(kOnlineReportHeader).size(), 83u);
    OnlineDiagRecord r;
    r.unitId = 1023;
    r.temperature = -85;
    r.supply = 138;
    r.localRssi = -110;
    r.remoteRssi = kNoRssi;
    r.fwdPower = 45;
    r.goodCount = 12;
    r.totalCount = 15;
    // Two alarms are set but only one falls within the part compared below: the low temperature
    // puts a < after -85, while the supply, having no alarm, is followed by a dash.
    r.alarmBits = kAlarmLowTemperature | kAlarmReversePower;
    r.timeStamp = ToDiagDateTime({2024, 3, 7, 14, 5, 9});
    const OnlineCells cells = OnlineRowCells(r, false, 0);
    const std::string line = OnlineReportLine(cells);
    EXPECT_EQ(line.size(), 83u);
    EXPECT_EQ(line.substr(0, 26), "1023   -85 <  13.8 -  -110");
    // The online report has no date line on top; it starts with the header and closes with one
    // blank line.
    EXPECT_EQ(OnlineReportText({cells}), std::string(kOnlineReportHeader) + "\r\n" + line + "\r\n\r\n");
}

class DiagReportSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process ID in the name keeps test programs running side by side out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("diagreports_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "OffDiags.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::string path;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
};

TEST_F(DiagReportSaveTest, ChosenNewFileIsCreatedWithoutAQuestion) {
    dialogs.queueAnswer(path);
    // The path goes in as the current choice and comes out as the new one, so it starts with
    // another name to make the change visible.
    std::string reportPath = (dir / "old.txt").string();
    ASSERT_TRUE(ChooseReportFile(ReportKind::Offline, reportPath));
    EXPECT_EQ(reportPath, path);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].save);
    EXPECT_FALSE(dialogs.shown()[0].confirmOverwrite);  // the report asks its own question
    EXPECT_EQ(dialogs.shown()[0].title, "Save Offline Diagnostics File As");
    EXPECT_TRUE(WriteReportFile(ReportKind::Offline, path, "one\r\n"));
    EXPECT_EQ(ReadFile(path), "one\r\n");
    // Neither choosing nor writing asks anything, because the file did not exist before the write.
    EXPECT_TRUE(boxes.shown().empty());
}

// The dialog offers all files and text files, opens on text files, and a bare new name becomes a
// text file, as the other report files do.
TEST_F(DiagReportSaveTest, TheDialogOpensOnTextFilesAndABareNameBecomesATextFile) {
    const std::string bare = (dir / "north").string();
    dialogs.queueAnswer(bare);
    std::string reportPath = path;
    ASSERT_TRUE(ChooseReportFile(ReportKind::Online, reportPath));
    EXPECT_EQ(reportPath, bare + ".txt");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].filter, "All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    // The index counts from one, so 2 is the text files entry. The earlier path is handed to the
    // dialog as its starting point.
    EXPECT_EQ(dialogs.shown()[0].filterIndex, 2);
    EXPECT_EQ(dialogs.shown()[0].initialPath, path);
}

TEST_F(DiagReportSaveTest, CancelledDialogKeepsThePath) {
    std::string reportPath = path;
    // No answer is queued, which the scripted dialog treats as a cancel.
    EXPECT_FALSE(ChooseReportFile(ReportKind::Online, reportPath));
    EXPECT_EQ(reportPath, path);
}

// One file goes through the three answers in turn: No appends, Cancel returns false and changes
// nothing, Yes replaces the content. The offline and online reports word the question differently,
// so both kinds are used.
TEST_F(DiagReportSaveTest, ExistingFileIsOverwrittenAppendedToOrLeftAlone) {
    ASSERT_TRUE(WriteReportFile(ReportKind::Online, path, "first\r\n"));
    boxes.queueAnswer(MsgResult::No);
    EXPECT_TRUE(WriteReportFile(ReportKind::Online, path, "second\r\n"));
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, path +
                                         " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append "
                                         "data to end of file.\r\nClick Cancel to do nothing.");
    EXPECT_EQ(boxes.shown()[0].title, "Save Online Diagnostics File As");
    boxes.queueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(WriteReportFile(ReportKind::Offline, path, "third\r\n"));
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
    // The list of shown boxes grows through the test, so the second question is at index 1.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
              path +
                  " already exists!\r\nDo you want to over-write the file?\r\nClick Yes "
                  "to Over-Write File.\r\nClick No to Append Data to End of "
                  "File.\r\nClick Cancel to Save Nothing.");
    EXPECT_EQ(boxes.shown()[1].title, "Save Offline Diagnostics File As");
    boxes.queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(WriteReportFile(ReportKind::Offline, path, "fourth\r\n"));
    EXPECT_EQ(ReadFile(path), "fourth\r\n");
}

TEST_F(DiagReportSaveTest, FailedWriteIsReported) {
    const std::string missing = (dir / "no such folder" / "r.txt").string();
    // The folder is missing, so the file can't be created. There is no question about overwriting,
    // only the one box that ends with the system's own error text.
    EXPECT_FALSE(WriteReportFile(ReportKind::Offline, missing, "x\r\n"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Could Not Write the Report File " + missing + "\r\nNo such file or directory.");
}

// A report onto a pipe, a device or a folder is refused before anything is asked or opened; a file,
// also through a link, takes it after the question about an existing file.
TEST_F(DiagReportSaveTest, OnlyAFileTakesAReportAndNothingWaitsOnAnythingElse) {
    ScratchDir scratch;
    for (const FileNode& node : fileNodes(scratch)) {
        SCOPED_TRACE(node.what);
        // The save runs in a child so that an open that waits forever on a pipe can't hang the
        // whole test run. Boxes shown there don't appear in this process, so the child returns the
        // outcome and the box texts joined by bars.
        const auto seen = runInChild([&] {
            // The answer is queued for every kind of node, but only a regular file leads to the
            // question. For the others the error box is all that appears.
            boxes.queueAnswer(MsgResult::Yes);
            std::string out =
                WriteReportFile(ReportKind::Online, node.path, "row\r\n") ? "written" : "not written";
            for (const MsgBoxRequest& box : boxes.shown()) out += "|" + box.text;
            return out;
        });
        ASSERT_TRUE(seen) << "the save did not return";
        if (node.regular) {
            EXPECT_EQ(*seen, "written|" + node.path +
                                 " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data to "
                                 "end of file.\r\nClick Cancel to do nothing.");
            // The content is the new row alone, which shows that Yes replaced what the file held,
            // also when it was reached through a link.
            EXPECT_EQ(ReadFile(node.path), "row\r\n");
        } else {
            EXPECT_EQ(*seen, "not written|Could Not Write the Report File " + node.path +
                                 "\r\nIt is not a file but a device, a pipe or a folder.");
        }
    }
}

}  // namespace tgx::test
