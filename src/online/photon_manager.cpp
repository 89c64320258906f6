#include "online/photon_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "bridge/message_queue.h"
#include "online/load_balancing_listener.h"
#include "state/shared_state.h"

namespace {

using namespace std::chrono_literals;

// One loop pass is a service() call and at most this wait: it ends early
// when something arrives, so a move is passed on at once.
constexpr auto SERVICE_PAUSE = 50ms;
// Passes in Leaving before the loop stops without the client (about 5 s).
constexpr std::int8_t LEAVING_PASS_LIMIT = 100;
// closeInstance waits for the thread this often, this long.
constexpr int CLOSE_POLL_COUNT = 20;
constexpr auto CLOSE_POLL_PAUSE = 5ms;

constexpr int DRAW_RANGE = 128;

// Received messages waiting for the pass; an honest opponent has a move and
// a promotion in flight at most.
constexpr std::size_t RECV_QUEUE_LIMIT = 16;

// Wire messages: byte 0 the kind, then the data.
constexpr std::uint8_t WIRE_INFO = 'c';
constexpr std::uint8_t WIRE_MOVE = 'm';
constexpr std::uint8_t WIRE_PROMOTION = 'p';
constexpr std::uint8_t WIRE_REMATCH = 's';
// Lengths include the kind byte, and recvDataProc demands an exact match before it reads any data
// byte.
constexpr std::size_t INFO_LENGTH = 6;
constexpr std::size_t MOVE_LENGTH = 5;
constexpr std::size_t PROMOTION_LENGTH = 2;
constexpr std::size_t REMATCH_LENGTH = 2;

std::uint32_t unixTime()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

PhotonManager* PhotonManager::m_pInstance = nullptr;
// Static, so it outlives a manager: after closeInstance hands one to its thread, a new manager
// still sees that thread as running and refuses to connect until it ends.
std::atomic<std::int8_t> PhotonManager::m_cThreadRunning{SERVICE_THREAD_STOPPED};

// What the other side sends

std::int8_t receivedClass(std::uint8_t value)
{
    return isValidClass(value) ? static_cast<std::int8_t>(value) : static_cast<std::int8_t>(CLASS_BOTTOM);
}

// Reads two bytes at pCode, so the caller must have checked the length. Clearing all four
// characters first keeps the result terminated; 'K' followed by '1' leaves it empty.
void receivedFlag(const std::uint8_t* pCode, char (&flag)[4])
{
    std::fill(std::begin(flag), std::end(flag), '\0');
    const bool bLetters = std::isalpha(pCode[0]) && std::isalpha(pCode[1]);
    if (!bLetters)
        return;
    flag[0] = static_cast<char>(pCode[0]);
    flag[1] = static_cast<char>(pCode[1]);
}

bool isWellFormedMessage(const std::vector<std::uint8_t>& content)
{
    if (content.empty())
        return false;
    switch (content[0]) {
    case WIRE_INFO:
        return content.size() == INFO_LENGTH;
    case WIRE_MOVE:
        return content.size() == MOVE_LENGTH;
    case WIRE_PROMOTION:
        return content.size() == PROMOTION_LENGTH;
    case WIRE_REMATCH:
        return content.size() == REMATCH_LENGTH;
    default:
        return false;
    }
}

std::string makeUserName(std::uint32_t randomNumber)
{
    return "user" + std::to_string(randomNumber);
}

// Life of the singleton

PhotonManager* PhotonManager::getInstance()
{
    if (!m_pInstance) {
        m_pInstance = new PhotonManager();
        setOnlineSession(m_pInstance);
    }
    return m_pInstance;
}

void PhotonManager::closeInstance()
{
    // Cleared first, so a later getInstance makes a fresh manager even if this one lives on with
    // its thread.
    PhotonManager* pManager = std::exchange(m_pInstance, nullptr);
    if (!pManager)
        return;
    // Another session installed over the manager (a test's) stays.
    OnlineSession* pInstalled = setOnlineSession(nullptr);
    if (pInstalled != pManager)
        setOnlineSession(pInstalled);
    // Exchanged only from Running: a plain store would turn Stopped into a stop request that no
    // thread is left to clear, and every later connect would be refused.
    std::int8_t running = SERVICE_THREAD_RUNNING;
    m_cThreadRunning.compare_exchange_strong(running, SERVICE_THREAD_STOP_REQUESTED);
    for (int poll = 0; poll < CLOSE_POLL_COUNT && isThreadRunning(); ++poll)
        std::this_thread::sleep_for(CLOSE_POLL_PAUSE);
    {
        // The thread reads the ownership flag and marks itself stopped under this same lock. So
        // either it is seen running here and finds the flag set later, or it has already stopped
        // and the manager is deleted below; exactly one side deletes.
        const std::lock_guard lock(pManager->m_LifeLock);
        if (isThreadRunning()) {
            // The thread is stuck in the client: it destroys the manager on its way out.
            pManager->m_bOwnedByThread = true;
            return;
        }
    }
    delete pManager;
}

PhotonManager::~PhotonManager()
{
    m_pClient.reset();
    m_pListener.reset();
}

std::shared_ptr<rooms::Client> PhotonManager::client() const
{
    // Hands out a shared copy, so a caller can go on using the client while the service thread
    // resets the member.
    const std::lock_guard lock(m_ClientLock);
    return m_pClient;
}

// Connections

void PhotonManager::connectPhotonSvr(const char* appId, const char* appVersion, int cls)
{
    if (isThreadRunning() || client()) {
        postMessage(MSG_ERROR);
        return;
    }
    m_bDelayEnd = false;
    m_bMaster = false;
    {
        const std::lock_guard lock(m_HandshakeLock);
        const std::int8_t first = randomDraw();
        m_Handshake.reset({first, randomDraw()});
    }
    m_Matchmaker.reset(cls);
    std::copy_n(ex_szPlayer1Flag, std::size(m_szMyFlag), m_szMyFlag);
    {
        const std::lock_guard lock(m_RecvLock);
        m_RecvQueue.clear();
    }
    m_cState = ONLINE_STATE_CONNECTING;
    m_cLeaveTicks = 0;
    m_cThreadRunning = SERVICE_THREAD_RUNNING;

    auto listener = std::make_shared<LoadBalancingListener>(*this);
    // The client refers to its listener, which therefore lives as long as the client.
    std::shared_ptr<rooms::Client> newClient(new rooms::Client(*listener, appId, appVersion),
                                             [listener](rooms::Client* pClient) { delete pClient; });
    {
        const std::lock_guard lock(m_ClientLock);
        m_pListener = std::move(listener);
        m_pClient = std::move(newClient);
    }
    try {
        std::thread([this] { serviceThread(); }).detach();
    } catch (const std::system_error&) {
        // No thread to serve the connection: it never starts, and the
        // waiting screen hears of it as of any failed connection.
        {
            const std::lock_guard lock(m_ClientLock);
            m_pClient.reset();
            m_pListener.reset();
        }
        m_cState = ONLINE_STATE_CLOSED;
        m_cThreadRunning = SERVICE_THREAD_STOPPED;
        postMessage(MSG_ERROR);
    }
}

void PhotonManager::disconnectPhotonSvr()
{
    leaveProc();
}

void PhotonManager::errorProc()
{
    leaveProc();
    postMessage(MSG_ERROR);
}

void PhotonManager::serviceLoopEnd()
{
    // A stop request, not Stopped: the thread still has to release the client and reset the
    // handshake, and it reports Stopped itself after that.
    m_cThreadRunning = SERVICE_THREAD_STOP_REQUESTED;
    m_cState = ONLINE_STATE_CLOSED;
    m_cLeaveTicks = 0;
}

// Moves an active connection to Leaving exactly once. Idle, Leaving and Closed return early, so
// overlapping calls from a cancel, an error and a departing opponent send a single leave request.
void PhotonManager::leaveProc()
{
    const std::shared_ptr<rooms::Client> pClient = client();
    if (!pClient)
        return;
    std::uint8_t state = m_cState.load();
    // A failed exchange reloads the state, which is then checked again: another thread may have
    // closed the connection or begun leaving in between.
    do {
        const bool bActive = state == ONLINE_STATE_CONNECTING || state == ONLINE_STATE_CONNECTED ||
                             state == ONLINE_STATE_MATCHING || state == ONLINE_STATE_JOIN_FAILED;
        if (!bActive)
            return;
    } while (!m_cState.compare_exchange_weak(state, ONLINE_STATE_LEAVING));
    m_cLeaveTicks = 0;
    // Once the leave request is out, leaveRoomReturn does the disconnecting. Outside a room, or
    // when the request is refused, no such reply is due and the disconnect is made here.
    if (pClient->getIsInRoom() && pClient->opLeaveRoom())
        return;
    pClient->disconnect();
}

// The service thread

void PhotonManager::serviceThread()
{
    if (m_szUserName[0] == '\0') {
        // The second of the start is shared by players who start together.
        std::uint32_t number = 0;
        {
            const std::lock_guard lock(m_HandshakeLock);
            number = static_cast<std::uint32_t>(m_Random());
        }
        const std::string name = makeUserName(number);
        std::snprintf(m_szUserName, sizeof m_szUserName, "%s", name.c_str());
    }
    std::shared_ptr<rooms::Client> pClient = client();
    pClient->connect(std::to_string(unixTime()), m_szUserName);
    m_LastFullPass = std::chrono::steady_clock::now();
    while (m_cThreadRunning == SERVICE_THREAD_RUNNING) {
        pClient->wait_for_arrival(SERVICE_PAUSE);
        pClient->service();
        servicePass();
    }
    {
        const std::lock_guard lock(m_ClientLock);
        m_pClient.reset();
        m_pListener.reset();
    }
    // Closed here, before the thread counts as stopped: whoever waits for
    // that may then take down what the link reaches.
    pClient.reset();
    {
        const std::lock_guard lock(m_HandshakeLock);
        m_Handshake.reset();
    }
    bool bOwned = false;
    {
        const std::lock_guard lock(m_LifeLock);
        bOwned = m_bOwnedByThread;
        m_cThreadRunning = SERVICE_THREAD_STOPPED;
    }
    if (bOwned)
        delete this;
}

void PhotonManager::servicePass()
{
    if (m_cThreadRunning != SERVICE_THREAD_RUNNING)
        return;
    const std::shared_ptr<rooms::Client> pClient = client();
    onMatchOutcome(m_Matchmaker.pass(*pClient, m_cState, std::chrono::steady_clock::now()));
    switch (m_cState.load()) {
    case ONLINE_STATE_LEAVING:
        if (isFullPass() && ++m_cLeaveTicks >= LEAVING_PASS_LIMIT) {
            m_cThreadRunning = SERVICE_THREAD_STOP_REQUESTED;
            pClient->disconnect();
        }
        break;
    default:
        break;
    }
    const std::uint8_t state = m_cState.load();
    if (m_bDelayEnd && (state == ONLINE_STATE_CONNECTED || state == ONLINE_STATE_MATCHING)) {
        m_bDelayEnd = false;
        leaveProc();
        postMessage(MSG_ERROR);
    }
    if (m_cThreadRunning != SERVICE_THREAD_RUNNING)
        return;
    // Each message in turn, each followed by its handshake step: a rematch
    // settles before the first move of the new game is counted.
    while (recvDataProc())
        gameDataProc();
    gameDataProc();
}

bool PhotonManager::isFullPass()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_LastFullPass < SERVICE_PAUSE)
        return false;
    m_LastFullPass = now;
    return true;
}

