// The lists of windows registered with another window for its callbacks.
#include "windowbase/registrations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport.h"

namespace tgx::test {
namespace {

struct Receiver : ParmsReceiver {
    explicit Receiver(std::vector<std::string>& calls, std::string name)
        : calls_(calls), name_(std::move(name)) {}
    void UpdateParms(bool&, bool&) override { calls_.push_back(name_); }
    std::vector<std::string>& calls_;
    std::string name_;
};

// A window that throws is logged with what it threw, and the windows after it still hear.
TEST(Registrations, AThrowingCallbackIsLoggedAndTheNextWindowCalled) {
    std::vector<std::string> calls;
    Receiver first(calls, "first"), failing(calls, "failing"), last(calls, "last");
    Registrations<ParmsReceiver> list;
    list.add(&first);
    list.add(&failing);
    list.add(&last);
    WarningLog warnings;
    list.forEach([](ParmsReceiver* w) {
        bool found = true, mismatch = false;
        w->UpdateParms(found, mismatch);
        if (static_cast<Receiver*>(w)->name_ == "failing") throw std::runtime_error("update refused");
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "failing", "last"}));
    ASSERT_EQ(warnings.lines().size(), 1u);
    EXPECT_TRUE(warnings.has({"callback threw", "update refused"})) << warnings.lines()[0];
}

}  // namespace
}  // namespace tgx::test
