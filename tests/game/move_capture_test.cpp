// The captured-piece tally: which label counts which piece, for either colour
// of player 1.
#include <string>

#include "game_fixture.h"
#include "state/shared_state.h"

namespace game_testing {
namespace {

class CaptureTallyTest : public GameSceneTest {};

struct TallyCase {
    int type;
    int labelWhenWhite;  // player 1 white
    int labelWhenBlack;  // player 1 black
};

// Slots pawn, bishop, knight, rook, queen; the lower row (0-4) counts
// player 2's pieces, the upper row (5-9) player 1's.
constexpr TallyCase TALLY_CASES[] = {
    {1, 9, 4}, {2, 8, 3}, {3, 6, 1}, {4, 7, 2}, {5, 5, 0},
    {7, 4, 9}, {8, 3, 8}, {9, 1, 6}, {10, 2, 7}, {11, 0, 5},
};

TEST_F(CaptureTallyTest, EachPieceTypeCountsOnItsLabel)
{
    for (const std::int8_t player1 : {COLOR_WHITE, COLOR_BLACK}) {
        GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, player1);
        for (const TallyCase& c : TALLY_CASES) {
            SCOPED_TRACE("player 1 " + std::to_string(player1) + ", type " + std::to_string(c.type));
            const int expected = player1 == COLOR_WHITE ? c.labelWhenWhite : c.labelWhenBlack;
            scene.m_cCatchedNum[c.type] = static_cast<std::int8_t>(c.type + 1);
            scene.view_catched_num(c.type);
            EXPECT_EQ(scene.m_pCatchedLabel[expected]->string(), std::to_string(c.type + 1));
        }
        // Kings are never counted: their labels stay as they were.
        for (const int king : {0, 6})
            scene.view_catched_num(king);
        for (const TallyCase& c : TALLY_CASES) {
            const int label = player1 == COLOR_WHITE ? c.labelWhenWhite : c.labelWhenBlack;
            EXPECT_EQ(scene.m_pCatchedLabel[label]->string(), std::to_string(c.type + 1));
        }
    }
}

TEST_F(CaptureTallyTest, CaptureHidesTheVictimCountsItAndPlaysItsAnimationBesideTheLabel)
{
    GameScene& scene = start(PLAY_TYPE_TWO_PLAYERS, COLOR_WHITE);
    play_all({{6, 4, 4, 4}, {1, 3, 3, 3}});
    const GimulSprite* pVictim = sprite_at(3, 3);
    ASSERT_NE(pVictim, nullptr);
    clear_records();
    tap_square(4, 4);
    tap_square(3, 3);
    while (count_sound("snd/13_addPiece.ogg") == 0 && scene.m_bBusy)
        step_frames(1);

    EXPECT_FALSE(pVictim->is_visible());
    EXPECT_EQ(pVictim->m_cCol, -1);
    EXPECT_EQ(scene.m_cCatchedNum[11], 1);
    EXPECT_EQ(scene.m_pCatchedLabel[0]->string(), "1");
    const engine::Vec2 label = scene.m_pCatchedLabel[0]->position();
    const engine::SkeletonAnimation* pDie = nullptr;
    for (const auto& pChild : scene.children()) {
        const auto* pPlayer = dynamic_cast<const engine::SkeletonAnimation*>(pChild.get());
        if (pPlayer && pPlayer->animation_name() == "ingame_die")
            pDie = pPlayer;
    }
    ASSERT_NE(pDie, nullptr);
    EXPECT_EQ(pDie->position(), (engine::Vec2{label.x - 28, label.y + 9}));
    EXPECT_EQ(pDie->z_order(), 3);
    // A plain capture announces nothing: the move passes at once.
    EXPECT_EQ(GameScene::m_cSpineStatus, SPINE_IDLE);
    EXPECT_EQ(scene.m_cTurn, COLOR_BLACK);
}

}  // namespace
}  // namespace game_testing
