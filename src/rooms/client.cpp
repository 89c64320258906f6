/*
 * Turns what a network link reports into listener callbacks, one item at a time and in order of
 * arrival. The link only appends to an inbox with its own lock; service() later takes the items,
 * updates the connection state under the core's mutex and calls the listener with that mutex free.
 * Requests go the other way: they check the state, send a message and move the state on, and the
 * reply is matched against that state when it is handled. Ending a connection replaces the inbox,
 * so nothing from an old link can reach the next connection.
 */
#include "rooms/client.h"

#include "rooms/link.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace rooms {
namespace {

// A link that ended on its own, as the inbox records it.
struct LinkEnded {
    int errorCode = error::kOk;
    std::string reason;
};
// The owner's own disconnect, reported like the others inside service().
struct LocalDisconnect {};
using InboxItem = std::variant<ServerMessage, LinkEnded, LocalDisconnect>;

// Collects what one link reports until service() takes it.
class Inbox final : public LinkSink {
public:
    void link_received(ServerMessage message) override { push(std::move(message)); }
    void link_closed(int errorCode, const std::string& reason) override { push(LinkEnded{errorCode, reason}); }

    // Called from whichever thread the link reports on. Notifying after the inner block releases
    // the mutex lets a woken waiter take it at once.
    void push(InboxItem item)
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_dqItems.push_back(std::move(item));
        }
        m_Arrived.notify_all();
    }

    // Returns once something is waiting, or after `longest`.
    void wait(std::chrono::milliseconds longest)
    {
        std::unique_lock lock(m_Mutex);
        // The predicate covers an item that arrived before the wait began, which returns at once,
        // and wakeups without an item, which go back to waiting.
        m_Arrived.wait_for(lock, longest, [this] { return !m_dqItems.empty(); });
    }

    // Moves everything that arrived into `items`, which must be empty.
    void take_all(std::deque<InboxItem>& items)
    {
        const std::lock_guard lock(m_Mutex);
        // Swapping only exchanges the two queues' contents, so the link is held up briefly however
        // much has arrived.
        if (!m_dqItems.empty())
            items.swap(m_dqItems);
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::deque<InboxItem> m_dqItems;
};

// The usual path is Disconnected, Connecting, Connected, Joining, InRoom, Leaving and back to
// Connected. A failed join also returns to Connected, and drop_link() leads to Disconnected from
// anywhere.
enum class State : std::uint8_t { Disconnected, Connecting, Connected, Joining, InRoom, Leaving };

using Callback = std::function<void(Listener&)>;

std::vector<int> player_numbers(const RoomState& room)
{
    std::vector<int> numbers;
    for (const Player& player : room.players)
        numbers.push_back(player.number);
    return numbers;
}

}  // namespace

// The client's state, guarded by one mutex. Callbacks are produced under
// it and run after it is released, so a callback may call the client.
class ClientCore {
public:
    ClientCore(std::string appId, std::string appVersion, std::shared_ptr<Connector> connector)
        : m_strAppId(std::move(appId)), m_strAppVersion(std::move(appVersion)), m_pConnector(std::move(connector))
    {
    }

    mutable std::mutex m_Mutex;
    std::string m_strAppId;
    std::string m_strAppVersion;
    std::shared_ptr<Connector> m_pConnector;
    std::shared_ptr<Inbox> m_pInbox = std::make_shared<Inbox>();
    std::unique_ptr<Link> m_pLink;
    std::deque<InboxItem> m_dqPending;  // taken from the inbox, not yet handled
    State m_eState = State::Disconnected;
    JoinKind m_eJoinKind = JoinKind::Random;
    Player m_LocalPlayer;
    RoomState m_Room;

    // False without a link. Like the other methods here it takes no lock itself: the caller must
    // hold m_Mutex.
    bool send(ClientMessage message) { return m_pLink && m_pLink->send(std::move(message)); }

