/*
 * Runs PhotonManager with its own service thread against an in-process room service, while the
 * test plays the opponent through a second room client. Requests enter through the manager or the
 * bridge functions, and results come back as fixed-size messages on the common queue, which the
 * fixture moves into a list and searches by their first byte. The opponent has no thread of its
 * own and advances only while a test pumps it. The queue, the default connector and the manager
 * outlive a single test, so the fixture sets them up and puts them back. The first two tests need
 * none of this and check plain functions.
 */
#include "online/photon_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "room_test_support.h"
#include "rooms/memory_service.h"
#include "state/shared_state.h"
#include "state_fixture.h"

namespace {

using namespace std::chrono_literals;
using rooms::testing::TestPlayer;
using Message = std::array<std::int8_t, MESSAGE_SIZE>;

// The limit for one waiting loop; a wait that succeeds returns much earlier, so it costs time only
// on failure.
constexpr auto kPatience = 3s;

struct MatchCase {
    int nClass;
    int tries;
    bool bCreate;
    const char* szFilter;
};

// The range is the class plus and minus the number of misses, cut to 1 to 18. Class 15 after 4
// misses would be 11 to 19 and becomes 11 to 18. A room is created only after a search of the full
// ladder has also missed: class 15 covers it at 14 misses and creates at 15, while class 9 reaches
// 1 to 17 at 8, the full range at 9, and creates at 10.
TEST(Matchmaking, TheClassRangeWidensByOneAMissUntilItCoversTheLadder)
{
    const MatchCase cases[] = {
        {1, 0, false, "C0 = 1"},
        {1, 1, false, "1 <= C0 AND C0 <= 2"},
        {1, 2, false, "1 <= C0 AND C0 <= 3"},
        {1, 17, false, "1 <= C0 AND C0 <= 18"},
        {1, 18, true, "1 <= C0 AND C0 <= 18"},
        {9, 0, false, "C0 = 9"},
        {9, 4, false, "5 <= C0 AND C0 <= 13"},
        {9, 8, false, "1 <= C0 AND C0 <= 17"},
        {9, 9, false, "1 <= C0 AND C0 <= 18"},
        {9, 10, true, "1 <= C0 AND C0 <= 18"},
        {15, 0, false, "C0 = 15"},
        {15, 1, false, "14 <= C0 AND C0 <= 16"},
        {15, 3, false, "12 <= C0 AND C0 <= 18"},
        {15, 4, false, "11 <= C0 AND C0 <= 18"},
        {15, 14, false, "1 <= C0 AND C0 <= 18"},
        {15, 15, true, "1 <= C0 AND C0 <= 18"},
        {18, 0, false, "C0 = 18"},
        {18, 1, false, "17 <= C0 AND C0 <= 18"},
        {18, 17, false, "1 <= C0 AND C0 <= 18"},
        {18, 18, true, "1 <= C0 AND C0 <= 18"},
        {10, 10, true, "1 <= C0 AND C0 <= 18"},
    };
    for (const MatchCase& match : cases) {
        SCOPED_TRACE("Class " + std::to_string(match.nClass) + " after " + std::to_string(match.tries) + " misses");
        const MatchStep step = matchStep(match.nClass, match.tries);
        EXPECT_EQ(step.bCreate, match.bCreate);
        EXPECT_EQ(step.strFilter, match.szFilter);
    }
}

TEST(ReceivedValues, ClassesOutsideTheLadderAndOddCountryCodesAreTamed)
{
    EXPECT_EQ(receivedClass(1), 1);
    EXPECT_EQ(receivedClass(18), 18);
    EXPECT_EQ(receivedClass(0), CLASS_BOTTOM);
    EXPECT_EQ(receivedClass(19), CLASS_BOTTOM);
    EXPECT_EQ(receivedClass(200), CLASS_BOTTOM);

    // Filled with letters and no terminator, so the string comparison also proves that
    // receivedFlag() ends the text itself.
    char flag[4] = {'x', 'x', 'x', 'x'};
    const std::uint8_t korea[] = {'K', 'R'};
    receivedFlag(korea, flag);
    EXPECT_STREQ(flag, "KR");
    const std::uint8_t path[] = {'.', '/'};
    receivedFlag(path, flag);
    EXPECT_STREQ(flag, "") << "only letters make a flag's file name";
}

// One PhotonManager against an in-process service; the opponent is a
// scripted room client.
class PhotonManagerTest : public SaveDirTest {
protected:
    // The in-process connector is installed before the manager is fetched, so its connections go
    // to m_Service. The connector it replaces is kept for TearDown().
    void SetUp() override
    {
        SaveDirTest::SetUp();
        clearCommonMsg();
        m_pPreviousConnector = rooms::set_default_connector(rooms::make_in_process_connector(m_Service));
        m_pManager = PhotonManager::getInstance();
        std::strcpy(ex_szPlayer1Flag, "KR");
    }

