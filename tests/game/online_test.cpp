// Online play as far as the game screen goes: messages from the common
// queue, what is sent, and messages that must never reach the board.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bridge/message_queue.h"
#include "engine/core/button.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "game_fixture.h"
#include "state/gibo_files.h"
#include "state/pending_loss.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

// A move message holds the kind, then from row, from column, to row and to column. The receiver
// plays these squares as they stand, because the sender has already turned them to the receiver's
// side of the board.
constexpr int MOVE = 'm';
// A promotion message holds the kind and one value, the type of the chosen piece, such as 3 for a
// bishop.
constexpr int PROMOTION = 'p';

class OnlineTest : public GameSceneTest {
protected:
    // The online result popup's buttons, pressed without the popup.
    static void press_popup_button(GameScene& scene, int tag)
    {
        // The handler is called directly with a button that carries nothing but its tag, so the
        // tag alone has to select the action.
        auto button = engine::Button::create("");
        button->set_tag(tag);
        scene.cb_popupbtn_touched(*button);
    }

    // Player 1 black: the opponent (white) moves first.
    GameScene& start_as_black() { return start(PLAY_TYPE_ONLINE, COLOR_BLACK); }

    // Steps the frames in which the scene reads the queue, then lets whatever the message started
    // run out, so that the checks see a board at rest.
    void take_messages(int frames = 2)
    {
        step_frames(frames);
        settle();
    }
};

// Both players see their own pieces at the bottom, so a square is sent as (7 - row, 7 - column).
// The move (6, 4) to (4, 4) therefore leaves as (1, 3) to (3, 3).
TEST_F(OnlineTest, TouchedMoveIsSentMirrored)
{
    start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    play({6, 4, 4, 4});
    ASSERT_EQ(m_Session.vMoves.size(), 1u);
    const Move sent = m_Session.vMoves[0];
    EXPECT_EQ(sent.fromRow, 1);
    EXPECT_EQ(sent.fromCol, 3);
    EXPECT_EQ(sent.toRow, 3);
    EXPECT_EQ(sent.toCol, 3);
}

TEST_F(OnlineTest, OpponentMoveFromTheQueueIsPlayedAndRecorded)
{
    GameScene& scene = start_as_black();
    EXPECT_EQ(host_calls("doAllAdOff").size(), 1u);
    // An online game has no menu, so code shared with the other play types has to cope with a null
    // m_pMenu.
    EXPECT_EQ(scene.m_pMenu, nullptr);
    // White's king pawn, seen from black's side: (1, 3) to (3, 3).
    post_message({MOVE, 1, 3, 3, 3});
    take_messages();
    EXPECT_NE(sprite_at(3, 3), nullptr);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
}

