// The desktop program's --game values.
#include <gtest/gtest.h>

#include "game_start.h"
#include "state/shared_state.h"

namespace {

using tidemark::GameStart;
using tidemark::parse_game_start;

// Runs a table of --game texts through parse_game_start and checks the play type, AI level, player
// 1 colour and replay slot of an accepted text, or that a refused one gives an empty optional.
TEST(GameStart, ReadsEveryModeAndRefusesAnythingElse)
{
    struct Case {
        const char* text;
        bool bValid;
        std::int8_t playType = 0;
        std::int8_t level = 0;
        std::int8_t color = 0;
        int slot = 0;
    };
    // Levels and slots are typed from 1 and stored from 0, so ai:5 gives aiLevel 4 and replay:50
    // gives replaySlot 49. With no colour given, player 1 is white.
    const Case cases[] = {
        {"ai", true, PLAY_TYPE_AI, 0, COLOR_WHITE, 0},
        {"ai:5", true, PLAY_TYPE_AI, 4, COLOR_WHITE, 0},
        {"ai:3:black", true, PLAY_TYPE_AI, 2, COLOR_BLACK, 0},
        {"ai:1:white", true, PLAY_TYPE_AI, 0, COLOR_WHITE, 0},
        {"two", true, PLAY_TYPE_TWO_PLAYERS, 0, COLOR_WHITE, 0},
        {"replay:1", true, PLAY_TYPE_REPLAY, 0, COLOR_WHITE, 0},
        {"replay:50", true, PLAY_TYPE_REPLAY, 0, COLOR_WHITE, 49},
        {"ai:0", false}, {"ai:6", false}, {"ai:3:red", false}, {"ai:3:black:x", false}, {"ai:", false},
        {"two:1", false}, {"replay", false}, {"replay:0", false}, {"replay:51", false}, {"replay:7x", false},
        {"", false}, {"online", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<GameStart> start = parse_game_start(c.text);
        ASSERT_EQ(start.has_value(), c.bValid);
        // A refused text has no value to read, so its row ends here.
        if (!start)
            continue;
        EXPECT_EQ(start->playType, c.playType);
        EXPECT_EQ(start->aiLevel, c.level);
        EXPECT_EQ(start->player1Color, c.color);
        EXPECT_EQ(start->replaySlot, c.slot);
    }
}

}  // namespace