    bool request_join(Join join)
    {
        if (m_eState != State::Connected)
            return false;
        // Remembered before the join is moved away, so that the reply can be checked against the
        // kind that was asked for.
        m_eJoinKind = join.kind;
        if (!send(std::move(join)))
            return false;
        // Set only after the send succeeded, so a refused request leaves the client Connected and
        // free to try again. A very quick reply can't be handled too early, because handling needs
        // the mutex held here.
        m_eState = State::Joining;
        return true;
    }

    // Ends the link and forgets the connection; the inbox of a new
    // connection starts empty.
    void drop_link()
    {
        m_pLink.reset();
        m_dqPending.clear();
        // A fresh inbox rather than an emptied one: a late report from the old link lands in an
        // object that service() no longer reads.
        m_pInbox = std::make_shared<Inbox>();
        m_eState = State::Disconnected;
        m_LocalPlayer = {};
        m_Room = {};
    }

    // The master is recorded in three places, the room, its player list and the local player's own
    // copy; changing it here keeps them in agreement.
    void set_master(int masterNumber)
    {
        m_Room.masterNumber = masterNumber;
        for (Player& player : m_Room.players)
            player.isMasterClient = player.number == masterNumber;
        m_LocalPlayer.isMasterClient = m_LocalPlayer.number == masterNumber;
    }

    // The next callback, or nothing when everything that arrived is handled.
    std::optional<Callback> next_callback()
    {
        // The inbox is taken only once the earlier batch is used up, which keeps the order of
        // arrival and meets take_all()'s demand for an empty queue.
        if (m_dqPending.empty())
            m_pInbox->take_all(m_dqPending);
        while (!m_dqPending.empty()) {
            // Moved out and popped before it is handled, because handling may call drop_link(),
            // which clears this queue and would destroy an item still in it.
            InboxItem item = std::move(m_dqPending.front());
            m_dqPending.pop_front();
            if (std::optional<Callback> callback = handle(item))
                return callback;
        }
        return std::nullopt;
    }

    std::optional<Callback> handle(InboxItem& item)
    {
        // disconnect() has already reset the state, so only the report is left to make.
        if (std::holds_alternative<LocalDisconnect>(item))
            return [](Listener& listener) { listener.disconnectReturn(); };
        if (const auto* ended = std::get_if<LinkEnded>(&item))
            return on_link_ended(ended->errorCode, ended->reason);
        return std::visit([this](auto& message) { return on_message(message); }, std::get<ServerMessage>(item));
    }

    std::optional<Callback> on_link_ended(int errorCode, const std::string& reason)
    {
        // Read before drop_link() resets the state. It decides whether the listener hears of a
        // failed connect or of a lost connection; disconnectReturn comes last in both cases.
        const bool wasConnecting = m_eState == State::Connecting;
        drop_link();
        if (wasConnecting)
            return [errorCode, reason](Listener& listener) {
                listener.connectReturn(errorCode, reason.empty() ? "the room service could not be reached" : reason);
                listener.disconnectReturn();
            };
        return [errorCode](Listener& listener) {
            listener.connectionErrorReturn(errorCode);
            listener.disconnectReturn();
        };
    }

    // For a reply that doesn't fit the current state. It is reported only; the state and the link
    // stay as they are.
    std::optional<Callback> unexpected()
    {
        return [](Listener& listener) { listener.clientErrorReturn(error::kProtocolViolation); };
    }

    std::optional<Callback> on_message(Welcome& welcome)
    {
        if (m_eState != State::Connecting)
            return unexpected();
        if (welcome.errorCode != error::kOk) {
            // Dropped before the callbacks run, so the listener already finds the client
            // disconnected and may call connect() again from inside them.
            drop_link();
            return [welcome](Listener& listener) {
                listener.connectReturn(welcome.errorCode, welcome.message);
                listener.disconnectReturn();
            };
        }
        m_eState = State::Connected;
        m_LocalPlayer.number = welcome.playerNumber;
        return [](Listener& listener) { listener.connectReturn(error::kOk, {}); };
    }