std::int8_t PhotonManager::randomDraw()
{
    return static_cast<std::int8_t>(std::uniform_int_distribution<int>(0, DRAW_RANGE - 1)(m_Random));
}

// Answers of the service

void PhotonManager::onConnectReturn(int errorCode)
{
    if (errorCode != rooms::error::kOk) {
        errorProc();
        return;
    }
    std::uint8_t connecting = ONLINE_STATE_CONNECTING;
    if (m_cState.compare_exchange_strong(connecting, ONLINE_STATE_CONNECTED))
        return;
    // Cancelled before the service answered: the disconnect went out before
    // the connect did, so it is made again.
    if (connecting == ONLINE_STATE_LEAVING)
        if (const std::shared_ptr<rooms::Client> pClient = client())
            pClient->disconnect();
}

void PhotonManager::onJoinReturn(int errorCode)
{
    onMatchOutcome(m_Matchmaker.onJoinReturn(errorCode, m_cState, std::chrono::steady_clock::now()));
}

void PhotonManager::onCreateReturn(int errorCode)
{
    onMatchOutcome(m_Matchmaker.onCreateReturn(errorCode, m_cState, std::chrono::steady_clock::now()));
}

void PhotonManager::onMatchOutcome(Matchmaker::Outcome outcome)
{
    switch (outcome) {
    case Matchmaker::Outcome::None:
        return;
    case Matchmaker::Outcome::Searching:
        postMessage(MSG_MATCHED);
        return;
    case Matchmaker::Outcome::GaveUp:
        errorProc();
        return;
    }
}

