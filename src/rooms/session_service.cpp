/*
 * Turns client messages into replies and store calls, one session at a time under a single service
 * lock. A session must first say hello, which gets it a player number; later requests pass the
 * rate check and then go to the on_request overload for their type. Joins are checked here,
 * carried out by the store and completed in join_finished(), which may run inside the join call or
 * later from a store thread. Two maps, sessions by number and session numbers by player, must stay
 * in step, because the store knows players only.
 */
#include "rooms/session_service.h"

#include "rooms/metrics.h"
#include "rooms/room_rules.h"

#include <random>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>

namespace rooms {
namespace {

// Serves as both the reason sent to the client and the metric label, so refusal_name() can
// recognise it by its text.
constexpr const char* kTooManyRequests = "too many requests";

// The requests a session's rate holds back, and the reply each is refused with.
JoinResult rate_refusal(const Join& join)
{
    // Only the kind is filled in, so the client can tell which join failed; refuse() adds the code
    // and the reason.
    return JoinResult{join.kind, {}, {}, {}};
}
ErrorReply rate_refusal(const RaiseEvent&)
{
    return ErrorReply{};
}
// True for request types that have a rate_refusal() overload. Adding an overload puts a request
// under the limit; Leave and Ping have none, so they cost no tokens.
template <typename Request>
constexpr bool kRateLimited = requires(const Request& request) { rate_refusal(request); };

// The refusal metric's label for an error code: a few fixed names, never
// the free text of a reason.
std::string_view refusal_name(int errorCode, std::string_view reason)
{
    // Tested before the code, because rate refusals share kInvalidRequest with malformed requests
    // and would be counted among them.
    if (reason == kTooManyRequests)
        return kTooManyRequests;
    switch (errorCode) {
    case error::kRoomFull: return "room full";
    case error::kRoomExists: return "room exists";
    case error::kMalformedFilter: return "malformed filter";
    case error::kInvalidRequest: return "invalid request";
    case error::kNotInRoom: return "not in a room";
    case error::kConnectFailed: return kStorageDown;
    case error::kRejected: return "rejected";
    }
    return "other";
}

}  // namespace

RandomSource seeded_random(std::uint32_t seed)
{
    // The engine lives inside the closure and each call advances it, hence `mutable`. The same
    // seed gives the same run of draws.
    return [engine = std::mt19937(seed)]() mutable { return static_cast<std::uint32_t>(engine()); };
}

RandomSource fresh_random()
{
    return seeded_random(std::random_device{}());
}

SessionService::SessionService(const MakeStore& makeStore, LogLine log, RandomSource random)
    : m_Log(std::move(log)), m_Random(std::move(random)), m_pStore(makeStore(m_Host))
{
}

SessionService::~SessionService() = default;

// Rate and clock are set together, since rate_verdict() calls m_Now as soon as a rate is present.
// The clock is called with the service lock held and must not call back into the service.
void SessionService::limit_requests(const RequestRate& rate, SteadyTime now)
{
    const std::lock_guard lock(m_Mutex);
    m_Rate = rate;
    m_Now = std::move(now);
}

int SessionService::open_session(Outlet& outlet)
{
    const std::lock_guard lock(m_Mutex);
    const int number = m_nNextSession++;
    // The index operator creates the session. Only a pointer to the outlet is kept, so the outlet
    // must outlive the session.
    m_Sessions[number].outlet = &outlet;
    return number;
}

// False tells the transport to end the session; an unknown number gets the same answer. The lock
// is held throughout, so outlets, the log and the store are all called under it.
bool SessionService::receive(int number, const ClientMessage& message)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return false;
    Session& session = found->second;
    return std::visit(
        [&](const auto& request) {
            if constexpr (std::is_same_v<std::decay_t<decltype(request)>, Hello>) {
                return on_hello(number, session, request);
            } else {
                if (!session.identified) {
                    log(LogLevel::kWarning, "protocol_violation",
                        {{"session", std::to_string(number)}, {"reason", "request before hello"}});
                    count_refusal("request before hello");
                    return false;
                }
                // A refused request still returns true: its error reply has gone out and the
                // session goes on. Only an ended verdict closes it.
                switch (rate_verdict(session, request)) {
                case RequestBucket::Verdict::Allowed:
                    on_request(session, request);
                    return true;
                case RequestBucket::Verdict::Refused:
                    return true;
                case RequestBucket::Verdict::Ended:
                    return false;
                }
                return false;
            }
        },
        message);
}