    std::optional<Callback> on_message(JoinResult& result)
    {
        if (m_eState != State::Joining || result.kind != m_eJoinKind)
            return unexpected();
        const int errorCode = result.errorCode;
        const std::string reason = result.message;
        // Picks the callback that belongs to the request, so success and failure share one place
        // that knows the three kinds.
        auto report = [kind = result.kind, errorCode, reason](Listener& listener, int number,
                                                              const Properties& properties) {
            switch (kind) {
            case JoinKind::Random: listener.joinRandomRoomReturn(number, properties, errorCode, reason); return;
            case JoinKind::Create: listener.createRoomReturn(number, properties, errorCode, reason); return;
            case JoinKind::RandomOrCreate:
                listener.joinRandomOrCreateRoomReturn(number, properties, errorCode, reason);
                return;
            }
        };
        if (errorCode != error::kOk) {
            // Back to Connected, from where another join is accepted. The listener gets player
            // number 0 and empty properties along with the error.
            m_eState = State::Connected;
            return [report](Listener& listener) { report(listener, 0, {}); };
        }
        m_eState = State::InRoom;
        m_Room = std::move(result.room);
        set_master(m_Room.masterNumber);
        // Captures copies of the player and the room, since the callback runs without the mutex
        // and the members may change meanwhile. The join result is reported first, then the local
        // player's own entry.
        return [report, local = m_LocalPlayer, room = m_Room](Listener& listener) {
            report(listener, local.number, room.properties);
            listener.joinRoomEventAction(local.number, player_numbers(room), local);
        };
    }

    std::optional<Callback> on_message(PlayerJoined& joined)
    {
        if (m_eState != State::InRoom)
            return std::nullopt;  // a notice overtaken by our own leave
        m_Room.players.push_back(joined.player);
        // The list is built after the newcomer was added: with player 1 in the room and player 2
        // joining, the listener gets number 2 and the list 1, 2.
        return [player = joined.player, numbers = player_numbers(m_Room)](Listener& listener) {
            listener.joinRoomEventAction(player.number, numbers, player);
        };
    }

    std::optional<Callback> on_message(PlayerLeft& left)
    {
        if (m_eState != State::InRoom)
            return std::nullopt;
        std::erase_if(m_Room.players, [&](const Player& player) { return player.number == left.playerNumber; });
        // Kept before set_master() overwrites it. If master 1 leaves and 2 takes over, the
        // listener hears that 1 left, then that the master changed from 1 to 2; if the master
        // stays, only the first call is made.
        const int oldMaster = m_Room.masterNumber;
        set_master(left.masterNumber);
        return [left, oldMaster](Listener& listener) {
            listener.leaveRoomEventAction(left.playerNumber);
            if (left.masterNumber != oldMaster)
                listener.onMasterClientChanged(left.masterNumber, oldMaster);
        };
    }

    std::optional<Callback> on_message(LeaveResult& result)
    {
        if (m_eState != State::Leaving)
            return unexpected();
        m_eState = State::Connected;
        m_Room = {};
        m_LocalPlayer.isMasterClient = false;
        return [result](Listener& listener) { listener.leaveRoomReturn(result.errorCode, result.message); };
    }

    std::optional<Callback> on_message(Event& event)
    {
        // Events still queued when the local player leaves are dropped, as the state is no longer
        // InRoom.
        if (m_eState != State::InRoom)
            return std::nullopt;
        return [event = std::move(event)](Listener& listener) {
            listener.customEventAction(event.senderNumber, event.code, event.content);
        };
    }

    std::optional<Callback> on_message(ErrorReply& reply)
    {
        return [code = reply.errorCode](Listener& listener) { listener.serverErrorReturn(code); };
    }

    std::optional<Callback> on_message(Pong&) { return std::nullopt; }
};

Client::Client(Listener& listener, std::string appId, std::string appVersion, std::shared_ptr<Connector> connector)
    : m_Listener(listener),
      m_pCore(std::make_unique<ClientCore>(std::move(appId), std::move(appVersion), std::move(connector)))
{
}

// Defined here because destroying the unique_ptr needs the full ClientCore, which the header only
// declares.
Client::~Client() = default;

