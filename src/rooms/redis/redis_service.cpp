/*
 * Keeps the sessions of the players connected to this process and lets them share rooms with
 * players of other front ends through Redis. Requests run on the caller's thread under m_Mutex:
 * they change local sessions, deliver to players here directly and queue jobs for Redis. A worker
 * thread runs those jobs in order and handles the replies, so a join finishes after the request
 * that began it. A subscriber thread takes in parcels published by other front ends. When either
 * link fails, lose_redis() cuts rooms down to the players here, and recover() restores service
 * once the subscription stands again.
 */
#include "rooms/redis/redis_service.h"

#include "rooms/filter.h"
#include "rooms/redis/redis_connection.h"
#include "rooms/redis/scripts.h"
#include "rooms/room_rules.h"

#include <hiredis/hiredis.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace rooms {
namespace {

using Clock = std::chrono::steady_clock;

// Player numbers are unique across front ends: each takes a block of them
// from Redis and hands them out without asking again.
constexpr long long kPlayerBlock = 65'536;
// A new block is fetched when 8,192 or fewer numbers are left, so hellos can draw on the rest
// while Redis is asked.
constexpr long long kPlayerBlockLow = kPlayerBlock / 8;
// Each byte becomes two hexadecimal digits, so an identity is 16 characters long.
constexpr std::size_t kFrontEndIdBytes = 8;
// Parcels kept for a player whose join is under way.
constexpr std::size_t kMaxEarlyParcels = 64;
// Commands sent before their replies are read.
constexpr std::size_t kBatchCommands = 256;

const char* comparison_text(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Equal: return "=";
    case Comparison::NotEqual: return "!=";
    case Comparison::Less: return "<";
    case Comparison::LessOrEqual: return "<=";
    case Comparison::Greater: return ">";
    case Comparison::GreaterOrEqual: return ">=";
    }
    return "=";
}

// A property name is sent as {"p": name} and a number as {"v": 5}; the key tells the script which
// of the two it has.
Json::Value operand_json(const Filter::Operand& operand)
{
    Json::Value term(Json::objectValue);
    if (const auto* name = std::get_if<std::string>(&operand))
        term["p"] = *name;
    else
        term["v"] = Json::Int64(std::get<std::int64_t>(operand));
    return term;
}

// The filter as the join script evaluates it: nodes numbered from 1, the
// root last.
Json::Value filter_json(const Filter& filter)
{
    Json::Value nodes(Json::arrayValue);
    for (const Filter::Node& node : filter.nodes()) {
        Json::Value entry(Json::objectValue);
        if (node.kind == Filter::Node::Kind::Compare) {
            entry["k"] = "cmp";
            entry["c"] = comparison_text(node.comparison);
            entry["a"] = operand_json(node.left);
            entry["b"] = operand_json(node.right);
        } else {
            entry["k"] = node.kind == Filter::Node::Kind::And ? "and" : "or";
            // Filter counts its nodes from 0, Lua arrays from 1. With comparisons at 0 and 1
            // joined by an "and" at 2, the last entry gets l = 1 and r = 2.
            entry["l"] = Json::UInt64(node.leftNode + 1);
            entry["r"] = Json::UInt64(node.rightNode + 1);
        }
        nodes.append(entry);
    }
    return nodes;
}

Json::Value properties_json(const Properties& properties)
{
    Json::Value object(Json::objectValue);
    for (const auto& [name, value] : properties)
        object[name] = value;
    return object;
}

// Anything but an object gives no properties, and members that are not ints are skipped, as
// asInt() would throw on a string.
Properties properties_of(const Json::Value& object)
{
    Properties properties;
    if (!object.isObject())
        return properties;
    for (const std::string& name : object.getMemberNames())
        if (object[name].isInt())
            properties[name] = object[name].asInt();
    return properties;
}

std::string to_json(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// A lost connection (null), an error reply, a reply of another type and text that is not JSON all
// give the same empty result, so callers need one test.
std::optional<Json::Value> parse_json(const redisReply* reply)
{
    if (is_error(reply) || reply->type != REDIS_REPLY_STRING)
        return std::nullopt;
    Json::Value value;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(reply->str, reply->str + reply->len, &value, nullptr))
        return std::nullopt;
    return value;
}

// An identity, not a game choice: never from the injected source, which
// may repeat itself across front ends.
std::string random_front_end_id()
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device entropy;
    std::string id;
    for (std::size_t i = 0; i < kFrontEndIdBytes * 2; ++i)
        id += kHex[entropy() % 16];
    return id;
}

// Both sides must build the same name: listen() subscribes with its own identity, publish() sends
// with the identity stored for the member.
std::string channel_of(const std::string& frontEnd)
{
    return "tm:fe:" + frontEnd + ":inbox";
}

std::string milliseconds_text(std::chrono::milliseconds duration)
{
    return std::to_string(duration.count());
}

// What one front end passes to another for a player there: the recipient,
// the room it concerns, for a joiner the front end it is on, then the
// message as a client would receive it.
struct Parcel {
    int recipient = 0;
    std::string roomKey;
    std::string frontEnd;
    ServerMessage message;
};

