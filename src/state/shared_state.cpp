/*
 * Gives the shared variables their start values and answers a few questions about them. Some of
 * these values double as save-file defaults, because the start-up loader writes out what is in
 * memory when a file cannot be read.
 */
#include "state/shared_state.h"

#include <algorithm>
#include <limits>

std::int8_t ex_cPlayType = PLAY_TYPE_AI;
std::int8_t ex_cPlayer1 = COLOR_WHITE;
std::int8_t ex_cPlayer2 = COLOR_BLACK;
std::int8_t ex_cAiLevel = 0;
std::int8_t ex_cPlayer2Class = CLASS_BOTTOM;
char ex_szPlayer1Flag[4] = {};
char ex_szPlayer2Flag[4] = {};

// Music and effects on, no review prompt yet; the undo count is filled in
// from ex_nUndoItem whenever the record is written.
std::int8_t ex_cInfo[INFO_RECORD_SIZE] = {0, 1, 1, 0, 0, 0, 0, 0, 0};
// A first run therefore begins with three undos, and this number goes into the new settings file.
std::int32_t ex_nUndoItem = 3;
std::int8_t ex_cGameInfo[GAME_INFO_RECORD_SIZE] = {};
std::int32_t ex_nPlayer1Win = 0;
std::int32_t ex_nPlayer1Lose = 0;
std::int32_t ex_nPlayer1Draw = 0;
std::int32_t ex_nAIScore = 0;
std::int8_t ex_cLocalGame = 0;
std::int8_t ex_cAchieve[ACHIEVE_RECORD_SIZE] = {};

std::int8_t ex_cGiboName[GIBO_NAME_RECORD_SIZE] = {};
std::uint8_t ex_ucGibo[GIBO_RECORD_SIZE] = {};
std::int8_t ex_cSelectIdx = 0;

// English until the host reports the device's language.
std::int8_t ex_cLanguage = 1;
char ex_szVername[12] = {};
std::int8_t ex_cLogin = 0;
std::int8_t ex_cRewardAdLoad = 0;
bool ex_bRewardAdUndo = false;
bool ex_bCall = false;
bool ex_bFirst = false;
std::int8_t ex_cMsg[MESSAGE_SIZE] = {};
float ex_fScreenScaleX = 1.0f;
float ex_fScreenScaleY = 1.0f;

bool isValidClass(int value)
{
    return value >= CLASS_TOP && value <= CLASS_BOTTOM;
}

int savedClass()
{
    // The byte is signed, so a damaged 0xC8 arrives as -56 and is reported as 0 like other values
    // outside the ladder.
    const int value = ex_cGameInfo[GAME_INFO_CLASS_BYTE];
    return isValidClass(value) ? value : 0;
}

std::int32_t saturatingAdd(std::int32_t value, std::int32_t amount)
{
    // Widening the first operand makes the addition 64-bit, so it cannot overflow: 2147483647 + 1
    // is held as 2147483648 and then clamped back to 2147483647.
    const std::int64_t sum = std::int64_t{value} + amount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool isOfflinePlay()
{
    return ex_cPlayType == PLAY_TYPE_AI || ex_cPlayType == PLAY_TYPE_TWO_PLAYERS;
}

bool isMusicOn()
{
    // Only exactly 1 means on; a damaged byte such as 5 counts as off.
    return ex_cInfo[INFO_MUSIC_BYTE] == 1;
}

bool isEffectOn()
{
    return ex_cInfo[INFO_EFFECT_BYTE] == 1;
}
