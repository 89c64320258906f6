#pragma once

// The class ladder: the class in byte 12 of ex_cGameInfo (1 top to 18
// bottom, 0 none chosen), below Class 1 the last five online results in bytes
// 13–17 (newest first), and in Class 1 the win points in byte 13.

// How one booked result moved the player. Up and Down are reported whenever
// three wins or losses were counted, also where an end of the ladder holds
// the class (three losses in Class 18 only empty the slots).
enum class ClassChange { None, Up, Down };

// Result codes: 1 a win, 2 a loss, 3 a draw; 121 a win on the opponent's
// time, 122 a loss on the player's own time.
bool isWinResult(int code);
bool isLossResult(int code);

// Booking online results

// Books result `code` on the ladder and counts the game in ex_nPlayer1Win,
// ex_nPlayer1Lose or ex_nPlayer1Draw; any code that is neither a win nor a
// loss is booked as a draw. Neither saves nor uploads.
ClassChange bookClassResult(int code);
// Hands the progress to the host after a booked result: doWinSavedData after
// a win, doLoseSavedData after a loss and after a draw.
void uploadClassResult(int code);
// The silent booking of a game cut short (the opponent left, the player went
// to the background): books, saves the statistics file, uploads.
ClassChange bookAndSaveClassResult(int code);
