#include "rooms/queue_budget.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rooms {
namespace {

// A connection this far behind is more than its last frame behind.
constexpr std::size_t kFrameAllowance = 20 * 1024;
// Freed queues add up to this before the heap is asked to give memory back:
// often enough that a wave of dropped clients leaves nothing behind, rarely
// enough that the walk over the heap costs nothing that matters.
constexpr std::size_t kTrimAfterBytes = 8u << 20;

void return_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

bool QueueBudget::charge(std::size_t bytes, std::size_t ownBytes)
{
    const std::size_t total = m_nQueued.fetch_add(bytes) + bytes;
    return total <= m_nMaxBytes || ownBytes <= kFrameAllowance;
}

void QueueBudget::release(std::size_t bytes)
{
    if (bytes == 0)
        return;
    m_nQueued.fetch_sub(bytes);
    if (m_nReleasedSinceTrim.fetch_add(bytes) + bytes < kTrimAfterBytes)
        return;
    m_nReleasedSinceTrim.store(0);
    return_freed_memory();
}

}  // namespace rooms
