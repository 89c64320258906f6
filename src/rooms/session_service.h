#pragma once

#include "rooms/log_line.h"
#include "rooms/request_rate.h"
#include "rooms/room_store.h"
#include "rooms/service.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rooms {

class Metrics;

// Draws for the service's random choices; tests give a fixed sequence.
using RandomSource = std::function<std::uint32_t()>;
RandomSource seeded_random(std::uint32_t seed);
// Seeded from the system's entropy source.
RandomSource fresh_random();

// The time the request rate is measured by; tests give one they move.
using SteadyTime = std::function<std::chrono::steady_clock::time_point()>;

// The room service's rules, whatever the store: sessions, hello and
// identity, join checks and filter parsing, refusals, log lines and
// delivery to the outlets of this process. Safe to call from any thread.
class SessionService : public Service {
public:
    using MakeStore = std::function<std::unique_ptr<RoomStore>(StoreHost& host)>;

    // `log` gets one line per connect, join, leave, disconnect and refused
    // request; `random` drives the choice among matching rooms.
    SessionService(const MakeStore& makeStore, LogLine log, RandomSource random);
    ~SessionService() override;
    SessionService(const SessionService&) = delete;
    SessionService& operator=(const SessionService&) = delete;

    // From now on every session's joins, creates and events are held to
    // `rate`; until then they are not limited.
    void limit_requests(const RequestRate& rate, SteadyTime now = std::chrono::steady_clock::now);

    int open_session(Outlet& outlet) override;
    bool receive(int session, const ClientMessage& message) override;
    void close_session(int session, std::string_view reason) override;
    std::size_t session_count() const override;
    std::size_t room_count() const override;
    // Rooms the store's searches have looked at so far, all joins together.
    std::uint64_t rooms_visited() const;

    // Counts what the sessions do into `metrics` (which must outlive the
    // service) from now on; call it before the first session opens.
    void set_metrics(Metrics* metrics);

protected:
    const RoomStore& store() const { return *m_pStore; }

private:
    struct Session {
        Outlet* outlet = nullptr;
        bool identified = false;
        bool joining = false;
        std::string world;      // application identifier and version
        std::string name;
        int player = 0;         // the number every front end knows this player by
        std::string roomKey;    // empty outside a room
        RequestBucket requests;
        // Set from a player's first join until it meets an opponent or gives up.
        std::optional<std::chrono::steady_clock::time_point> searchStarted;
    };

    // What the store sees of this service. A member of its own, not a base:
    // a store's threads may call it while a derived service is still being
    // constructed.
    class Host final : public StoreHost {
    public:
        explicit Host(SessionService& service) : m_Service(service) {}
        std::mutex& service_mutex() override { return m_Service.m_Mutex; }
        void deliver(int player, const ServerMessage& message) override { m_Service.deliver(player, message); }
        bool join_finished(const JoinOutcome& outcome) override { return m_Service.join_finished(outcome); }
        void log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) override
        {
            m_Service.log(level, event, fields);
        }
        void store_round_trip(std::chrono::steady_clock::duration took) override { m_Service.store_round_trip(took); }

    private:
        SessionService& m_Service;
    };

    void deliver(int player, const ServerMessage& message);
    bool join_finished(const JoinOutcome& outcome);
    void log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) const;
    void count_refusal(std::string_view reason) const;
    void store_round_trip(std::chrono::steady_clock::duration took) const;
    void search_started(Session& session);
    void search_ended(Session& session, bool matched);

    bool on_hello(int number, Session& session, const Hello& hello);
    // Whether the session's rate lets `request` through; a refused one has
    // been answered, an ended session must go.
    template <typename Request>
    RequestBucket::Verdict rate_verdict(Session& session, const Request& request);
    void on_request(Session& session, const Join& join);
    void on_request(Session& session, const Leave& leave);
    void on_request(Session& session, const RaiseEvent& event);
    void on_request(Session& session, const Ping& ping);
    // The error code and reason of a join this service refuses before any
    // store sees it, or kOk with `plan` filled in.
    int check_join(const Session& session, const Join& join, JoinPlan& plan, std::string& reason);
    void leave_room(Session& session);
    void refuse(Session& session, const ServerMessage& reply, int errorCode, const std::string& reason);

    mutable std::mutex m_Mutex;
    LogLine m_Log;
    // Read by a store's threads without the lock.
    std::atomic<Metrics*> m_pMetrics = nullptr;
    RandomSource m_Random;
    std::optional<RequestRate> m_Rate;
    SteadyTime m_Now;
    int m_nNextSession = 1;
    std::unordered_map<int, Session> m_Sessions;
    std::unordered_map<int, int> m_PlayerSessions;  // session numbers by player number
    Host m_Host{*this};
    // Last: a store's threads end before the sessions they deliver to.
    std::unique_ptr<RoomStore> m_pStore;
};

}  // namespace rooms
