#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "bridge/online_session.h"
#include "online/handshake.h"
#include "rooms/client.h"

class LoadBalancingListener;

// m_cState: the connection, as the service thread drives it
constexpr std::uint8_t ONLINE_STATE_IDLE = 0;
constexpr std::uint8_t ONLINE_STATE_CONNECTING = 1;
constexpr std::uint8_t ONLINE_STATE_CONNECTED = 2;   // matchmaking starts on the next pass
constexpr std::uint8_t ONLINE_STATE_MATCHING = 3;    // a join is out, or in a room (also while playing)
constexpr std::uint8_t ONLINE_STATE_JOIN_FAILED = 4; // the last random join found no room
constexpr std::uint8_t ONLINE_STATE_LEAVING = 7;
constexpr std::uint8_t ONLINE_STATE_CLOSED = 8;

// m_cThreadRunning: the service thread's life
constexpr std::int8_t SERVICE_THREAD_STOPPED = 0;
constexpr std::int8_t SERVICE_THREAD_RUNNING = 1;
constexpr std::int8_t SERVICE_THREAD_STOP_REQUESTED = 2;

// Matchmaking: rooms carry the creator's class as "C0" in an SQL lobby.
constexpr const char* MATCH_LOBBY_NAME = "mylobby";
constexpr const char* MATCH_CLASS_PROPERTY = "C0";
constexpr int MATCH_ROOM_PLAYERS = 2;
// m_nClass that takes any room.
constexpr int MATCH_ANY_CLASS = -1;

// The one way the game plays online: one connection to the room service at a
// time, served by a thread of its own that settles who plays which colour
// and passes the opponent's messages to the screens through the common
// message queue. Screens reach it through the bridge functions.
//
// Threads: the main thread connects, ends and sends; the service thread runs
// the loop and every listener callback. The client pointer is shared between
// them under m_ClientLock, the handshake under m_HandshakeLock, and the
// connection state is atomic.
class PhotonManager : public OnlineSession {
public:
    virtual ~PhotonManager();
    PhotonManager(const PhotonManager&) = delete;
    PhotonManager& operator=(const PhotonManager&) = delete;

    // The singleton, made on first use; it installs itself as the bridge's
    // online session.
    static PhotonManager* getInstance();
    // Stops the service thread and destroys the singleton. A thread that has
    // not stopped after 20 polls of 5 ms takes the manager over and destroys
    // it itself when it ends.
    static void closeInstance();

    // Connections
    // Starts a connection for a player of class `cls` (MATCH_ANY_CLASS takes
    // any room). Posts 'e' while the last connection's thread is still ending.
    void connectPhotonSvr(const char* appId, const char* appVersion, int cls);
    // Leaves the room and disconnects; posts nothing.
    void disconnectPhotonSvr();
    // Ends the connection and posts 'e'.
    void errorProc();
    // The client has disconnected: the loop stops.
    void serviceLoopEnd();

    // Matchmaking: one search step, or a room of our own once the class range
    // covers the whole ladder.
    void joinRandomRoom();
    void createRoom();

    // Game messages
    bool sendData(std::span<const std::uint8_t> bytes);
    void sendMyInfo();
    void sendGameRematch();
    void sendGimulMove(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn);
    void sendPromotion(std::int8_t piece);
    // A copy of a received event, for the service thread's next pass.
    void recvData(const std::vector<std::uint8_t>& content);
    // Acts on the oldest received event, if any.
    void recvDataProc();
    // Settles a handshake once both sides' messages are in.
    void gameDataProc();
    // The other player left the room.
    void leaveOpponent();

    // OnlineSession: the bridge functions
    void connect(const char* appId, const char* appVersion, int playerClass) override;
    void disconnect() override;
    void set_delay_end() override;
    void send_rematch() override;
    void send_move(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn) override;
    void send_promotion(std::int8_t piece) override;

    // Reading the state (any thread)
    std::uint8_t state() const { return m_cState.load(); }
    static bool isThreadRunning() { return m_cThreadRunning.load() != SERVICE_THREAD_STOPPED; }

private:
    friend class LoadBalancingListener;

    PhotonManager() = default;

    // The service thread's body, and one pass of its loop after service().
    void serviceThread();
    void servicePass();
    // Leaves the room, or disconnects outside one, unless already leaving.
    void leaveProc();
    // The client while a connection lives; null otherwise.
    std::shared_ptr<rooms::Client> client() const;
    void onJoinRoom(std::size_t playerCount);
    // Posts a 6-byte queue message of `kind` with up to 5 data bytes.
    static void postMessage(std::int8_t kind, std::initializer_list<std::int8_t> data = {});

    std::shared_ptr<LoadBalancingListener> m_pListener;
    std::shared_ptr<rooms::Client> m_pClient;
    mutable std::mutex m_ClientLock;
    std::mutex m_RecvLock;
    std::list<std::vector<std::uint8_t>> m_RecvQueue;
    char m_szUserName[16] = {};
    std::atomic<std::uint8_t> m_cState{ONLINE_STATE_IDLE};
    std::atomic<std::int8_t> m_cLeaveTicks{0};
    std::atomic<bool> m_bDelayEnd{false};
    bool m_bMaster = false;

    // Written by the service thread and, for a rematch, by the main thread.
    std::mutex m_HandshakeLock;
    Handshake m_Handshake;

    int m_nClass = MATCH_ANY_CLASS;
    std::int8_t m_cJoinTries = 0;
    // The country code sent with our info, taken when the connection starts.
    char m_szMyFlag[2] = {};

    // A manager closed while its thread still ran belongs to that thread.
    std::mutex m_LifeLock;
    bool m_bOwnedByThread = false;

    static PhotonManager* m_pInstance;
    static std::atomic<std::int8_t> m_cThreadRunning;
};

// One search step for a player of class `cls` after `tries` misses: either a
// random join with `strFilter`, or, once the range covers Classes 1–18, a
// room of its own.
struct MatchStep {
    bool bCreate = false;
    std::string strFilter;
};
MatchStep matchStep(int cls, int tries);

// What the protocol accepts from the other side: a class byte outside 1–18
// is taken as Class 18; a country code keeps only letters, else it is empty.
std::int8_t receivedClass(std::uint8_t value);
void receivedFlag(const std::uint8_t* pCode, char (&flag)[4]);
