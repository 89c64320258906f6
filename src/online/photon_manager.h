#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bridge/online_session.h"
#include "online/handshake.h"
#include "online/matchmaker.h"
#include "rooms/client.h"

class LoadBalancingListener;

// m_cThreadRunning: the service thread's life
constexpr std::int8_t SERVICE_THREAD_STOPPED = 0;
constexpr std::int8_t SERVICE_THREAD_RUNNING = 1;
constexpr std::int8_t SERVICE_THREAD_STOP_REQUESTED = 2;

// The one room event code the game's messages travel with; others are ignored.
constexpr std::uint8_t ROOM_EVENT_CODE = 0;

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
    // The service's answer to connect: 0 means connected.
    void onConnectReturn(int errorCode);
    // The answer to a random join, and to a create (also one that joins
    // first): kOk, or the reason no room was entered.
    void onJoinReturn(int errorCode);
    void onCreateReturn(int errorCode);
    // The local player entered a room that now holds `playerCount` players,
    // or another player joined it.
    void onJoinRoom(std::size_t playerCount);
    // The room has been left: the connection ends.
    void onLeaveRoomReturn();

    // Game messages
    bool sendData(std::span<const std::uint8_t> bytes);
    void sendMyInfo();
    void sendGameRematch();
    void sendGimulMove(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn);
    void sendPromotion(std::int8_t piece);
    // A copy of a received event, for the service thread's next pass.
    void recvData(const std::vector<std::uint8_t>& content);
    // Acts on the oldest received event; false when there was none.
    bool recvDataProc();
    // Settles a handshake once both sides' messages are in.
    void gameDataProc();
    // The other player left the room.
    void leaveOpponent();
    // This side's game has a result: rematch requests count from now on.
    void gameOver();

    // OnlineSession: the bridge functions
    void connect(const char* appId, const char* appVersion, int playerClass) override;
    void disconnect() override;
    void set_delay_end() override;
    void send_rematch() override;
    void send_move(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn) override;
    void send_promotion(std::int8_t piece) override;
    void game_over() override;

    // Reading the state (any thread)
    std::uint8_t state() const { return m_cState.load(); }
    static bool isThreadRunning() { return m_cThreadRunning.load() != SERVICE_THREAD_STOPPED; }

private:
    PhotonManager() = default;

    // The service thread's body, and one pass of its loop after service().
    void serviceThread();
    void servicePass();
    // Leaves the room, or disconnects outside one, unless already leaving.
    void leaveProc();
    std::size_t queuedCount();
    // Acts on what a matchmaking step asks for.
    void onMatchOutcome(Matchmaker::Outcome outcome);
    // Whether this pass ends a full 50 ms period (passes woken early by a
    // message do not count towards the leave limit).
    bool isFullPass();
    // The first draw of a connection and the fresh second draw of each info.
    std::int8_t randomDraw();
    // The client while a connection lives; null otherwise.
    std::shared_ptr<rooms::Client> client() const;
    // Posts a 6-byte queue message of `kind` with up to 5 data bytes.
    static void postMessage(std::int8_t kind, std::initializer_list<std::int8_t> data = {});

    std::shared_ptr<LoadBalancingListener> m_pListener;
    std::shared_ptr<rooms::Client> m_pClient;
    mutable std::mutex m_ClientLock;
    std::mutex m_RecvLock;
    // Only well-formed messages, at most RECV_QUEUE_LIMIT of them; all are
    // taken on the service thread.
    std::list<std::vector<std::uint8_t>> m_RecvQueue;
    char m_szUserName[16] = {};
    std::atomic<std::uint8_t> m_cState{ONLINE_STATE_IDLE};
    std::atomic<std::int8_t> m_cLeaveTicks{0};
    std::atomic<bool> m_bDelayEnd{false};
    bool m_bMaster = false;

    // Written by the service thread and, for a rematch, by the main thread.
    std::mutex m_HandshakeLock;
    Handshake m_Handshake;

    // The player's class and the search, on the service thread.
    Matchmaker m_Matchmaker;
    std::chrono::steady_clock::time_point m_LastFullPass;
    // The colour draws and the user name come from the system's random
    // source, never from the clock; guarded by m_HandshakeLock.
    std::mt19937 m_Random{std::random_device{}()};
    // The country code sent with our info, taken when the connection starts.
    char m_szMyFlag[2] = {};

    // A manager closed while its thread still ran belongs to that thread.
    std::mutex m_LifeLock;
    bool m_bOwnedByThread = false;

    static PhotonManager* m_pInstance;
    static std::atomic<std::int8_t> m_cThreadRunning;
};

// Whether `content` is a message of the protocol: a known kind of its exact
// length. Everything else is dropped on arrival.
bool isWellFormedMessage(const std::vector<std::uint8_t>& content);

// The user name of a connection: "user" and a number unique to this run of
// the game, drawn once at random.
std::string makeUserName(std::uint32_t randomNumber);

// What the protocol accepts from the other side: a class byte outside 1–18
// is taken as Class 18; a country code keeps only letters, else it is empty.
std::int8_t receivedClass(std::uint8_t value);
void receivedFlag(const std::uint8_t* pCode, char (&flag)[4]);
