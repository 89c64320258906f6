/*
 * Gathers bytes in one buffer that starts at a frame header, checks each header once it is
 * complete, and cuts whole bodies off the front.
 */
#include "frame_stream.h"

namespace tidemark {

bool FrameStream::append(std::span<const std::uint8_t> bytes)
{
    if (m_bBroken)
        return false;
    m_vBuffer.insert(m_vBuffer.end(), bytes.begin(), bytes.end());
    // Every complete header is checked before its body can grow the buffer.
    std::size_t offset = 0;
    // The walk starts at the front on each call. If 10 bytes of a 50-byte body are in, offset
    // lands 40 past the end and the loop stops.
    while (offset + rooms::kFrameHeaderBytes <= m_vBuffer.size()) {
        const auto header = std::span<const std::uint8_t, rooms::kFrameHeaderBytes>(
            m_vBuffer.data() + offset, rooms::kFrameHeaderBytes);
        const std::optional<std::size_t> length = rooms::read_frame_length(header);
        if (!length) {
            m_bBroken = true;
            // Whole frames not yet taken are dropped too.
            m_vBuffer.clear();
            return false;
        }
        offset += rooms::kFrameHeaderBytes + *length;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> FrameStream::next_body()
{
    if (m_bBroken || m_vBuffer.size() < rooms::kFrameHeaderBytes)
        return std::nullopt;
    const auto header = std::span<const std::uint8_t, rooms::kFrameHeaderBytes>(m_vBuffer.data(),
                                                                                 rooms::kFrameHeaderBytes);
    // Dereferenced unchecked because append has already read this header and would have set
    // m_bBroken had it been refused.
    const std::size_t length = *rooms::read_frame_length(header);
    if (m_vBuffer.size() < rooms::kFrameHeaderBytes + length)
        return std::nullopt;
    const auto bodyStart = m_vBuffer.begin() + rooms::kFrameHeaderBytes;
    std::vector<std::uint8_t> body(bodyStart, bodyStart + static_cast<std::ptrdiff_t>(length));
    m_vBuffer.erase(m_vBuffer.begin(), bodyStart + static_cast<std::ptrdiff_t>(length));
    return body;
}

}  // namespace tidemark
