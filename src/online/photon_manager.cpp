/*
 * Runs one online match from connecting to leaving. connectPhotonSvr resets the per-match state
 * and starts a detached thread, which alternates service() calls with servicePass; the pass acts
 * on the atomic connection state, then handles one received event and tries to settle the
 * handshake. Callbacks mostly just change the state or queue data for that pass. Every way of
 * ending goes through leaveProc or a stop request, and the thread drops the client before it
 * reports itself stopped. Results reach the screens as small messages posted to the common queue.
 */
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

// One loop pass is a service() call and this pause.
constexpr auto SERVICE_PAUSE = 50ms;
// Passes in Leaving before the loop stops without the client (about 5 s).
constexpr std::int8_t LEAVING_PASS_LIMIT = 100;
// closeInstance waits for the thread this often, this long.
constexpr int CLOSE_POLL_COUNT = 20;
constexpr auto CLOSE_POLL_PAUSE = 5ms;

// Draws run from 0 to 127, so they fit a signed byte: a rand() of 300 gives 300 % 128 = 44.
constexpr int DRAW_RANGE = 128;
constexpr std::uint8_t ROOM_EVENT_CODE = 0;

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

std::int8_t randomDraw()
{
    return static_cast<std::int8_t>(std::rand() % DRAW_RANGE);
}

rooms::RoomOptions plainRoomOptions()
{
    rooms::RoomOptions options;
    options.setMaxPlayers(MATCH_ROOM_PLAYERS);
    return options;
}

