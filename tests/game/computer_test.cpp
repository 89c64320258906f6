// Against the computer: the worker's handshake, its 2-second delay, and
// resets while a search runs.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "chess/fen.h"
#include "engine/services/background_work.h"
#include "game/popups/game_popup_tags.h"
#include "game_fixture.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

class ComputerTest : public GameSceneTest {
protected:
    // Steps until the computer has been asked to search; returns the frames it took.
    int frames_until_search()
    {
        int frames = 0;
        while (!search_asked() && frames < 1000) {
            step_frames(1);
            ++frames;
        }
        return frames;
    }

    // Waits for the worker to start, then stops it: a search asked for
    // afterwards stays asked for.
    static void stop_worker(GameScene& scene)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (scene.m_cAiThread.load() != AI_THREAD_RUNNING && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(scene.m_cAiThread.load(), AI_THREAD_RUNNING);
        scene.m_cAiThread.store(AI_THREAD_STOP_REQUESTED);
        while (scene.m_cAiThread.load() != AI_THREAD_STOPPED && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(scene.m_cAiThread.load(), AI_THREAD_STOPPED);
    }
};

TEST_F(ComputerTest, ComputerMovesTwoSecondsAfterTheTurnChange)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scene.m_cAiThread.load() != AI_THREAD_RUNNING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(scene.m_cAiThread.load(), AI_THREAD_RUNNING);
    play({6, 4, 4, 4});
    ASSERT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled() && scene.onTouchBegan({}));

    const int frames = frames_until_search();
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 121);
    let_computer_move();
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    EXPECT_EQ(scene.m_cGiboCount, 2);
    EXPECT_EQ(count_sound("snd/12_moved.ogg"), 2);
    EXPECT_EQ(visible_piece_count(), 32);
}

TEST_F(ComputerTest, ComputerOpensWhenPlayer1IsBlack)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_BLACK);
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
    let_computer_move();
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
    // With one ply recorded the undo button cannot spend an item.
    EXPECT_FALSE(scene.m_pUndoBtn->is_enabled());
}

TEST_F(ComputerTest, DelayCountsOnlyFramesThatAreNotBusy)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    play({6, 4, 4, 4});
    step_seconds(1.0f);
    director().back_key();
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    step_seconds(5.0f);
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    director().back_key();
    ASSERT_EQ(BasePopup::getPopupCount(), 0);
    const int frames = frames_until_search();
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
}

TEST_F(ComputerTest, ComputerClockRunsWhileItSearchesAndIsHeldShortOfTheEnd)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    stop_worker(scene);
    play({6, 4, 4, 4});
    frames_until_search();
    ASSERT_EQ(scene.m_cAiState.load(), AI_STATE_SEARCH);
    const float asked = scene.m_fMoveTime;
    EXPECT_NEAR(asked, AI_DELAY_SECONDS, 0.05f);
    step_seconds(1.0f);
    EXPECT_NEAR(scene.m_fMoveTime, asked + 1.0f, 0.05f);
    EXPECT_LT(scene.m_pOppTimeGauge->texture_rect().size.width, 720 * (30 - asked) / 30);

    step_seconds(30.0f);
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    EXPECT_GE(scene.m_fMoveTime, HELD_OPPONENT_SECONDS);
    EXPECT_LT(scene.m_fMoveTime, MOVE_SECONDS);
    EXPECT_TRUE(scene.m_bTimeWarn);
}

TEST_F(ComputerTest, SearchCountsAsBackgroundWorkUntilItsMoveIsTaken)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    const int before = engine::background_work_in_progress();
    play({6, 4, 4, 4});
    frames_until_search();
    EXPECT_EQ(engine::background_work_in_progress(), before + 1);
    let_computer_move();
    EXPECT_EQ(engine::background_work_in_progress(), before);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
}

// The pause popup can be opened on the computer's turn (the back key stays
// live), and closing it enables the undo button: an undo can meet a search.
TEST_F(ComputerTest, UndoDuringASearchDiscardsItsResult)
{
    // The top level searches long enough to be still at work at the undo.
    ex_cAiLevel = 4;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    play({6, 4, 4, 4});
    let_computer_move();
    play({6, 3, 4, 3});
    frames_until_search();
    ASSERT_TRUE(search_asked());
    scene.undo_proc(scene.m_cGiboCount - 2);

    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    // The position is the one after 1. e4: the d-pawn is home again.
    EXPECT_NE(sprite_at(6, 3), nullptr);
    EXPECT_EQ(sprite_at(4, 3), nullptr);
    // Taken back to the computer's turn, it is armed again and moves once.
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    let_computer_move();
    EXPECT_EQ(scene.m_cGiboCount, 2);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    EXPECT_EQ(visible_piece_count(), 32);
}

// The screen under a popup takes no touches: the computer's move landing
// while the pause popup is open hands the board to player 1 only when the
// popup closes.
TEST_F(ComputerTest, TheComputersMoveLandingUnderThePausePopupLeavesTheBoardShut)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    play({6, 4, 4, 4});
    frames_until_search();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scene.m_cAiState.load() == AI_STATE_SEARCH && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(scene.m_cAiState.load(), AI_STATE_MOVE_READY);
    // The computer's piece starts moving, and the back key opens the pause popup.
    step_frames(1);
    director().back_key();
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    step_seconds(1.0f);

    ASSERT_EQ(scene.m_cTurn, COLOR_WHITE);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    EXPECT_FALSE(scene.m_pMenu->is_enabled());
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
    EXPECT_TRUE(scene.m_bBusy);

    ASSERT_TRUE(tap_button(POPUP_TAG_CLOSE));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
    EXPECT_FALSE(scene.m_bBusy);
}