bool Client::connect(const std::string& userId, const std::string& userName)
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    ClientCore& core = *m_pCore;
    if (core.m_eState != State::Disconnected || !core.m_pConnector)
        return false;
    // The link gets the inbox, not the core, so its reports never need the core's mutex, which is
    // held here.
    core.m_pLink = core.m_pConnector->open(core.m_pInbox);
    core.m_eState = State::Connecting;
    core.m_LocalPlayer.name = userName;
    core.send(Hello{core.m_strAppId, core.m_strAppVersion, userId, userName});
    return true;
}

void Client::service()
{
    // Held throughout, callbacks included, so two threads can't deliver out of order. The mutex
    // isn't recursive: a callback may use the client's other calls but must not call service().
    const std::lock_guard serviceLock(m_ServiceMutex);
    for (;;) {
        std::optional<Callback> callback;
        {
            // Locked anew for each callback, so during a callback the queries reflect the items
            // handled so far and not the whole batch. A callback that disconnects discards the
            // rest, and this same loop then delivers disconnectReturn.
            const std::lock_guard lock(m_pCore->m_Mutex);
            callback = m_pCore->next_callback();
        }
        if (!callback)
            return;
        (*callback)(m_Listener);
    }
}

void Client::wait_for_arrival(std::chrono::milliseconds longest)
{
    std::shared_ptr<Inbox> inbox;
    {
        const std::lock_guard lock(m_pCore->m_Mutex);
        // A local disconnect is queued here and not in the inbox, so waiting on the inbox alone
        // would overlook it.
        if (!m_pCore->m_dqPending.empty())
            return;
        // The shared pointer keeps this inbox alive if another thread drops the link during the
        // wait, and waiting without the core's mutex leaves the other calls free to proceed.
        inbox = m_pCore->m_pInbox;
    }
    inbox->wait(longest);
}

void Client::disconnect()
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    ClientCore& core = *m_pCore;
    if (core.m_eState == State::Disconnected)
        return;
    core.drop_link();
    // Must follow drop_link(), which clears the queue. If connect() is called before the next
    // service(), this item is still ahead of the new link's reports, so the old connection's
    // disconnectReturn comes first.
    core.m_dqPending.push_back(LocalDisconnect{});
}

bool Client::opJoinRandomRoom(const JoinRandomRequest& request)
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    // The empty braces stand for the room name and options, which a plain random join doesn't use.
    return m_pCore->request_join(Join{JoinKind::Random, request, {}, {}});
}

bool Client::opCreateRoom(const std::string& roomName, const RoomOptions& options)
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    return m_pCore->request_join(Join{JoinKind::Create, {}, roomName, options});
}

bool Client::opJoinRandomOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                      const JoinRandomRequest& request)
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    return m_pCore->request_join(Join{JoinKind::RandomOrCreate, request, roomName, options});
}

bool Client::opLeaveRoom()
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    ClientCore& core = *m_pCore;
    if (core.m_eState != State::InRoom || !core.send(Leave{}))
        return false;
    // From here on room notices and events are ignored and opRaiseEvent() refuses, even though the
    // service has yet to confirm.
    core.m_eState = State::Leaving;
    return true;
}

bool Client::opRaiseEvent(std::span<const std::uint8_t> content, std::uint8_t eventCode)
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    ClientCore& core = *m_pCore;
    if (core.m_eState != State::InRoom || content.size() > kMaxEventBytes)
        return false;
    // The bytes are copied into the message, so the caller may reuse its buffer on return. Content
    // of exactly kMaxEventBytes is still accepted.
    return core.send(RaiseEvent{eventCode, std::vector<std::uint8_t>(content.begin(), content.end())});
}

bool Client::getIsInRoom() const
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    return m_pCore->m_eState == State::InRoom;
}

bool Client::getIsConnected() const
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    // Joining, InRoom and Leaving count as connected too, so true doesn't mean that a join would
    // be accepted now.
    return m_pCore->m_eState != State::Disconnected && m_pCore->m_eState != State::Connecting;
}

Player Client::getLocalPlayer() const
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    return m_pCore->m_LocalPlayer;
}

RoomState Client::getCurrentRoom() const
{
    const std::lock_guard lock(m_pCore->m_Mutex);
    // A copy made under the lock; it doesn't follow later joins or leaves.
    return m_pCore->m_Room;
}

}  // namespace rooms
