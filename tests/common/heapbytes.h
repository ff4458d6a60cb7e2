// What the process's allocations hold, for the tests of what a flood leaves held.
#pragma once

#include <cstddef>

namespace tgx::test {

// The bytes the process's allocations hold now: the sanitizer's count in a sanitized build, the C
// library's otherwise, so that such a test runs in every build.
size_t HeapBytesInUse();
// Whether that count is the sanitizer's, which holds only what was asked for: the C library's
// allocator, the one the program ships with, takes a word a block beside it and rounds it up.
bool HeapCountIsSanitizers();

}  // namespace tgx::test
