// The Redis store: the session layer's requests turned into script calls
// and parcels, and what comes back (script replies on the pipeline's
// worker, parcels on the subscriber's thread) turned into deliveries to the
// players here.
//
// Threads and locks: the RoomStore calls come with the service lock held;
// the worker's completions and owner calls and the subscriber's calls take
// it themselves. Lock order: service lock, then the pipeline's or the
// subscriber's own lock; neither calls back while holding its own.
#include "rooms/redis/redis_service.h"

#include "rooms/redis/command_pipeline.h"
#include "rooms/redis/parcel.h"
#include "rooms/redis/script_calls.h"
#include "rooms/redis/subscriber.h"
#include "rooms/room_rules.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace rooms {
namespace {

constexpr std::size_t kFrontEndIdBytes = 8;
// Parcels kept for a player whose join, or the read of whose room's
// record, is under way; joiners kept waiting for a seat.
constexpr std::size_t kMaxEarlyParcels = 64;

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

class RedisStore final : public RoomStore, private CommandPipeline::Owner {
public:
    RedisStore(StoreHost& host, RedisAddress redis, RedisTiming timing)
        : m_Host(host), m_strFrontEnd(random_front_end_id()),
          m_Pipeline(redis, timing, m_strFrontEnd, *this, [&host](LogLevel level, std::string_view event, std::initializer_list<LogField> fields) { host.log(level, event, fields); }),
          m_Subscriber(redis, timing, redis_calls::inbox_channel(m_strFrontEnd),
                       [this](std::string_view payload) { take_parcel(payload); }, [this] { redis_lost(); })
    {
        m_Pipeline.start();
        m_Subscriber.start();
    }

    // Ends the work with Redis after what is queued has gone out.
    ~RedisStore() override
    {
        m_Subscriber.stop();
        m_Pipeline.stop();
    }

    bool available() const override { return m_Pipeline.available(); }

    std::uint64_t rooms_visited() const override { return m_nRoomsVisited; }

    std::optional<int> new_player(int) override { return m_Pipeline.take_player_number(); }

    void join(const JoinPlan& plan) override
    {
        m_Views[plan.player] = View{};
        m_Pipeline.queue(redis_calls::join_command(plan, m_strFrontEnd),
                         [this, player = plan.player, kind = plan.join.kind, name = plan.join.roomName](RedisReply reply) {
                             if (!reply)
                                 redis_lost();
                             const std::optional<redis_calls::JoinReply> result = redis_calls::read_join(reply.get());
                             const std::lock_guard lock(m_Host.service_mutex());
                             finish_join(player, kind, name, result);
                         });
    }

    // Players here hear of the leave at once, from what this front end
    // knows of the room; those elsewhere through Redis, once the room's
    // record has changed.
    void leave(int player, const std::string& roomKey) override
    {
        const auto found = m_Views.find(player);
        if (found == m_Views.end())
            return;
        const View view = std::move(found->second);
        m_Views.erase(found);
        for (const Member& member : view.members)
            if (member.number != player && member.frontEnd == m_strFrontEnd)
                tell_local_leave(member.number, roomKey, player, std::nullopt);
        if (!view.detached)
            queue_leave(roomKey, player);
    }

    void route(int sender, const std::string& roomKey, const ServerMessage& message) override
    {
        const View* view = local_view(sender, roomKey);
        if (!view)
            return;
        for (const Member& member : view->members) {
            if (member.number == sender)
                continue;
            if (member.frontEnd != m_strFrontEnd)
                publish(member, Parcel{member.number, roomKey, {}, message});
            else if (local_view(member.number, roomKey))
                m_Host.deliver(member.number, message);
        }
    }

private:
    struct Member {
        int number = 0;
        std::string frontEnd;
    };
    // What this front end knows of the room of a player here.
    struct View {
        std::string roomKey;          // empty while the join is under way
        std::vector<Member> members;  // joining order, this player included
        bool joining = true;
        bool detached = false;        // the room's record in Redis no longer counts this player
        std::size_t limit = 0;        // the room's player limit
        // What other front ends sent while the join was under way: the
        // room may have changed between the join and its reply reaching us.
        std::vector<Parcel> early;
        // Joiners another front end announced while the room was full
        // here: Redis let them in, so a leave that went through Redis
        // before them is still on its way, and they wait for it.
        std::vector<Parcel> waiting;
        // The read of the room's record under way for a joiner another
        // front end announced (0: none), and what came for this player
        // meanwhile, the joiner's notice first.
        std::uint64_t recordRead = 0;
        std::vector<Parcel> held;
    };

