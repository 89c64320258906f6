// Results and their bookkeeping, the popups' buttons, the back key and
// leaving the screen.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/services/files.h"
#include "game_fixture.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

// Each test builds a scene with `start()`, puts an outcome into it through `finish()`, and then
// looks at what that left behind: the popup list, the `ex_` globals, the recorded host calls and
// sounds, and the saved file. Globals that the scene reads have to be set before the result is
// processed. Because `clear_records()` empties the recordings, its place before or after `start()`
// decides whether calls made while building the scene are counted.
class ResultTest : public GameSceneTest {
protected:
    // Ends the running game with `result` as the continuation would.
    void finish(GameScene& scene, std::uint8_t result)
    {
        // `result_proc()` takes its outcome from this field, so the assignment has to come first.
        scene.m_cResult = result;
        scene.result_proc();
    }

    // The class byte of the saved game-info file, or -1 when it cannot be read.
    int saved_class_byte() const
    {
        // Reads the file directly instead of calling `infoGameRead()`, so the check sees what
        // reached the disk and leaves the globals as they are.
        const auto bytes = engine::read_file((m_Directory / GAME_INFO_FILE_NAME).string());
        // A file of exactly GAME_INFO_CLASS_BYTE bytes ends just before the class byte, hence
        // `<=`.
        if (!bytes || bytes->size() <= GAME_INFO_CLASS_BYTE)
            return -1;
        // The file comes back as plain chars, whose signedness depends on the platform; the cast
        // gives the same signed value everywhere.
        return static_cast<std::int8_t>((*bytes)[GAME_INFO_CLASS_BYTE]);
    }
};

TEST_F(ResultTest, ComputerWinScoresByLevelAndEveryGameCounts)
{
    struct Case {
        std::int8_t level;
        std::uint8_t result;
        int score;
    };
    // The points grow by one more at each level: 1, then +2, +3, +4 and +5, which gives 1, 3, 6,
    // 10 and 15. A win on time pays the same as a win on the board, while draws and both kinds of
    // loss pay nothing.
    const Case cases[] = {{0, RESULT_WIN, 1}, {1, RESULT_TIME_WIN, 3}, {2, RESULT_WIN, 6}, {3, RESULT_WIN, 10},
                          {4, RESULT_WIN, 15}, {3, RESULT_LOSE, 0}, {3, RESULT_DRAW, 0},
                          // Any level not listed scores as the top one.
                          {9, RESULT_WIN, 15}, {-1, RESULT_TIME_WIN, 15}, {2, RESULT_TIME_LOSE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " / " + std::to_string(c.result));
        clear_records();
        ex_nAIScore = 0;
        // 40 is well below the counter's stop at 100, so the step to 41 shows for losses and draws
        // too.
        ex_cLocalGame = 40;
        ex_cAiLevel = c.level;
        GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
        finish(scene, c.result);
        EXPECT_EQ(ex_nAIScore, c.score);
        EXPECT_EQ(ex_cLocalGame, 41);
        // The score is uploaded only when the game added points to it.
        EXPECT_EQ(host_calls("doAiSavedData").size(), c.score > 0 ? 1u : 0u);
        EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_AI_RESULT);
        // The result has its own sound in place of the general popup sound, so the two never play
        // together here.
        EXPECT_EQ(count_sound("snd/14_resultPopUp.ogg"), 1);
        EXPECT_EQ(count_sound("snd/02_popUp.ogg"), 0);
    }
}