void SessionService::close_session(int number, std::string_view reason)
{
    const std::lock_guard lock(m_Mutex);
    const auto found = m_Sessions.find(number);
    if (found == m_Sessions.end())
        return;
    Session& session = found->second;
    // The room is left while the session still exists, since leave_room() needs its player number
    // and key.
    if (!session.roomKey.empty())
        leave_room(session);
    search_ended(session, false);
    // Before a hello there is no player number, so the session's own number is logged.
    log(LogLevel::kInfo, "disconnect",
        {{"player", std::to_string(session.identified ? session.player : number)}, {"reason", std::string(reason)}});
    // If a join is still pending, its answer will no longer find the player; join_finished() then
    // returns false and the store takes the player out again.
    m_PlayerSessions.erase(session.player);
    m_Sessions.erase(found);
}

std::size_t SessionService::session_count() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Sessions.size();
}

std::uint64_t SessionService::rooms_visited() const
{
    const std::lock_guard lock(m_Mutex);
    return m_pStore->rooms_visited();
}

// Counts the distinct rooms that sessions of this service are in: three players in two rooms give
// 2. Rooms with no member connected here are not counted.
std::size_t SessionService::room_count() const
{
    const std::lock_guard lock(m_Mutex);
    std::set<std::string> rooms;
    for (const auto& [number, session] : m_Sessions)
        if (!session.roomKey.empty())
            rooms.insert(session.roomKey);
    return rooms.size();
}

// Takes no lock, because the store calls it with the service lock already held, sometimes from
// within receive(). Locking again would deadlock.
void SessionService::deliver(int player, const ServerMessage& message)
{
    const auto number = m_PlayerSessions.find(player);
    if (number == m_PlayerSessions.end())
        return;
    // at() relies on close_session() having erased both map entries together.
    Session& session = m_Sessions.at(number->second);
    // Someone joined the room this player waited in.
    if (std::holds_alternative<PlayerJoined>(message))
        search_ended(session, true);
    session.outlet->deliver(message);
}

// Also runs under the caller's lock. False means only that the player is gone; a refused join
// returns true, as its player was here to be told.
bool SessionService::join_finished(const JoinOutcome& outcome)
{
    const auto number = m_PlayerSessions.find(outcome.player);
    if (number == m_PlayerSessions.end())
        return false;
    Session& session = m_Sessions.at(number->second);
    // Cleared for failures too, or the player could never ask for another room.
    session.joining = false;
    // A refusal leaves the search clock running, so a player who retries after finding no match is
    // timed from the first attempt.
    if (outcome.errorCode != error::kOk) {
        refuse(session, JoinResult{outcome.kind, {}, {}, {}}, outcome.errorCode, outcome.reason);
        return true;
    }
    session.roomKey = outcome.roomKey;
    session.outlet->deliver(JoinResult{outcome.kind, error::kOk, {}, outcome.room});
    log(LogLevel::kInfo, "join",
        {{"player", std::to_string(session.player)},
         {"room", outcome.room.name},
         {"players", std::to_string(outcome.room.players.size())}});
    // Entering a room with others in it is a match, counted once, by the player who arrives. One
    // who enters alone goes on searching until deliver() passes on a PlayerJoined.
    if (outcome.room.players.size() > 1) {
        if (m_pMetrics && session.searchStarted)
            m_pMetrics.load()->match_made();
        search_ended(session, true);
    }
    return true;
}

void SessionService::set_metrics(Metrics* metrics)
{
    // The pointer is not owned, and null turns metrics off. The lock does not hold back
    // store_round_trip(), which reads the pointer without it.
    const std::lock_guard lock(m_Mutex);
    m_pMetrics = metrics;
}

void SessionService::log(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) const
{
    // The callback runs under the service lock, so it must not call the service's public methods.
    if (m_Log)
        m_Log(format_log_line(std::chrono::system_clock::now(), level, event, fields));
}

void SessionService::store_round_trip(std::chrono::steady_clock::duration took) const
{
    // Runs without the service lock, so the pointer is loaded once: the test and the call then use
    // the same value even if set_metrics() changes it in between.
    if (Metrics* metrics = m_pMetrics)
        metrics->redis_round_trip(took);
}

void SessionService::count_refusal(std::string_view reason) const
{
    if (m_pMetrics)
        m_pMetrics.load()->refused(reason);
}