    void TearDown() override
    {
        // Closing does not wait for the service thread, so the loop gives it up to 200 x 10 ms = 2
        // s. The thread has to be gone before the connector is put back and m_Service is
        // destroyed, and the queue is cleared afterwards to drop whatever the thread posted last.
        PhotonManager::closeInstance();
        for (int wait = 0; wait < 200 && PhotonManager::isThreadRunning(); ++wait)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(PhotonManager::isThreadRunning());
        rooms::set_default_connector(m_pPreviousConnector);
        clearCommonMsg();
        SaveDirTest::TearDown();
    }

    std::unique_ptr<TestPlayer> make_peer()
    {
        auto peer = std::make_unique<TestPlayer>(rooms::make_in_process_connector(m_Service), onlineAppId(),
                                                 ONLINE_APP_VERSION);
        EXPECT_TRUE(rooms::testing::connect(*peer, "peer"));
        return peer;
    }

    // The manager, searching any class, opens a room of its own and a new
    // peer joins it; null, with a failure, when either does not happen.
    std::unique_ptr<TestPlayer> peer_in_managers_room()
    {
        m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, MATCH_ANY_CLASS);
        if (!wait_for(MSG_MATCHED)) {
            ADD_FAILURE() << "the manager opened no room";
            return nullptr;
        }
        // The peer asks for a random room only once the service holds one, because the request
        // would otherwise find nothing. A true result means only that the request was sent; the
        // join itself completes while the caller pumps the peer.
        auto peer = make_peer();
        // The manager's room is in the default lobby: any random join finds it.
        if (!pump_until(*peer, [&] { return m_Service.room_count() == 1; }) || !peer->m_Client.opJoinRandomRoom({})) {
            ADD_FAILURE() << "the peer did not join the manager's room";
            return nullptr;
        }
        return peer;
    }

    // Moves every queued message into m_vMessages.
    void drain()
    {
        // getCommonMsg() puts each message into the shared buffer ex_cMsg, so it has to be copied
        // out before the next one is fetched.
        while (getCommonMsgCnt() > 0) {
            getCommonMsg();
            Message message;
            std::copy_n(ex_cMsg, MESSAGE_SIZE, message.begin());
            m_vMessages.push_back(message);
        }
    }

    // Counts everything received since the list was last cleared, not just what is new.
    int count_of(std::int8_t kind)
    {
        drain();
        return static_cast<int>(std::count_if(m_vMessages.begin(), m_vMessages.end(),
                                              [kind](const Message& message) { return message[0] == kind; }));
    }

