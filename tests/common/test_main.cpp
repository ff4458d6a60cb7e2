// Every test program runs under one QApplication on the offscreen platform, so window tests and
// timer-driven logic work headless. A message box nobody scripted answers its default button,
// and a file dialog is cancelled, instead of waiting for a person.
//
// A test skips where this machine lacks what it needs (a pseudo-terminal, lrzsz, a ping socket). CI
// installs everything, so there TGX_NO_SKIPPED_TESTS is set and a skipped test fails its program,
// named in the output: ctest alone would report the program passed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/netmodule.h"

namespace {

std::vector<std::string> skippedTests() {
    std::vector<std::string> names;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (test.should_run() && test.result()->Skipped())
                names.push_back(std::string(suite.name()) + "." + test.name());
        }
    }
    return names;
}

bool skipsRefused() {
    const char* value = std::getenv("TGX_NO_SKIPPED_TESTS");
    return value && *value && std::string(value) != "0";
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tgx::SetMessageBoxHandler([](const tgx::MsgBoxRequest& request) { return tgx::DefaultAnswer(request); });
    tgx::SetFileDialogHandler([](const tgx::FileDialogRequest&) { return std::string(); });
    tgx::platform::SetNetModuleFolderForTests(TGX_NET_MODULE_FOLDER);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!skipsRefused()) return result;
    const std::vector<std::string> skipped = skippedTests();
    if (skipped.empty()) return result;
    std::cerr << "FAILED: " << skipped.size()
              << " test(s) skipped, and TGX_NO_SKIPPED_TESTS says every prerequisite is installed:\n";
    for (const std::string& name : skipped) std::cerr << "  skipped " << name << "\n";
    return 1;
}