    // The view of `player` while it is in the room of `roomKey`.
    View* local_view(int player, const std::string& roomKey)
    {
        const auto found = m_Views.find(player);
        if (found == m_Views.end() || found->second.joining || found->second.roomKey != roomKey)
            return nullptr;
        return &found->second;
    }

    void finish_join(int player, JoinKind kind, const std::string& roomName,
                     const std::optional<redis_calls::JoinReply>& result)
    {
        std::vector<Parcel> early;
        if (const auto found = m_Views.find(player); found != m_Views.end()) {
            early.swap(found->second.early);
            m_Views.erase(found);
        }
        if (!result) {
            m_Host.join_finished({player, kind, error::kConnectFailed, kStorageDown, {}, {}});
            return;
        }
        log_dropped(result->droppedRooms);
        m_nRoomsVisited += static_cast<std::uint64_t>(result->roomsVisited);
        if (result->errorCode != error::kOk) {
            m_Host.join_finished({player, kind, result->errorCode, store_refusal(result->errorCode, roomName), {}, {}});
            return;
        }
        JoinOutcome outcome{player, kind, error::kOk, {}, result->roomKey, {}};
        outcome.room.name = result->roomName;
        outcome.room.maxPlayers = result->maxPlayers;
        outcome.room.properties = result->properties;
        outcome.room.masterNumber = result->members.front().number;
        // A limit below 0 comes from no script of ours: read as none.
        const int limit = player_limit(RoomOptions{}.setMaxPlayers(std::max(0, result->maxPlayers)));
        View view;
        view.roomKey = result->roomKey;
        view.joining = false;
        view.limit = static_cast<std::size_t>(limit);
        for (const redis_calls::Member& member : result->members) {
            view.members.push_back({member.number, member.frontEnd});
            outcome.room.players.push_back({member.number, member.name, view.members.size() == 1});
        }
        if (!m_Host.join_finished(outcome)) {
            // Gone while the join was under way: out again, as a leave.
            queue_leave(result->roomKey, player);
            return;
        }
        m_Views[player] = std::move(view);
        const PlayerJoined notice{outcome.room.players.back()};
        for (const Member& member : m_Views[player].members) {
            if (member.number == player)
                continue;
            if (member.frontEnd != m_strFrontEnd) {
                publish(member, Parcel{member.number, result->roomKey, m_strFrontEnd, notice});
            } else if (View* other = local_view(member.number, result->roomKey)) {
                catch_up_leaves(member.number, *other, result->roomKey, result->members);
                other->members.push_back({player, m_strFrontEnd});
                m_Host.deliver(member.number, notice);
            }
        }
        for (const Parcel& parcel : early)
            apply_parcel(parcel);
    }

    // `counted` is the room as Redis has it now (a join's reply, the room's
    // record), `recipient` among them: whoever `recipient` here still sees
    // in it but Redis no longer counts has left, and the notice through
    // Redis is still on its way. Told first, so that the room's notices
    // keep the order of its changes.
    void catch_up_leaves(int recipient, const View& view, const std::string& roomKey,
                         const std::vector<redis_calls::Member>& counted)
    {
        std::vector<int> gone;
        for (const Member& known : view.members)
            if (!counts(counted, known.number))
                gone.push_back(known.number);
        for (const int leaver : gone)
            tell_local_leave(recipient, roomKey, leaver, counted.front().number);
    }

    static bool counts(const std::vector<redis_calls::Member>& counted, int player)
    {
        return std::any_of(counted.begin(), counted.end(), [&](const redis_calls::Member& m) { return m.number == player; });
    }

    // Tells `recipient` here that `leaver` left the room of `roomKey`; the
    // master is the recipient's earliest known member unless Redis said otherwise.
    void tell_local_leave(int recipient, const std::string& roomKey, int leaver, std::optional<int> master)
    {
        View* other = local_view(recipient, roomKey);
        if (!other || std::erase_if(other->members, [&](const Member& m) { return m.number == leaver; }) == 0)
            return;
        const int earliest = other->members.empty() ? recipient : other->members.front().number;
        m_Host.deliver(recipient, PlayerLeft{leaver, master.value_or(earliest)});
        let_waiting_in(recipient, roomKey);
    }

    void log_dropped(const std::vector<std::string>& roomKeys) const
    {
        for (const std::string& key : roomKeys)
            m_Host.log(LogLevel::kError, "room_dropped", {{"room", room_name_of(key)}, {"reason", "damaged record"}});
    }