    // The first message of `kind`, waiting for it while the peer (if any) is served.
    std::optional<Message> wait_for(std::int8_t kind, TestPlayer* pPeer = nullptr)
    {
        // Looks through the whole list, so a message that arrived before the call also counts; a
        // test that awaits the same kind again must clear m_vMessages first. With a peer, the
        // pumping phase is followed by a sleeping one, so a failing wait can take about twice
        // kPatience.
        const auto found = [&] { return count_of(kind) > 0; };
        if (pPeer)
            rooms::testing::pump_until({pPeer}, found, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
        for (auto waited = 0ms; !found() && waited < kPatience; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        for (const Message& message : m_vMessages)
            if (message[0] == kind)
                return message;
        return std::nullopt;
    }

    bool pump_until(TestPlayer& peer, const std::function<bool()>& done)
    {
        return rooms::testing::pump_until({&peer}, done);
    }

    // The events the peer has received, as byte lists.
    static std::vector<std::vector<std::uint8_t>> received(const TestPlayer& peer)
    {
        std::vector<std::vector<std::uint8_t>> contents;
        for (const auto& [sender, content] : peer.events())
            contents.push_back(content);
        return contents;
    }

    // Waits for the manager's info and answers it with the same draws.
    std::vector<std::uint8_t> answer_info_with_equal_draws(TestPlayer& peer, std::uint8_t peerClass = 12,
                                                           std::array<std::uint8_t, 2> flag = {'U', 'S'})
    {
        // Takes the first event the peer ever received as the manager's info, so the peer must be
        // new to the room. The six bytes are 'c', two flag letters, the class and two draws.
        // Sending bytes 4 and 5 back unchanged makes both draws equal, which leaves the colours to
        // the master client and makes them predictable although the draws are not.
        EXPECT_TRUE(pump_until(peer, [&] { return !peer.events().empty(); }));
        const std::vector<std::uint8_t> info = received(peer).at(0);
        EXPECT_EQ(info.size(), 6u);
        const std::vector<std::uint8_t> answer = {'c', flag[0], flag[1], peerClass, info.at(4), info.at(5)};
        EXPECT_TRUE(peer.m_Client.opRaiseEvent(answer, 0));
        return info;
    }

    // Whether `done` holds within kPatience.
    static bool wait_until(const std::function<bool()>& done)
    {
        for (auto waited = 0ms; !done() && waited < kPatience; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        return done();
    }

    // Does not fail by itself when time runs out; callers check isThreadRunning() afterwards.
    void wait_until_closed()
    {
        wait_until([] { return !PhotonManager::isThreadRunning(); });
    }

    rooms::MemoryService m_Service;
    std::shared_ptr<rooms::Connector> m_pPreviousConnector;
    PhotonManager* m_pManager = nullptr;
    std::vector<Message> m_vMessages;
};

TEST_F(PhotonManagerTest, AClassFiveSearcherFindsAWaitingClassNineRoomAndGetsBlackOnEqualDraws)
{
    auto peer = make_peer();
    ASSERT_TRUE(peer->m_Client.opCreateRoom("", rooms::testing::class_room(9)));
    // The room has to exist before the search starts. Otherwise the manager could open one of its
    // own, become the master client and get white.
    ASSERT_TRUE(pump_until(*peer, [&] { return peer->saw("create 0"); }));

    // The quick start takes the class from the shared game info, not from an argument. From class
    // 5 the search reaches the room after four misses, when its range is 1 to 9.
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 5;
    doMultiQuickStart();
    ASSERT_TRUE(wait_for(MSG_MATCHED, peer.get()));

    const std::vector<std::uint8_t> info = answer_info_with_equal_draws(*peer);
    EXPECT_EQ(info[0], 'c');
    EXPECT_EQ(info[1], 'K');
    EXPECT_EQ(info[2], 'R');
    EXPECT_EQ(info[3], 5) << "the searcher's class";
    const auto colour = wait_for(MSG_COLOR, peer.get());
    ASSERT_TRUE(colour);
    EXPECT_EQ((*colour)[1], COLOR_BLACK) << "equal draws: the room's creator is the master client";
    EXPECT_STREQ(ex_szPlayer2Flag, "US");
    EXPECT_EQ(ex_cPlayer2Class, 12);
    EXPECT_EQ(m_pManager->state(), ONLINE_STATE_MATCHING) << "the game is played in the room";
}

// The counterpart of the test above: here the manager opened the room, so the same equal draws
// give it white.
TEST_F(PhotonManagerTest, TheCreatorOfTheRoomPlaysWhiteOnEqualDraws)
{
    auto peer = peer_in_managers_room();
    ASSERT_TRUE(peer);
    answer_info_with_equal_draws(*peer);
    const auto colour = wait_for(MSG_COLOR, peer.get());
    ASSERT_TRUE(colour);
    EXPECT_EQ((*colour)[1], COLOR_WHITE);
}

TEST_F(PhotonManagerTest, AnOpponentsClassOffTheLadderAndAnOddCountryCodeNeverReachTheSharedState)
{
    auto peer = peer_in_managers_room();
    ASSERT_TRUE(peer);
    // Class 200 and a flag made of punctuation travel as ordinary bytes; they are replaced on
    // receipt, before the shared state is written.
    answer_info_with_equal_draws(*peer, 200, {'.', '/'});
    ASSERT_TRUE(wait_for(MSG_COLOR, peer.get()));
    EXPECT_EQ(ex_cPlayer2Class, CLASS_BOTTOM);
    EXPECT_STREQ(ex_szPlayer2Flag, "");
}

TEST_F(PhotonManagerTest, MovesPromotionsAndARematchTravelBothWays)
{
    auto peer = peer_in_managers_room();
    ASSERT_TRUE(peer);
    answer_info_with_equal_draws(*peer);
    ASSERT_TRUE(wait_for(MSG_COLOR, peer.get()));

    doPieceMove(1, 2, 3, 4);
    doPromotion(7);
    // Three events: the info, the move and the promotion. Having white, this side may move first,
    // which also gives the peer the right to the one move it sends below.
    ASSERT_TRUE(pump_until(*peer, [&] { return peer->events().size() == 3; }));
    EXPECT_EQ(received(*peer)[1], (std::vector<std::uint8_t>{'m', 1, 2, 3, 4}));
    EXPECT_EQ(received(*peer)[2], (std::vector<std::uint8_t>{'p', 7}));

    // Malformed contents and other event codes are dropped; the good move arrives.
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'m', 1, 2, 3}, 0));
    // Well formed, but sent under event code 1, while game messages use code 0.
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'m', 9, 9, 9, 9}, 1));
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'x', 1}, 0));
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'m', 6, 4, 4, 4}, 0));
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'p', 10}, 0));
    // The promotion was sent last, so once it is here the four events before it have been handled
    // as well. Only then does a count of one move prove that the others were dropped. It also
    // needs the good move before it, because a promotion without a move is refused.
    const auto promotion = wait_for(MSG_PROMOTION, peer.get());
    ASSERT_TRUE(promotion);
    EXPECT_EQ((*promotion)[1], 10);
    EXPECT_EQ(count_of(MSG_MOVE), 1);
    const auto move = wait_for(MSG_MOVE);
    // A message is always MESSAGE_SIZE bytes, so the byte after the four move values is 0.
    EXPECT_EQ(*move, (Message{MSG_MOVE, 6, 4, 4, 4, 0}));

    // A one-sided rematch waits; the peer's request, with a class off the
    // ladder, settles it as Class 18.
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 11;
    doRematchRequest();
    ASSERT_TRUE(pump_until(*peer, [&] { return peer->events().size() == 4; }));
    EXPECT_EQ(received(*peer)[3], (std::vector<std::uint8_t>{'s', 11}));
    // A message that must not come cannot be waited for, so the peer is served for 200 ms to give
    // a premature rematch time to show up.
    rooms::testing::pump_for({peer.get()}, 200ms);
    EXPECT_EQ(count_of(MSG_REMATCH), 0);
    ASSERT_TRUE(peer->m_Client.opRaiseEvent(std::vector<std::uint8_t>{'s', 40}, 0));
    const auto rematch = wait_for(MSG_REMATCH, peer.get());
    ASSERT_TRUE(rematch);
    EXPECT_EQ((*rematch)[1], CLASS_BOTTOM);
}