// The lobby name, lobby type and class property must stay the same as in joinRandomRoom's request,
// or searches and created rooms no longer meet.
rooms::RoomOptions matchRoomOptions(int cls)
{
    rooms::RoomOptions options = plainRoomOptions();
    options.customProperties = {{MATCH_CLASS_PROPERTY, cls}};
    options.listedProperties = {MATCH_CLASS_PROPERTY};
    options.lobbyName = MATCH_LOBBY_NAME;
    options.lobbyType = rooms::kLobbySql;
    return options;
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

// Each miss widens the range by one class at both ends, cut to the ladder. Class 3 after 2 misses
// searches "1 <= C0 AND C0 <= 5". Creation waits until the uncut range passes both ends: class 10
// still searches 1 to 18 after 9 misses and creates after 10, while class 3 needs 16 because 3 +
// 16 = 19.
MatchStep matchStep(int cls, int tries)
{
    if (cls - tries <= 0 && cls + tries >= CLASS_BOTTOM + 1)
        return {true, {}};
    char filter[48];
    if (tries == 0) {
        std::snprintf(filter, sizeof filter, "C0 = %d", cls);
    } else {
        const int low = std::max(CLASS_TOP, cls - tries);
        const int high = std::min(CLASS_BOTTOM, cls + tries);
        std::snprintf(filter, sizeof filter, "%d <= C0 AND C0 <= %d", low, high);
    }
    return {false, filter};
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
    // Both must be gone, since the reset below touches fields the old thread could still be using.
    if (isThreadRunning() || client()) {
        postMessage(MSG_ERROR);
        return;
    }
    m_bDelayEnd = false;
    m_bMaster = false;
    {
        const std::lock_guard lock(m_HandshakeLock);
        std::srand(unixTime());
        const std::int8_t first = randomDraw();
        m_Handshake.reset({first, randomDraw()});
    }
    m_cJoinTries = 0;
    m_nClass = cls;
    // Two bytes without a terminator; sendMyInfo reads them by index, and the field must not be
    // used as a C string.
    std::copy_n(ex_szPlayer1Flag, std::size(m_szMyFlag), m_szMyFlag);
    {
        // Events left over from the last connection must not reach the new match.
        const std::lock_guard lock(m_RecvLock);
        m_RecvQueue.clear();
    }
    // State and running flag are set before the thread starts: its loop ends at once unless it
    // finds Running, and leaveProc ignores a cancel unless the state is an active one.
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
    // Made once and kept for later connections. "user" plus at most 10 digits and the terminator
    // takes 15 of the 16 bytes.
    if (m_szUserName[0] == '\0')
        std::snprintf(m_szUserName, sizeof m_szUserName, "user%u", unixTime());
    const std::shared_ptr<rooms::Client> pClient = client();
    pClient->connect(std::to_string(unixTime()), m_szUserName);
    while (m_cThreadRunning == SERVICE_THREAD_RUNNING) {
        pClient->service();
        std::this_thread::sleep_for(SERVICE_PAUSE);
        servicePass();
    }
    {
        // Released before Stopped is stored, because connectPhotonSvr refuses while either the
        // thread or the client is still there.
        const std::lock_guard lock(m_ClientLock);
        m_pClient.reset();
        m_pListener.reset();
    }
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
    // Must stay the last use of the manager. The lock is a member, so its scope has to close
    // before this.
    if (bOwned)
        delete this;
}

void PhotonManager::servicePass()
{
    // A stop may have been requested during service() or the pause, for instance by
    // disconnectReturn; nothing more is posted then.
    if (m_cThreadRunning != SERVICE_THREAD_RUNNING)
        return;
    const std::shared_ptr<rooms::Client> pClient = client();
    switch (m_cState.load()) {
    case ONLINE_STATE_CONNECTED:
        postMessage(MSG_MATCHED);
        m_cState = ONLINE_STATE_MATCHING;
        // Any class will do, so one request joins or creates a room without the class lobby or the
        // widening search.
        if (m_nClass == MATCH_ANY_CLASS)
            pClient->opJoinRandomOrCreateRoom({}, plainRoomOptions());
        else
            joinRandomRoom();
        break;
    case ONLINE_STATE_JOIN_FAILED:
        m_cState = ONLINE_STATE_MATCHING;
        ++m_cJoinTries;
        joinRandomRoom();
        break;
    case ONLINE_STATE_LEAVING:
        // Covers a disconnect that is never confirmed: after 100 passes the stop is requested here
        // instead of by serviceLoopEnd.
        if (++m_cLeaveTicks >= LEAVING_PASS_LIMIT) {
            m_cThreadRunning = SERVICE_THREAD_STOP_REQUESTED;
            pClient->disconnect();
        }
        break;
    default:
        break;
    }
    // Read again because the switch may have changed it. A delayed end set while still connecting
    // stays pending until the state is Connected or Matching, then ends the match as an error.
    const std::uint8_t state = m_cState.load();
    if (m_bDelayEnd && (state == ONLINE_STATE_CONNECTED || state == ONLINE_STATE_MATCHING)) {
        m_bDelayEnd = false;
        leaveProc();
        postMessage(MSG_ERROR);
    }
    // Receiving comes before settling, so an info message taken from the queue on this pass can
    // settle the colours on the same pass.
    if (m_cThreadRunning == SERVICE_THREAD_RUNNING) {
        recvDataProc();
        gameDataProc();
    }
}

// Matchmaking

void PhotonManager::joinRandomRoom()
{
    const std::shared_ptr<rooms::Client> pClient = client();
    if (!pClient)
        return;
    const MatchStep step = matchStep(m_nClass, m_cJoinTries);
    if (step.bCreate) {
        createRoom();
        return;
    }
    rooms::JoinRandomRequest request;
    request.expectedProperties = {{MATCH_CLASS_PROPERTY, m_nClass}};
    request.maxPlayers = MATCH_ROOM_PLAYERS;
    request.lobbyName = MATCH_LOBBY_NAME;
    request.lobbyType = rooms::kLobbySql;
    request.sqlFilter = step.strFilter;
    // A request refused on the spot leads straight to creating a room and does not count as a
    // miss.
    if (!pClient->opJoinRandomRoom(request))
        createRoom();
}

void PhotonManager::createRoom()
{
    // A create that fails leaves the player waiting until it cancels.
    if (const std::shared_ptr<rooms::Client> pClient = client())
        pClient->opCreateRoom({}, matchRoomOptions(m_nClass));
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
        std::srand(unixTime());
        draws = m_Handshake.infoToSend(randomDraw());
    }
    // The byte order must match recvDataProc: flag at 1 and 2, class at 3, draws at 4 and 5.
    // MATCH_ANY_CLASS, -1, goes out as 255, which receivedClass turns into Class 18.
    const std::uint8_t info[INFO_LENGTH] = {
        WIRE_INFO,
        static_cast<std::uint8_t>(m_szMyFlag[0]),
        static_cast<std::uint8_t>(m_szMyFlag[1]),
        static_cast<std::uint8_t>(m_nClass),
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
    sendData(move);
}

void PhotonManager::sendPromotion(std::int8_t piece)
{
    const std::uint8_t promotion[PROMOTION_LENGTH] = {WIRE_PROMOTION, static_cast<std::uint8_t>(piece)};
    sendData(promotion);
}

void PhotonManager::recvData(const std::vector<std::uint8_t>& content)
{
    const std::lock_guard lock(m_RecvLock);
    m_RecvQueue.push_back(content);
}

void PhotonManager::recvDataProc()
{
    std::vector<std::uint8_t> content;
    {
        // Takes at most one event per pass, so a burst is spread over several passes in arrival
        // order. The lock covers just the removal; the event is handled without it.
        const std::lock_guard lock(m_RecvLock);
        if (m_RecvQueue.empty())
            return;
        content = std::move(m_RecvQueue.front());
        m_RecvQueue.pop_front();
    }
    if (content.empty())
        return;
    // Brings back the sign lost on the wire: a byte of 255 reads as -1.
    const auto byte = [&content](std::size_t index) { return static_cast<std::int8_t>(content[index]); };
    switch (content[0]) {
    case WIRE_INFO: {
        if (content.size() != INFO_LENGTH)
            return;
        const std::lock_guard lock(m_HandshakeLock);
        // Colours are settled once per meeting; a late or repeated info changes nothing.
        if (!m_Handshake.infoReceived({byte(4), byte(5)}))
            return;
        receivedFlag(&content[1], ex_szPlayer2Flag);
        ex_cPlayer2Class = receivedClass(content[3]);
        return;
    }
    case WIRE_MOVE:
        if (content.size() == MOVE_LENGTH)
            postMessage(MSG_MOVE, {byte(1), byte(2), byte(3), byte(4)});
        return;
    case WIRE_PROMOTION:
        if (content.size() == PROMOTION_LENGTH)
            postMessage(MSG_PROMOTION, {byte(1)});
        return;
    case WIRE_REMATCH: {
        if (content.size() != REMATCH_LENGTH)
            return;
        const std::lock_guard lock(m_HandshakeLock);
        m_Handshake.rematchReceived(receivedClass(content[1]));
        return;
    }
    default:
        return;
    }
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
    // Decided under the lock but acted on after it. A settled game ends the connection, while an
    // unsettled one forgets the departed player's half of the handshake and stays in the room; the
    // message is posted either way.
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