    void queue_leave(const std::string& roomKey, int player)
    {
        m_Pipeline.queue(redis_calls::leave_command(roomKey, player), [this, roomKey, player](RedisReply reply) {
            if (!reply) {
                redis_lost();
                return;
            }
            if (const auto result = redis_calls::read_leave(reply.get()))
                announce_leave(roomKey, player, *result);
        });
    }

    void publish(const Member& member, const Parcel& parcel)
    {
        m_Pipeline.queue_message({"PUBLISH", redis_calls::inbox_channel(member.frontEnd), encode_parcel(parcel)});
    }

    // What another front end sent for a player here, on the subscriber's thread.
    void take_parcel(std::string_view payload)
    {
        std::optional<Parcel> parcel = decode_parcel(payload);
        const std::lock_guard lock(m_Host.service_mutex());
        if (!parcel) {
            m_Host.log(LogLevel::kWarning, "parcel_dropped", {{"reason", "damaged"}});
            return;
        }
        const auto found = m_Views.find(parcel->recipient);
        if (found == m_Views.end())
            return;
        View& recipient = found->second;
        if (recipient.joining) {
            if (recipient.early.size() < kMaxEarlyParcels)
                recipient.early.push_back(std::move(*parcel));
            return;
        }
        apply_parcel(*parcel);
    }

    // A parcel changes what this front end knows of a room only as far as
    // it fits: a joiner not yet known, a leaver still known, a sender in
    // the room. Anything else is stale or damaged and dropped. A joiner
    // comes in once the room's record has been read, unless `recordRead`
    // says it has been already.
    void apply_parcel(const Parcel& parcel, bool recordRead = false)
    {
        View* view = local_view(parcel.recipient, parcel.roomKey);
        if (!view || view->detached)
            return;
        if (view->recordRead != 0) {
            hold(*view, parcel);
            return;
        }
        auto is_member = [&](int number) {
            return std::any_of(view->members.begin(), view->members.end(), [&](const Member& m) { return m.number == number; });
        };
        const bool fits = std::visit(
            [&](const auto& message) {
                using Message = std::decay_t<decltype(message)>;
                if constexpr (std::is_same_v<Message, PlayerJoined>) {
                    if (is_member(message.player.number) || parcel.frontEnd.empty())
                        return false;
                    if (view->members.size() >= view->limit) {
                        if (view->waiting.size() < kMaxEarlyParcels)
                            view->waiting.push_back(parcel);
                        return false;
                    }
                    if (!recordRead && has_remote_member(*view)) {
                        read_record(*view, parcel);
                        return false;
                    }
                    view->members.push_back({message.player.number, parcel.frontEnd});
                    return true;
                } else if constexpr (std::is_same_v<Message, PlayerLeft>) {
                    return std::erase_if(view->members, [&](const Member& m) { return m.number == message.playerNumber; }) != 0;
                } else if constexpr (std::is_same_v<Message, Event>) {
                    return is_member(message.senderNumber);
                } else {
                    m_Host.log(LogLevel::kWarning, "parcel_dropped", {{"reason", "not room traffic"}});
                    return false;
                }
            },
            parcel.message);
        if (!fits)
            return;
        m_Host.deliver(parcel.recipient, parcel.message);
        if (std::holds_alternative<PlayerLeft>(parcel.message))
            let_waiting_in(parcel.recipient, parcel.roomKey);
    }

    // The notice of a leave through Redis comes from the leaver's front end
    // (or whichever took that one for dead), a joiner's from the joiner's:
    // the two race, so a joiner announced while the room holds players of
    // other front ends may have come after a leave still on its way. The
    // room's record, read after the notice came, shows that leave.
    bool has_remote_member(const View& view) const
    {
        return std::any_of(view.members.begin(), view.members.end(), [&](const Member& m) { return m.frontEnd != m_strFrontEnd; });
    }

    // Read after the joiner's notice came, so after its join: the read
    // need not wait behind this front end's queued scripts.
    void read_record(View& view, const Parcel& joined)
    {
        view.recordRead = ++m_nRecordReads;
        view.held.push_back(joined);
        m_Pipeline.queue_message(redis_calls::room_record_command(joined.roomKey),
                                 [this, recipient = joined.recipient, roomKey = joined.roomKey, ticket = view.recordRead](RedisReply reply) {
                                     const auto counted = redis_calls::read_room_members(reply.get());
                                     const std::lock_guard lock(m_Host.service_mutex());
                                     finish_record_read(recipient, roomKey, ticket, counted);
                                 });
    }

    // Too much for one read to hold: given up, so that nothing is lost.
    void hold(View& view, const Parcel& parcel)
    {
        if (view.held.size() < kMaxEarlyParcels) {
            view.held.push_back(parcel);
            return;
        }
        finish_record_read(parcel.recipient, parcel.roomKey, view.recordRead, std::nullopt);
        apply_parcel(parcel);
    }

