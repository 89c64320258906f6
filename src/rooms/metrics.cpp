/*
 * Collects counts and timings from the running service and writes them out in the Prometheus text
 * format. The recording methods update counters, the refusal map or a histogram, and render()
 * reads them all into one string. Refusals and the rooms gauge share m_Mutex, while each histogram
 * locks itself. Since render() reads the values one after another with no lock over the whole,
 * figures in one output may be moments apart.
 */
#include "rooms/metrics.h"

#include <charconv>
#include <stdexcept>

namespace rooms {
namespace {

// Matchmaking waits from a blink to the five minutes a patient player gives it.
constexpr std::array<double, 10> kMatchSeconds{0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 15, 60, 300};
// A Redis round trip on one network, up to the service's own time-out.
constexpr std::array<double, 10> kRedisSeconds{0.0001, 0.00025, 0.0005, 0.001, 0.0025,
                                               0.005,  0.01,    0.025,  0.1,   0.5};

// Indexed by the value of Transport, so the order must follow the enum. A transport added before
// kCount without a name here would get an empty one.
constexpr std::array<std::string_view, static_cast<std::size_t>(Transport::kCount)> kTransportNames{"tcp", "tls",
                                                                                                   "websocket"};

std::size_t index(Transport transport)
{
    return static_cast<std::size_t>(transport);
}

// The shortest text that reads back as `value`.
std::string number(double value)
{
    // The shortest form of a double takes at most 24 characters, so the result needs no error
    // check. to_chars writes no terminator, hence the end pointer. It picks the exponent form
    // where that is shorter: 100000 becomes 1e+05.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Label values may hold a backslash, a quote or a line break, escaped so.
std::string label_value(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        // A raw line break would end the sample in the middle of its label, so it becomes a
        // backslash and an n.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Must come once per metric, ahead of its samples; for a histogram, one header covers the _bucket,
// _sum and _count lines.
void header(std::string& out, std::string_view name, std::string_view type, std::string_view help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// `labels` is the finished text between the braces, with its values already quoted and escaped;
// when it is empty the braces are left out. Counts arrive as doubles, which are exact up to 2^53.
void sample(std::string& out, std::string_view name, std::string_view labels, double value)
{
    out.append(name);
    if (!labels.empty())
        out.append("{").append(labels).append("}");
    out.append(" ").append(number(value)).append("\n");
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

std::string_view transport_name(Transport transport)
{
    return kTransportNames.at(index(transport));
}

Histogram::Histogram(std::span<const double> bounds) : m_Bounds(bounds)
{
    // observe() and render() use the position of a bound as an index into m_Buckets, so more
    // bounds than buckets would run past its end.
    if (bounds.size() > m_Buckets.size())
        throw std::invalid_argument("too many histogram buckets");
}

void Histogram::observe(double value)
{
    std::lock_guard lock(m_Mutex);
    // Counts the value in the first bucket whose bound is not below it, which needs the bounds in
    // ascending order. With kMatchSeconds, 0.3 goes to the bucket for 0.5. A value of 400 is above
    // every bound and enters no bucket, only the count and the sum.
    for (std::size_t i = 0; i < m_Bounds.size(); ++i) {
        if (value <= m_Bounds[i]) {
            ++m_Buckets[i];
            break;
        }
    }
    ++m_nCount;
    m_dSum += value;
}

void Histogram::render(std::string& out, std::string_view name) const
{
    std::lock_guard lock(m_Mutex);
    const std::string bucket = std::string(name) + "_bucket";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < m_Bounds.size(); ++i) {
        // Buckets hold their own values only, while the format wants each to include the smaller
        // ones. After 0.3 and 2 in kMatchSeconds, the lines read 0 up to 0.25, 1 for 0.5 and 1,
        // and 2 from 2.5 on.
        cumulative += m_Buckets[i];
        sample(out, bucket, "le=\"" + number(m_Bounds[i]) + "\"", static_cast<double>(cumulative));
    }
    // Uses the full count, so values above the last bound show up here.
    sample(out, bucket, "le=\"+Inf\"", static_cast<double>(m_nCount));
    sample(out, std::string(name) + "_sum", {}, m_dSum);
    sample(out, std::string(name) + "_count", {}, static_cast<double>(m_nCount));
}

Metrics::Metrics() : m_MatchTime(kMatchSeconds), m_RedisTime(kRedisSeconds) {}

void Metrics::connection_opened(Transport transport)
{
    // The first count falls again in connection_closed(); the second only grows.
    ++m_Connections[index(transport)];
    ++m_ConnectionsTotal[index(transport)];
}

void Metrics::connection_closed(Transport transport)
{
    // Needs the transport given to connection_opened(), once per opened connection, or the gauge
    // drifts for good.
    --m_Connections[index(transport)];
}

void Metrics::searching_changed(int delta)
{
    m_nSearching += delta;
}

void Metrics::match_made()
{
    ++m_nMatches;
}

void Metrics::player_matched(std::chrono::steady_clock::duration waited)
{
    m_MatchTime.observe(seconds(waited));
}

void Metrics::event_relayed()
{
    ++m_nEvents;
}

void Metrics::refused(std::string_view reason)
{
    std::lock_guard lock(m_Mutex);
    // Looks up by string_view, so a string is built only the first time a reason appears.
    const auto found = m_Refusals.find(reason);
    if (found != m_Refusals.end()) {
        ++found->second;
        return;
    }
    m_Refusals.emplace(std::string(reason), 1);
}

void Metrics::redis_round_trip(std::chrono::steady_clock::duration took)
{
    m_RedisTime.observe(seconds(took));
}

void Metrics::set_rooms_open(Gauge gauge)
{
    // Keeps render() from calling the gauge while it is being replaced.
    std::lock_guard lock(m_Mutex);
    m_RoomsOpen = std::move(gauge);
}

std::string Metrics::render() const
{
    std::string out;
    header(out, "tidemark_rooms_connections", "gauge", "Open connections by transport.");
    for (std::size_t i = 0; i < m_Connections.size(); ++i)
        sample(out, "tidemark_rooms_connections", "transport=\"" + std::string(kTransportNames[i]) + "\"",
               static_cast<double>(m_Connections[i].load()));
    header(out, "tidemark_rooms_connections_accepted_total", "counter", "Connections accepted by transport.");
    for (std::size_t i = 0; i < m_ConnectionsTotal.size(); ++i)
        sample(out, "tidemark_rooms_connections_accepted_total",
               "transport=\"" + std::string(kTransportNames[i]) + "\"",
               static_cast<double>(m_ConnectionsTotal[i].load()));
    header(out, "tidemark_rooms_players_searching", "gauge",
           "Players searching for an opponent or waiting for one in a room of their own.");
    sample(out, "tidemark_rooms_players_searching", {}, static_cast<double>(m_nSearching.load()));
    header(out, "tidemark_rooms_rooms_open", "gauge", "Rooms with a player of this front end in them.");
    {
        // The gauge runs with m_Mutex held, so a slow one holds up refused() on other threads.
        // Until one is set, the metric reads 0.
        std::lock_guard lock(m_Mutex);
        sample(out, "tidemark_rooms_rooms_open", {}, m_RoomsOpen ? m_RoomsOpen() : 0.0);
    }
    header(out, "tidemark_rooms_matches_total", "counter", "Players who joined a room where another waited.");
    sample(out, "tidemark_rooms_matches_total", {}, static_cast<double>(m_nMatches.load()));
    header(out, "tidemark_rooms_matchmaking_seconds", "histogram",
           "How long players searched before they met an opponent.");
    m_MatchTime.render(out, "tidemark_rooms_matchmaking_seconds");
    header(out, "tidemark_rooms_events_relayed_total", "counter", "Room events delivered to another player.");
    sample(out, "tidemark_rooms_events_relayed_total", {}, static_cast<double>(m_nEvents.load()));
    header(out, "tidemark_rooms_refusals_total", "counter", "Requests and connections refused, by reason.");
    {
        // Held for the whole loop, since refused() may insert a new reason from another thread.
        // Reasons are free text from the callers and so go through label_value(), unlike the fixed
        // transport names.
        std::lock_guard lock(m_Mutex);
        for (const auto& [reason, count] : m_Refusals)
            sample(out, "tidemark_rooms_refusals_total", "reason=\"" + label_value(reason) + "\"",
                   static_cast<double>(count));
    }
    header(out, "tidemark_rooms_redis_round_trip_seconds", "histogram", "Round trips of commands to Redis.");
    m_RedisTime.render(out, "tidemark_rooms_redis_round_trip_seconds");
    return out;
}

}  // namespace rooms