// A score at the top of its range, from play or from a damaged file, stays
// there: it is saved and reported as the largest score, never wrapped round.
TEST_F(ResultTest, AComputerScoreAtItsLimitStaysThere)
{
    constexpr int TOP = std::numeric_limits<std::int32_t>::max();
    for (const bool bFromFile : {false, true}) {
        SCOPED_TRACE(bFromFile ? "from tmarkgame.dat" : "from play");
        clear_records();
        ex_cAiLevel = 4;
        GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
        // A win at level 4 is worth 15 points, which would pass the limit by 10 from this start.
        ex_nAIScore = TOP - 5;
        infoGameRead();  // names the file; none is there yet
        ASSERT_TRUE(infoGameWrite());
        if (bFromFile) {
            auto bytes = engine::read_file((m_Directory / GAME_INFO_FILE_NAME).string());
            // Four whole bytes must exist at the offset; otherwise the replacement would lengthen
            // the file instead of overwriting the score.
            ASSERT_TRUE(bytes && bytes->size() >= GAME_INFO_AI_SCORE_OFFSET + 4u);
            // The largest 32-bit value, 0x7fffffff, lowest byte first. The literal holds no zero
            // byte, so its length is the full four and the file keeps its size.
            bytes->replace(GAME_INFO_AI_SCORE_OFFSET, 4, "\xff\xff\xff\x7f");
            ASSERT_TRUE(engine::write_file_atomically((m_Directory / GAME_INFO_FILE_NAME).string(), *bytes));
            // Zeroed first, so that finding TOP afterwards proves the value came from the file.
            ex_nAIScore = 0;
            ASSERT_TRUE(infoGameRead());
            ASSERT_EQ(ex_nAIScore, TOP);
        }
        finish(scene, RESULT_WIN);
        EXPECT_EQ(ex_nAIScore, TOP);
        // The same trick for the save made by `result_proc()`: the maximum must come back from the
        // disk, not linger in memory.
        ex_nAIScore = 0;
        ASSERT_TRUE(infoGameRead());
        EXPECT_EQ(ex_nAIScore, TOP);
    }
}

TEST_F(ResultTest, LocalGameCounterStopsAtAHundred)
{
    // Starts on the stop itself, where one more game must leave the counter unchanged.
    ex_cLocalGame = 100;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    finish(scene, RESULT_LOSE);
    EXPECT_EQ(ex_cLocalGame, 100);
}

TEST_F(ResultTest, AnalyticsEventAtTheFifthGameButNotTheFourth)
{
    // Two online wins and one computer game make three before the first result. Each loss below
    // adds a computer game, so the totals reached are 4, which sends nothing, and 5, which sends
    // the event.
    ex_nPlayer1Win = 2;
    ex_cLocalGame = 1;
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    finish(scene, RESULT_LOSE);
    EXPECT_TRUE(host_calls("doFirebaseAnalytics").empty());
    // Takes away the first result popup, so the second result starts from a bare screen.
    BasePopup::clearPopupList();
    // Finishing the same scene again counts as another computer game, unlike an online result,
    // which is booked once per game.
    finish(scene, RESULT_LOSE);
    const auto sent = host_calls("doFirebaseAnalytics");
    ASSERT_EQ(sent.size(), 1u);
    const std::string text = std::get<std::string>(sent[0].args.at(0));
    EXPECT_EQ(text.rfind("Play5,Timestamp,", 0), 0u) << text;
    // The clock differs from run to run, so only the length of the time stamp is checked: 16
    // characters of prefix and 19 of date and time.
    EXPECT_EQ(text.size(), std::string("Play5,Timestamp,2024-03-05 14:07:09").size());
}

// The event goes out exactly at these totals of online and computer games.
TEST_F(ResultTest, AnalyticsEventOnlyAtItsPlayCounts)
{
    const std::vector<int> sentAt = {1, 3, 5, 10, 20};
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // The range starts at 0 and runs past 20, so the totals between and beyond the listed ones are
    // shown to stay silent.
    for (int total = 0; total <= 25; ++total) {
        SCOPED_TRACE("total " + std::to_string(total));
        clear_records();
        // Spread over online wins, losses, draws and computer games.
        ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = total / 4;
        // The computer games take what the three equal online counters leave over. For a total of
        // 23 these hold 5 each, 15 together, and 8 remain here.
        ex_cLocalGame = static_cast<std::int8_t>(total - 3 * (total / 4));
        // Called directly, without a result, so nothing but the counters set above decides whether
        // the event goes out.
        scene.make_firebase_analytics();
        const auto sent = host_calls("doFirebaseAnalytics");
        const bool bExpected = std::find(sentAt.begin(), sentAt.end(), total) != sentAt.end();
        ASSERT_EQ(sent.size(), bExpected ? 1u : 0u);
        if (!bExpected)
            continue;
        const std::string text = std::get<std::string>(sent[0].args.at(0));
        EXPECT_EQ(text.rfind("Play" + std::to_string(total) + ",Timestamp,", 0), 0u) << text;
    }
}