// A message from the other side is checked against the board and the state of the game before it
// has any effect. The table covers wrong squares, wrong pieces, values off the 0-7 board and kinds
// that do not fit the moment.
TEST_F(OnlineTest, RejectedAndMalformedMessagesNeverReachTheBoard)
{
    struct Case {
        const char* name;
        std::initializer_list<int> message;
    };
    const Case cases[] = {
        {"illegal move", {MOVE, 1, 3, 4, 3}},
        {"player 1's own piece", {MOVE, 6, 3, 4, 3}},
        {"empty square", {MOVE, 3, 3, 4, 3}},
        {"row out of range", {MOVE, 8, 3, 3, 3}},
        {"negative column", {MOVE, 1, -1, 3, 3}},
        {"far out of range", {MOVE, 100, 100, 100, 100}},
        {"time-out marker in the wrong byte", {MOVE, 1, 122, 3, 3}},
        {"promotion with nothing to promote", {PROMOTION, 1}},
        {"promotion to a king", {PROMOTION, 0}},
        {"promotion out of range", {PROMOTION, 99}},
        {"rematch nobody asked for", {'s', 5}},
        {"unknown kind", {'z', 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for every case keeps one message from hiding or causing the failure of the
        // next.
        GameScene& scene = start_as_black();
        post_message(c.message);
        take_messages();
        EXPECT_EQ(scene.m_cGiboCount, 0);
        EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
        EXPECT_EQ(visible_piece_count(), 32);
        EXPECT_EQ(scene.m_cResult, RESULT_NONE);
        // A rejected message is still taken off the queue; left there, it could hold up those
        // behind it.
        EXPECT_EQ(getCommonMsgCnt(), 0);
    }
}

// The value 122 in the from-row place is no square but says that the opponent ran out of time. It
// is recorded as an entry of its own, so the count becomes 1 although no piece has moved.
TEST_F(OnlineTest, OpponentTimeOutWinsOnTime)
{
    GameScene& scene = start_as_black();
    post_message({MOVE, 122, 0, 0, 0});
    take_messages(1);
    EXPECT_EQ(scene.m_cResult, RESULT_TIME_WIN);
    EXPECT_EQ(scene.m_cGiboCol[0], GIBO_TIME_OUT_WIN);
    EXPECT_EQ(scene.m_cGiboCount, 1);
    EXPECT_EQ(count_sound("snd/09_overTime.ogg"), 1);
}

TEST_F(OnlineTest, AnswerThatArrivesDuringOwnMoveWaitsForTheTurn)
{
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    tap_square(6, 4);
    tap_square(4, 4);
    // Black's reply arrives while the white pawn is still moving.
    post_message({MOVE, 1, 3, 3, 3});
    // One frame is enough to take the reply off the queue, but the pawn is still on its way, so
    // the move is held instead of being played on an unfinished position.
    step_frames(1);
    EXPECT_TRUE(scene.m_bHeldMove);
    settle();
    take_messages();
    EXPECT_NE(sprite_at(3, 3), nullptr);
    // Two plies, the player's own and the held reply: the reply was neither lost nor played twice.
    EXPECT_EQ(scene.m_cGiboCount, 2);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
}

TEST_F(OnlineTest, OpponentPromotionWaitsForItsPopupAndClosesIt)
{
    GameScene& scene = start_as_black();
    // The position is set up by hand in both the scene's board and g_pan, which must agree, and
    // the pieces are then redrawn from it. White comes down the board here, so a step from row 6
    // to row 7 promotes.
    MChess& chess = *scene.m_pChess;
    // Move white's a-pawn one step from promoting, with room on black's back row.
    for (const auto& [row, col] : {std::pair{7, 0}, std::pair{1, 0}}) {
        chess.m_pan[row][col].set(chess::kEmpty, chess::kNoColor);
        g_pan[row][col].set(chess::kEmpty, chess::kNoColor);
    }
    chess.m_pan[6][0].set(chess::kWhite + chess::kPawn, chess::kWhite);
    g_pan[6][0].set(chess::kWhite + chess::kPawn, chess::kWhite);
    scene.draw_gimul();
    post_message({MOVE, 6, 0, 7, 0});
    post_message({PROMOTION, 3});
    step_frames(3);
    // The choice came before the popup: it is kept.
    EXPECT_EQ(scene.m_cHeldPromotion, 3);
    // The first settle lets the pawn arrive, the frames after it let the held choice answer the
    // popup, and the second settle lets that finish.
    settle();
    step_frames(2);
    settle();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    const GimulSprite* pBishop = sprite_at(7, 0);
    ASSERT_NE(pBishop, nullptr);
    EXPECT_EQ(pBishop->m_cType, 3);
    // The kind entry of a promotion ply stores the chosen piece, which is what a replay needs to
    // rebuild it.
    EXPECT_EQ(scene.m_cGiboKind[0], 3);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
}

// A choice is kept for a promotion that is under way and for nothing else. Tried before any move
// and right behind a plain pawn move; -1 means that no choice is held.
TEST_F(OnlineTest, APromotionMessageWithNoPromotionPendingChangesNothing)
{
    GameScene& scene = start_as_black();
    post_message({PROMOTION, 1});
    take_messages();
    EXPECT_EQ(scene.m_cHeldPromotion, -1) << "kept, it would complete a later promotion";
    post_message({MOVE, 1, 3, 3, 3});
    post_message({PROMOTION, 4});
    take_messages();
    EXPECT_EQ(scene.m_cHeldPromotion, -1) << "after a plain move";
    EXPECT_EQ(sprite_at(3, 3)->m_cType, chess::kWhite + chess::kPawn);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

TEST_F(OnlineTest, OpponentLeavingBooksAWinOnceAndShowsTheNotice)
{
    GameScene& scene = start_as_black();
    post_message({'o'});
    take_messages(1);
    EXPECT_FALSE(scene.m_bOnlinePlaying);
    EXPECT_EQ(ex_nPlayer1Win, 1);
    // Booked on the ladder: the win fills the newest result slot of Class 10.
    EXPECT_EQ(ex_cGameInfo[GAME_INFO_RESULT_BYTE], 1);
    EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], 10);
    EXPECT_EQ(host_calls("doWinSavedData").size(), 1u);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_OPP_LEAVE);
    EXPECT_EQ(count_sound("snd/15_upGrade.ogg"), 0);
    // A repeated message must neither count a second win nor stack a second notice on the first.
    post_message({'o'});
    take_messages(1);
    EXPECT_EQ(ex_nPlayer1Win, 1);
    EXPECT_EQ(BasePopup::getPopupCount(), 1);
    // The back key leaves while the notice is the only popup.
    director().back_key();
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
    EXPECT_EQ(m_Session.nEnds, 1);
}

