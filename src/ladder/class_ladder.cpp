#include "ladder/class_ladder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "bridge/host_calls.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

constexpr int RESULT_WIN = 1;
constexpr int RESULT_LOSE = 2;
constexpr int RESULT_DRAW = 3;
constexpr int RESULT_WIN_ON_TIME = 121;
constexpr int RESULT_LOSE_ON_TIME = 122;

constexpr int CLASS_ONE = 1;
constexpr int CLASS_TWO = 2;
// Three wins or three losses among the five slots move the player.
constexpr int RESULTS_TO_MOVE = 3;
// What the player starts Class 1 with, and the most it can hold.
constexpr int START_WIN_POINTS = 3;
constexpr int MAX_WIN_POINTS = 30;
// A loss with fewer points than this drops the player out of Class 1.
constexpr int POINTS_TO_STAY = 2;

std::int8_t& classByte()
{
    return ex_cGameInfo[GAME_INFO_CLASS_BYTE];
}

std::span<std::int8_t, GAME_INFO_RESULT_COUNT> resultSlots()
{
    return std::span<std::int8_t, GAME_INFO_RESULT_COUNT>(ex_cGameInfo + GAME_INFO_RESULT_BYTE,
                                                          GAME_INFO_RESULT_COUNT);
}

void clearResultSlots()
{
    const auto slots = resultSlots();
    std::fill(slots.begin(), slots.end(), 0);
}

void countGame(std::int32_t& counter)
{
    counter = saturatingAdd(counter, 1);
}

void countResult(int code)
{
    if (isWinResult(code))
        countGame(ex_nPlayer1Win);
    else if (isLossResult(code))
        countGame(ex_nPlayer1Lose);
    else
        countGame(ex_nPlayer1Draw);
}

// Class 1 keeps win points instead of results. A damaged points byte is read
// as the nearest value of 0–30.
ClassChange bookWinPoints(int code)
{
    std::int8_t& points = resultSlots()[0];
    const int oldPoints = std::clamp<int>(points, 0, MAX_WIN_POINTS);
    if (isWinResult(code)) {
        points = static_cast<std::int8_t>(std::min(oldPoints + 1, MAX_WIN_POINTS));
        return ClassChange::None;
    }
    if (!isLossResult(code))
        return ClassChange::None;
    if (oldPoints >= POINTS_TO_STAY) {
        points = static_cast<std::int8_t>(oldPoints - 1);
        return ClassChange::None;
    }
    classByte() = CLASS_TWO;
    clearResultSlots();
    return ClassChange::Down;
}

// A class below 2 (only a damaged byte) stays where it is.
ClassChange promote()
{
    const int oldClass = classByte();
    if (oldClass >= CLASS_TWO)
        classByte() = static_cast<std::int8_t>(oldClass - 1);
    clearResultSlots();
    if (oldClass == CLASS_TWO)
        resultSlots()[0] = START_WIN_POINTS;
    return ClassChange::Up;
}

// Class 18 (and a damaged byte above it) stays, but its slots still empty.
ClassChange demote()
{
    if (classByte() < CLASS_BOTTOM)
        ++classByte();
    clearResultSlots();
    return ClassChange::Down;
}

// Classes 2–18 and any damaged class byte.
ClassChange bookResultSlot(int code)
{
    const auto slots = resultSlots();
    std::shift_right(slots.begin(), slots.end(), 1);
    slots[0] = static_cast<std::int8_t>(code);
    if (std::count_if(slots.begin(), slots.end(), isWinResult) >= RESULTS_TO_MOVE)
        return promote();
    if (std::count_if(slots.begin(), slots.end(), isLossResult) >= RESULTS_TO_MOVE)
        return demote();
    return ClassChange::None;
}

}  // namespace

bool isWinResult(int code)
{
    return code == RESULT_WIN || code == RESULT_WIN_ON_TIME;
}

bool isLossResult(int code)
{
    return code == RESULT_LOSE || code == RESULT_LOSE_ON_TIME;
}

ClassChange bookClassResult(int code)
{
    const int bookedCode = isWinResult(code) || isLossResult(code) ? code : RESULT_DRAW;
    countResult(bookedCode);
    if (classByte() == CLASS_ONE)
        return bookWinPoints(bookedCode);
    return bookResultSlot(bookedCode);
}

void uploadClassResult(int code)
{
    if (isWinResult(code))
        doWinSavedData();
    else
        doLoseSavedData();
}

ClassChange bookAndSaveClassResult(int code)
{
    const ClassChange change = bookClassResult(code);
    infoGameWrite();
    uploadClassResult(code);
    return change;
}
