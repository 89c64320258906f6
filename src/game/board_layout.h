#pragma once

#include <cstdint>

#include "chess/mchess.h"

// Where the game screen puts its board, and the z-orders and button tags of
// its elements. Design units, y up; row 0 of the board is at the top.

// The board: eight 90-unit squares, its centre 685 above the visible
// origin. Except in record replay the whole board, its bars and badges sit
// 130 lower, to leave room for the undo button's row.
constexpr float SQUARE_SIZE = 90.0f;
constexpr float HALF_SQUARE = SQUARE_SIZE / 2;
constexpr float BOARD_SIZE = SQUARE_SIZE * chess::kBoardSize;
constexpr float BOARD_BOTTOM = 325.0f;
constexpr float BOARD_CENTRE_Y = 685.0f;
constexpr std::int16_t PLAYING_BOARD_OFFSET = 130;

// Z-orders on the game screen, bottom to top. Pieces, badges and time bars
// share a level; a moving piece, the move marks and the capture animation
// sit above them.
constexpr int Z_BACKGROUND = 0;
constexpr int Z_FRAME = 1;
constexpr int Z_ITEM = 2;
constexpr int Z_MARK = 3;
constexpr int Z_WAIT_BACK = 20;
constexpr int Z_WAIT_LABEL = 21;

// Tags of the screen's own buttons; the replay controls are 3-8, left to
// right, with play and pause sharing the middle place.
constexpr int TAG_PAUSE = 0;
constexpr int TAG_LEAVE = 1;
constexpr int TAG_UNDO = 2;
constexpr int TAG_TO_START = 3;
constexpr int TAG_ONE_BACK = 4;
constexpr int TAG_GIBO_PLAY = 5;
constexpr int TAG_GIBO_PAUSE = 6;
constexpr int TAG_ONE_FORWARD = 7;
constexpr int TAG_TO_END = 8;
