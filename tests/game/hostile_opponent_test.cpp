// A hasty or hostile opponent against the real game screen and connection
// manager, through the in-process room service: whatever it sends, or
// however it leaves, the board shows the game that was played, the result
// is booked once in the save files and the record keeps every ply.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/message_queue.h"
#include "bridge/online_session.h"
#include "engine/core/button.h"
#include "game/popups/game_popup_tags.h"
#include "game_fixture.h"
#include "online/photon_manager.h"
#include "room_test_support.h"
#include "rooms/connector.h"
#include "rooms/memory_service.h"
#include "state/gibo_files.h"
#include "state/pending_loss.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t MOVE = 'm';
constexpr std::uint8_t TIME_OUT = 122;
constexpr auto kPatience = 5s;
// Two thirds of a move's clock: waiting on the opponent never runs it out.
constexpr int kPatientFrames = static_cast<int>(MOVE_SECONDS * 2 / 3 * FRAMES_PER_SECOND);

// The moves of the fool's mate, white (this side) at the bottom; the
// opponent's are written as this side's screen reads them.
constexpr Move kF3{6, 5, 5, 5};
constexpr Move kG4{6, 6, 4, 6};
const Bytes kE5{MOVE, 1, 4, 3, 4};
const Bytes kQh4Mate{MOVE, 0, 3, 4, 7};

// Public throughout: the table's scripts act on it.
class HostileOpponentTest : public GameSceneTest {
public:
    using GameSceneTest::game;
    using GameSceneTest::play;
    using GameSceneTest::settle;
    using GameSceneTest::sprite_at;
    using GameSceneTest::step_frames;
    using GameSceneTest::tap_square;

    HostileOpponentTest()
    {
        m_pPreviousConnector = rooms::set_default_connector(rooms::make_in_process_connector(m_Service));
        m_pManager = PhotonManager::getInstance();
        setOnlineSession(m_pManager);
    }