void SessionService::search_started(Session& session)
{
    // A repeated search keeps the first start time and does not raise the gauge again.
    if (session.searchStarted)
        return;
    session.searchStarted = std::chrono::steady_clock::now();
    if (m_pMetrics)
        m_pMetrics.load()->searching_changed(1);
}

void SessionService::search_ended(Session& session, bool matched)
{
    if (!session.searchStarted)
        return;
    // exchange() empties the start time as it reads it, so a second call returns early and the
    // gauge drops once per search. The wait is recorded only for a match.
    const auto waited = std::chrono::steady_clock::now() - *std::exchange(session.searchStarted, std::nullopt);
    if (!m_pMetrics)
        return;
    m_pMetrics.load()->searching_changed(-1);
    if (matched)
        m_pMetrics.load()->player_matched(waited);
}

bool SessionService::on_hello(int number, Session& session, const Hello& hello)
{
    if (session.identified) {
        log(LogLevel::kWarning, "protocol_violation",
            {{"session", std::to_string(number)}, {"reason", "second hello"}});
        count_refusal("second hello");
        return false;
    }
    // Checked before the store is asked, so an unacceptable hello uses up no player number.
    if (!is_acceptable_hello(hello)) {
        log(LogLevel::kWarning, "refused", {{"session", std::to_string(number)}, {"reason", "hello not acceptable"}});
        count_refusal("hello not acceptable");
        session.outlet->deliver(Welcome{error::kRejected, 0, "application or user not acceptable"});
        return false;
    }
    const std::optional<int> player = m_pStore->new_player(number);
    if (!player) {
        log(LogLevel::kError, "refused", {{"session", std::to_string(number)}, {"reason", kStorageDown}});
        count_refusal(kStorageDown);
        session.outlet->deliver(Welcome{error::kConnectFailed, 0, kStorageDown});
        return false;
    }
    session.identified = true;
    session.world = world_of(hello);
    session.name = hello.userName;
    session.player = *player;
    // From here on the store can reach this session through deliver() and join_finished(), which
    // look it up by player number.
    m_PlayerSessions[session.player] = number;
    session.outlet->deliver(Welcome{error::kOk, session.player, {}});
    log(LogLevel::kInfo, "connect",
        {{"player", std::to_string(session.player)},
         {"name", hello.userName},
         {"app", hello.appId},
         {"version", hello.appVersion}});
    return true;
}

template <typename Request>
RequestBucket::Verdict SessionService::rate_verdict(Session& session, const Request& request)
{
    if constexpr (kRateLimited<Request>) {
        if (!m_Rate)
            return RequestBucket::Verdict::Allowed;
        // With a burst of 100 and no pause, requests 1 to 100 are allowed, 101 to 199 are refused
        // and the 200th, at -100 tokens, ends the session.
        const RequestBucket::Verdict verdict = session.requests.take(*m_Rate, m_Now());
        if (verdict == RequestBucket::Verdict::Refused)
            refuse(session, rate_refusal(request), error::kInvalidRequest, kTooManyRequests);
        // The last request gets no reply of its own; it is logged and counted, and receive()
        // returns false.
        if (verdict == RequestBucket::Verdict::Ended) {
            log(LogLevel::kWarning, "protocol_violation",
                {{"player", std::to_string(session.player)}, {"reason", "went on asking too fast"}});
            count_refusal(kTooManyRequests);
        }
        return verdict;
    } else {
        return RequestBucket::Verdict::Allowed;
    }
}

void SessionService::on_request(Session& session, const Join& join)
{
    JoinPlan plan;
    std::string reason;
    const int code = check_join(session, join, plan, reason);
    if (code != error::kOk) {
        refuse(session, JoinResult{join.kind, {}, {}, {}}, code, reason);
        return;
    }
    // Both marks must be set before the store is called. A store that answers at once runs
    // join_finished() inside join(), and setting `joining` afterwards would block the player's
    // later joins.
    session.joining = true;
    if (join.kind != JoinKind::Create)
        search_started(session);
    m_pStore->join(plan);
}

