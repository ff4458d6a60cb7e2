// Every test program runs under one QApplication on the offscreen platform, so window tests and
// timer-driven logic work headless. A message box nobody scripted answers its default button,
// and a file dialog is cancelled, instead of waiting for a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/filedialog.h"
#include "platform/msgbox.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tgx::SetMessageBoxHandler([](const tgx::MsgBoxRequest& request) { return tgx::DefaultAnswer(request); });
    tgx::SetFileDialogHandler([](const tgx::FileDialogRequest&) { return std::string(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