TEST_F(ResultTest, ResultPopupButtonsRematchOrLeave)
{
    // Player 1 takes black so that the computer has the first move after the rematch.
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_BLACK);
    finish(scene, RESULT_WIN);
    // The rematch button closes the popup and clears the result; without that the new game would
    // start as already ended.
    ASSERT_TRUE(tap_button(94));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cResult, RESULT_NONE);
    // The computer plays white, so it is armed for the new game.
    EXPECT_EQ(scene.m_cAiState.load(), AI_STATE_WAITING);
    finish(scene, RESULT_LOSE);
    ASSERT_TRUE(tap_button(1));
    // The screen changes a short time after the tap, not within it, so time has to pass before the
    // menu can be expected.
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(ResultTest, RetryAsksFirstThenRestartsOrGoesBack)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // Moves the piece on row 6, column 4 to row 4 of the same column, leaving one recorded ply
    // that a restart has to undo.
    play({6, 4, 4, 4});
    // Tags are reused between the screen and its popups: here 0 is the pause button, while on the
    // question below 0 means yes and 1 means no.
    ASSERT_TRUE(tap_button(0));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    EXPECT_EQ(host_calls("doMiddleAdOn").size(), 1u);
    ASSERT_TRUE(tap_button(89));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GAME_RETRY);
    // No closes only the question.
    ASSERT_TRUE(tap_button(1));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_PAUSE);
    // The ply is still recorded, so opening the question and refusing it has not touched the game.
    EXPECT_EQ(scene.m_cGiboCount, 1);
    ASSERT_TRUE(tap_button(89));
    ASSERT_TRUE(tap_button(0));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_EQ(scene.m_cGiboCount, 0);
    // A piece stands on the starting square again, so the board was set up afresh and not just its
    // record emptied.
    EXPECT_NE(sprite_at(6, 4), nullptr);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    EXPECT_FALSE(scene.m_bBusy);
}

TEST_F(ResultTest, MainAsksFirstThenLeaves)
{
    start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    ASSERT_TRUE(tap_button(0));
    // 88 is the pause popup's way to the menu. Like the restart button, it opens a question and
    // leaves nothing until that is answered.
    ASSERT_TRUE(tap_button(88));
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GAME_EXIT);
    ASSERT_TRUE(tap_button(0));
    step_seconds(0.2f);
    EXPECT_TRUE(on_menu());
}

TEST_F(ResultTest, BackKeyInEveryPopupState)
{
    struct Case {
        const char* name;
        std::int8_t playType;
        std::vector<int> popups;  // opened in this order
        int popupsAfter;          // -1: the screen is left
    };
    // With nothing open, the key opens the pause popup against the computer, leaves a replay and
    // does nothing online. Over a popup it takes back the top question, but a promotion choice
    // stays open. Results and a lone online notice leave the screen, whereas a notice above
    // another popup takes the count from two to one.
    const Case cases[] = {
        {"no popup, computer", PLAY_TYPE_AI, {}, 1},
        {"no popup, replay", PLAY_TYPE_REPLAY, {}, -1},
        {"no popup, online", PLAY_TYPE_ONLINE, {}, 0},
        {"pause", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PAUSE}, 0},
        {"forfeit over pause", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PAUSE, POPUP_KIND_GAME_EXIT}, 1},
        {"restart over pause", PLAY_TYPE_AI, {POPUP_KIND_PAUSE, POPUP_KIND_GAME_RETRY}, 1},
        {"promotion", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_PROMOTION}, 1},
        {"computer result", PLAY_TYPE_AI, {POPUP_KIND_AI_RESULT}, -1},
        {"two-player result", PLAY_TYPE_TWO_PLAYERS, {POPUP_KIND_TWO_RESULT}, -1},
        {"opponent left alone", PLAY_TYPE_ONLINE, {POPUP_KIND_MULTI_OPP_LEAVE}, -1},
        {"error over another", PLAY_TYPE_ONLINE, {POPUP_KIND_PROMOTION, POPUP_KIND_MULTI_ERROR}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene& scene = start(c.playType, COLOR_WHITE);
        // Popups are created directly, so stacks can be tested without playing a game that leads
        // to them.
        for (const int kind : c.popups)
            scene.create_popup(kind);
        director().back_key();
        step_seconds(0.2f);
        if (c.popupsAfter < 0) {
            EXPECT_TRUE(on_menu());
            continue;
        }
        // Stops here if the screen was left, because the popup count below means something only
        // while the game is showing.
        ASSERT_FALSE(on_menu());
        EXPECT_EQ(BasePopup::getPopupCount(), c.popupsAfter);
        BasePopup::clearPopupList();
    }
}

