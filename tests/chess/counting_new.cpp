#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace chess::test {

std::atomic<std::size_t> g_nAllocationCount{0};

}  // namespace chess::test

// Every allocation of the test program goes through here and is counted.
void* operator new(std::size_t size)
{
    chess::test::g_nAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete[](void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