    ~HostileOpponentTest() override
    {
        PhotonManager::closeInstance();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (PhotonManager::isThreadRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        rooms::set_default_connector(m_pPreviousConnector);
    }

    // This side searches, the opponent joins its room and answers its info
    // with the same draws, so this side (the room's creator) plays white;
    // then the game screen opens as the menu would open it.
    bool meet()
    {
        m_pManager->connectPhotonSvr(onlineAppId(), ONLINE_APP_VERSION, MATCH_ANY_CLASS);
        m_pPeer = std::make_unique<rooms::testing::TestPlayer>(rooms::make_in_process_connector(m_Service),
                                                                onlineAppId(), ONLINE_APP_VERSION);
        if (!rooms::testing::connect(*m_pPeer, "opponent"))
            return false;
        if (!rooms::testing::pump_until({m_pPeer.get()}, [&] { return m_Service.room_count() == 1; }) ||
            !m_pPeer->m_Client.opJoinRandomRoom({}))
            return false;
        if (!rooms::testing::pump_until({m_pPeer.get()}, [&] { return !m_pPeer->events().empty(); }))
            return false;
        const Bytes info = m_pPeer->events().front().second;
        send({'c', 'U', 'S', 12, info.at(4), info.at(5)});
        if (!wait_for_colour())
            return false;
        start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        return true;
    }

    bool wait_for_colour()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            m_pPeer->m_Client.service();
            if (getCommonMsgCnt() > 0) {
                getCommonMsg();
                if (ex_cMsg[0] == MSG_COLOR)
                    return ex_cMsg[1] == COLOR_WHITE;
                continue;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void send(const Bytes& content) { ASSERT_TRUE(m_pPeer->m_Client.opRaiseEvent(content, ROOM_EVENT_CODE)); }
    void send_times(const Bytes& content, int times)
    {
        for (int i = 0; i < times; ++i)
            send(content);
    }
    void leave() { ASSERT_TRUE(m_pPeer->m_Client.opLeaveRoom()); }

    // Steps frames (at most `frames`, with the opponent served and a
    // millisecond between them for the service thread) until `done` holds.
    // The default leaves a loaded machine's service thread more than a
    // second of real time to hand a message over.
    bool step_until(const std::function<bool()>& done, int frames = kPatientFrames)
    {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            m_pPeer->m_Client.service();
            step_frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    // The opponent's move has been played and the turn is this side's again.
    bool my_turn_after_plies(int plies)
    {
        return step_until([&] {
            settle();
            return game().m_cGiboCount == plies && game().m_cTurn == COLOR_WHITE && !game().m_bBusy;
        });
    }

    bool decided() { return step_until([&] { settle(); return !game().m_bOnlinePlaying; }); }

    // Saves the record into slot 0 and reads it back.
    int saved_plies()
    {
        game().gibo_save_proc(0);
        return giboRead(0) ? ex_ucGibo[GIBO_PLY_COUNT_BYTE] : -1;
    }

    // The booked counters as the statistics file holds them.
    struct Booked {
        int wins;
        int losses;
        int draws;
    };
    static Booked booked_on_disk()
    {
        const Booked inMemory{ex_nPlayer1Win, ex_nPlayer1Lose, ex_nPlayer1Draw};
        EXPECT_TRUE(infoGameRead());
        const Booked onDisk{ex_nPlayer1Win, ex_nPlayer1Lose, ex_nPlayer1Draw};
        EXPECT_EQ(onDisk.wins, inMemory.wins);
        EXPECT_EQ(onDisk.losses, inMemory.losses);
        EXPECT_EQ(onDisk.draws, inMemory.draws);
        return onDisk;
    }

    bool pending_mark_exists() const { return std::filesystem::exists(m_Directory / PENDING_LOSS_FILE_NAME); }

    void press_rematch()
    {
        auto button = engine::Button::create("");
        button->set_tag(POPUP_TAG_REMATCH);
        game().cb_popupbtn_touched(*button);
    }

    // Waits, without a frame, until the manager has queued a message.
    static bool wait_for_queued_message()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (getCommonMsgCnt() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return getCommonMsgCnt() > 0;
    }

    // Puts `type` on (row, col) of the engine's board and the screen's, or
    // empties the square for chess::kEmpty.
    void place(int row, int col, int type)
    {
        const int colour = type == chess::kEmpty ? chess::kNoColor : (type >= chess::kBlack ? chess::kBlack : chess::kWhite);
        game().m_pChess->m_pan[row][col].set(type, colour);
        g_pan[row][col].set(type, colour);
    }

    rooms::MemoryService m_Service;
    std::shared_ptr<rooms::Connector> m_pPreviousConnector;
    PhotonManager* m_pManager = nullptr;
    std::unique_ptr<rooms::testing::TestPlayer> m_pPeer;
};

// f3, e5, g4: the opponent is to mate.
void open_to_the_mate(HostileOpponentTest& test);

struct Behaviour {
    const char* szName;
    std::function<void(HostileOpponentTest&)> act;
    int wins;
    int losses;
    int plies;
    // The square that must hold a piece of `type` afterwards.
    Move square;
    int type;
};

TEST_F(HostileOpponentTest, NothingTheOpponentSendsOrDoesFreezesOrFalsifiesTheGame)
{
    const Behaviour behaviours[] = {
        {"junk of every size, then the real reply",
         [](HostileOpponentTest& t) {
             t.play(kF3);
             t.send_times(Bytes(8000, MOVE), 300);
             t.send_times(Bytes{MOVE, 1, 4}, 300);
             t.send_times(Bytes{'z', 1, 2, 3, 4}, 300);
             t.send_times(Bytes{'c', 'X', 'X', 1, 0, 0}, 300);
             t.send(kE5);
             EXPECT_TRUE(t.my_turn_after_plies(2)) << "the real move is not held up behind the junk";
         },
         0, 0, 2, {3, 4, 0, 0}, chess::kBlack + chess::kPawn},
        {"a flood of copies of its reply, then the mate",
         [](HostileOpponentTest& t) {
             t.play(kF3);
             t.send_times(kE5, 200);
             EXPECT_TRUE(t.my_turn_after_plies(2));
             t.play(kG4);
             t.send(kQh4Mate);
             EXPECT_TRUE(t.decided());
         },
         0, 1, 4, {4, 7, 0, 0}, chess::kBlack + chess::kQueen},
        {"a move before this side's first",
         [](HostileOpponentTest& t) {
             t.send(kE5);
             t.step_frames(30);
             EXPECT_EQ(t.game().m_cGiboCount, 0);
             t.play(kF3);
             t.send(kE5);
             EXPECT_TRUE(t.my_turn_after_plies(2));
         },
         0, 0, 2, {3, 4, 0, 0}, chess::kBlack + chess::kPawn},
        {"its reply twice while the first copy is shown, then the mate",
         [](HostileOpponentTest& t) {
             t.play(kF3);
             t.send(kE5);
             t.send(kE5);
             EXPECT_TRUE(t.my_turn_after_plies(2));
             t.play(kG4);
             t.send(kQh4Mate);
             EXPECT_TRUE(t.decided()) << "the duplicate did not take the mate's place";
         },
         0, 1, 4, {4, 7, 0, 0}, chess::kBlack + chess::kQueen},
        {"the mating move and its departure at once",
         [](HostileOpponentTest& t) {
             open_to_the_mate(t);
             t.send(kQh4Mate);
             t.leave();
             EXPECT_TRUE(t.decided());
         },
         0, 1, 4, {4, 7, 0, 0}, chess::kBlack + chess::kQueen},
        {"the mating move, and its departure while the queen still moves",
         [](HostileOpponentTest& t) {
             open_to_the_mate(t);
             t.send(kQh4Mate);
             EXPECT_TRUE(t.step_until([&] { return t.game().m_cGiboCount == 4; }));
             t.step_frames(9);
             t.leave();
             EXPECT_TRUE(t.decided());
         },
         0, 1, 4, {4, 7, 0, 0}, chess::kBlack + chess::kQueen},
        {"a departure before any move",
         [](HostileOpponentTest& t) {
             t.leave();
             EXPECT_TRUE(t.decided());
         },
         1, 0, 0, {6, 5, 0, 0}, chess::kWhite + chess::kPawn},
        {"a departure while this side's move is shown",
         [](HostileOpponentTest& t) {
             t.tap_square(kF3.fromRow, kF3.fromCol);
             t.tap_square(kF3.toRow, kF3.toCol);
             t.leave();
             EXPECT_TRUE(t.decided());
         },
         1, 0, 1, {5, 5, 0, 0}, chess::kWhite + chess::kPawn},
        {"its time-out right behind its move",
         [](HostileOpponentTest& t) {
             t.play(kF3);
             t.send(kE5);
             t.send({MOVE, TIME_OUT, TIME_OUT, TIME_OUT, TIME_OUT});
             EXPECT_TRUE(t.step_until([&] {
                 return t.game().m_cResult != RESULT_NONE && t.game().m_cTurn == COLOR_WHITE;
             }));
             // Decided, the game takes no move of this side's, sent or recorded.
             t.tap_square(6, 4);
             t.tap_square(4, 4);
             EXPECT_TRUE(t.decided());
             EXPECT_EQ(t.game().m_cResult, RESULT_TIME_WIN);
             EXPECT_EQ(t.sprite_at(4, 4), nullptr);
         },
         1, 0, 3, {3, 4, 0, 0}, chess::kBlack + chess::kPawn},
        {"a move of this side's just after the opponent left",
         [](HostileOpponentTest& t) {
             t.leave();
             // The notice is queued but not yet taken when the move is made.
             EXPECT_TRUE(HostileOpponentTest::wait_for_queued_message());
             t.tap_square(kF3.fromRow, kF3.fromCol);
             t.tap_square(kF3.toRow, kF3.toCol);
             EXPECT_TRUE(t.decided());
             t.step_until([] { return false; }, 30);
             EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_OPP_LEAVE) << "not replaced by the error";
             EXPECT_EQ(BasePopup::getPopupCount(), 1);
         },
         1, 0, 1, {5, 5, 0, 0}, chess::kWhite + chess::kPawn},
        {"a rematch request during the game, then its departure after the mate",
         [](HostileOpponentTest& t) {
             t.play(kF3);
             t.send({'s', 5});
             t.send({'s', 5});
             t.send(kE5);
             EXPECT_TRUE(t.my_turn_after_plies(2));
             t.play(kG4);
             t.send(kQh4Mate);
             EXPECT_TRUE(t.decided());
             t.press_rematch();
             t.step_until([] { return false; }, 60);
             EXPECT_TRUE(t.game().m_pWaitBack->is_visible()) << "the stale request started nothing";
             EXPECT_FALSE(t.game().m_bOnlinePlaying);
             t.leave();
             t.step_until([] { return BasePopup::getTopPopupType() == POPUP_KIND_MULTI_OPP_LEAVE; });
         },
         0, 1, 4, {4, 7, 0, 0}, chess::kBlack + chess::kQueen},
        {"its time-out while its promotion choice is open",
         [](HostileOpponentTest& t) {
             // Black's a-pawn one step from promoting, on white's emptied a-file corner.
             t.place(7, 0, chess::kEmpty);
             t.place(1, 0, chess::kEmpty);
             t.place(6, 0, chess::kBlack + chess::kPawn);
             t.game().draw_gimul();
             t.play({6, 7, 5, 7});
             t.send({MOVE, 6, 0, 7, 0});
             EXPECT_TRUE(t.step_until([] { return BasePopup::getTopPopupType() == POPUP_KIND_PROMOTION; }));
             t.send({MOVE, TIME_OUT, TIME_OUT, TIME_OUT, TIME_OUT});
             EXPECT_TRUE(t.decided());
             EXPECT_EQ(t.game().m_cGiboCol[2], GIBO_TIME_OUT_WIN);
         },
         1, 0, 3, {7, 0, 0, 0}, chess::kBlack + chess::kPawn},
        {"this side's time-out while its promotion choice is open",
         [](HostileOpponentTest& t) {
             t.place(0, 0, chess::kEmpty);
             t.place(6, 0, chess::kEmpty);
             t.place(1, 0, chess::kWhite + chess::kPawn);
             t.game().draw_gimul();
             t.play({1, 0, 0, 0});
             ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PROMOTION);
             // 30 s and the choice's 10 s bonus: the clock runs out with the choice still open.
             EXPECT_TRUE(t.step_until([&] { return t.game().m_cResult != RESULT_NONE; }, 45 * 60));
             EXPECT_TRUE(t.decided());
             EXPECT_EQ(t.game().m_cResult, RESULT_TIME_LOSE);
             EXPECT_EQ(t.game().m_cGiboCol[1], GIBO_TIME_OUT_LOSE);
         },
         0, 1, 2, {0, 0, 0, 0}, chess::kWhite + chess::kPawn},
    };
    for (const Behaviour& behaviour : behaviours) {
        SCOPED_TRACE(behaviour.szName);
        m_pPeer.reset();
        PhotonManager::closeInstance();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (PhotonManager::isThreadRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        m_pManager = PhotonManager::getInstance();
        setOnlineSession(m_pManager);
        ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = 0;
        ASSERT_TRUE(fillSavePath(g_strGameInfoName, GAME_INFO_FILE_NAME) && infoGameWrite());
        clearCommonMsg();
        BasePopup::clearPopupList();
        ASSERT_TRUE(meet());
        EXPECT_TRUE(pending_mark_exists()) << "a game in progress is marked";

        behaviour.act(*this);

        const GimulSprite* pPiece = sprite_at(behaviour.square.fromRow, behaviour.square.fromCol);
        EXPECT_EQ(pPiece ? pPiece->m_cType : -1, behaviour.type)
            << "plies " << int(game().m_cGiboCount) << " result " << int(game().m_cResult);
        const Booked booked = booked_on_disk();
        EXPECT_EQ(booked.wins, behaviour.wins);
        EXPECT_EQ(booked.losses, behaviour.losses);
        EXPECT_EQ(booked.draws, 0);
        const bool bBooked = behaviour.wins + behaviour.losses > 0;
        EXPECT_EQ(pending_mark_exists(), !bBooked);
        EXPECT_EQ(saved_plies(), behaviour.plies);
    }
}

void open_to_the_mate(HostileOpponentTest& test)
{
    test.play(kF3);
    test.send(kE5);
    EXPECT_TRUE(test.my_turn_after_plies(2));
    test.play(kG4);
}

}  // namespace
}  // namespace game_testing
