#pragma once

// The online game in progress, remembered on disk beside the save files so
// that a player who vanishes mid-game (the program killed, the power lost)
// still loses it: marked when a game starts, cleared once its result is
// booked, and booked as a loss at the next start if still there.
//
// The file holds the number of online games booked when the game started,
// so a start after a crash between booking and clearing sees the game as
// booked already and only clears the mark: a game is never booked twice.

constexpr const char* PENDING_LOSS_FILE_NAME = "tmarkpending.dat";

// Marks the game now starting as in progress; false when it cannot be written.
bool markOnlineGamePending();
// The game's result is booked.
bool clearOnlineGamePending();
// Whether a game was left unbooked by the last run: a mark is there and no
// online game has been booked since it was made. A damaged mark counts as
// none.
bool isOnlineGameLeftUnbooked();
