// Records the fields whose drag a double-click starts, in place of the platform's drag.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "controls/numfield/spinval.h"
#include "windowbase/fielddrag.h"

namespace tgx::test {

class FieldDragTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FieldDragCopy::SetDragStarterForTests([this](Spinval* f) { dragged.push_back(f); });
    }
    void TearDown() override { FieldDragCopy::SetDragStarterForTests({}); }
    std::vector<Spinval*> dragged;
};

}  // namespace tgx::test
