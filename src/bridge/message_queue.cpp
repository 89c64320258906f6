/*
 * Keeps fixed-size messages in a first-in, first-out list guarded by one mutex.
 */
#include "bridge/message_queue.h"

#include <algorithm>

std::list<_MSGDATA> msgList;
std::mutex g_MsgLock;

void setCommonMsg(const char* data, char length)
{
    if (!data || length != MESSAGE_SIZE)
        return;
    // Filled before the lock is taken, so other threads wait only for the append.
    _MSGDATA message;
    std::copy_n(data, MESSAGE_SIZE, message.data);
    const std::lock_guard lock(g_MsgLock);
    msgList.push_back(message);
}

int getCommonMsgCnt()
{
    const std::lock_guard lock(g_MsgLock);
    // The count may be outdated once the lock is released.
    return static_cast<int>(msgList.size());
}

void getCommonMsg()
{
    ex_cMsg[0] = 0;
    const std::lock_guard lock(g_MsgLock);
    if (msgList.empty())
        return;
    std::copy(std::begin(msgList.front().data), std::end(msgList.front().data), ex_cMsg);
    msgList.pop_front();
}

void clearCommonMsg()
{
    const std::lock_guard lock(g_MsgLock);
    msgList.clear();
}
