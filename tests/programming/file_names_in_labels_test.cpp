// A window's label that names a file shows the name as the status bar does, letters outside ASCII and
// all: the flash window's program label while it reads and sends an image file, and the Parms
// Read/Write window's status while it copies the data or test file into the modem. Each label is read
// while the run waits in the state that shows it: under the box that follows the read, or while the
// modem or its loader holds back its answer.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

#include "core/filenames.h"
#include "core/modes.h"
#include "flash_fixture.h"
#include "programming/formprogflash.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/query_fixture.h"

namespace tgx::test {
namespace {

constexpr const char* kLeafName = "Übertragung-ß-日本";
// The first block of the firmware's first bank.
constexpr int kFirstFirmwareBlock = 280;

class FileNamesInLabels : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        folder = dir.path(kLeafName);
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder)));
        loader.setDsr = [this](bool on) { serialPrimary->dsrLine = on; };
    }
    void TearDown() override {
        boxes.onShow = nullptr;
        modem.holdWhen = nullptr;
        QueryTest::TearDown();
    }

    formProgFlash* flash() {
        auto* entry = dynamic_cast<ProgFlashWindow*>(tool(WindowId::formProgFlash));
        formProgFlash* w = entry ? entry->window() : nullptr;
        return w && w->loaded() ? w : nullptr;
    }
    formParmsRdWr* rdwr() {
        auto* entry = dynamic_cast<ParmsRdWrWindow*>(tool(WindowId::formParmsRdWr));
        formParmsRdWr* w = entry ? entry->window() : nullptr;
        return w && w->loaded() ? w : nullptr;
    }
    // Runs the program, switching the modem's power whenever the flash window asks, until `done`.
    bool runPowering(const std::function<bool()>& done) {
        return runEventsUntil([&] {
            if (formProgFlash* w = flash()) {
                const FlashState s = w->logic.flashState();
                if (s == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
                if (s == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
            }
            return done();
        });
    }
    bool bothClosed() { return !flash() && !rdwr(); }

    // The flash window's labels as a box shows over them: an image file that is no image stops the
    // run in a box right after its read.
    QString programLabelUnderTheBox(const std::string& command) {
        QString seen;
        boxes.onShow = [&](const MsgBoxRequest&) {
            if (formProgFlash* w = flash(); w && seen.isEmpty()) seen = w->labelProgram->text();
        };
        main->RunCommand(command);
        if (!flash()) return "no flash window";
        flash()->buttonOk_Click();
        EXPECT_TRUE(runPowering([&] { return bothClosed(); })) << boxTexts();
        boxes.onShow = nullptr;
        return seen;
    }
    // The flash window's program label while the loader holds back the first block's acknowledgement;
    // then the run goes on to its end.
    QString programLabelWhileSending(const std::string& command) {
        loader.holdAckOf = kFirstFirmwareBlock;
        main->RunCommand(command);
        if (!flash()) return "no flash window";
        flash()->buttonOk_Click();
        if (!runPowering([&] { return loader.ackHeld() || !flash(); })) return "never sent";
        const QString seen =
            flash() ? flash()->labelProgram->text() : "closed: " + QString::fromUtf8(boxTexts());
        loader.releaseAck();
        EXPECT_TRUE(runPowering([&] { return bothClosed(); })) << boxTexts();
        return seen;
    }
    // The Parms Read/Write window's status while the modem holds back the answers to what the copy
    // sends once it says what it copies; then the run goes on to its end.
    QString statusWhileCopying(const std::string& command) {
        const auto copying = [this] { return rdwr() && rdwr()->labelRdWr->text().startsWith("Copying"); };
        modem.holdWhen = [copying](const std::string&) { return copying(); };
        // Something to copy: a comment the modem does not hold yet.
        workingParms = ModemRecord();
        workingParms.VersionInfo.comment = "Pump " + std::to_string(++copies);
        main->RunCommand(command);
        if (!rdwr()) return "no Read/Write window";
        rdwr()->buttonOk->click();
        if (!runEventsUntil([&] { return !modem.heldBytes().empty() || !rdwr(); })) return "never copied";
        const QString seen = rdwr() ? rdwr()->labelRdWr->text() : "closed: " + QString::fromUtf8(boxTexts());
        modem.holdWhen = nullptr;
        modem.releaseHeld();
        EXPECT_TRUE(runEventsUntil([&] { return bothClosed(); })) << boxTexts();
        return seen;
    }

    std::string file(const std::string& leaf) const { return folder + "/" + leaf; }

    std::string folder;
    int copies = 0;
    SimBootLoader loader{modem};
};

struct Row {
    const char* what;
    std::function<QString()> shown;
    std::string expected;  // the label as the user reads it
};

TEST_F(FileNamesInLabels, EveryLabelThatNamesAFileShowsItsNameAsWritten) {
    const std::string leaf = kLeafName;
    const std::string image = file(leaf + ".bin");
    const Row rows[] = {
        {"the flash window reading an image file",
         [&] {
             writeFile(image, std::string(65536, '\x5A'));  // no image: the run stops under a box
             firmwareFileName = image;
             return programLabelUnderTheBox("menuProgramFirmware");
         },
         "Reading: " + leaf + ".bin\r\n...Please Wait..."},
        {"the flash window sending an image file",
         [&] {
             writeFile(image, FirmwareFile());
             firmwareFileName = image;
             return programLabelWhileSending("menuProgramFirmware");
         },
         "Sending: " + leaf + ".bin"},
        {"Read/Write copying the data file (the name in capitals)",
         [&] {
             dataFileName = file(leaf + ".dat");
             return statusWhileCopying("menuEditCopyParms");
         },
         "Copying \u00DCBERTRAGUNG-\u00DF-日本.DAT to\nParameters..."},
        {"Read/Write copying the data file whole, its name's small letters beyond ASCII in capitals",
         [&] {
             dataFileName = file("übertragung-ß-日本.dat");
             return statusWhileCopying("menuEditCopyAll");
         },
         "Copying \u00DCBERTRAGUNG-\u00DF-日本.DAT to\nAll Parameters..."},
        {"Read/Write copying the test file",
         [&] {
             productionFlag = true;
             testFileName = file(leaf + ".tst");
             return statusWhileCopying("menuTestWriteParms");
         },
         "Copying \u00DCBERTRAGUNG-\u00DF-日本.TST to\nProduction Parameters..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        boxes.clear();
        EXPECT_EQ(row.shown(), QString::fromUtf8(row.expected));
    }
}

}  // namespace
}  // namespace tgx::test
