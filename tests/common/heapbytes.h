// What the process's allocations hold, for the tests of what a flood leaves held.
#pragma once

#include <cstddef>

namespace tgx::test {

// The bytes the process's allocations hold now: the sanitizer's count in a sanitized build, the C
// library's otherwise, so that such a test runs in every build.
size_t HeapBytesInUse();

}  // namespace tgx::test
