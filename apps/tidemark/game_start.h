#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Opening the game screen straight after start-up (--game), so that a game
// can be played or scripted without the menus.
namespace tidemark {

struct GameStart {
    std::int8_t playType = 0;
    std::int8_t aiLevel = 0;        // 0-4
    std::int8_t player1Color = 0;   // 0 white, 6 black
    int replaySlot = 0;             // 0-49
};

// "ai[:LEVEL[:white|black]]" (LEVEL 1-5, default 1, white), "two" or
// "replay:SLOT" (SLOT 1-50, as the record list numbers them); nullopt for
// anything else.
std::optional<GameStart> parse_game_start(std::string_view text);

// Puts the game's choice into the shared state and opens the game screen.
// A replay needs its record: false, and nothing opened, when the slot holds
// none.
bool open_game(const GameStart& start);

}  // namespace tidemark