TEST_F(ComputerTest, RetryDuringASearchStartsCleanWithThePlayerToMove)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    play({6, 4, 4, 4});
    frames_until_search();
    director().back_key();
    ASSERT_TRUE(tap_button(89));
    ASSERT_TRUE(tap_button(0));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_IDLE);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    step_seconds(3.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    step_frames(2);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    EXPECT_NE(sprite_at(6, 4), nullptr);
}

TEST_F(ComputerTest, LeavingDuringASearchStopsTheWorkerBeforeTheScreenGoes)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    play({6, 4, 4, 4});
    frames_until_search();
    scene.pre_replaceScene();
    EXPECT_NE(scene.m_cAiThread.load(), AI_THREAD_RUNNING);
    step_seconds(0.2f);
    // The screen (and with it the engine) is gone; the worker was joined.
    EXPECT_TRUE(on_menu());
}

// The computer (black, at the top) has taken 12 pieces and keeps its army:
// its slowest kind of search, 7 plies and at levels below 5 8 after a capture.
constexpr const char* SLOWEST_SEARCH_FEN = "r4rk1/pppq1ppp/2nbbn2/8/3B4/8/3Q4/R3K3 b Q - 0 1";

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// How long the slowest search takes on its own, on the same machine and build.
double slowest_search_ms()
{
    MChess chess;
    chess::set_fen(chess, SLOWEST_SEARCH_FEN, chess::kWhite);
    const auto start = std::chrono::steady_clock::now();
    chess.play_ai(0);
    return milliseconds_since(start);
}

// Each way of resetting or leaving the board while the slowest search runs
// calls the search off: the tap and the frame after it take a few
// milliseconds, never the search's own time (they once took all of it).
TEST_F(ComputerTest, ResetsAndLeavingCallOffTheSlowestSearchAtOnce)
{
    struct Case {
        const char* m_szName;
        // Leaving does not wait for the worker at all; the screen's end joins it.
        bool m_bLeaves;
        std::function<void(GameScene&)> m_Action;
    };
    const Case cases[] = {
        {"retry", false, [this](GameScene&) {
             director().back_key();
             ASSERT_TRUE(tap_button(POPUP_TAG_RETRY));
             ASSERT_TRUE(tap_button(POPUP_TAG_YES));
         }},
        {"menu", true, [this](GameScene&) {
             director().back_key();
             ASSERT_TRUE(tap_button(POPUP_TAG_MAIN));
             ASSERT_TRUE(tap_button(POPUP_TAG_YES));
         }},
        {"undo", false, [](GameScene& scene) { scene.undo_proc(scene.m_cGiboCount - 1); }},
        {"leaving", true, [](GameScene& scene) { scene.pre_replaceScene(); }},
    };
    const double searchMs = slowest_search_ms();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szName);
        ex_cAiLevel = 0;
        GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
        play({6, 4, 4, 4});
        chess::set_fen(*scene.m_pChess, SLOWEST_SEARCH_FEN, chess::kWhite);
        frames_until_search();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!scene.is_ai_searching() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(scene.is_ai_searching());

        const auto tap = std::chrono::steady_clock::now();
        test.m_Action(scene);
        step_frames(1);
        const double tapToFrameMs = milliseconds_since(tap);
        RecordProperty(std::string(test.m_szName) + "_tap_to_frame_ms", std::to_string(tapToFrameMs));
        RecordProperty("search_alone_ms", std::to_string(searchMs));
        EXPECT_LT(tapToFrameMs, searchMs / 2) << "the search alone takes " << searchMs << " ms";
        if (!test.m_bLeaves) {
            EXPECT_FALSE(scene.is_ai_searching());
            continue;
        }
        const auto leave = std::chrono::steady_clock::now();
        step_seconds(0.2f);
        EXPECT_TRUE(on_menu());
        EXPECT_LT(milliseconds_since(leave), searchMs / 2);
    }
}

TEST_F(ComputerTest, ComputerPromotesToAQueen)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    // Hand the computer a pawn on the seventh row: play its moves ourselves.
    scene.m_cTurn = COLOR_BLACK;
    scene.m_cMoveState = MOVE_STATE_PROMOTION;
    MChess& chess = *scene.m_pChess;
    chess.find_all_move(nullptr, nullptr, 1, 0, nullptr, 0);
    ASSERT_TRUE(chess.is_move(1, 0, 3, 0));
    chess.set_move(1, 0, 3, 0);
    scene.draw_gimul();
    // Pretend the pawn just reached the last row: the continuation chooses.
    chess.m_nLastToRow = 3;
    chess.m_nLastToCol = 0;
    chess.m_bPromote = 1;
    scene.update_spine_proc();
    const GimulSprite* pQueen = sprite_at(3, 0);
    ASSERT_NE(pQueen, nullptr);
    EXPECT_EQ(pQueen->m_cType, 7);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

}  // namespace
}  // namespace game_testing