// High byte first: 300 goes out as 0x01 0x2c. Two bytes hold at most 65,535, so the texts must not
// be longer than that.
void put_u16(std::string& out, std::size_t value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

// The layout is four bytes of recipient, high byte first, then each text behind its two-byte
// length, then the message. Recipient 5, room key "ab" and an empty front end give 00 00 00 05, 00
// 02 61 62 and 00 00, so the message starts at offset 10.
std::string encode_parcel(const Parcel& parcel)
{
    std::string out;
    const auto recipient = static_cast<std::uint32_t>(parcel.recipient);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((recipient >> shift) & 0xff);
    for (const std::string* text : {&parcel.roomKey, &parcel.frontEnd}) {
        put_u16(out, text->size());
        out += *text;
    }
    const std::vector<std::uint8_t> frame = encode_frame(parcel.message);
    // The frame header is left out because the message runs to the end of the parcel, and
    // decode_parcel() hands on all that remains.
    out.append(frame.begin() + kFrameHeaderBytes, frame.end());
    return out;
}

// Reads the fields in the order encode_parcel() wrote them. The byte lambda checks no bounds
// itself, so each size test must come before the bytes it covers; a parcel cut short gives an
// empty result.
std::optional<Parcel> decode_parcel(std::string_view in)
{
    Parcel parcel;
    std::size_t at = 0;
    auto byte = [&](std::size_t offset) { return static_cast<std::uint8_t>(in[offset]); };
    if (in.size() < 4)
        return std::nullopt;
    parcel.recipient = static_cast<int>((std::uint32_t(byte(0)) << 24) | (std::uint32_t(byte(1)) << 16) |
                                        (std::uint32_t(byte(2)) << 8) | byte(3));
    at = 4;
    for (std::string* text : {&parcel.roomKey, &parcel.frontEnd}) {
        if (in.size() < at + 2)
            return std::nullopt;
        const std::size_t length = (std::size_t(byte(at)) << 8) | byte(at + 1);
        at += 2;
        if (in.size() < at + length)
            return std::nullopt;
        *text = std::string(in.substr(at, length));
        at += length;
    }
    const auto* body = reinterpret_cast<const std::uint8_t*>(in.data()) + at;
    std::optional<ServerMessage> message = decode_server_message(std::span(body, in.size() - at));
    if (!message)
        return std::nullopt;
    parcel.message = std::move(*message);
    return parcel;
}

}  // namespace

class RedisService::Impl {
public:
    Impl(Endpoint redis, LogLine log, RedisTiming timing, RandomSource random)
        : m_Redis(std::move(redis)), m_Log(std::move(log)), m_Timing(timing), m_Random(std::move(random)),
          m_sFrontEnd(random_front_end_id())
    {
        // The threads start in the body, once all members are initialised, since both use the
        // settings and mutexes at once.
        m_Worker = std::thread([this] { work(); });
        m_Subscriber = std::thread([this] { listen(); });
    }

    // Stops both threads and waits for them, as they use this object's members. The worker first
    // runs the jobs still queued, and their callbacks may deliver, so the outlets of open sessions
    // must live until this returns.
    ~Impl()
    {
        {
            const std::lock_guard lock(m_JobMutex);
            m_bStopping = true;
        }
        m_JobReady.notify_all();
        {
            // m_bStopping is already set when this lock is taken. Either the subscriber has stored
            // m_pListening and is interrupted here, or it takes the lock later, sees the stop and
            // returns. Otherwise join() could wait on a read that has no time-out.
            const std::lock_guard lock(m_SubscriberMutex);
            if (m_pListening)
                m_pListening->interrupt();
        }
        m_Subscriber.join();
        m_Worker.join();
    }

    // The session keeps a pointer to the outlet, which must stay valid until close_session().
    // Deliveries happen with m_Mutex held, so deliver() must not call back into the service.
    int open_session(Outlet& outlet)
    {
        const std::lock_guard lock(m_Mutex);
        const int number = m_nNextSession++;
        m_Sessions[number].outlet = &outlet;
        return number;
    }

    // False means that the session is unknown, sent a request before its hello, or had a hello
    // refused. A refused join or event still returns true: the client gets the error as a message
    // and may go on.
    bool receive(int number, const ClientMessage& message)
    {
        const std::lock_guard lock(m_Mutex);
        const auto found = m_Sessions.find(number);
        if (found == m_Sessions.end())
            return false;
        Session& session = found->second;
        if (const auto* hello = std::get_if<Hello>(&message))
            return on_hello(number, session, *hello);
        if (!session.identified) {
            log("error " + std::to_string(number) + " request before hello");
            return false;
        }
        if (const auto* join = std::get_if<Join>(&message))
            on_join(number, session, *join);
        else if (std::holds_alternative<Leave>(message))
            on_leave(session);
        else if (const auto* event = std::get_if<RaiseEvent>(&message))
            on_event(session, *event);
        else
            session.outlet->deliver(Pong{});
        return true;
    }

    void close_session(int number, std::string_view reason)
    {
        const std::lock_guard lock(m_Mutex);
        const auto found = m_Sessions.find(number);
        if (found == m_Sessions.end())
            return;
        Session& session = found->second;
        // While a join is under way roomKey is empty, so nothing is left here; finish_join() then
        // finds the session gone and queues the leave.
        if (!session.roomKey.empty())
            leave_room(session);
        log("disconnect " + std::to_string(session.player) + " " + std::string(reason));
        m_PlayerSessions.erase(session.player);
        m_Sessions.erase(found);
    }

