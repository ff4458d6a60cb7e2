// A serial line that failed (its device went away, or would not open): the next request tries it
// once and says why when that fails, and works once the device is back; a held line whose device
// went away is also tried quietly by the port itself; and the decoders start afresh on what follows
// bytes they never saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/dmpframe.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

std::string DmpReply() {
    return MessDmp("Rev 1.0:Ok", 0, 's', 0);
}

enum class Failure { Vanished, NeverOpened };

class FailedLineTest : public PortTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedLineTest, EachRequestTriesTheLineOnceAndTheFirstAfterItsReturnWorks) {
    fake.failOpen = GetParam() == Failure::NeverOpened;
    port->ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");  // as the program does at start-up
    if (GetParam() == Failure::Vanished) {
        ASSERT_TRUE(port->GetCommPortOpen());
        fake.hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
        fake.failOpen = true;  // still away
    }
    ASSERT_EQ(boxes.shown().size(), 1u) << shownTexts();
    EXPECT_FALSE(port->GetCommPortOpen());

    // A request on its way to failing searches the baud rates; that tries nothing.
    port->SetDmpBaudRate(19200);
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();

    // Each request tries the line once and says why it is still closed; the window it asked for
    // learns that this was told, so as not to tell it again.
    for (size_t request = 1; request <= 2; ++request) {
        EXPECT_FALSE(port->GetDSR());
        ASSERT_EQ(boxes.shown().size(), 1 + request) << shownTexts();
        EXPECT_EQ(boxes.shown().back().text, "Could Not Open Com Port 1\r\nPort not available");
        EXPECT_TRUE(port->RetryFailureTold());
    }
    EXPECT_FALSE(port->ReadyForRequest());
    EXPECT_EQ(boxes.shown().size(), 4u);

    // The device is back: the next request finds the line open and working.
    fake.failOpen = false;
    EXPECT_TRUE(port->GetDSR());
    EXPECT_FALSE(port->RetryFailureTold());
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(boxes.shown().size(), 4u) << shownTexts();
    EXPECT_EQ(port->SendString("GETRev", PortTxMode::Dmp), 6);
    EXPECT_EQ(allWrites(), "GETRev");
}

INSTANTIATE_TEST_SUITE_P(, FailedLineTest, ::testing::Values(Failure::Vanished, Failure::NeverOpened),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return info.param == Failure::Vanished ? "Vanished" : "NeverOpened";
                         });

TEST_F(PortTest, ALineThatNobodyHoldsIsNotTried) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    port->DeRegisterForAll(&w);
    const int opens = fake.openCount;
    EXPECT_FALSE(port->GetDSR());
    EXPECT_FALSE(port->RetryFailureTold());  // nothing was tried, so the window says why
    EXPECT_EQ(fake.openCount, opens);
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();
}

// A window that only listens (online diagnostics, a terminal) sends no request that would try the
// line: while a window holds it, the port tries it by itself, without a word, until the device is
// back; a line nobody holds is left closed.
TEST_F(PortTest, AHeldLineFindsItsDeviceAgainByItself) {
    RecordingWindow listener;
    port->RegisterForDmpData(&listener);
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    fake.failOpen = true;  // still away
    ticks(200);
    EXPECT_FALSE(port->GetCommPortOpen());
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();

    fake.failOpen = false;  // back
    ticks(40);
    ASSERT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();
    fake.receive(DmpReply());
    ASSERT_EQ(listener.log.size(), 1u);
    EXPECT_EQ(listener.log[0].rfind("Dmp:", 0), 0u) << listener.log[0];

    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return boxes.shown().size() == 2; }, 1000));
    port->DeRegisterForAll(&listener);
    const int opens = fake.openCount;
    ticks(200);
    EXPECT_FALSE(port->GetCommPortOpen());
    EXPECT_EQ(fake.openCount, opens);
}

