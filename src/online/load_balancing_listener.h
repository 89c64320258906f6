/*
 * Adapts the room library's callback interface to PhotonManager, so that the manager's own methods
 * need not follow the library's signatures.
 */
#pragma once

#include "rooms/listener.h"

class PhotonManager;

// The room client's listener: every callback goes straight to the manager
// that made it, on the service thread.
class LoadBalancingListener : public rooms::Listener {
public:
    explicit LoadBalancingListener(PhotonManager& manager) : m_Manager(manager) {}

    void connectReturn(int errorCode, const std::string& errorString) override;
    void disconnectReturn() override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    void serverErrorReturn(int errorCode) override;
    void createRoomReturn(int localPlayerNumber, const rooms::Properties& properties, int errorCode,
                          const std::string& errorString) override;
    void joinRandomRoomReturn(int localPlayerNumber, const rooms::Properties& properties, int errorCode,
                              const std::string& errorString) override;
    // Answered like a create, although the request may just as well have joined an open room.
    void joinRandomOrCreateRoomReturn(int localPlayerNumber, const rooms::Properties& properties, int errorCode,
                                      const std::string& errorString) override;
    void joinRoomEventAction(int playerNumber, const std::vector<int>& playerNumbers,
                             const rooms::Player& player) override;
    void leaveRoomEventAction(int playerNumber) override;
    void leaveRoomReturn(int errorCode, const std::string& errorString) override;
    void customEventAction(int playerNumber, std::uint8_t eventCode, const std::vector<std::uint8_t>& content) override;

private:
    // Not owned, so the manager has to outlive the listener. The client's deleter holds a share of
    // the listener, and the service thread drops its client before it deletes the manager.
    PhotonManager& m_Manager;
};
