// A signal that comes in the middle of the block transfer takes File > Exit's road: the flash's own
// question says the modem would be left half-written in its boot loader; No goes on and writes the
// image whole, Yes ends the program and leaves the modem as the question said.
#include <csignal>

#include <optional>

#include "core/inifile.h"
#include "flash_shell_fixture.h"

namespace tgx::test {
namespace {

constexpr int kHeldBlock = 280 + 65;

struct SignalCase {
    const char* name;
    int signal;
};
const SignalCase kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

class SignalMidFlashTest : public FlashShellTest {
  protected:
    void SetUp() override {
        FlashShellTest::SetUp();
        if (IsSkipped()) return;
        for (const SignalCase& s : kSignals) ::signal(s.signal, SIG_DFL);
        ends = TakeEndsFromOutside(*main);
    }
    void TearDown() override {
        ends.reset();
        FlashShellTest::TearDown();
    }
    // The signal is raised; its question is asked from the event loop.
    bool signalAsked(int signal) {
        const size_t before = boxes.shown().size();
        ::raise(signal);
        return waitFor([&] { return boxes.shown().size() > before || main->unloaded(); });
    }
    void expectHalfWrittenQuestion() {
        ASSERT_EQ(boxes.shown().size(), 1u) << BoxTexts(boxes);
        const std::string& asked = boxes.shown()[0].text;
        EXPECT_NE(asked.find("Boot Loader"), std::string::npos) << asked;
        EXPECT_NE(asked.find("Half-Written"), std::string::npos) << asked;
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    }

    std::unique_ptr<QObject> ends;
};

TEST_F(SignalMidFlashTest, EachSignalAsksAndNoWritesTheImageWhole) {
    ASSERT_NO_FATAL_FAILURE(flashToHeldBlock(kHeldBlock));
    for (const SignalCase& s : kSignals) {
        SCOPED_TRACE(s.name);
        boxes.clear();
        boxes.queueAnswer(MsgResult::No);
        ASSERT_TRUE(signalAsked(s.signal)) << BoxTexts(boxes);
        expectHalfWrittenQuestion();
        ASSERT_TRUE(flash() && flash()->loaded());
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(main->unloaded());
    }
    boxes.clear();
    loader.releaseAck();
    ASSERT_TRUE(driveFlash([] { return false; })) << BoxTexts(boxes) << seen();
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
}

class SignalMidFlashYesTest : public SignalMidFlashTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalMidFlashYesTest, YesEndsTheProgramAndLeavesTheModemAsTold) {
    ASSERT_NO_FATAL_FAILURE(flashToHeldBlock(kHeldBlock));
    const std::string kept = dir.path("kept.dat");
    boxes.queueAnswer(MsgResult::Yes);  // stop, as it stands
    boxes.queueAnswer(MsgResult::Yes);  // save the parameters the modem may have lost
    dialogs.queueAnswer(kept);
    std::optional<size_t> writtenWhenAsked;
    boxes.onShow = [&](const MsgBoxRequest&) {
        if (!writtenWhenAsked) writtenWhenAsked = power->written;
    };
    ASSERT_TRUE(signalAsked(GetParam().signal)) << BoxTexts(boxes);
    ASSERT_TRUE(waitFor([&] { return main->unloaded(); })) << BoxTexts(boxes);
    boxes.onShow = nullptr;
    ASSERT_GE(boxes.shown().size(), 1u);
    const std::string& asked = boxes.shown()[0].text;
    EXPECT_NE(asked.find("Half-Written"), std::string::npos) << asked;
    EXPECT_EQ(BoxTexts(boxes).substr(asked.size() + 1),
              "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters "
              "for a later attempt?|");
    EXPECT_FALSE(readFile(kept).empty()) << "the parameters were not saved";
    EXPECT_EQ(power->written, writtenWhenAsked) << "the modem in its boot loader was sent more: " << seen();
    EXPECT_FALSE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors())
        << "the image was written whole after all";
    EXPECT_FALSE(ReadIniValue(ini(), "Filenames", "Code", "").empty()) << "the settings were not kept";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidFlashYesTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tgx::test
