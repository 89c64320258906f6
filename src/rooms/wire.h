#pragma once

#include "rooms/types.h"
#include "rooms/protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

// The field encodings of the wire format (big-endian integers, strings and
// byte strings as a 16-bit length and the bytes, lists as a 16-bit count and
// the items), for frames and for anything else that carries messages. A
// record type `R` is written and read by `fields(archive, R&)`, found beside
// the archives in this namespace.
namespace rooms::wire {

inline constexpr std::size_t kMaxFieldLength = std::numeric_limits<std::uint16_t>::max();

class Writer {
public:
    // `reserved` bytes at the front are left for the caller to fill in.
    explicit Writer(std::size_t reserved = 0, std::size_t capacity = 0)
    {
        m_vBytes.reserve(std::max(reserved, capacity));
        m_vBytes.resize(reserved);
    }

    void operator()(std::uint8_t value) { m_vBytes.push_back(value); }
    void operator()(bool value) { m_vBytes.push_back(value ? 1 : 0); }
    void operator()(JoinKind value) { m_vBytes.push_back(static_cast<std::uint8_t>(value)); }
    void operator()(int value) { put_u32(static_cast<std::uint32_t>(value)); }
    void operator()(std::string& text) { put_bytes(text); }
    void operator()(std::vector<std::uint8_t>& bytes) { put_bytes(bytes); }
    template <typename Item>
    void operator()(std::vector<Item>& items)
    {
        const std::size_t count = std::min(items.size(), kMaxFieldLength);
        put_u16(count);
        for (std::size_t i = 0; i < count; ++i)
            (*this)(items[i]);
    }
    void operator()(Properties& properties)
    {
        const std::size_t count = std::min(properties.size(), kMaxFieldLength);
        put_u16(count);
        auto entry = properties.begin();
        for (std::size_t i = 0; i < count; ++i, ++entry) {
            std::string name = entry->first;
            (*this)(name);
            (*this)(static_cast<int>(entry->second));
        }
    }
    template <typename Record>
    void operator()(Record& record)
    {
        fields(*this, record);
    }

    std::vector<std::uint8_t> take() { return std::move(m_vBytes); }

private:
    void put_u16(std::size_t value)
    {
        m_vBytes.push_back(static_cast<std::uint8_t>(value >> 8));
        m_vBytes.push_back(static_cast<std::uint8_t>(value));
    }
    void put_u32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_vBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    template <typename Bytes>
    void put_bytes(const Bytes& bytes)
    {
        const std::size_t length = std::min(bytes.size(), kMaxFieldLength);
        put_u16(length);
        m_vBytes.insert(m_vBytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }

    std::vector<std::uint8_t> m_vBytes;
};

// Reads fields in order; once a field does not fit, every later read fails
// too and the record is dropped as a whole.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}

    void operator()(std::uint8_t& value) { value = static_cast<std::uint8_t>(take(1)); }
    void operator()(bool& value)
    {
        const std::uint32_t raw = take(1);
        m_bFailed |= raw > 1;
        value = raw == 1;
    }
    void operator()(JoinKind& value)
    {
        const std::uint32_t raw = take(1);
        m_bFailed |= raw > static_cast<std::uint32_t>(JoinKind::RandomOrCreate);
        value = static_cast<JoinKind>(raw);
    }
    void operator()(int& value) { value = static_cast<std::int32_t>(take(4)); }
    void operator()(std::string& text) { text = take_bytes<std::string>(); }
    void operator()(std::vector<std::uint8_t>& bytes) { bytes = take_bytes<std::vector<std::uint8_t>>(); }
    template <typename Item>
    void operator()(std::vector<Item>& items)
    {
        const std::uint32_t count = take(2);
        items.clear();
        for (std::uint32_t i = 0; i < count && !m_bFailed; ++i)
            (*this)(items.emplace_back());
    }
    void operator()(Properties& properties)
    {
        const std::uint32_t count = take(2);
        properties.clear();
        for (std::uint32_t i = 0; i < count && !m_bFailed; ++i) {
            std::string name;
            int value = 0;
            (*this)(name);
            (*this)(value);
            properties[name] = value;
        }
    }
    template <typename Record>
    void operator()(Record& record)
    {
        fields(*this, record);
    }

    bool failed() const { return m_bFailed; }
    bool finished_cleanly() const { return !m_bFailed && m_nOffset == m_Bytes.size(); }
    // What is left after the fields read so far.
    std::span<const std::uint8_t> rest() const { return m_Bytes.subspan(m_nOffset); }

private:
    std::uint32_t take(std::size_t width)
    {
        if (m_bFailed || m_Bytes.size() - m_nOffset < width) {
            m_bFailed = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | m_Bytes[m_nOffset++];
        return value;
    }
    template <typename Bytes>
    Bytes take_bytes()
    {
        const std::size_t length = take(2);
        if (m_bFailed || m_Bytes.size() - m_nOffset < length) {
            m_bFailed = true;
            return {};
        }
        const auto first = m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_nOffset);
        m_nOffset += length;
        return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }

    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_nOffset = 0;
    bool m_bFailed = false;
};

}  // namespace rooms::wire