TEST_F(ResultTest, BackKeyIsIgnoredWhileATextAnimationPlays)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // In a local game with nothing open, the key would bring up the pause popup, so a count of
    // zero shows that the animation held it back.
    scene.spine_animation("text_check");
    director().back_key();
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
}

TEST_F(ResultTest, LeavingCountsReviewsThenShowsFullAdverts)
{
    struct Case {
        std::int8_t counter;
        bool bReplace;
        bool bAdvert;
        float delay;
        std::int8_t playType = PLAY_TYPE_TWO_PLAYERS;
    };
    // Counters 0 and 1 go up by one and set the flag; 2 does neither; from 3 on a full advert is
    // shown and the change of screen waits 0.3 s instead of 0.1 s.
    const Case cases[] = {{0, true, false, 0.1f}, {1, true, false, 0.1f}, {2, false, false, 0.1f},
                          {3, false, true, 0.3f}, {10, false, true, 0.3f},
                          // Leaving a replay counts nothing but still shows the advert.
                          {0, false, false, 0.1f, PLAY_TYPE_REPLAY}, {3, false, true, 0.3f, PLAY_TYPE_REPLAY},
                          {1, true, false, 0.1f, PLAY_TYPE_ONLINE}, {4, false, true, 0.3f, PLAY_TYPE_AI}};
    for (const Case& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter) + ", play type " + std::to_string(c.playType));
        ex_cInfo[INFO_REVIEW_BYTE] = c.counter;
        // The flag is static and outlives a scene, so a value set by the previous case has to be
        // cleared.
        GameScene::m_bReplaceGameScene = false;
        GameScene& scene = start(c.playType, COLOR_WHITE);
        // Cleared after `start()`, because building an online or replay screen calls `doAllAdOff`
        // itself and would make the count below two.
        clear_records();
        scene.pre_replaceScene();
        EXPECT_EQ(GameScene::m_bReplaceGameScene, c.bReplace);
        EXPECT_EQ(ex_cInfo[INFO_REVIEW_BYTE], c.bReplace ? c.counter + 1 : c.counter);
        EXPECT_EQ(host_calls("doFullAdOn").size(), c.bAdvert ? 1u : 0u);
        EXPECT_EQ(host_calls("doAllAdOff").size(), 1u);
        // Leaving ends the session of an online game; the other play types must not touch it.
        EXPECT_EQ(m_Session.nEnds, c.playType == PLAY_TYPE_ONLINE ? 1 : 0);
        // The screen's listeners are gone: the back key opens no pause popup.
        director().back_key();
        EXPECT_EQ(BasePopup::getPopupCount(), 0);
        // The two steps bracket the delay. For 0.1 s the game still shows after 0.05 s and is gone
        // by 0.15 s; for 0.3 s the checks fall at 0.25 s and 0.35 s.
        step_seconds(c.delay - 0.05f);
        EXPECT_FALSE(on_menu());
        step_seconds(0.1f);
        EXPECT_TRUE(on_menu());
    }
}