void PhotonManager::onLeaveRoomReturn()
{
    if (const std::shared_ptr<rooms::Client> pClient = client())
        pClient->disconnect();
}

void PhotonManager::onJoinRoom(std::size_t playerCount)
{
    // Asked again at every join event, as settle needs the current master when the handshake
    // completes.
    if (const std::shared_ptr<rooms::Client> pClient = client())
        m_bMaster = pClient->getLocalPlayer().getIsMasterClient();
    // The creator's own join counts 1 and sends nothing. The second player's join makes it 2, and
    // both sides then send their info.
    if (playerCount >= MATCH_ROOM_PLAYERS)
        sendMyInfo();
}

// Game messages

bool PhotonManager::sendData(std::span<const std::uint8_t> bytes)
{
    const std::shared_ptr<rooms::Client> pClient = client();
    if (!pClient) {
        postMessage(MSG_ERROR);
        return false;
    }
    // A refused event is treated as a lost connection: the match is left and the error posted, so
    // callers need no handling of their own.
    if (pClient->opRaiseEvent(bytes, ROOM_EVENT_CODE))
        return true;
    leaveProc();
    postMessage(MSG_ERROR);
    return false;
}

void PhotonManager::sendMyInfo()
{
    Handshake::Draws draws{};
    {
        const std::lock_guard lock(m_HandshakeLock);
        draws = m_Handshake.infoToSend(randomDraw());
    }
    const std::uint8_t info[INFO_LENGTH] = {
        WIRE_INFO,
        static_cast<std::uint8_t>(m_szMyFlag[0]),
        static_cast<std::uint8_t>(m_szMyFlag[1]),
        static_cast<std::uint8_t>(m_Matchmaker.playerClass()),
        static_cast<std::uint8_t>(draws.first),
        static_cast<std::uint8_t>(draws.second)};
    sendData(info);
    const std::lock_guard lock(m_HandshakeLock);
    m_Handshake.infoSent();
}

