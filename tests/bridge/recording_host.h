/*
 * Lets bridge tests inspect host calls; construction swaps the recording host in and destruction
 * hands the earlier one back to the engine.
 */
#pragma once

#include "engine/host/recording_host_bridge.h"

#include <memory>

// Installs a recording host with every method for the lifetime of the object.
class RecordingHost {
public:
    RecordingHost()
    {
        auto bridge = std::make_unique<engine::RecordingHostBridge>();
        m_pBridge = bridge.get();
        m_pBridge->provide_every_method();
        m_pPrevious = engine::set_host_bridge(std::move(bridge));
    }
    ~RecordingHost() { engine::set_host_bridge(std::move(m_pPrevious)); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    engine::RecordingHostBridge& bridge() { return *m_pBridge; }

private:
    // Not owned: the engine holds the bridge after the swap, so this is valid until the destructor
    // replaces it.
    engine::RecordingHostBridge* m_pBridge = nullptr;
    std::unique_ptr<engine::HostBridge> m_pPrevious;
};