// Starting an online game leaves a file on disk that stands for a loss not yet booked. The next
// start books it and removes the file, so a second call finds nothing to book.
TEST_F(OnlineTest, AGameTheLastRunLeftUnbookedIsBookedOnceAsALossAtTheNextStart)
{
    start_as_black();
    EXPECT_TRUE(std::filesystem::exists(m_Directory / PENDING_LOSS_FILE_NAME));
    // The program ends here without booking anything; the next start:
    GameScene::book_unfinished_online_game();
    EXPECT_EQ(ex_nPlayer1Lose, 1);
    EXPECT_EQ(ex_cGameInfo[GAME_INFO_RESULT_BYTE], 2) << "booked on the ladder as any loss";
    EXPECT_EQ(host_calls("doLoseSavedData").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_Directory / PENDING_LOSS_FILE_NAME));
    GameScene::book_unfinished_online_game();
    EXPECT_EQ(ex_nPlayer1Lose, 1) << "once";
}

TEST_F(OnlineTest, ConnectionErrorEndsTheGameWithTheErrorNotice)
{
    GameScene& scene = start_as_black();
    post_message({'e'});
    take_messages(1);
    EXPECT_FALSE(scene.m_bOnlinePlaying);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_MULTI_ERROR);
    EXPECT_EQ(count_sound("snd/02_popUp.ogg"), 1);
    // A broken connection is nobody's result, so win, loss and draw all stay at zero.
    EXPECT_EQ(ex_nPlayer1Win + ex_nPlayer1Lose + ex_nPlayer1Draw, 0);
    ASSERT_TRUE(tap_button(1));
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(OnlineTest, ForegroundReturnBooksALossSilentlyUnlessAnAdvertGrantedItems)
{
    GameScene& scene = start_as_black();
    // ex_bCall stands for the return to the foreground. With ex_bRewardAdUndo set, the return
    // counts as coming from an advert and the game goes on. That flag is used up by the first
    // return, so the second one books the loss.
    ex_bCall = true;
    ex_bRewardAdUndo = true;
    step_frames(1);
    EXPECT_TRUE(scene.m_bOnlinePlaying);
    ex_bCall = true;
    step_frames(1);
    EXPECT_FALSE(scene.m_bOnlinePlaying);
    EXPECT_EQ(ex_nPlayer1Lose, 1);
    EXPECT_EQ(ex_cGameInfo[GAME_INFO_RESULT_BYTE], 2);
    EXPECT_EQ(host_calls("doLoseSavedData").size(), 1u);
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

TEST_F(OnlineTest, RematchSwapsColoursAndStartsANewGame)
{
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    // Result and count are set by hand to look like a finished game, so that the reset by the
    // rematch can be seen.
    scene.m_cResult = RESULT_WIN;
    scene.m_cGiboCount = 5;
    press_popup_button(scene, 94);
    EXPECT_EQ(m_Session.nRematches, 1);
    EXPECT_TRUE(scene.m_pWaitBack->is_visible());
    EXPECT_TRUE(scene.m_pKeyListener->is_enabled()) << "the player may give up waiting";
    // The answer carries the opponent's class, 7 here, which replaces both the stored class and
    // the badge.
    post_message({'s', 7});
    take_messages(1);
    EXPECT_EQ(ex_cPlayer1, COLOR_BLACK);
    EXPECT_EQ(ex_cPlayer2, COLOR_WHITE);
    EXPECT_EQ(ex_cPlayer2Class, 7);
    EXPECT_EQ(scene.m_pOppClass->image_path(), "game/ingame_class7.webp");
    EXPECT_FALSE(scene.m_pWaitBack->is_visible());
    EXPECT_TRUE(scene.m_bOnlinePlaying);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    EXPECT_EQ(ex_ucGibo[GIBO_COLOR_BYTE], COLOR_BLACK);
    // With black at the bottom the board is turned, so the king stands on column 3 instead of 4.
    EXPECT_EQ(sprite_at(7, 3)->m_cType, chess::kBlack + chess::kKing);
}

TEST_F(OnlineTest, ThePlayerWaitingForARematchLeavesWithTheBackKey)
{
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    scene.m_cResult = RESULT_WIN;
    press_popup_button(scene, 94);
    ASSERT_TRUE(scene.m_pWaitBack->is_visible());
    director().back_key();
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu()) << "the opponent never answered";
    EXPECT_EQ(m_Session.nEnds, 1);
}

