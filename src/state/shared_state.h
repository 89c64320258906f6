#pragma once

#include <cstdint>

// Everything that outlives one screen. Screens read and write these directly
// on the main thread; the host's entry points reach them only through tasks
// the main thread runs (bridge/jni_entry_points.cpp), so nothing here is locked.
// Byte records are the exact images of the save files (state/save_files.h).

// Record sizes, which are also the sizes of the files on disk
constexpr int INFO_RECORD_SIZE = 9;
constexpr int GAME_INFO_RECORD_SIZE = 22;
constexpr int ACHIEVE_RECORD_SIZE = 13;
constexpr int GIBO_NAME_RECORD_SIZE = 501;
constexpr int GIBO_RECORD_SIZE = 612;
constexpr int MESSAGE_SIZE = 6;

// Play types of ex_cPlayType
constexpr std::int8_t PLAY_TYPE_MENU = 0;
constexpr std::int8_t PLAY_TYPE_AI = 1;
constexpr std::int8_t PLAY_TYPE_TWO_PLAYERS = 2;
constexpr std::int8_t PLAY_TYPE_ONLINE = 3;
constexpr std::int8_t PLAY_TYPE_REPLAY = 4;

// Colours of ex_cPlayer1 / ex_cPlayer2
constexpr std::int8_t COLOR_WHITE = 0;
constexpr std::int8_t COLOR_BLACK = 6;

// Play and players
extern std::int8_t ex_cPlayType;
extern std::int8_t ex_cPlayer1;
extern std::int8_t ex_cPlayer2;
extern std::int8_t ex_cAiLevel;
extern std::int8_t ex_cPlayer2Class;
extern char ex_szPlayer1Flag[4];
extern char ex_szPlayer2Flag[4];

// Statistics and progress
extern std::int8_t ex_cInfo[INFO_RECORD_SIZE];
extern std::int32_t ex_nUndoItem;
extern std::int8_t ex_cGameInfo[GAME_INFO_RECORD_SIZE];
extern std::int32_t ex_nPlayer1Win;
extern std::int32_t ex_nPlayer1Lose;
extern std::int32_t ex_nPlayer1Draw;
extern std::int32_t ex_nAIScore;
extern std::int8_t ex_cLocalGame;
extern std::int8_t ex_cAchieve[ACHIEVE_RECORD_SIZE];

// Game records
extern std::int8_t ex_cGiboName[GIBO_NAME_RECORD_SIZE];
extern std::uint8_t ex_ucGibo[GIBO_RECORD_SIZE];
extern std::int8_t ex_cSelectIdx;

// Host and device
extern std::int8_t ex_cLanguage;
extern char ex_szVername[12];
extern std::int8_t ex_cLogin;
extern std::int8_t ex_cRewardAdLoad;
extern bool ex_bRewardAdUndo;
extern bool ex_bCall;
extern bool ex_bFirst;
extern std::int8_t ex_cMsg[MESSAGE_SIZE];
extern float ex_fScreenScaleX;
extern float ex_fScreenScaleY;

// Byte positions inside the records
constexpr int INFO_MUSIC_BYTE = 1;
constexpr int INFO_EFFECT_BYTE = 2;
constexpr int INFO_REVIEW_BYTE = 3;
constexpr int INFO_UNDO_OFFSET = 4;
constexpr int GAME_INFO_WIN_OFFSET = 0;
constexpr int GAME_INFO_DRAW_OFFSET = 4;
constexpr int GAME_INFO_LOSE_OFFSET = 8;
constexpr int GAME_INFO_CLASS_BYTE = 12;
constexpr int GAME_INFO_RESULT_BYTE = 13;
constexpr int GAME_INFO_RESULT_COUNT = 5;
constexpr int GAME_INFO_AI_SCORE_OFFSET = 18;

// Bounded reads of values that may come from a damaged file or the host

constexpr int CLASS_TOP = 1;
constexpr int CLASS_BOTTOM = 18;
// True for a class of the ladder, 1 (top) to 18 (bottom).
bool isValidClass(int value);
// The saved class (byte 12 of ex_cGameInfo), or 0 (none chosen) when the byte
// holds anything outside 1–18.
int savedClass();
// value + amount, held at the limits of a 32-bit counter: the counters come
// from save files and the host, and a damaged or hostile one must not wrap.
std::int32_t saturatingAdd(std::int32_t value, std::int32_t amount);

// True when the music (byte 1) or effects (byte 2) switch of ex_cInfo is on.
bool isMusicOn();
bool isEffectOn();
// True in the games played on this device alone: against the computer and
// two players on one device.
bool isOfflinePlay();
