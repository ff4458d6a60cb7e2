// The tool-window ids, names and sections every folder shares, and the registry the folders fill.
#include "windowbase/windowregistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tgx;

namespace {

// ToolWindowInfo takes a window's row by its id's number: a row out of WindowId order would give
// one window another's name and settings section.
TEST(ToolWindowTable, EachEntrySitsAtItsOwnIdWithItsOwnSection) {
    std::set<std::string> sections;
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        EXPECT_EQ(ToolWindowTable()[static_cast<size_t>(i)].id, id) << i;
        EXPECT_EQ(ToolWindowInfo(id).id, id) << i;
        if (const char* section = ToolWindowInfo(id).section) {
            EXPECT_TRUE(sections.insert(section).second) << section;
        }
    }
    EXPECT_STREQ(ToolWindowInfo(WindowId::formParmsRdWr).section, "Parms Read/Write Window");
    EXPECT_EQ(ToolWindowInfo(WindowId::formParmsGetCurrent).section, nullptr);
}

TEST(WindowRegistry, HoldsAFactoryPerWindowAndIgnoresNone) {
    WindowRegistry registry;
    auto none = [](ShellHost&) { return std::unique_ptr<ToolWindow>(); };
    EXPECT_FALSE(registry.factory(WindowId::formTune));
    registry.addWindow(WindowId::formTune, none);
    registry.addWindow(WindowId::None, none);
    EXPECT_TRUE(registry.factory(WindowId::formTune));
    EXPECT_FALSE(registry.factory(WindowId::formRxGain));
    EXPECT_FALSE(registry.factory(WindowId::None));
    registry.addCommand("menuTestTune", [](ShellHost&) {});
    registry.addCommand("menuTestTune", [](ShellHost&) {});
    EXPECT_EQ(registry.commands().size(), 1u);
}

}  // namespace
