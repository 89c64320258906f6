#pragma once

#include <atomic>
#include <cstddef>

namespace chess::test {

// Number of global operator new calls so far in this test program.
extern std::atomic<std::size_t> g_nAllocationCount;

}  // namespace chess::test