TEST_F(PhotonManagerTest, AnOpponentLeavingDuringTheInfoExchangeLeavesTheRoomOpenForTheNext)
{
    auto first = peer_in_managers_room();
    ASSERT_TRUE(first);
    // Waiting for the info makes sure the manager has already sent it when the peer leaves. The
    // peer never answers, so no colours are agreed and the manager keeps its room.
    ASSERT_TRUE(pump_until(*first, [&] { return !first->events().empty(); }));
    ASSERT_TRUE(first->m_Client.opLeaveRoom());
    ASSERT_TRUE(wait_for(MSG_OPPONENT_LEFT, first.get()));
    EXPECT_EQ(m_pManager->state(), ONLINE_STATE_MATCHING) << "still waiting in its room";

    auto second = make_peer();
    ASSERT_TRUE(second->m_Client.opJoinRandomRoom({}));
    // The second peer gets an info of its own as its first event, which shows that the exchange
    // started over and did not count the info sent to the first.
    answer_info_with_equal_draws(*second);
    const auto colour = wait_for(MSG_COLOR, second.get());
    ASSERT_TRUE(colour);
    EXPECT_EQ((*colour)[1], COLOR_WHITE) << "the manager made the room";
}

TEST_F(PhotonManagerTest, AnOpponentLeavingAGameEndsTheConnection)
{
    auto peer = peer_in_managers_room();
    ASSERT_TRUE(peer);
    answer_info_with_equal_draws(*peer);
    ASSERT_TRUE(wait_for(MSG_COLOR, peer.get()));
    // The only difference from the test above is that the colours are settled. Leaving now ends
    // the whole connection, but as a normal end: the state is CLOSED and no error is posted.
    ASSERT_TRUE(peer->m_Client.opLeaveRoom());
    ASSERT_TRUE(wait_for(MSG_OPPONENT_LEFT, peer.get()));
    wait_until_closed();
    EXPECT_FALSE(PhotonManager::isThreadRunning());
    EXPECT_EQ(m_pManager->state(), ONLINE_STATE_CLOSED);
    EXPECT_EQ(count_of(MSG_ERROR), 0);
}

TEST_F(PhotonManagerTest, ASendWithoutAConnectionPostsAnError)
{
    // The manager exists but was never connected. The error is posted by the call itself, so it
    // can be counted at once without waiting.
    doPieceMove(1, 1, 2, 2);
    EXPECT_EQ(count_of(MSG_ERROR), 1);
}

