/*
 * Decides whether one more connection, or more queued bytes, fits the limits of the whole process.
 * address_key turns address bytes into a counting key; the gate compares an address's count and
 * the total with its limits under one mutex, and an admitted connection holds an Admission whose
 * destructor hands the place back. Queued bytes are counted apart from that mutex, and a charge
 * must be matched by a release even when it was turned down.
 */
#include "rooms/connection_limits.h"

#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>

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

constexpr std::size_t kV4Bytes = 4;
constexpr std::size_t kV6Bytes = 16;
constexpr std::size_t kV6HostBytes = 8;
constexpr std::array<std::uint8_t, 12> kV4MappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string address_text(int family, const void* bytes)
{
    std::array<char, INET6_ADDRSTRLEN> text{};
    return inet_ntop(family, bytes, text.data(), text.size()) ? std::string(text.data()) : std::string();
}

ConnectionLimits resolved(ConnectionLimits limits)
{
    const std::size_t ceiling = descriptor_connection_limit();
    if (limits.maxConnections == 0 || limits.maxConnections > ceiling)
        limits.maxConnections = ceiling;
    return limits;
}

void return_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

std::string address_key(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() == kV4Bytes)
        return address_text(AF_INET, bytes.data());
    if (bytes.size() != kV6Bytes)
        return {};
    if (std::equal(kV4MappedPrefix.begin(), kV4MappedPrefix.end(), bytes.begin()))
        return address_text(AF_INET, bytes.data() + kV4MappedPrefix.size());
    // Only the first 8 bytes are copied and the rest stay zero, so 2001:db8:1:2::7 and
    // 2001:db8:1:2::9 both give "2001:db8:1:2::/64".
    std::array<std::uint8_t, kV6Bytes> site{};
    std::copy(bytes.begin(), bytes.end() - kV6HostBytes, site.begin());
    return address_text(AF_INET6, site.data()) + "/64";
}

std::size_t descriptor_connection_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX - kReservedDescriptors;
    const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
    // 1024 descriptors give 960, and 65 or fewer give 1. Testing before subtracting keeps the
    // unsigned value from wrapping.
    return descriptors > kReservedDescriptors + 1 ? descriptors - kReservedDescriptors : 1;
}

bool QueueBudget::charge(std::size_t bytes, std::size_t ownBytes)
{
    // The bytes stay counted even when the answer is false. Over the budget, a connection holding
    // 20 KiB or less still passes, so the refusals fall on larger backlogs.
    const std::size_t total = m_nQueued.fetch_add(bytes) + bytes;
    return total <= m_nMaxBytes || ownBytes <= kFrameAllowance;
}

void QueueBudget::release(std::size_t bytes)
{
    if (bytes == 0)
        return;
    m_nQueued.fetch_sub(bytes);
    // Releases of 3, 3 and 2 MiB reach the threshold on the third, which resets the count and
    // trims.
    if (m_nReleasedSinceTrim.fetch_add(bytes) + bytes < kTrimAfterBytes)
        return;
    m_nReleasedSinceTrim.store(0);
    return_freed_memory();
}

std::shared_ptr<ConnectionGate> ConnectionGate::make(const ConnectionLimits& limits)
{
    // make_shared cannot reach the private constructor, and admit needs a shared_ptr owner for
    // shared_from_this.
    return std::shared_ptr<ConnectionGate>(new ConnectionGate(limits));
}

ConnectionGate::ConnectionGate(const ConnectionLimits& limits)
    : m_Limits(resolved(limits)), m_pBudget(std::make_shared<QueueBudget>(limits.maxQueuedBytes))
{
}

ConnectionGate::Admission::~Admission()
{
    // A moved-from Admission has no gate left, so it gives nothing back.
    if (m_pGate)
        m_pGate->give_back(m_strAddress);
}

std::optional<ConnectionGate::Admission> ConnectionGate::admit(const std::string& address)
{
    const std::lock_guard lock(m_Mutex);
    std::size_t& fromAddress = m_PerAddress[address];
    const bool addressFull = m_Limits.maxPerAddress != 0 && fromAddress >= m_Limits.maxPerAddress;
    if (addressFull || m_nConnections >= m_Limits.maxConnections) {
        // The lookup above inserted a zero for a new address; left there, refused addresses would
        // pile up in the map.
        if (fromAddress == 0)
            m_PerAddress.erase(address);
        ++m_nRefused;
        return std::nullopt;
    }
    ++fromAddress;
    ++m_nConnections;
    return Admission(shared_from_this(), address);
}

void ConnectionGate::give_back(const std::string& address)
{
    const std::lock_guard lock(m_Mutex);
    --m_nConnections;
    const auto found = m_PerAddress.find(address);
    if (found != m_PerAddress.end() && --found->second == 0)
        m_PerAddress.erase(found);
}

std::size_t ConnectionGate::connection_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_nConnections;
}

std::size_t ConnectionGate::refused_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_nRefused;
}

}  // namespace rooms
