/*
 * Translates room service callbacks into manager state changes and calls. A successful connect
 * moves the state to Connected, which the manager's next loop pass picks up to start matchmaking;
 * a failed random join is likewise left as a state for that pass. Connection, client and server
 * errors all end in errorProc.
 */
#include "online/load_balancing_listener.h"

#include "online/photon_manager.h"

void LoadBalancingListener::connectReturn(int errorCode, const std::string&)
{
    if (errorCode != rooms::error::kOk) {
        m_Manager.errorProc();
        return;
    }
    // The exchange overwrites this variable with the actual state when it fails, which is what the
    // Leaving test below reads.
    std::uint8_t connecting = ONLINE_STATE_CONNECTING;
    if (m_Manager.m_cState.compare_exchange_strong(connecting, ONLINE_STATE_CONNECTED))
        return;
    // Cancelled before the service answered: the disconnect went out before
    // the connect did, so it is made again.
    if (connecting == ONLINE_STATE_LEAVING)
        if (const std::shared_ptr<rooms::Client> pClient = m_Manager.client())
            pClient->disconnect();
}

void LoadBalancingListener::disconnectReturn()
{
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

void LoadBalancingListener::joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&)
{
    if (errorCode != rooms::error::kOk)
        m_Manager.m_cState = ONLINE_STATE_JOIN_FAILED;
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
    // Second half of leaving: leaveProc asks to leave the room, and the disconnect follows here
    // whatever the result was.
    if (const std::shared_ptr<rooms::Client> pClient = m_Manager.client())
        pClient->disconnect();
}

void LoadBalancingListener::customEventAction(int, std::uint8_t eventCode, const std::vector<std::uint8_t>& content)
{
    // Events with any code but 0, the one sendData raises, are dropped.
    if (eventCode == 0)
        m_Manager.recvData(content);
}
