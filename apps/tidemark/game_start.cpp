/*
 * Turns the text of a start-up game choice into a GameStart, then applies such a choice to the
 * shared ex_ variables and switches to the game screen. Parsing takes colon-separated fields off a
 * string_view and writes no shared state, so a bad text is refused before anything changes.
 * Opening a replay reads its record first, since player 1's colour comes from there.
 */
#include "game_start.h"

#include <charconv>

#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/screen_flow.h"

namespace tidemark {
namespace {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 5;
constexpr int kMinSlot = 1;
constexpr int kMaxSlot = GIBO_SLOT_COUNT;

// The text up to the next ':' (all of it when there is none), taken off `rest`.
std::string_view next_field(std::string_view& rest)
{
    const std::size_t colon = rest.find(':');
    const std::string_view field = rest.substr(0, colon);
    // A trailing colon leaves the same empty rest as no colon, so "ai:3:" is read like "ai:3".
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    return field;
}

std::optional<int> parse_bounded(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "3x" stops early, while "" or a value too big for int
    // sets error.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<GameStart> parse_ai(std::string_view rest)
{
    GameStart start;
    start.playType = PLAY_TYPE_AI;
    const std::string_view levelText = next_field(rest);
    const std::optional<int> level = parse_bounded(levelText, kMinLevel, kMaxLevel);
    if (!level)
        return std::nullopt;
    // LEVEL counts from 1 but is stored from 0: "ai:3" gives aiLevel 2.
    start.aiLevel = static_cast<std::int8_t>(*level - kMinLevel);
    const std::string_view color = next_field(rest);
    if (!rest.empty() || (color != "" && color != "white" && color != "black"))
        return std::nullopt;
    start.player1Color = color == "black" ? COLOR_BLACK : COLOR_WHITE;
    return start;
}

}  // namespace

std::optional<GameStart> parse_game_start(std::string_view text)
{
    std::string_view rest = text;
    const std::string_view mode = next_field(rest);
    // Tests the whole text, not mode, so "ai:" goes on to parse_ai and is refused for its empty
    // level.
    if (text == "ai") {
        GameStart start;
        start.playType = PLAY_TYPE_AI;
        return start;
    }
    if (mode == "ai")
        return parse_ai(rest);
    if (text == "two") {
        GameStart start;
        start.playType = PLAY_TYPE_TWO_PLAYERS;
        return start;
    }
    if (mode == "replay") {
        const std::optional<int> slot = parse_bounded(rest, kMinSlot, kMaxSlot);
        if (!slot)
            return std::nullopt;
        GameStart start;
        start.playType = PLAY_TYPE_REPLAY;
        start.replaySlot = *slot - kMinSlot;
        return start;
    }
    return std::nullopt;
}

bool open_game(const GameStart& start)
{
    if (start.playType == PLAY_TYPE_REPLAY) {
        // Must come before the assignments: a failed read returns with none of them made.
        if (!giboRead(start.replaySlot))
            return false;
        ex_cSelectIdx = static_cast<std::int8_t>(start.replaySlot);
        ex_cPlayer1 = static_cast<std::int8_t>(giboRecordedColor());
    } else {
        ex_cPlayer1 = start.player1Color;
        ex_cAiLevel = start.aiLevel;
    }
    ex_cPlayer2 = ex_cPlayer1 == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
    ex_cPlayType = start.playType;
    return replaceScreen(ScreenId::Game);
}

}  // namespace tidemark