    // The leaves the record shows are told first, then the joiner and what
    // was held, in order. The record may be newer than the joiner's notice:
    // a joiner it no longer counts has left again and still comes in, its
    // leave follows. With no record to go by (Redis lost, the record
    // damaged or not counting the recipient) the parcels go on as they came.
    void finish_record_read(int recipient, const std::string& roomKey, std::uint64_t ticket,
                            const std::optional<std::vector<redis_calls::Member>>& counted)
    {
        View* view = local_view(recipient, roomKey);
        if (!view || view->recordRead != ticket)
            return;
        view->recordRead = 0;
        std::vector<Parcel> held;
        held.swap(view->held);
        if (counted && counts(*counted, recipient))
            catch_up_leaves(recipient, *view, roomKey, *counted);
        apply_parcel(held.front(), true);
        for (std::size_t i = 1; i < held.size(); ++i)
            apply_parcel(held[i]);
    }

    // A seat came free: the joiners waiting for it come in, in the order announced.
    void let_waiting_in(int recipient, const std::string& roomKey)
    {
        View* view = local_view(recipient, roomKey);
        if (!view)
            return;
        std::vector<Parcel> waiting;
        waiting.swap(view->waiting);
        for (const Parcel& joiner : waiting)
            apply_parcel(joiner);
    }

    // Redis went away, or this front end was taken for dead: what travels
    // through Redis may be lost, so players here see the players of other
    // front ends leave, and play on with those here.
    void round_trip(std::chrono::steady_clock::duration took) override { m_Host.store_round_trip(took); }

    void redis_lost() override
    {
        const std::lock_guard lock(m_Host.service_mutex());
        if (m_Pipeline.mark_lost()) {
            m_Host.log(LogLevel::kWarning, "redis_lost", {});
            m_Subscriber.restart();
        }
        for (auto& [player, view] : m_Views) {
            std::vector<int> remote;
            for (const Member& member : view.members)
                if (member.frontEnd != m_strFrontEnd)
                    remote.push_back(member.number);
            // Detached first: no joiner from elsewhere comes in as the others go.
            view.detached = view.detached || !remote.empty();
            for (const int leaver : remote)
                tell_local_leave(player, view.roomKey, leaver, std::nullopt);
        }
    }

    bool ready_to_recover() override { return m_Subscriber.subscribed(); }

    void rooms_dropped(const std::vector<std::string>& roomKeys) override { log_dropped(roomKeys); }

    bool still_counts(int player, const std::string& roomKey) override
    {
        const std::lock_guard lock(m_Host.service_mutex());
        const View* view = local_view(player, roomKey);
        return view && !view->detached;
    }

    // Those here who heard already are not told again; one who joined
    // after this front end last looked hears of it only now.
    void announce_leave(const std::string& roomKey, int leaver, const redis_calls::LeaveReply& reply) override
    {
        const std::lock_guard lock(m_Host.service_mutex());
        log_dropped(reply.droppedRooms);
        for (const redis_calls::Member& member : reply.members) {
            if (member.frontEnd != m_strFrontEnd)
                publish({member.number, member.frontEnd}, Parcel{member.number, roomKey, {}, PlayerLeft{leaver, reply.master}});
            else
                tell_local_leave(member.number, roomKey, leaver, reply.master);
        }
    }

    StoreHost& m_Host;
    const std::string m_strFrontEnd;
    std::unordered_map<int, View> m_Views;  // by player number: players here in a room or joining one
    std::uint64_t m_nRoomsVisited = 0;      // by the join scripts of this front end
    std::uint64_t m_nRecordReads = 0;       // room records read, to tell a read's reply from a later one's
    // Last: their threads end before the views they touch.
    CommandPipeline m_Pipeline;
    Subscriber m_Subscriber;
};

}  // namespace

std::string redis_refusal(const RedisAddress& redis, std::chrono::milliseconds patience)
{
    const std::unique_ptr<RedisConnection> connection = RedisConnection::open(redis, patience, patience);
    if (!connection)
        return {};
    const redis_calls::Command command = redis_calls::memory_info_command();
    const RedisReply info = connection->command({command.begin(), command.end()});
    if (!info)
        return {};
    return redis_calls::eviction_refusal(info.get());
}

RedisService::RedisService(RedisAddress redis, LogLine log, RedisTiming timing, RandomSource random)
    : SessionService([&](StoreHost& host) { return std::make_unique<RedisStore>(host, redis, timing); },
                     std::move(log), std::move(random))
{
}

}  // namespace rooms
