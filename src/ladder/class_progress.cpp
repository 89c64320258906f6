/*
 * Turns the saved ladder bytes and the online counters into values the screens can draw, without
 * writing any of them. The class is read first, since it decides what the first result slot means:
 * win points in Class 1, a result code below it. The record line is computed from the counters
 * alone and does not depend on the class.
 */
#include "ladder/class_progress.h"

#include <algorithm>
#include <cstdint>

#include "ladder/class_ladder.h"
#include "state/shared_state.h"
#include "state/tables.h"

namespace {

// Must equal the limit in class_ladder.cpp, or the dots drawn would differ from the points booked.
constexpr int MAX_WIN_POINTS = 30;
// Booking empties the slots at three of a kind, so the cap takes effect only on slots filled some
// other way.
constexpr int MAX_FILLED_ARROWS = 2;
constexpr float BLINK_HALF_SECONDS = 0.5f;
constexpr int PERCENT = 100;

struct UnitWords {
    const char* szGames;
    const char* szWins;
    const char* szLosses;
    const char* szDraws;
};
constexpr UnitWords KOREAN_UNITS{"전", "승", "패", "무"};
constexpr UnitWords JAPANESE_UNITS{"戦", "勝", "敗", "無"};
constexpr UnitWords ENGLISH_UNITS{"G", "W", "L", "D"};
constexpr const char* RATE_UNIT = "%";

constexpr float GAMES_OFFSET = -213;
constexpr float WINS_OFFSET = -83;
constexpr float LOSSES_OFFSET = 47;
constexpr float DRAWS_OFFSET = 177;
constexpr float RATE_OFFSET = 267;

const UnitWords& unitWords()
{
    switch (currentImageSet()) {
    case ImageSet::Korean:
        return KOREAN_UNITS;
    case ImageSet::Japanese:
        return JAPANESE_UNITS;
    case ImageSet::English:
        break;
    }
    return ENGLISH_UNITS;
}

const std::int8_t* resultSlots()
{
    return ex_cGameInfo + GAME_INFO_RESULT_BYTE;
}

// Scans the slots newest first, as many of each kind as fit on its side.
void countFilledArrows(ClassProgress& progress)
{
    for (int slot = 0; slot < GAME_INFO_RESULT_COUNT; ++slot) {
        // Empty slots and draws fill nothing: 1, 2, 121, 3, 0 gives two win arrows and one loss
        // arrow.
        const int code = resultSlots()[slot];
        if (isLossResult(code))
            progress.nLossArrows = std::min(progress.nLossArrows + 1, MAX_FILLED_ARROWS);
        else if (isWinResult(code))
            progress.nWinArrows = std::min(progress.nWinArrows + 1, MAX_FILLED_ARROWS);
    }
}

}  // namespace

ClassProgress classProgress()
{
    ClassProgress progress;
    progress.nClass = savedClass();
    if (progress.nClass == 0)
        return progress;
    // Class 1 must leave before the arrows are counted: its points byte would pass for a result, 1
    // for a win and 2 for a loss.
    if (progress.nClass == CLASS_TOP) {
        progress.nWinPoints = std::clamp<int>(resultSlots()[0], 0, MAX_WIN_POINTS);
        return progress;
    }
    progress.nLowerClass = std::min(progress.nClass + 1, CLASS_BOTTOM);
    progress.nUpperClass = progress.nClass - 1;
    countFilledArrows(progress);
    return progress;
}

std::string classEmblemImage(int classNumber)
{
    if (!isValidClass(classNumber))
        return {};
    return "main/main_class" + std::to_string(classNumber) + ".webp";
}

std::string classNameText(int classNumber)
{
    return "Class " + std::to_string(classNumber);
}

float lossArrowOffset(int index)
{
    // Arrows 0, 1 and 2 lie at -82, -112 and -142, mirroring the win side.
    return -(CLASS_ARROW_FIRST_OFFSET + CLASS_ARROW_SPACING * index);
}

float winArrowOffset(int index)
{
    return CLASS_ARROW_FIRST_OFFSET + CLASS_ARROW_SPACING * index;
}

std::unique_ptr<engine::Action> makeArrowBlink()
{
    return engine::repeat_forever(
        engine::sequence(engine::fade_out(BLINK_HALF_SECONDS), engine::fade_in(BLINK_HALF_SECONDS)));
}

std::array<RecordLineEntry, RECORD_LINE_ENTRY_COUNT> classRecordLine()
{
    // The counters may come damaged from a file or the host: sums and the
    // rate are taken in 64 bits.
    const std::int64_t wins = ex_nPlayer1Win;
    const std::int64_t games = wins + ex_nPlayer1Lose + ex_nPlayer1Draw;
    // The division drops the fraction, so 2 wins in 3 games show 66. A sum of zero or below,
    // possible with damaged counters, gives 0 and avoids dividing by zero.
    const std::int64_t rate = games > 0 ? wins * PERCENT / games : 0;
    const UnitWords& units = unitWords();
    return {{
        {std::to_string(games), units.szGames, GAMES_OFFSET},
        {std::to_string(ex_nPlayer1Win), units.szWins, WINS_OFFSET},
        {std::to_string(ex_nPlayer1Lose), units.szLosses, LOSSES_OFFSET},
        {std::to_string(ex_nPlayer1Draw), units.szDraws, DRAWS_OFFSET},
        {std::to_string(rate), RATE_UNIT, RATE_OFFSET},
    }};
}
