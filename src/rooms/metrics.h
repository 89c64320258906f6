#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

// What an operator watches: counters and gauges the service and its
// listeners keep, rendered in Prometheus' text exposition format. Every
// call is safe from any thread and never blocks on I/O.
namespace rooms {

enum class Transport { kTcp, kTls, kWebSocket, kCount };
std::string_view transport_name(Transport transport);

// Counts of observations at or under each bound, Prometheus style.
class Histogram {
public:
    explicit Histogram(std::span<const double> bounds);
    void observe(double value);
    // The `name`_bucket, _sum and _count series.
    void render(std::string& out, std::string_view name) const;

private:
    std::span<const double> m_Bounds;
    mutable std::mutex m_Mutex;
    std::array<std::uint64_t, 16> m_Buckets{};  // cumulative is made at render time
    std::uint64_t m_nCount = 0;
    double m_dSum = 0;
};

class Metrics {
public:
    Metrics();

    void connection_opened(Transport transport);
    void connection_closed(Transport transport);
    void searching_changed(int delta);
    // A player joined a room where another waited.
    void match_made();
    // A player's search ended with an opponent, `waited` after it began.
    void player_matched(std::chrono::steady_clock::duration waited);
    void event_relayed();
    void refused(std::string_view reason);
    void redis_round_trip(std::chrono::steady_clock::duration took);

    // Gauges read at render time (rooms open, which the store knows best).
    using Gauge = std::function<double()>;
    void set_rooms_open(Gauge gauge);

    std::string render() const;

private:
    std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(Transport::kCount)> m_Connections{};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Transport::kCount)> m_ConnectionsTotal{};
    std::atomic<std::int64_t> m_nSearching{0};
    std::atomic<std::uint64_t> m_nMatches{0};
    std::atomic<std::uint64_t> m_nEvents{0};
    Histogram m_MatchTime;
    Histogram m_RedisTime;
    mutable std::mutex m_Mutex;  // refusals and the rooms gauge
    std::map<std::string, std::uint64_t, std::less<>> m_Refusals;
    Gauge m_RoomsOpen;
};

}  // namespace rooms
