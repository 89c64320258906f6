/*
 * Hands the room client's answers and events to the connection manager, leaving out error texts,
 * player numbers and room properties, which the manager has no use for. Answers to connect, join
 * and create keep their error code, because success and failure arrive through the same callback.
 */
#include "online/load_balancing_listener.h"

#include "online/photon_manager.h"

void LoadBalancingListener::connectReturn(int errorCode, const std::string&)
{
    m_Manager.onConnectReturn(errorCode);
}

void LoadBalancingListener::disconnectReturn()
{
    // Only flags the loop to end; the client and this listener are released later, once the
    // service thread has left its loop.
    m_Manager.serviceLoopEnd();
}

void LoadBalancingListener::connectionErrorReturn(int)
{
    m_Manager.errorProc();
}

void LoadBalancingListener::clientErrorReturn(int)
{
    m_Manager.errorProc();
}

void LoadBalancingListener::serverErrorReturn(int)
{
    m_Manager.errorProc();
}

void LoadBalancingListener::createRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&)
{
    m_Manager.onCreateReturn(errorCode);
}

void LoadBalancingListener::joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&)
{
    m_Manager.onJoinReturn(errorCode);
}

void LoadBalancingListener::joinRandomOrCreateRoomReturn(int, const rooms::Properties&, int errorCode,
                                                         const std::string&)
{
    // Must take the create path: onJoinReturn would turn an ordinary failure into JoinFailed and
    // widen the search.
    m_Manager.onCreateReturn(errorCode);
}

void LoadBalancingListener::joinRoomEventAction(int, const std::vector<int>& playerNumbers, const rooms::Player&)
{
    m_Manager.onJoinRoom(playerNumbers.size());
}

void LoadBalancingListener::leaveRoomEventAction(int)
{
    m_Manager.leaveOpponent();
}

void LoadBalancingListener::leaveRoomReturn(int, const std::string&)
{
    m_Manager.onLeaveRoomReturn();
}

void LoadBalancingListener::customEventAction(int, std::uint8_t eventCode, const std::vector<std::uint8_t>& content)
{
    if (eventCode == ROOM_EVENT_CODE)
        m_Manager.recvData(content);
}