    std::size_t session_count() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_Sessions.size();
    }

    // Counts the rooms that have a player here, not those of all front ends; the set makes two
    // players in one room count once.
    std::size_t room_count() const
    {
        const std::lock_guard lock(m_Mutex);
        std::set<std::string> rooms;
        for (const auto& [number, session] : m_Sessions)
            if (!session.roomKey.empty())
                rooms.insert(session.roomKey);
        return rooms.size();
    }

    bool is_available() const { return m_bAvailable; }

private:
    // frontEnd picks the route to the member: equal to m_sFrontEnd means a session in m_Sessions,
    // anything else a parcel to that front end's channel.
    struct Member {
        int number = 0;
        std::string frontEnd;
    };
    // Goes from opened to identified, to joining while the script runs, and into a room once
    // roomKey and members are filled; joining and a filled roomKey exclude each other. members is
    // this front end's own copy of the room, kept current by local calls and parcels.
    struct Session {
        Outlet* outlet = nullptr;
        bool identified = false;
        std::string world;
        std::string name;
        int player = 0;               // the number every front end knows this player by
        std::string roomKey;          // empty outside a room
        std::vector<Member> members;  // of the room, joining order, this player included
        bool joining = false;
        bool detached = false;        // the room's record in Redis no longer counts this player
        // What other front ends sent while the join was under way: the
        // room may have changed between the join and its reply reaching us.
        std::vector<Parcel> early;
    };
    // One command for Redis and what to do with its reply (null when Redis
    // could not be reached).
    struct Job {
        // Owned strings, since the job runs after the request that queued it has moved on.
        std::vector<std::string> command;
        // Runs on the worker without m_Mutex held, so it may lock it. Empty for a publish, whose
        // reply is read and dropped.
        std::function<void(RedisReply)> done;
    };

    // Requests (called with m_Mutex held)

    bool on_hello(int number, Session& session, const Hello& hello)
    {
        if (session.identified) {
            log("error " + std::to_string(number) + " second hello");
            return false;
        }
        if (!is_acceptable_hello(hello)) {
            log("error " + std::to_string(number) + " refused hello");
            session.outlet->deliver(Welcome{error::kRejected, 0, "application or user not acceptable"});
            return false;
        }
        // Holds before the first block arrives, when both counters are 0. The test looks at the
        // numbers in hand and not at m_bAvailable, so hellos go on through an outage while the
        // block lasts.
        if (m_nNextPlayer >= m_nPlayerEnd) {
            log("error " + std::to_string(number) + " no player numbers: " + kStorageDown);
            session.outlet->deliver(Welcome{error::kConnectFailed, 0, kStorageDown});
            return false;
        }
        session.identified = true;
        session.world = world_of(hello);
        session.name = hello.userName;
        session.player = static_cast<int>(m_nNextPlayer++);
        m_PlayerSessions[session.player] = number;
        session.outlet->deliver(Welcome{error::kOk, session.player, {}});
        log("connect " + std::to_string(session.player) + " " + hello.userName + " " + hello.appId + " " +
            hello.appVersion);
        return true;
    }

    void on_join(int number, Session& session, const Join& join)
    {
        std::string reason;
        const int code = check_join(session, join, reason);
        if (code != error::kOk) {
            refuse(session, JoinResult{join.kind, code, reason, {}}, code, reason);
            return;
        }
        // Set before the job is queued: it makes check_join() refuse a second join and
        // take_parcel() keep parcels until the reply is in.
        session.joining = true;
        const std::string request = join_request(session, join);
        // The callback holds numbers and no reference to the session, which may be closed before
        // the reply arrives. The "0" tells EVAL that no key names follow, so the request becomes
        // the script's first argument.
        queue({{"EVAL", redis_scripts::join(), "0", request},
               [this, number, player = session.player, kind = join.kind](RedisReply reply) {
            // Must come before the lock below, since lose_redis() takes m_Mutex itself and the
            // mutex is not recursive.
            if (!reply)
                lose_redis();
            const std::optional<Json::Value> result = parse_json(reply.get());
            const std::lock_guard lock(m_Mutex);
            finish_join(number, player, kind, result);
        }});
    }

    // Availability is tested last, so a bad request gets its own error even while Redis is away.
    // The reason is filled in whenever the code is not kOk.
    int check_join(const Session& session, const Join& join, std::string& reason) const
    {
        if (!session.roomKey.empty() || session.joining) {
            reason = "already in a room";
            return error::kInvalidRequest;
        }
        // A plain create does not search, so its search fields are not checked.
        if (join.kind != JoinKind::Create) {
            const JoinRandomRequest& request = join.request;
            if (request.lobbyType != kLobbySql && !request.sqlFilter.empty()) {
                reason = "filters need an SQL lobby";
                return error::kInvalidRequest;
            }
            if (!is_valid_request(request)) {
                reason = "bad join request";
                return error::kInvalidRequest;
            }
            const FilterParseResult parsed = parse_filter(request.sqlFilter);
            if (!parsed.error.empty()) {
                reason = parsed.error;
                return error::kMalformedFilter;
            }
        }
        if (join.kind == JoinKind::Create && !is_valid_create(join)) {
            reason = "bad room options";
            return error::kInvalidRequest;
        }
        if (!m_bAvailable) {
            reason = kStorageDown;
            return error::kConnectFailed;
        }
        return error::kOk;
    }

    static bool is_valid_create(const Join& join)
    {
        return are_valid_options(join.options) && is_valid_name(join.roomName, kMaxNameLength);
    }

    // The argument of the join script.
    std::string join_request(const Session& session, const Join& join)
    {
        const JoinRandomRequest& search = join.request;
        const RoomOptions& options = join.options;
        Json::Value request(Json::objectValue);
        request["kind"] = static_cast<int>(join.kind);
        request["world"] = session.world;
        request["n"] = session.player;
        request["name"] = session.name;
        request["fe"] = m_sFrontEnd;
        request["lobby"] = lobby_key(session.world, search.lobbyType, search.lobbyName);
        request["sql"] = search.lobbyType == kLobbySql;
        request["maxPlayers"] = search.maxPlayers;
        request["filter"] = filter_json(parse_filter(search.sqlFilter).filter);
        request["expected"] = properties_json(search.expectedProperties);
        request["random"] = Json::UInt(m_Random());
        request["roomName"] = join.roomName;
        // check_join() refuses invalid options for JoinKind::Create alone; for the other kinds the
        // verdict travels with the request.
        request["createValid"] = is_valid_create(join);
        Json::Value room(Json::objectValue);
        room["lobby"] = lobby_key(session.world, options.lobbyType, options.lobbyName);
        room["max"] = options.maxPlayers;
        room["limit"] = player_limit(options);
        room["open"] = options.open;
        room["visible"] = options.visible;
        room["props"] = properties_json(options.customProperties);
        room["listed"] = properties_json(listed_properties(options));
        request["room"] = room;
        return to_json(request);
    }

    // Runs on the worker with m_Mutex held. It ends in one of four ways: no usable reply, a
    // refusal by the script, a session closed meanwhile, or a room entered. Kept parcels are
    // applied in the last case and dropped in the others.
    void finish_join(int number, int player, JoinKind kind, const std::optional<Json::Value>& result)
    {
        const auto found = m_Sessions.find(number);
        Session* session = found == m_Sessions.end() ? nullptr : &found->second;
        std::vector<Parcel> early;
        if (session) {
            session->joining = false;
            early.swap(session->early);
        }
        if (!result || !(*result)["code"].isInt()) {
            if (session)
                refuse(*session, JoinResult{kind, error::kConnectFailed, kStorageDown, {}}, error::kConnectFailed,
                       kStorageDown);
            return;
        }
        const int code = (*result)["code"].asInt();
        if (code != error::kOk) {
            const std::string reason = (*result)["reason"].asString();
            if (session)
                refuse(*session, JoinResult{kind, code, reason, {}}, code, reason);
            return;
        }
        const std::string key = (*result)["key"].asString();
        const Json::Value& room = (*result)["room"];
        if (!session) {
            // Gone while the join was under way: out again, as a leave.
            queue_leave(key, player);
            return;
        }
        enter_room(*session, key, kind, room);
        // The members must be in place first. apply_parcel() then skips a join that the reply
        // already counted, and later changes take effect in the order they arrived.
        for (const Parcel& parcel : early)
            apply_parcel(parcel);
    }

    // Relies on the script listing the members in joining order with the new player at the end:
    // the first entry becomes the master, the last one the notice to the others. The list must not
    // be empty, as front() and back() need an entry.
    void enter_room(Session& session, const std::string& key, JoinKind kind, const Json::Value& room)
    {
        JoinResult result;
        result.kind = kind;
        result.room.name = room["name"].asString();
        result.room.maxPlayers = room["max"].asInt();
        result.room.properties = properties_of(room["props"]);
        session.roomKey = key;
        session.members.clear();
        for (const Json::Value& member : room["members"]) {
            const int memberNumber = member["n"].asInt();
            session.members.push_back({memberNumber, member["fe"].asString()});
            result.room.players.push_back({memberNumber, member["name"].asString(), session.members.size() == 1});
        }
        result.room.masterNumber = session.members.front().number;
        // m_Mutex is held from the change of roomKey to this delivery, so no message of the room
        // reaches the joiner ahead of its result.
        session.outlet->deliver(result);

        const PlayerJoined notice{result.room.players.back()};
        for (const Member& member : session.members) {
            if (member.number == session.player)
                continue;
            if (member.frontEnd != m_sFrontEnd) {
                // The parcel names this front end so that apply_parcel() on the other side can
                // store where to send messages for the new player.
                publish(member, Parcel{member.number, key, m_sFrontEnd, notice});
                continue;
            }
            // Null if that player left after the script ran; it then needs no notice.
            Session* other = local_member(member.number, key);
            if (other) {
                other->members.push_back({session.player, m_sFrontEnd});
                other->outlet->deliver(notice);
            }
        }
        log("join " + std::to_string(session.player) + " " + result.room.name);
    }

    void on_leave(Session& session)
    {
        if (session.roomKey.empty()) {
            session.outlet->deliver(LeaveResult{error::kNotInRoom, "not in a room"});
            return;
        }
        leave_room(session);
        session.outlet->deliver(LeaveResult{});
    }

    // Players here hear of the leave at once, from what this front end
    // knows of the room; those elsewhere through Redis, once the room's
    // record has changed.
    void leave_room(Session& session)
    {
        // Taken out before the others are told, so the session is already outside the room. The
        // clear() calls matter because a moved-from string or vector holds an unspecified value.
        const std::string key = std::move(session.roomKey);
        const std::vector<Member> members = std::move(session.members);
        const bool detached = session.detached;
        session.roomKey.clear();
        session.members.clear();
        session.detached = false;
        // Logs what follows the last \x1f: "a\x1fb\x1fc" gives "c". Without a separator, npos + 1
        // wraps to 0 and the whole key is logged.
        log("leave " + std::to_string(session.player) + " " + key.substr(key.rfind('\x1f') + 1));
        for (const Member& member : members)
            if (member.number != session.player && member.frontEnd == m_sFrontEnd)
                tell_local_leave(member.number, key, session.player, std::nullopt);
        // recover() takes a detached player's entry out of Redis if one is still there, so no
        // leave is sent for it.
        if (!detached)
            queue_leave(key, session.player);
    }

    // Tells `recipient` here that `leaver` left `key`; the master is the
    // recipient's earliest known member unless Redis said otherwise.
    void tell_local_leave(int recipient, const std::string& key, int leaver, std::optional<int> master)
    {
        // Erasing nothing means that the recipient has heard of this leave already, so a repeated
        // call delivers nothing.
        Session* other = local_member(recipient, key);
        if (!other || std::erase_if(other->members, [&](const Member& m) { return m.number == leaver; }) == 0)
            return;
        // With members 7, 9 and 12, the leave of 7 makes 9 the master. front() needs someone to be
        // left, and the recipient itself is.
        other->outlet->deliver(PlayerLeft{leaver, master.value_or(other->members.front().number)});
    }

    // If the reply is lost, Redis may still list the player; recover() finds such an entry and
    // runs the leave again.
    void queue_leave(const std::string& key, int player)
    {
        queue({{"EVAL", redis_scripts::leave(), "0", key, std::to_string(player)}, [this, key, player](RedisReply reply) {
            if (!reply) {
                lose_redis();
                return;
            }
            const std::optional<Json::Value> result = parse_json(reply.get());
            if (result && result->isObject())
                announce_leave(key, player, *result);
        }});
    }

    // Tells the members left in the room of `key` that `leaver` is gone.
    // Those here who heard already are not told again; one who joined
    // after this front end last looked hears of it only now.
    void announce_leave(const std::string& key, int leaver, const Json::Value& outcome)
    {
        // The lock below means that callers must not hold m_Mutex. Remote members get a parcel
        // with no front end in it, as apply_parcel() reads that field for joins alone.
        const int master = outcome["master"].asInt();
        const std::lock_guard lock(m_Mutex);
        for (const Json::Value& entry : outcome["members"]) {
            const Member member{entry["n"].asInt(), entry["fe"].asString()};
            if (member.frontEnd != m_sFrontEnd)
                publish(member, Parcel{member.number, key, {}, PlayerLeft{leaver, master}});
            else
                tell_local_leave(member.number, key, leaver, master);
        }
    }

    // Sends to the other members in this front end's copy of the room without asking Redis first;
    // the sender gets no copy back.
    void on_event(Session& session, const RaiseEvent& event)
    {
        if (session.roomKey.empty()) {
            refuse(session, ErrorReply{}, error::kNotInRoom, "event outside a room");
            return;
        }
        if (event.content.size() > kMaxEventBytes) {
            refuse(session, ErrorReply{}, error::kInvalidRequest, "event too long");
            return;
        }
        const Event delivery{session.player, event.code, event.content};
        for (const Member& member : session.members) {
            if (member.number == session.player)
                continue;
            if (member.frontEnd != m_sFrontEnd)
                publish(member, Parcel{member.number, session.roomKey, {}, delivery});
            else if (Session* other = local_member(member.number, session.roomKey))
                other->outlet->deliver(delivery);
        }
    }

    void refuse(Session& session, const ServerMessage& reply, int errorCode, const std::string& reason)
    {
        ServerMessage answer = reply;
        // Fills code and text into a message type that has both fields and leaves other types as
        // they are, so a caller can pass a bare ErrorReply{}.
        std::visit(
            [&](auto& message) {
                if constexpr (requires { message.errorCode; message.message; }) {
                    message.errorCode = errorCode;
                    message.message = reason;
                }
            },
            answer);
        session.outlet->deliver(answer);
        log("error " + std::to_string(session.player) + " " + std::to_string(errorCode) + " " + reason);
    }

    // The session here of `player` while it is in the room of `key`.
    Session* local_member(int player, const std::string& key)
    {
        const auto number = m_PlayerSessions.find(player);
        if (number == m_PlayerSessions.end())
            return nullptr;
        // at() finds the entry because on_hello() and close_session() keep the two maps in step
        // under m_Mutex.
        Session& session = m_Sessions.at(number->second);
        return session.roomKey == key ? &session : nullptr;
    }

    // What another front end sent for a player here.
    void take_parcel(std::string_view payload)
    {
        std::optional<Parcel> parcel = decode_parcel(payload);
        const std::lock_guard lock(m_Mutex);
        if (!parcel)
            return;
        const auto number = m_PlayerSessions.find(parcel->recipient);
        if (number == m_PlayerSessions.end())
            return;
        Session& recipient = m_Sessions.at(number->second);
        // Until the join's reply arrives there is no room key to compare with. Once 64 parcels
        // wait, a further one falls through to apply_parcel(), which drops it because its room
        // does not match.
        if (recipient.joining && recipient.early.size() < kMaxEarlyParcels) {
            recipient.early.push_back(std::move(*parcel));
            return;
        }
        apply_parcel(*parcel);
    }

    // Updates the copy of the room and passes the message on if it still fits. A join of a known
    // member, a leave or event of an unknown one and other message types are dropped, so late
    // events from players removed by lose_redis() do not reach the client.
    void apply_parcel(const Parcel& parcel)
    {
        Session* session = local_member(parcel.recipient, parcel.roomKey);
        if (!session || session->detached)
            return;
        auto has_member = [&](int number) {
            return std::any_of(session->members.begin(), session->members.end(),
                               [&](const Member& m) { return m.number == number; });
        };
        if (const auto* joined = std::get_if<PlayerJoined>(&parcel.message)) {
            if (has_member(joined->player.number))
                return;
            session->members.push_back({joined->player.number, parcel.frontEnd});
        } else if (const auto* left = std::get_if<PlayerLeft>(&parcel.message)) {
            if (std::erase_if(session->members, [&](const Member& m) { return m.number == left->playerNumber; }) == 0)
                return;
        } else if (const auto* event = std::get_if<Event>(&parcel.message)) {
            if (!has_member(event->senderNumber))
                return;
        } else {
            return;
        }
        session->outlet->deliver(parcel.message);
    }

    // Redis went away, or this front end was taken for dead: what travels
    // through Redis may be lost, so players here see the players of other
    // front ends leave, and play on with those here.
    void lose_redis()
    {
        const std::lock_guard lock(m_Mutex);
        // exchange() lets just the first call of an outage log and interrupt. The loop below runs
        // on each call and changes nothing unless remote members were added since.
        if (m_bAvailable.exchange(false)) {
            log("redis lost");
            // Both links start again together: a subscription that only
            // looks alive would lose what comes after the recovery.
            const std::lock_guard listening(m_SubscriberMutex);
            m_bSubscribed = false;
            if (m_pListening)
                m_pListening->interrupt();
        }
        for (auto& [number, session] : m_Sessions) {
            // Collected first, because tell_local_leave() erases from session.members while it
            // runs. With members 3 (elsewhere), 5 and 8 (both here), 5 and 8 each hear that 3 left
            // and that 5 is the master.
            std::vector<int> remote;
            for (const Member& member : session.members)
                if (member.frontEnd != m_sFrontEnd)
                    remote.push_back(member.number);
            for (const int leaver : remote)
                tell_local_leave(session.player, session.roomKey, leaver, std::nullopt);
            // A room with local players alone stays attached, and recover() then keeps its entries
            // in Redis.
            session.detached = session.detached || !remote.empty();
        }
    }

    // The worker: every call on the command connection, in order.

    void publish(const Member& member, const Parcel& parcel)
    {
        // Goes through the queue because the command connection belongs to the worker. Jobs run in
        // order, so parcels are published in the order they were queued.
        queue(Job{{"PUBLISH", channel_of(member.frontEnd), encode_parcel(parcel)}, {}});
    }

    // The worker sleeps only on an empty queue: one wake-up per batch.
    void queue(Job job)
    {
        bool wasEmpty = false;
        {
            // The worker takes the whole queue at once, so a job that finds others waiting knows
            // that the first of them has already sent the wake-up.
            const std::lock_guard lock(m_JobMutex);
            wasEmpty = m_Jobs.empty();
            m_Jobs.push_back(std::move(job));
        }
        // The subscriber may wait on the same condition between attempts.
        if (wasEmpty)
            m_JobReady.notify_all();
    }

    // Each pass reopens the connection if needed, recovers if the service is down, waits for jobs
    // or a deadline, runs the jobs and renews liveness. Jobs run without a connection too: their
    // callbacks then get null, and a waiting join is refused instead of left hanging.
    void work()
    {
        std::unique_ptr<RedisConnection> redis;
        for (;;) {
            if (!redis || redis->broken()) {
                // Reported before a new connection is opened, so the outage is dealt with even if
                // the next attempt succeeds at once.
                if (redis)
                    lose_redis();
                redis = RedisConnection::open(m_Redis, m_Timing.commandTimeout, m_Timing.commandTimeout);
            }
            // Waits for the subscription, as parcels published to this front end without it would
            // have no listener.
            if (redis && !m_bAvailable && m_bSubscribed)
                recover(*redis);
            std::deque<Job> jobs;
            {
                std::unique_lock lock(m_JobMutex);
                // In normal service the sleep lasts until the next refresh at most, otherwise for
                // the retry interval, 250 ms by default.
                const auto wake = redis && m_bAvailable ? m_NextRefresh : Clock::now() + m_Timing.retry;
                m_JobReady.wait_until(lock, wake, [&] { return m_bStopping || !m_Jobs.empty(); });
                // Stopping ends the loop once the queue is empty, so jobs queued before the stop
                // are still run.
                if (m_bStopping && m_Jobs.empty())
                    break;
                // Callbacks may queue more jobs while these run; those go to m_Jobs and leave this
                // deque alone.
                jobs.swap(m_Jobs);
            }
            run(jobs, redis.get());
            refresh_when_due(redis.get());
        }
        // Going away on purpose: others need not wait for the time-out.
        if (redis && m_bAvailable)
            redis->command({"DEL", "tm:fe:" + m_sFrontEnd + ":alive"});
    }

    // Commands go out in batches, pipelined: one round trip for many
    // players' requests, replies handled in order. However long the queue,
    // liveness is renewed on time.
    void run(std::deque<Job>& jobs, RedisConnection* redis)
    {
        // 600 jobs make three batches: 0 to 255, 256 to 511 and 512 to 599.
        for (std::size_t start = 0; start < jobs.size(); start += kBatchCommands) {
            const std::size_t end = std::min(jobs.size(), start + kBatchCommands);
            // Decided once for the whole batch: each appended command needs its one read() below,
            // or later replies would go to the wrong jobs.
            const bool sent = redis && !redis->broken();
            for (std::size_t i = start; sent && i < end; ++i)
                redis->append({jobs[i].command.begin(), jobs[i].command.end()});
            for (std::size_t i = start; i < end; ++i) {
                // After one failed read the connection is broken and read() returns null at once,
                // so the rest of the batch is answered without more waiting.
                RedisReply reply = sent ? redis->read() : nullptr;
                if (sent && !reply)
                    lose_redis();
                if (jobs[i].done)
                    jobs[i].done(std::move(reply));
            }
            refresh_when_due(redis);
        }
    }

    void refresh_when_due(RedisConnection* redis)
    {
        if (!redis || redis->broken() || !m_bAvailable || Clock::now() < m_NextRefresh)
            return;
        refresh(*redis);
        // Counted from the end of the refresh. By default 1,000 ms between renewals stands against
        // a liveness of 3,000 ms, which leaves room for a late one.
        m_NextRefresh = Clock::now() + m_Timing.refresh;
    }

    void refresh(RedisConnection& redis)
    {
        RedisReply alive = redis.command(
            {"EVAL", redis_scripts::refresh(), "0", m_sFrontEnd, milliseconds_text(m_Timing.liveness)});
        // Anything but the integer 1, a lost connection included, ends availability, and work()
        // then enrols again through recover(). The return also keeps this front end from reaping
        // others in that state.
        if (is_error(alive.get()) || alive->integer != 1) {
            if (alive && m_bAvailable)
                log("taken for dead by another front end");
            lose_redis();
            return;
        }
        take_player_numbers(redis);
        const std::optional<Json::Value> buried =
            parse_json(redis.command({"EVAL", redis_scripts::reap(), "0", m_sFrontEnd}).get());
        if (!buried || !buried->isArray())
            return;
        for (const Json::Value& notice : *buried) {
            log("front end gone: player " + notice["n"].asString() + " left");
            // The notice itself serves as the outcome: it also carries the master and members that
            // announce_leave() reads.
            announce_leave(notice["key"].asString(), notice["n"].asInt(), notice);
        }
    }

    void take_player_numbers(RedisConnection& redis)
    {
        {
            // The worker alone replaces the block, so between the two locks the range can only
            // shrink. m_Mutex is released around the call to Redis so that requests do not wait
            // for the network.
            const std::lock_guard lock(m_Mutex);
            if (m_nPlayerEnd - m_nNextPlayer > kPlayerBlockLow)
                return;
        }
        RedisReply block = redis.command({"INCRBY", "tm:players", std::to_string(kPlayerBlock)});
        // Player numbers are ints, so a block that ends above INT_MAX is not used; on failure the
        // rest of the old block stays in use.
        if (is_error(block.get()) || block->type != REDIS_REPLY_INTEGER || block->integer > INT_MAX)
            return;
        const std::lock_guard lock(m_Mutex);
        // INCRBY returns the sum after adding, which is the block's last number. A reply of 65,536
        // gives 1 to 65,536, with m_nPlayerEnd at 65,537. What was left of the old block is given
        // up.
        m_nNextPlayer = block->integer - kPlayerBlock + 1;
        m_nPlayerEnd = block->integer + 1;
    }

    // Registers this front end again and takes out of Redis rooms the
    // players here that no longer count as in them.
    void recover(RedisConnection& redis)
    {
        long long highest = 0;
        {
            const std::lock_guard lock(m_Mutex);
            highest = m_nPlayerEnd;
        }
        RedisReply enrolled = redis.command({"EVAL", redis_scripts::enrol(), "0", m_sFrontEnd,
                                             milliseconds_text(m_Timing.liveness), std::to_string(highest)});
        // An early return leaves m_bAvailable false, so work() tries again on a later pass.
        if (is_error(enrolled.get()))
            return;
        take_player_numbers(redis);
        RedisReply entries = redis.command({"HGETALL", "tm:fe:" + m_sFrontEnd + ":in"});
        if (is_error(entries.get()) || entries->type != REDIS_REPLY_ARRAY)
            return;
        std::vector<std::pair<std::string, int>> stale;
        {
            const std::lock_guard lock(m_Mutex);
            // HGETALL returns fields and values in turn: four elements are two entries, with
            // players at 0 and 2 and room keys at 1 and 3.
            for (std::size_t i = 0; i + 1 < entries->elements; i += 2) {
                const int player = std::atoi(reply_text(*entries->element[i]).c_str());
                const std::string key = reply_text(*entries->element[i + 1]);
                const Session* session = local_member(player, key);
                // Also catches a join whose reply was lost: Redis counts the player in, but the
                // session here has no such room key.
                if (!session || session->detached)
                    stale.emplace_back(key, player);
            }
        }
        // Done after the lock is released, since the calls wait for Redis and announce_leave()
        // takes m_Mutex itself.
        for (const auto& [key, player] : stale) {
            const std::optional<Json::Value> outcome = parse_json(
                redis.command({"EVAL", redis_scripts::leave(), "0", key, std::to_string(player)}).get());
            if (outcome && outcome->isObject())
                announce_leave(key, player, *outcome);
        }
        if (redis.broken())
            return;
        // Set last, so check_join() refuses joins until the stale entries have been dealt with.
        m_bAvailable = true;
        log("redis available");
    }

    // The subscriber: messages for players here, from other front ends.

    void listen()
    {
        // Each pass connects, subscribes and hands on messages until read() fails, then reports
        // the loss and starts again. The connection has no read time-out, so a quiet channel does
        // not count as a failure.
        while (!stopping()) {
            std::unique_ptr<RedisConnection> redis =
                RedisConnection::open(m_Redis, m_Timing.commandTimeout, std::chrono::milliseconds(0));
            if (!redis) {
                wait_to_retry();
                continue;
            }
            {
                // Testing for the stop under this lock pairs with the destructor, which sets the
                // stop first and then looks at m_pListening.
                const std::lock_guard lock(m_SubscriberMutex);
                if (stopping())
                    return;
                m_pListening = redis.get();
            }
            if (!is_error(redis->command({"SUBSCRIBE", channel_of(m_sFrontEnd)}).get())) {
                m_bSubscribed = true;
                // A pushed message has three elements: its kind, the channel and the payload. The
                // payload is passed on with its length because a parcel may contain zero bytes.
                while (RedisReply message = redis->read())
                    if (message->type == REDIS_REPLY_ARRAY && message->elements == 3 &&
                        reply_text(*message->element[0]) == "message")
                        take_parcel(std::string_view(message->element[2]->str, message->element[2]->len));
            }
            m_bSubscribed = false;
            {
                // Cleared under the lock before the connection is destroyed at the end of the
                // pass, so nobody interrupts one that is gone.
                const std::lock_guard lock(m_SubscriberMutex);
                m_pListening = nullptr;
            }
            if (!stopping())
                lose_redis();
        }
    }

    bool stopping()
    {
        const std::lock_guard lock(m_JobMutex);
        return m_bStopping;
    }

    void wait_to_retry()
    {
        // The condition is shared with the job queue; testing for the stop alone keeps new jobs
        // from cutting the wait short.
        std::unique_lock lock(m_JobMutex);
        m_JobReady.wait_for(lock, m_Timing.retry, [&] { return m_bStopping; });
    }

    // Called from several threads, with and without m_Mutex held, so m_Log must allow concurrent
    // calls.
    void log(const std::string& line) const
    {
        if (m_Log)
            m_Log(line);
    }

    const Endpoint m_Redis;
    const LogLine m_Log;
    const RedisTiming m_Timing;

    // Where locks nest, the order is m_Mutex, m_SubscriberMutex, m_JobMutex; a path that takes
    // them the other way round could deadlock.
    mutable std::mutex m_Mutex;  // sessions, player numbers and the random source
    RandomSource m_Random;
    const std::string m_sFrontEnd;
    int m_nNextSession = 1;
    long long m_nNextPlayer = 0;
    // One past the last number in hand. It can reach INT_MAX + 1, which is why it is wider than
    // int.
    long long m_nPlayerEnd = 0;
    std::unordered_map<int, Session> m_Sessions;
    std::unordered_map<int, int> m_PlayerSessions;  // session numbers by player number
    // Atomic because the worker and is_available() read it without m_Mutex.
    std::atomic<bool> m_bAvailable = false;
    std::atomic<bool> m_bSubscribed = false;

    // Starts at the clock's epoch, so the first refresh is due as soon as the service is
    // available.
    Clock::time_point m_NextRefresh;  // the worker's own

    std::mutex m_JobMutex;
    std::condition_variable m_JobReady;
    std::deque<Job> m_Jobs;
    bool m_bStopping = false;

    std::mutex m_SubscriberMutex;
    // Points to a connection that listen() owns, so it may be used under m_SubscriberMutex alone.
    RedisConnection* m_pListening = nullptr;

    std::thread m_Worker;
    std::thread m_Subscriber;
};

// Returns without waiting for Redis; until the worker has its first block of numbers, acceptable
// hellos are answered with kConnectFailed.
RedisService::RedisService(Endpoint redis, LogLine log, RedisTiming timing, RandomSource random)
    : m_pImpl(std::make_shared<Impl>(std::move(redis), std::move(log), timing, std::move(random)))
{
}

RedisService::~RedisService() = default;

int RedisService::open_session(Outlet& outlet)
{
    return m_pImpl->open_session(outlet);
}

bool RedisService::receive(int session, const ClientMessage& message)
{
    return m_pImpl->receive(session, message);
}

void RedisService::close_session(int session, std::string_view reason)
{
    m_pImpl->close_session(session, reason);
}

std::size_t RedisService::session_count() const
{
    return m_pImpl->session_count();
}

std::size_t RedisService::room_count() const
{
    return m_pImpl->room_count();
}

// False until the first recover() succeeds and again during an outage, when joins are refused but
// events between players here still pass.
bool RedisService::is_available() const
{
    return m_pImpl->is_available();
}

}  // namespace rooms