void PhotonManager::sendGameRematch()
{
    const std::uint8_t rematch[REMATCH_LENGTH] = {WIRE_REMATCH,
                                                  static_cast<std::uint8_t>(ex_cGameInfo[GAME_INFO_CLASS_BYTE])};
    sendData(rematch);
    const std::lock_guard lock(m_HandshakeLock);
    m_Handshake.rematchSent();
}

void PhotonManager::sendGimulMove(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow,
                                  std::int8_t toColumn)
{
    const std::uint8_t move[MOVE_LENGTH] = {
        WIRE_MOVE, static_cast<std::uint8_t>(fromRow), static_cast<std::uint8_t>(fromColumn),
        static_cast<std::uint8_t>(toRow), static_cast<std::uint8_t>(toColumn)};
    {
        const std::lock_guard lock(m_HandshakeLock);
        m_Handshake.moveSent();
    }
    sendData(move);
}

void PhotonManager::sendPromotion(std::int8_t piece)
{
    const std::uint8_t promotion[PROMOTION_LENGTH] = {WIRE_PROMOTION, static_cast<std::uint8_t>(piece)};
    sendData(promotion);
}

void PhotonManager::recvData(const std::vector<std::uint8_t>& content)
{
    // Junk never takes room: kind and length are checked before anything is kept.
    if (!isWellFormedMessage(content))
        return;
    // A burst that fills the queue is worked off at once, oldest first, on
    // this same thread: nothing is dropped, and nothing piles up.
    while (queuedCount() >= RECV_QUEUE_LIMIT && recvDataProc())
        gameDataProc();
    const std::lock_guard lock(m_RecvLock);
    m_RecvQueue.push_back(content);
}

