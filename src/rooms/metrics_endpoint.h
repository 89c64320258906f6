#pragma once

#include "rooms/connector.h"

#include <functional>
#include <memory>

// The operator's HTTP endpoint: GET /metrics (Prometheus text) and GET
// /healthz (200 while the service takes players, 503 otherwise), served on
// threads of its own.
namespace rooms {

class Metrics;

class MetricsEndpoint {
public:
    using Healthy = std::function<bool()>;

    // Listens on `address` (port 0 picks a free one). Throws
    // std::runtime_error when the address cannot be used.
    MetricsEndpoint(const Endpoint& address, const Metrics& metrics, Healthy healthy);
    // Stops serving and waits for its threads.
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    std::uint16_t port() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace rooms
