#pragma once

#include "rooms/queue_budget.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

// What the connections of one server process may hold together, whatever
// listener they came through: how many there are, from one address and in
// all, and how many bytes wait to go out to them.
namespace rooms {

struct ConnectionLimits {
    // 0, or more than the open-file limit allows: that limit less
    // kReservedDescriptors.
    std::size_t maxConnections = 0;
    std::size_t maxPerAddress = 64;                  // 0: no limit
    std::size_t maxQueuedBytes = 256u << 20;         // all connections together
    std::size_t maxQueuedBytesPerClient = 1u << 20;
    std::chrono::milliseconds helloTimeout{5'000};   // from accept to the first frame
};

// What a connection the gate turns away is told, whatever its listener.
inline constexpr const char* kServerFull = "the server is full";

// What connections are counted by per address, given as its 4 or 16 bytes
// in network order: an IPv4 client reached through an IPv6 socket counts as
// itself, an IPv6 client by its /64 (the least a site is given), so that
// one host cannot pose as many. Empty for any other length.
std::string address_key(std::span<const std::uint8_t> bytes);

// Descriptors kept for what is not a player's connection: listeners, Redis,
// the metrics endpoint, log files, the event loops' own.
inline constexpr std::size_t kReservedDescriptors = 64;

// Connections the open-file limit leaves room for, never below 1.
std::size_t descriptor_connection_limit();

// Admits connections under the limits. One per process, shared by every
// listener; safe from any thread.
class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
public:
    static std::shared_ptr<ConnectionGate> make(const ConnectionLimits& limits = {});
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // A connection's place, given back when the last copy goes.
    class Admission {
    public:
        Admission(Admission&&) noexcept = default;
        Admission& operator=(Admission&&) noexcept = default;
        ~Admission();

    private:
        friend class ConnectionGate;
        Admission(std::shared_ptr<ConnectionGate> gate, std::string address)
            : m_pGate(std::move(gate)), m_strAddress(std::move(address))
        {
        }
        std::shared_ptr<ConnectionGate> m_pGate;
        std::string m_strAddress;
    };

    // A place for a connection from `address` (as the listener writes it),
    // or nullopt when that address or the server is full.
    std::optional<Admission> admit(const std::string& address);

    // With maxConnections resolved against the open-file limit.
    const ConnectionLimits& limits() const { return m_Limits; }
    const std::shared_ptr<QueueBudget>& queue_budget() const { return m_pBudget; }
    std::size_t connection_count() const;
    std::size_t refused_count() const;

private:
    explicit ConnectionGate(const ConnectionLimits& limits);
    void give_back(const std::string& address);

    const ConnectionLimits m_Limits;
    const std::shared_ptr<QueueBudget> m_pBudget;
    mutable std::mutex m_Mutex;
    std::size_t m_nConnections = 0;
    std::size_t m_nRefused = 0;
    std::map<std::string, std::size_t> m_PerAddress;
};

}  // namespace rooms
