#pragma once

#include "state/shared_state.h"

#include <cstdint>
#include <list>
#include <mutex>

// The common message queue: the one path from other threads (the online
// service thread, the host) to the screens on the main thread. Every
// operation holds g_MsgLock.

// Message kinds (byte 0)
constexpr std::int8_t MSG_COLOR = 'c';
constexpr std::int8_t MSG_ERROR = 'e';
constexpr std::int8_t MSG_SIGN_IN = 'g';
constexpr std::int8_t MSG_MOVE = 'm';
constexpr std::int8_t MSG_OPPONENT_LEFT = 'o';
constexpr std::int8_t MSG_PROMOTION = 'p';
constexpr std::int8_t MSG_REMATCH = 's';
constexpr std::int8_t MSG_MATCHED = 'v';

// One queued message: byte 0 the kind, bytes 1–5 its data.
struct _MSGDATA {
    std::int8_t data[MESSAGE_SIZE] = {};
};

extern std::list<_MSGDATA> msgList;
extern std::mutex g_MsgLock;

// Appends the 6 bytes at `data`; ignored unless `length` is 6.
void setCommonMsg(const char* data, char length);
// Number of queued messages.
int getCommonMsgCnt();
// Moves the oldest message into ex_cMsg; with none queued, ex_cMsg[0] is 0.
void getCommonMsg();
// Drops every queued message.
void clearCommonMsg();
