#pragma once

#include <atomic>
#include <cstddef>

namespace rooms {

// The bytes waiting to go out on every connection of a process together.
// Safe from any thread.
class QueueBudget {
public:
    explicit QueueBudget(std::size_t maxBytes) : m_nMaxBytes(maxBytes) {}
    QueueBudget(const QueueBudget&) = delete;
    QueueBudget& operator=(const QueueBudget&) = delete;

    // Counts `bytes` more. False when the total is over the cap and the
    // connection, now holding `ownBytes`, is more than a frame behind: the
    // connections that keep reading are never the ones to go.
    bool charge(std::size_t bytes, std::size_t ownBytes);
    // Gives back what a connection had queued. Once much has come back, the
    // freed memory is returned to the system rather than kept by the heap.
    void release(std::size_t bytes);
    std::size_t queued_bytes() const { return m_nQueued.load(); }

private:
    const std::size_t m_nMaxBytes;
    std::atomic<std::size_t> m_nQueued{0};
    std::atomic<std::size_t> m_nReleasedSinceTrim{0};
};

}  // namespace rooms