TEST_F(PhotonManagerTest, GoingToTheBackgroundEndsTheConnectionWhileWaitingAndWhilePlaying)
{
    for (const bool bPlaying : {false, true}) {
        SCOPED_TRACE(bPlaying ? "playing" : "waiting in its room");
        // Both rounds use the same manager and list; without this, the second round would find the
        // first one's messages and not wait for its own.
        m_vMessages.clear();
        m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, MATCH_ANY_CLASS);
        ASSERT_TRUE(wait_for(MSG_MATCHED));
        std::unique_ptr<TestPlayer> peer;
        if (bPlaying) {
            peer = make_peer();
            ASSERT_TRUE(pump_until(*peer, [&] { return m_Service.room_count() == 1; }));
            ASSERT_TRUE(peer->m_Client.opJoinRandomRoom({}));
            answer_info_with_equal_draws(*peer);
            ASSERT_TRUE(wait_for(MSG_COLOR, peer.get()));
        }
        doMultiPlayDelayEnd();
        ASSERT_TRUE(wait_for(MSG_ERROR, peer.get()));
        wait_until_closed();
        EXPECT_FALSE(PhotonManager::isThreadRunning());
        if (peer) {
            EXPECT_TRUE(pump_until(*peer, [&] { return !peer->lines_starting("left").empty(); }))
                << "the opponent is told";
        }
        // While playing, the peer is still in the room and keeps it alive. While waiting, the
        // manager was the only member, so the room goes with it.
        EXPECT_EQ(m_Service.room_count(), bPlaying ? 1u : 0u);
    }
}

TEST_F(PhotonManagerTest, CancellingWhileConnectingEndsTheThreadAndAllowsANewConnection)
{
    auto held = std::make_shared<rooms::testing::HeldConnector>(rooms::make_in_process_connector(m_Service));
    rooms::set_default_connector(held);
    // Declared outside the block so that the hold is released before the thread is joined. Even if
    // an assertion leaves the block early, the hold ends first and the destructor's join can
    // finish.
    std::jthread cancel;
    {
        // The service thread stays inside its connect until the hold ends.
        const auto hold = held->hold();
        m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, 9);
        ASSERT_TRUE(held->wait_until_held());
        // The cancel waits there for the client the service thread holds.
        cancel = std::jthread([] { doMultiPlayEnd(); });
        // The state turns to LEAVING before the cancel blocks, so this is the sign that the other
        // thread has really started to cancel. Connecting any earlier could miss the case being
        // tested.
        ASSERT_TRUE(wait_until([&] { return m_pManager->state() == ONLINE_STATE_LEAVING; }));
        m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, 9);
        EXPECT_EQ(count_of(MSG_ERROR), 1) << "the first connection's thread was still ending";
    }
    // Returns only because the hold ended with the block and the service thread let go of the
    // client.
    cancel.join();
    wait_until_closed();
    ASSERT_FALSE(PhotonManager::isThreadRunning());
    m_vMessages.clear();
    m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, 9);
    EXPECT_TRUE(wait_for(MSG_MATCHED));
    EXPECT_EQ(count_of(MSG_ERROR), 0);
}

TEST_F(PhotonManagerTest, AnUnreachableServiceEndsInAnError)
{
    // Replaces the in-process connector of SetUp() with a real TCP one aimed at a local port where
    // no service is expected. TearDown() puts the saved connector back.
    rooms::set_default_connector(rooms::make_tcp_connector({rooms::Endpoint{"127.0.0.1", 1}}));
    m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, 9);
    EXPECT_TRUE(wait_for(MSG_ERROR));
    wait_until_closed();
    EXPECT_FALSE(PhotonManager::isThreadRunning());
    EXPECT_EQ(count_of(MSG_MATCHED), 0);
}

TEST_F(PhotonManagerTest, ClosingTheInstanceUnderARunningConnectionStopsItsThreadFirst)
{
    m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, MATCH_ANY_CLASS);
    ASSERT_TRUE(wait_for(MSG_MATCHED));
    PhotonManager::closeInstance();
    wait_until_closed();
    EXPECT_FALSE(PhotonManager::isThreadRunning());
    // Unlike a manager that exists without a connection, which posts an error, a bridge without a
    // session drops the move silently.
    doPieceMove(1, 1, 2, 2);
    EXPECT_EQ(count_of(MSG_ERROR), 0) << "the bridge has no session once the manager is gone";
    // A new manager connects afresh.
    m_pManager = PhotonManager::getInstance();
    m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, MATCH_ANY_CLASS);
    EXPECT_TRUE(wait_for(MSG_MATCHED));
}

}  // namespace
