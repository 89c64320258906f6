#pragma once

#include <asio/buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rooms {

// The frames waiting to go out on one socket. Everything queued while a
// write is under way leaves together in the next one, so a busy link makes
// one system call per batch rather than per frame.
class FrameQueue {
public:
    // What the heap spends on a frame besides its bytes, counted with them
    // so that a queue of tiny frames is charged what it holds.
    static constexpr std::size_t kFrameOverhead = 48;

    void push(std::vector<std::uint8_t> frame)
    {
        m_nQueuedBytes += frame.size() + kFrameOverhead;
        m_vWaiting.push_back(std::move(frame));
    }

    // True when a batch can start: frames wait and none are being written.
    bool ready() const { return m_vSending.empty() && !m_vWaiting.empty(); }
    bool writing() const { return !m_vSending.empty(); }
    // Bytes queued or being written, overhead included.
    std::size_t queued_bytes() const { return m_nQueuedBytes; }

    // Makes the waiting frames the batch being written; the buffers stay
    // valid until finish_batch.
    std::vector<asio::const_buffer> start_batch()
    {
        m_vSending.swap(m_vWaiting);
        std::vector<asio::const_buffer> buffers;
        buffers.reserve(m_vSending.size());
        for (const auto& frame : m_vSending)
            buffers.emplace_back(asio::buffer(frame));
        return buffers;
    }

    // Returns the bytes the batch held.
    std::size_t finish_batch()
    {
        std::size_t finished = 0;
        for (const auto& frame : m_vSending)
            finished += frame.size() + kFrameOverhead;
        m_nQueuedBytes -= finished;
        m_vSending.clear();
        return finished;
    }

private:
    std::vector<std::vector<std::uint8_t>> m_vWaiting;
    std::vector<std::vector<std::uint8_t>> m_vSending;
    std::size_t m_nQueuedBytes = 0;
};

}  // namespace rooms