// 77 is not a class that has a badge, so the value 12 from before the rematch stays in place along
// with its image.
TEST_F(OnlineTest, RematchWithADamagedClassKeepsTheOldBadge)
{
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    press_popup_button(scene, 94);
    post_message({'s', 77});
    take_messages(1);
    EXPECT_EQ(ex_cPlayer2Class, 12);
    EXPECT_EQ(scene.m_pOppClass->image_path(), "game/ingame_class12.webp");
}

TEST_F(OnlineTest, FinishedGameIsSavedAsARecord)
{
    GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
    play({6, 4, 4, 4});
    post_message({MOVE, 1, 3, 3, 3});
    take_messages();
    scene.gibo_save_proc(7);
    // Reads slot 7 back into ex_ucGibo, the buffer that the checks below look at.
    ASSERT_TRUE(giboRead(7));
    EXPECT_EQ(ex_ucGibo[GIBO_PLY_COUNT_BYTE], 2);
    EXPECT_EQ(ex_ucGibo[GIBO_COLOR_BYTE], COLOR_WHITE);
    EXPECT_EQ(ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET], 'u');
    // Squares are packed as to * 10 + from: columns 4 and 4 give 44, and rows 4 (to) and 6 (from)
    // give 46.
    EXPECT_EQ(ex_ucGibo[GIBO_COLUMN_OFFSET], 44);
    EXPECT_EQ(ex_ucGibo[GIBO_ROW_OFFSET], 46);
    EXPECT_EQ(newestGiboSlot(), 7);
    EXPECT_EQ(host_calls("dofirstGibo").size(), 1u);
}

// Both players' flags and class badges, read off the node tree and drawn.
// TIDEMARK_SCREENSHOT_DIR keeps the picture (the README's online screenshot).
TEST_F(OnlineTest, ScreenShowsBothPlayersFlagsAndClasses)
{
    GameScene& scene = start_as_black();
    post_message({MOVE, 1, 3, 3, 3});
    take_messages();

    std::vector<std::string> flags;
    for (const auto& child : scene.children()) {
        const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
        // Children that are not sprites come out of the cast as null and are skipped; the path
        // prefix then picks the flags from the remaining sprites.
        if (pSprite && pSprite->image_path().starts_with("flag/"))
            flags.push_back(pSprite->image_path());
    }
    EXPECT_THAT(flags, ::testing::UnorderedElementsAre("flag/kr.webp", "flag/us.webp"));
    EXPECT_EQ(scene.m_pMyClass->image_path(), "game/ingame_class10.webp");
    EXPECT_EQ(scene.m_pOppClass->image_path(), "game/ingame_class12.webp");

    const char* pKeep = std::getenv("TIDEMARK_SCREENSHOT_DIR");
    // Without the variable the picture goes to the test's own directory.
    const std::filesystem::path path = std::filesystem::path(pKeep ? pKeep : m_Directory.string()) / "game-online.png";
    ASSERT_TRUE(director().save_screenshot(path.string()));
    // Loading the file again shows that a readable picture was written, not just that the call
    // reported success.
    const auto shot = engine::Image::load(path.string());
    ASSERT_TRUE(shot.has_value());
    EXPECT_GT(shot->width(), 0);
}

}  // namespace
}  // namespace game_testing