// Between the device going and the port finding it gone, the lines cannot be read. A tick that
// finds its control closed under it tells the loss first and takes no line as changed, whatever
// the lines read meanwhile; the control's own report of the loss tells nothing twice.
TEST_F(PortTest, ATickThatFindsTheDeviceGoneTellsTheLossAndChangesNoLine) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    port->RegisterForCtsChange(&w);
    port->RegisterForDcdChange(&w);
    port->RegisterForDsrChange(&w);
    ASSERT_TRUE(port->GetCommPortOpen());
    fake.hangUp();
    fake.ctsLine = fake.cdLine = fake.dsrLine = false;
    ticks(1);
    EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    EXPECT_FALSE(port->GetCommPortOpen());
    EXPECT_TRUE(w.log.empty()) << ::testing::PrintToString(w.log);
    QCoreApplication::processEvents();  // the control's report arrives
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();
}

// A window that heard DSR drop as the device went (the link test then waits for the modem's power-up)
// hears it come back when the line reopens, whether a request or the port itself reopens it.
enum class Reopen { ByRequest, ByItself };

class DsrAcrossLossTest : public PortTest, public ::testing::WithParamInterface<Reopen> {};

TEST_P(DsrAcrossLossTest, AWindowThatHeardDsrDropHearsItReturn) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    port->RegisterForDsrChange(&w);
    fake.dsrLine = false;  // the line drops as the cable goes
    ticks(1);
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    ASSERT_EQ(w.log, std::vector<std::string>{"DSR=0"});

    fake.dsrLine = true;  // back
    if (GetParam() == Reopen::ByRequest)
        EXPECT_TRUE(port->GetDSR());
    else
        ticks(40);
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(w.log, (std::vector<std::string>{"DSR=0", "DSR=1"}));
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();
}

INSTANTIATE_TEST_SUITE_P(, DsrAcrossLossTest, ::testing::Values(Reopen::ByRequest, Reopen::ByItself),
                         [](const ::testing::TestParamInfo<Reopen>& info) {
                             return info.param == Reopen::ByRequest ? "ByRequest" : "ByItself";
                         });

// ---- what follows bytes a decoder never saw ------------------------------------------------------

enum class Gap { LineLostAndBack, NobodyListened };

struct GapCase {
    const char* name;
    Gap gap;
    classComm::List list;
    std::string partial;  // what arrives before the gap: the start of a message
    std::string whole;    // a whole message after it
    std::string expected;
};

const GapCase kGapCases[] = {
    {"DmpAfterALostLine", Gap::LineLostAndBack, classComm::DmpData, DmpReply().substr(0, 8), DmpReply(),
     "Dmp:"},
    {"DmpAfterNobodyListened", Gap::NobodyListened, classComm::DmpData, DmpReply().substr(0, 8), DmpReply(),
     "Dmp:"},
    {"LineAfterALostLine", Gap::LineLostAndBack, classComm::RxCrLf, "half a li", "OK\r\n", "Line:OK\r\n"},
    {"LineAfterNobodyListened", Gap::NobodyListened, classComm::RxCrLf, "half a li", "OK\r\n", "Line:OK\r\n"},
};

class InterruptedStreamTest : public PortTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(InterruptedStreamTest, TheFirstWholeMessageAfterTheGapArrives) {
    const GapCase& c = GetParam();
    RecordingWindow w, raw;
    port->RegisterForRawData(&raw);  // holds the line open throughout
    port->Register(c.list, &w);
    fake.receive(c.partial);
    if (c.gap == Gap::LineLostAndBack) {
        fake.hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
        ASSERT_TRUE(port->GetDSR());  // the next request opens the line again
    } else {
        port->DeRegister(c.list, &w);
        fake.receive("more of it, which nobody decoded");
        port->Register(c.list, &w);
    }
    fake.receive(c.whole);
    ASSERT_EQ(w.log.size(), 1u);
    EXPECT_EQ(w.log[0].rfind(c.expected, 0), 0u) << w.log[0];
}

INSTANTIATE_TEST_SUITE_P(, InterruptedStreamTest, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tgx::test