// Fills `plan` step by step, so it may be half filled on failure and is good only when kOk is
// returned. Otherwise `reason` says why.
int SessionService::check_join(const Session& session, const Join& join, JoinPlan& plan, std::string& reason)
{
    // `joining` covers the time between the request and the store's answer, when roomKey is still
    // empty; without it a second join could slip in.
    if (!session.roomKey.empty() || session.joining) {
        reason = kAlreadyInRoom;
        return error::kInvalidRequest;
    }
    const JoinRandomRequest& request = join.request;
    if (join.kind != JoinKind::Create) {
        if (request.lobbyType != kLobbySql && !request.sqlFilter.empty()) {
            reason = kFilterNeedsSqlLobby;
            return error::kInvalidRequest;
        }
        if (!is_valid_request(request)) {
            reason = kBadJoinRequest;
            return error::kInvalidRequest;
        }
        FilterParseResult parsed = parse_filter(request.sqlFilter);
        if (!parsed.error.empty()) {
            reason = parsed.error;
            return error::kMalformedFilter;
        }
        plan.filter = std::move(parsed.filter);
        plan.searchLobbyKey = lobby_key(session.world, request.lobbyType, request.lobbyName);
        // Drawn only once the search itself has passed, so a malformed one does not shift the
        // sequence of a seeded source.
        plan.draw = m_Random();
    }
    // Bad room options refuse only a Create. The other kinds may still find an existing room, so
    // the store is just told whether it may make one.
    plan.createValid = are_valid_options(join.options) && is_valid_name(join.roomName, kMaxNameLength);
    if (join.kind == JoinKind::Create && !plan.createValid) {
        reason = kBadRoomOptions;
        return error::kInvalidRequest;
    }
    // Asked last, so a malformed request gets its own error even while storage is down.
    if (!m_pStore->available()) {
        reason = kStorageDown;
        return error::kConnectFailed;
    }
    plan.player = session.player;
    plan.playerName = session.name;
    plan.world = session.world;
    plan.join = join;
    return error::kOk;
}

void SessionService::on_request(Session& session, const Leave&)
{
    if (session.roomKey.empty()) {
        // Sent directly and not through refuse(), so leaving while outside a room is neither
        // logged nor counted as a refusal.
        session.outlet->deliver(LeaveResult{error::kNotInRoom, "not in a room"});
        return;
    }
    leave_room(session);
    search_ended(session, false);
    session.outlet->deliver(LeaveResult{});
}

void SessionService::on_request(Session& session, const RaiseEvent& event)
{
    if (session.roomKey.empty()) {
        refuse(session, ErrorReply{}, error::kNotInRoom, "event outside a room");
        return;
    }
    if (event.content.size() > kMaxEventBytes) {
        refuse(session, ErrorReply{}, error::kInvalidRequest, "event too long");
        return;
    }
    // The sender's number comes from the session and not from the message, so a client cannot
    // raise events in another player's name. Content of exactly kMaxEventBytes still passes.
    m_pStore->route(session.player, session.roomKey, Event{session.player, event.code, event.content});
    if (m_pMetrics)
        m_pMetrics.load()->event_relayed();
}

void SessionService::on_request(Session& session, const Ping&)
{
    session.outlet->deliver(Pong{});
}

void SessionService::leave_room(Session& session)
{
    // The caller must make sure the player is in a room. The key is cleared first but kept in a
    // local, since the log line and the store still need it.
    const std::string key = std::exchange(session.roomKey, {});
    log(LogLevel::kInfo, "leave", {{"player", std::to_string(session.player)}, {"room", room_name_of(key)}});
    m_pStore->leave(session.player, key);
}

void SessionService::refuse(Session& session, const ServerMessage& reply, int errorCode, const std::string& reason)
{
    ServerMessage answer = reply;
    std::visit(
        [&](auto& message) {
            // Fills in whichever reply type has both fields; a reply without them goes out
            // unchanged.
            if constexpr (requires { message.errorCode; message.message; }) {
                message.errorCode = errorCode;
                message.message = reason;
            }
        },
        answer);
    session.outlet->deliver(answer);
    // A search that finds no room is matchmaking as usual, not a fault.
    if (errorCode == error::kNoMatchFound) {
        log(LogLevel::kInfo, "no_match", {{"player", std::to_string(session.player)}});
        return;
    }
    log(LogLevel::kWarning, "refused",
        {{"player", std::to_string(session.player)}, {"code", std::to_string(errorCode)}, {"reason", reason}});
    // The client and the log get the full reason, while the metric gets a fixed name, so reasons
    // that contain room names do not each create a new label.
    count_refusal(refusal_name(errorCode, reason));
}

}  // namespace rooms
