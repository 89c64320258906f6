// What a landing announces: the text animation, its sound and what follows
// once it has ended; and how long a piece takes to cross the board.
#include <string>

#include "chess/fen.h"
#include "game_fixture.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace game_testing {
namespace {

constexpr int FRAME_LIMIT = 600;

class MoveAnnounceTest : public GameSceneTest {
protected:
    // Two players, player 1 white, the position of `fen` with white to move.
    GameScene& start_at(const char* fen)
    {
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
        if (fen) {
            EXPECT_TRUE(chess::set_fen(*scene.m_pChess, fen, COLOR_WHITE).m_bOk);
            scene.draw_gimul();
        }
        return scene;
    }

    // Taps the move and steps until its landing has started an announcement.
    bool tap_until_announced(const Move& move)
    {
        tap_square(move.fromRow, move.fromCol);
        tap_square(move.toRow, move.toCol);
        for (int i = 0; i < FRAME_LIMIT && GameScene::m_cSpineStatus != SPINE_PLAYING; ++i)
            step_frames(1);
        return GameScene::m_cSpineStatus == SPINE_PLAYING;
    }

    // Frames from the tap on the target until the moved sound is heard.
    int frames_to_land(const Move& move)
    {
        tap_square(move.fromRow, move.fromCol);
        clear_records();
        tap_square(move.toRow, move.toCol);
        int frames = 0;
        while (count_sound("snd/12_moved.ogg") == 0 && frames < FRAME_LIMIT) {
            step_frames(1);
            ++frames;
        }
        return frames;
    }
};

struct AnnounceCase {
    const char* name;
    const char* fen;  // null: the initial position
    std::vector<Move> before;
    Move move;
    const char* animation;
    const char* sound;  // null: the announcement is silent
    std::uint8_t result;
};

TEST_F(MoveAnnounceTest, LandingAnnouncesTheEnginesJudgement)
{
    const AnnounceCase cases[] = {
        {"check", nullptr, {{6, 4, 4, 4}, {1, 5, 3, 5}}, {7, 3, 3, 7}, "text_check", "snd/03_check.ogg", RESULT_NONE},
        {"stalemate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {}, {7, 5, 1, 5}, "text_stalemate", "snd/05_stalemate.ogg",
         RESULT_DRAW},
        {"bare kings", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", {}, {7, 4, 6, 3}, "text_draw", nullptr, RESULT_DRAW},
    };
    for (const AnnounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene& scene = start_at(c.fen);
        for (const Move& move : c.before)
            play(move);
        clear_records();
        ASSERT_TRUE(tap_until_announced(c.move));

        ASSERT_NE(scene.m_pSpineText, nullptr);
        EXPECT_EQ(scene.m_pSpineText->animation_name(), c.animation);
        EXPECT_EQ(scene.m_pSpineText->z_order(), 3);
        EXPECT_EQ(scene.m_pSpineText->position(),
                  (engine::Vec2{scene.m_fOriginX + scene.m_fVisibleWidth * 0.5f,
                                scene.m_fOriginY + 685 - scene.m_nBoardOffset}));
        for (const char* sound : {"snd/03_check.ogg", "snd/04_checkmate.ogg", "snd/05_stalemate.ogg"})
            EXPECT_EQ(count_sound(sound), c.sound && std::string(c.sound) == sound ? 1 : 0) << sound;
        EXPECT_EQ(scene.m_cResult, c.result);
        // The move is passed, or the result shown, only when the text has ended.
        EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
        EXPECT_TRUE(scene.m_bBusy);
        EXPECT_EQ(BasePopup::getPopupCount(), 0);

        settle();
        if (c.result == RESULT_NONE) {
            EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
            EXPECT_FALSE(scene.m_bBusy);
        } else {
            EXPECT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_TWO_RESULT);
        }
        BasePopup::clearPopupList();
    }
}

TEST_F(MoveAnnounceTest, CastlingThatGivesCheckAnnouncesTheCheckAfterTheCastling)
{
    // White castles long; the rook lands on d1 and checks the king on d8.
    GameScene& scene = start_at("3k4/8/8/8/8/8/8/R3K3 w Q - 0 1");
    ASSERT_TRUE(tap_until_announced({7, 4, 7, 2}));
    EXPECT_EQ(scene.m_pSpineText->animation_name(), "text_castling");
    for (int i = 0; i < FRAME_LIMIT && (scene.m_pSpineText == nullptr ||
                                        scene.m_pSpineText->animation_name() == "text_castling");
         ++i)
        step_frames(1);
    ASSERT_NE(scene.m_pSpineText, nullptr);
    EXPECT_EQ(scene.m_pSpineText->animation_name(), "text_check");
    EXPECT_EQ(count_sound("snd/03_check.ogg"), 1);
    EXPECT_EQ(scene.m_cTurn, COLOR_WHITE);
    settle();
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
    EXPECT_NE(sprite_at(7, 3), nullptr);
}

TEST_F(MoveAnnounceTest, PieceCrossesOneSquareLengthInATwentiethOfASecond)
{
    struct Case {
        const char* name;
        Move move;
        float seconds;
    };
    const Case cases[] = {
        {"two squares up", {6, 4, 4, 4}, 0.1f},
        {"knight's jump", {7, 6, 5, 5}, 0.1118f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
        const int frames = frames_to_land(c.move);
        const int expected = static_cast<int>(c.seconds * 60.0f + 0.999f);
        EXPECT_GE(frames, expected);
        EXPECT_LE(frames, expected + 1);
    }
}

}  // namespace
}  // namespace game_testing
