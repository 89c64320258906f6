#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "rooms/client.h"

// m_cState: the connection, as the service thread drives it
constexpr std::uint8_t ONLINE_STATE_IDLE = 0;
constexpr std::uint8_t ONLINE_STATE_CONNECTING = 1;
constexpr std::uint8_t ONLINE_STATE_CONNECTED = 2;   // matchmaking starts on the next pass
constexpr std::uint8_t ONLINE_STATE_MATCHING = 3;    // a join is out, or in a room (also while playing)
constexpr std::uint8_t ONLINE_STATE_JOIN_FAILED = 4; // the last random join found no room
// The room storage was unavailable: the same step is asked again after a pause.
constexpr std::uint8_t ONLINE_STATE_STORAGE_WAIT = 5;
constexpr std::uint8_t ONLINE_STATE_LEAVING = 7;
constexpr std::uint8_t ONLINE_STATE_CLOSED = 8;

// Matchmaking: rooms carry the creator's class as "C0" in an SQL lobby.
constexpr const char* MATCH_LOBBY_NAME = "mylobby";
constexpr const char* MATCH_CLASS_PROPERTY = "C0";
constexpr int MATCH_ROOM_PLAYERS = 2;
// m_nClass that takes any room.
constexpr int MATCH_ANY_CLASS = -1;

// One search step for a player of class `cls` after `tries` misses: a random
// join with `strFilter`; once the range covers Classes 1–18 (`bCreate`), a
// join over the whole ladder that creates a room of its own when none is open.
struct MatchStep {
    bool bCreate = false;
    std::string strFilter;
};
MatchStep matchStep(int cls, int tries);

// The search for an opponent over one room client, with no thread in it:
// the connection manager's service thread runs it, and so can a test, for as
// many players as it likes. It moves the connection state through Connected,
// Matching, JoinFailed and StorageWait.
//
// A searcher first asks for its own class and widens the range by one class
// on each side after every miss. The last step, over the whole ladder, joins
// an open room or creates one in a single request of the service, so two
// players searching at the same moment always meet. A step that meets
// unavailable room storage is asked again after a pause that doubles each
// time; once the retries are spent, the search gives up.
class Matchmaker {
public:
    using Clock = std::chrono::steady_clock;
    // What the connection manager must do after a step.
    enum class Outcome {
        None,
        Searching,  // the search has started: post 'v'
        GaveUp,     // the room storage stayed away: end the connection with 'e'
    };

    // A new connection's search, for a player of class `cls`.
    void reset(int cls);
    // One loop pass in `state`.
    Outcome pass(rooms::Client& client, std::atomic<std::uint8_t>& state, Clock::time_point now);
    // The answer to a random join, and to a create (also one that joins first).
    Outcome onJoinReturn(int errorCode, std::atomic<std::uint8_t>& state, Clock::time_point now);
    Outcome onCreateReturn(int errorCode, std::atomic<std::uint8_t>& state, Clock::time_point now);

    int playerClass() const { return m_nClass; }

    // Search steps: by class, or any room for MATCH_ANY_CLASS.
    void joinRandomRoom(rooms::Client& client);
    void createRoom(rooms::Client& client);

private:
    void searchStep(rooms::Client& client);
    Outcome waitForStorage(Clock::time_point now);

    int m_nClass = MATCH_ANY_CLASS;
    std::int8_t m_cJoinTries = 0;
    // While the room storage is away: retries so far, and when the next is due.
    std::int8_t m_cStorageTries = 0;
    Clock::time_point m_StorageRetryAt;
};