// An online result moves the class as the ladder says, with the sound of the
// move instead of the result sound, and is booked once.
TEST_F(ResultTest, OnlineResultBooksTheClassWithItsSound)
{
    struct Case {
        const char* name;
        std::int8_t classBefore;
        std::vector<std::int8_t> slotsBefore;  // newest first
        std::uint8_t result;
        std::int8_t classAfter;
        std::vector<std::int8_t> slotsAfter;
        const char* sound;
        bool bClassUp;
        const char* upload;
    };
    // A change of class clears the result slots, and so does the bottom class's failed drop.
    const std::vector<std::int8_t> empty(GAME_INFO_RESULT_COUNT, 0);
    // A lower class number is better. In the first case the win joins 1, 2, 1, 3 as a third 1
    // among five slots, so class 5 becomes 4. The draw goes in front as a 3 and pushes the older
    // slots back, turning 1, 1, 0, 0, 0 into 3, 1, 1, 0, 0. Class 18 cannot fall further, yet it
    // plays the sound of a drop, and a draw uploads through the same call as a loss.
    const Case cases[] = {
        {"third win of five", 5, {1, 2, 1, 3, 0}, RESULT_WIN, 4, empty, "snd/15_upGrade.ogg", true,
         "doWinSavedData"},
        {"class 1 out of points", 1, {1, 0, 0, 0, 0}, RESULT_LOSE, 2, empty, "snd/16_downGrade.ogg", false,
         "doLoseSavedData"},
        {"bottom class keeps its class", 18, {2, 122, 1, 0, 0}, RESULT_TIME_LOSE, 18, empty,
         "snd/16_downGrade.ogg", false, "doLoseSavedData"},
        {"draw moves nothing", 10, {1, 1, 0, 0, 0}, RESULT_DRAW, 10, {3, 1, 1, 0, 0}, "snd/14_resultPopUp.ogg",
         false, "doLoseSavedData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_records();
        // Reading the file once gives the writes their path.
        infoGameRead();
        ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = 0;
        // Set after the read above, so that what an earlier case saved in the file cannot replace
        // these values.
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = c.classBefore;
        std::copy(c.slotsBefore.begin(), c.slotsBefore.end(), ex_cGameInfo + GAME_INFO_RESULT_BYTE);
        GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        finish(scene, c.result);

        EXPECT_FALSE(scene.m_bOnlinePlaying);
        EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], c.classAfter);
        EXPECT_EQ(std::vector<std::int8_t>(ex_cGameInfo + GAME_INFO_RESULT_BYTE,
                                           ex_cGameInfo + GAME_INFO_RESULT_BYTE + GAME_INFO_RESULT_COUNT),
                  c.slotsAfter);
        EXPECT_EQ(scene.m_bClassUp, c.bClassUp);
        // Compares the whole list, so an extra result or popup sound beside the expected one would
        // fail as well.
        EXPECT_EQ(sounds(), std::vector<std::string>{c.sound});
        // The badge on the screen must follow the new class at once, without the scene being
        // rebuilt.
        EXPECT_EQ(scene.m_pMyClass->image_path(), "game/ingame_class" + std::to_string(c.classAfter) + ".webp");
        EXPECT_EQ(host_calls(c.upload).size(), 1u);
        EXPECT_EQ(ex_nPlayer1Win + ex_nPlayer1Lose + ex_nPlayer1Draw, 1);
        // The first game played sends the play-count event.
        EXPECT_EQ(host_calls("doFirebaseAnalytics").size(), 1u);
        EXPECT_EQ(saved_class_byte(), c.classAfter);

        clear_records();
        // A second pass over the same finished game must change no counter and play no sound.
        finish(scene, c.result);
        EXPECT_EQ(ex_nPlayer1Win + ex_nPlayer1Lose + ex_nPlayer1Draw, 1) << "booked once";
        EXPECT_TRUE(sounds().empty());
    }
}

// Popups open over each other at rising z-orders; only the top one takes
// taps, and the screen under them takes none until the last one closes.
TEST_F(ResultTest, PopupsStackOverTheLockedScreen)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    // Cleared after `start()`, since building a local game already asks for the banner once and
    // would spoil the banner checks below.
    clear_records();
    ASSERT_TRUE(tap_button(0));
    BasePopup* pPause = BasePopup::getTopPopup();
    ASSERT_TRUE(pPause);
    EXPECT_EQ(pPause->z_order(), 20);
    EXPECT_EQ(pPause->parent(), &scene);
    EXPECT_TRUE(scene.m_bBusy);
    EXPECT_FALSE(scene.m_pMenu->is_enabled());
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
    // The key listener stays on while the rest is locked, because the back key also has to work on
    // popups.
    EXPECT_TRUE(scene.m_pKeyListener->is_enabled());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"snd/01_click.ogg", "snd/02_popUp.ogg"}));

    ASSERT_TRUE(tap_button(88));
    ASSERT_EQ(BasePopup::getPopupCount(), 2);
    EXPECT_EQ(BasePopup::getTopPopup()->z_order(), 21);
    EXPECT_FALSE(pPause->isPopupBtnEnabled());
    ASSERT_TRUE(tap_button(1));
    EXPECT_EQ(BasePopup::getTopPopup(), pPause);
    EXPECT_TRUE(pPause->isPopupBtnEnabled());
    // One popup is still open, so closing the upper one must not unlock the screen or bring the
    // banner back yet.
    EXPECT_FALSE(scene.m_pMenu->is_enabled());
    EXPECT_TRUE(scene.m_bBusy);
    EXPECT_TRUE(host_calls("doBannerAdOn").empty());

    ASSERT_TRUE(tap_button(1));
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_FALSE(scene.m_bBusy);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    EXPECT_TRUE(scene.m_pTouchListener->is_enabled());
    EXPECT_EQ(host_calls("doBannerAdOn").size(), 1u);
}