std::size_t PhotonManager::queuedCount()
{
    const std::lock_guard lock(m_RecvLock);
    return m_RecvQueue.size();
}

bool PhotonManager::recvDataProc()
{
    std::vector<std::uint8_t> content;
    {
        const std::lock_guard lock(m_RecvLock);
        if (m_RecvQueue.empty())
            return false;
        content = std::move(m_RecvQueue.front());
        m_RecvQueue.pop_front();
    }
    const auto byte = [&content](std::size_t index) { return static_cast<std::int8_t>(content[index]); };
    const std::lock_guard lock(m_HandshakeLock);
    switch (content[0]) {
    case WIRE_INFO:
        // Colours are settled once per meeting; a late or repeated info changes nothing.
        if (!m_Handshake.infoReceived({byte(4), byte(5)}))
            break;
        receivedFlag(&content[1], ex_szPlayer2Flag);
        ex_cPlayer2Class = receivedClass(content[3]);
        break;
    case WIRE_MOVE:
        if (m_Handshake.moveReceived())
            postMessage(MSG_MOVE, {byte(1), byte(2), byte(3), byte(4)});
        break;
    case WIRE_PROMOTION:
        if (m_Handshake.promotionReceived())
            postMessage(MSG_PROMOTION, {byte(1)});
        break;
    case WIRE_REMATCH:
        m_Handshake.rematchReceived(receivedClass(content[1]));
        break;
    default:
        break;
    }
    return true;
}

void PhotonManager::gameDataProc()
{
    // Copied out so the message is posted after the handshake lock is released.
    std::optional<Handshake::Settled> settled;
    {
        const std::lock_guard lock(m_HandshakeLock);
        settled = m_Handshake.settle(m_bMaster);
    }
    if (settled)
        postMessage(settled->kind, {settled->value});
}

void PhotonManager::leaveOpponent()
{
    // What the opponent sent before it left comes first: its last move may
    // decide the game.
    while (recvDataProc())
        gameDataProc();
    bool bGameSettled = false;
    {
        const std::lock_guard lock(m_HandshakeLock);
        bGameSettled = m_Handshake.isGameSettled();
        // Still meeting: wait in the room for the next player.
        if (!bGameSettled)
            m_Handshake.reset();
    }
    if (bGameSettled)
        leaveProc();
    postMessage(MSG_OPPONENT_LEFT);
}

void PhotonManager::gameOver()
{
    const std::lock_guard lock(m_HandshakeLock);
    m_Handshake.gameEnded();
}

void PhotonManager::postMessage(std::int8_t kind, std::initializer_list<std::int8_t> data)
{
    // Unused bytes stay zero and data beyond the message size is cut off. A move fills the kind
    // and four bytes, leaving the sixth at 0.
    char message[MESSAGE_SIZE] = {static_cast<char>(kind)};
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), MESSAGE_SIZE - 1), message + 1);
    setCommonMsg(message, MESSAGE_SIZE);
}

// The bridge functions

void PhotonManager::connect(const char* appId, const char* appVersion, int playerClass)
{
    connectPhotonSvr(appId, appVersion, playerClass);
}

void PhotonManager::disconnect()
{
    disconnectPhotonSvr();
}

void PhotonManager::set_delay_end()
{
    // Merely recorded here; servicePass does the leaving on the service thread.
    m_bDelayEnd = true;
}

void PhotonManager::send_rematch()
{
    sendGameRematch();
}

void PhotonManager::send_move(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn)
{
    sendGimulMove(fromRow, fromColumn, toRow, toColumn);
}

void PhotonManager::send_promotion(std::int8_t piece)
{
    sendPromotion(piece);
}

void PhotonManager::game_over()
{
    gameOver();
}
