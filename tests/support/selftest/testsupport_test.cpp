// The shared test support itself: a failure shows Qt's values and the program's enums readably, and
// where every prerequisite is installed (TGX_NO_SKIPPED_TESTS, as CI sets it) a skipped test fails
// its program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <string>
#include <utility>

#include "testsupport.h"
#include "windowbase/parmmodes.h"

namespace tgx::test {

TEST(TestSupport, FailuresShowQtValuesAndEnumsReadably) {
    EXPECT_EQ(testing::PrintToString(QString::fromUtf8("COM1 \xc3\xa4")), "\"COM1 \xc3\xa4\"");
    EXPECT_EQ(testing::PrintToString(QRect(10, 20, 300, 200)), "QRect(10,20 300x200)");
    EXPECT_EQ(testing::PrintToString(ParmsRdWrMode::Read), "3");
}

// Run only by the test below, in a program of its own.
TEST(TestSupport, DISABLED_SkipsAlways) {
    GTEST_SKIP() << "as the test below asks";
}

TEST(TestSupport, ASkippedTestFailsItsProgramWhereNoneMaySkip) {
    auto run = [](bool noneMaySkip) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (noneMaySkip)
            environment.insert("TGX_NO_SKIPPED_TESTS", "1");
        else
            environment.remove("TGX_NO_SKIPPED_TESTS");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=TestSupport.DISABLED_SkipsAlways"});
        std::string output;
        const bool ended = runEventsUntil(
            [&] {
                output += child.readAll().toStdString();
                return child.state() == QProcess::NotRunning;
            },
            120000);
        output += child.readAll().toStdString();
        return std::pair{ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, output};
    };
    const auto [allowed, allowedOutput] = run(false);
    EXPECT_EQ(allowed, 0) << allowedOutput;
    const auto [refused, refusedOutput] = run(true);
    EXPECT_EQ(refused, 1) << refusedOutput;
    EXPECT_NE(refusedOutput.find("skipped TestSupport.DISABLED_SkipsAlways"), std::string::npos)
        << refusedOutput;
}

}  // namespace tgx::test