TEST_F(ResultTest, OnlyQuestionsAndNoticesPlayThePopupSound)
{
    struct Case {
        std::int8_t playType;
        int kind;
        bool bSound;
    };
    // The two result popups are silent here because `result_proc()` plays the sound for them.
    const Case cases[] = {
        {PLAY_TYPE_AI, POPUP_KIND_PAUSE, true},          {PLAY_TYPE_AI, POPUP_KIND_GAME_EXIT, true},
        {PLAY_TYPE_AI, POPUP_KIND_GAME_RETRY, true},     {PLAY_TYPE_TWO_PLAYERS, POPUP_KIND_PROMOTION, true},
        {PLAY_TYPE_AI, POPUP_KIND_AI_RESULT, false},     {PLAY_TYPE_TWO_PLAYERS, POPUP_KIND_TWO_RESULT, false},
        {PLAY_TYPE_ONLINE, POPUP_KIND_MULTI_OPP_LEAVE, true}, {PLAY_TYPE_ONLINE, POPUP_KIND_MULTI_ERROR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        GameScene& scene = start(c.playType, COLOR_WHITE);
        clear_records();
        scene.create_popup(c.kind);
        EXPECT_EQ(BasePopup::getTopPopupType(), c.kind);
        EXPECT_EQ(count_sound("snd/02_popUp.ogg"), c.bSound ? 1 : 0);
        BasePopup::clearPopupList();
    }
}

TEST_F(ResultTest, OnlineNoticesHideTheRematchWait)
{
    for (const int kind : {POPUP_KIND_MULTI_OPP_LEAVE, POPUP_KIND_MULTI_ERROR}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        GameScene& scene = start(PLAY_TYPE_ONLINE, COLOR_WHITE);
        // The wait message is built hidden, so it is shown by hand to give the notice something to
        // hide.
        scene.m_pWaitBack->set_visible(true);
        scene.m_pWaitLabel->set_visible(true);
        scene.create_popup(kind);
        EXPECT_FALSE(scene.m_pWaitBack->is_visible());
        EXPECT_FALSE(scene.m_pWaitLabel->is_visible());
        // Online there is no banner to bring back.
        clear_records();
        ASSERT_TRUE(tap_button(1));
        step_seconds(0.2f);
        EXPECT_TRUE(on_menu()) << "the only popup leaves the screen";
        EXPECT_TRUE(host_calls("doBannerAdOn").empty());
        EXPECT_EQ(m_Session.nEnds, 1);
    }
}

TEST_F(ResultTest, GameEndingUnderAPopupClosesItFirst)
{
    GameScene& scene = start(PLAY_TYPE_AI, COLOR_WHITE);
    // The game ends with the pause popup open; a count of one below shows that it was replaced,
    // not covered.
    scene.create_popup(POPUP_KIND_PAUSE);
    finish(scene, RESULT_LOSE);
    EXPECT_EQ(BasePopup::getPopupCount(), 1);
    EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_AI_RESULT);
    // Closing the last popup gives the controls back, so this makes sure that the result popup has
    // locked them again.
    EXPECT_FALSE(scene.m_pMenu->is_enabled());
    EXPECT_FALSE(scene.m_pTouchListener->is_enabled());
}

TEST_F(ResultTest, ReplayedResultOnlyGivesTheControlsBack)
{
    GameScene& scene = start(PLAY_TYPE_REPLAY, COLOR_WHITE);
    clear_records();
    // Switched off by hand, so that finding the menu enabled afterwards can only be the work of
    // `result_proc()`.
    scene.m_pMenu->set_enabled(false);
    finish(scene, RESULT_WIN);
    EXPECT_TRUE(scene.m_pMenu->is_enabled());
    EXPECT_EQ(BasePopup::getPopupCount(), 0);
    EXPECT_TRUE(sounds().empty());
    // Watching a recorded win must not count as a game played.
    EXPECT_EQ(ex_cLocalGame, 0);
}

}  // namespace
}  // namespace game_testing
