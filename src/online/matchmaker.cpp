/*
 * Searches for an opponent by sending one request at a time and letting its answer choose the next
 * state. pass() sends requests from the service loop; onJoinReturn() and onCreateReturn() take the
 * answers and set JoinFailed or StorageWait, which a later pass() picks up. The shared atomic
 * state links the two, so an answer that arrives outside Matching changes no state.
 */
#include "online/matchmaker.h"

#include <algorithm>
#include <cstdio>

#include "state/shared_state.h"

namespace {

using namespace std::chrono_literals;

// Room storage away: the pause before the first retry, its cap, and the
// retries before the player is told (about half a minute in all).
constexpr auto STORAGE_RETRY_FIRST = 250ms;
constexpr auto STORAGE_RETRY_LONGEST = 4s;
constexpr std::int8_t STORAGE_RETRY_LIMIT = 10;

rooms::RoomOptions plainRoomOptions()
{
    rooms::RoomOptions options;
    options.setMaxPlayers(MATCH_ROOM_PLAYERS);
    return options;
}

rooms::RoomOptions matchRoomOptions(int cls)
{
    rooms::RoomOptions options = plainRoomOptions();
    options.customProperties = {{MATCH_CLASS_PROPERTY, cls}};
    // The class has to be listed as well as set, so that the lobby's SQL filter can see it.
    options.listedProperties = {MATCH_CLASS_PROPERTY};
    options.lobbyName = MATCH_LOBBY_NAME;
    options.lobbyType = rooms::kLobbySql;
    return options;
}

rooms::JoinRandomRequest classSearch(const std::string& filter)
{
    rooms::JoinRandomRequest request;
    request.maxPlayers = MATCH_ROOM_PLAYERS;
    request.lobbyName = MATCH_LOBBY_NAME;
    request.lobbyType = rooms::kLobbySql;
    request.sqlFilter = filter;
    return request;
}

}  // namespace

// For class 5, no misses give "C0 = 5" and five give 1 to 10, cut off at the top. Thirteen already
// span 1 to 18 but still only join; at fourteen 5 - 14 <= 0 and 5 + 14 >= 19, so the step may
// create.
MatchStep matchStep(int cls, int tries)
{
    char filter[48];
    if (cls - tries <= 0 && cls + tries >= CLASS_BOTTOM + 1) {
        std::snprintf(filter, sizeof filter, "%d <= C0 AND C0 <= %d", CLASS_TOP, CLASS_BOTTOM);
        return {true, filter};
    }
    if (tries == 0) {
        std::snprintf(filter, sizeof filter, "C0 = %d", cls);
    } else {
        const int low = std::max(CLASS_TOP, cls - tries);
        const int high = std::min(CLASS_BOTTOM, cls + tries);
        std::snprintf(filter, sizeof filter, "%d <= C0 AND C0 <= %d", low, high);
    }
    return {false, filter};
}

void Matchmaker::reset(int cls)
{
    *this = Matchmaker();
    m_nClass = cls;
}

Matchmaker::Outcome Matchmaker::pass(rooms::Client& client, std::atomic<std::uint8_t>& state, Clock::time_point now)
{
    switch (state.load()) {
    case ONLINE_STATE_CONNECTED:
        // Set before the request goes out, since onJoinReturn() accepts a failure only in
        // Matching.
        state = ONLINE_STATE_MATCHING;
        searchStep(client);
        return Outcome::Searching;
    case ONLINE_STATE_JOIN_FAILED:
        state = ONLINE_STATE_MATCHING;
        // Only a real miss widens the range; a storage retry keeps the count and so repeats the
        // same step.
        ++m_cJoinTries;
        joinRandomRoom(client);
        return Outcome::None;
    case ONLINE_STATE_STORAGE_WAIT: {
        // Waiting is spread over passes instead of sleeping, so the client is still serviced
        // meanwhile.
        if (now < m_StorageRetryAt)
            return Outcome::None;
        std::uint8_t waiting = ONLINE_STATE_STORAGE_WAIT;
        // The same step again: the miss was the storage's, not the lobby's.
        if (state.compare_exchange_strong(waiting, ONLINE_STATE_MATCHING))
            searchStep(client);
        return Outcome::None;
    }
    default:
        return Outcome::None;
    }
}

Matchmaker::Outcome Matchmaker::onJoinReturn(int errorCode, std::atomic<std::uint8_t>& state, Clock::time_point now)
{
    if (errorCode == rooms::error::kOk) {
        m_cStorageTries = 0;
        return Outcome::None;
    }
    // The storage of a scaled-out service is away; it usually comes back.
    const bool bStorageAway = errorCode == rooms::error::kConnectFailed;
    std::uint8_t matching = ONLINE_STATE_MATCHING;
    if (!state.compare_exchange_strong(matching, bStorageAway ? ONLINE_STATE_STORAGE_WAIT : ONLINE_STATE_JOIN_FAILED))
        return Outcome::None;
    return bStorageAway ? waitForStorage(now) : Outcome::None;
}

Matchmaker::Outcome Matchmaker::onCreateReturn(int errorCode, std::atomic<std::uint8_t>& state,
                                               Clock::time_point now)
{
    // Any other failed create leaves the player waiting until it cancels.
    if (errorCode != rooms::error::kOk && errorCode != rooms::error::kConnectFailed)
        return Outcome::None;
    // A storage failure here leads back through searchStep() with the miss count unchanged, so the
    // join-or-create is asked again.
    return onJoinReturn(errorCode, state, now);
}

Matchmaker::Outcome Matchmaker::waitForStorage(Clock::time_point now)
{
    if (m_cStorageTries >= STORAGE_RETRY_LIMIT)
        return Outcome::GaveUp;
    // Pauses run 250 ms, 500 ms, 1 s, 2 s, then 4 s six times, 27.75 s in all. The limit checked
    // above also keeps the shift small.
    const auto pause =
        std::min<std::chrono::milliseconds>(STORAGE_RETRY_FIRST * (1 << m_cStorageTries), STORAGE_RETRY_LONGEST);
    ++m_cStorageTries;
    m_StorageRetryAt = now + pause;
    return Outcome::None;
}

void Matchmaker::searchStep(rooms::Client& client)
{
    // This player never widens: its request is answered through onCreateReturn(), which does not
    // lead to JoinFailed.
    if (m_nClass == MATCH_ANY_CLASS)
        client.opJoinRandomOrCreateRoom({}, plainRoomOptions());
    else
        joinRandomRoom(client);
}

void Matchmaker::joinRandomRoom(rooms::Client& client)
{
    const MatchStep step = matchStep(m_nClass, m_cJoinTries);
    if (step.bCreate) {
        createRoom(client);
        return;
    }
    rooms::JoinRandomRequest request = classSearch(step.strFilter);
    request.expectedProperties = {{MATCH_CLASS_PROPERTY, m_nClass}};
    if (!client.opJoinRandomRoom(request))
        createRoom(client);
}

void Matchmaker::createRoom(rooms::Client& client)
{
    // One miss count of CLASS_BOTTOM from CLASS_TOP always yields the whole-ladder filter,
    // whatever this player's class; a newly created room still carries the player's own.
    client.opJoinRandomOrCreateRoom({}, matchRoomOptions(m_nClass),
                                    classSearch(matchStep(CLASS_TOP, CLASS_BOTTOM).strFilter));
}
