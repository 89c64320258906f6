/*
 * Answers GET /metrics and GET /healthz over HTTP, asking the metrics object and the health
 * callback afresh on each request. The constructor registers the handlers, binds, then starts the
 * listening thread, so a failure to bind reaches the caller as an exception before any thread
 * runs. The destructor stops the server and joins that thread.
 */
#include "rooms/metrics_endpoint.h"

#include "rooms/metrics.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace rooms {

constexpr const char* kPrometheusText = "text/plain; version=0.0.4; charset=utf-8";
// Plenty for a scraper and a health check.
constexpr std::size_t kWorkers = 2;

class MetricsEndpoint::Impl {
public:
    Impl(const Endpoint& address, const Metrics& metrics, Healthy healthy)
    {
        // The server owns the returned pool and deletes it once listening ends.
        m_Server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        // Captured by reference, so the metrics must outlive this endpoint.
        m_Server.Get("/metrics", [&metrics](const httplib::Request&, httplib::Response& response) {
            response.set_content(metrics.render(), kPrometheusText);
        });
        m_Server.Get("/healthz", [healthy = std::move(healthy)](const httplib::Request&, httplib::Response& response) {
            // An empty callback counts as healthy; a set one runs on a worker thread.
            const bool serving = !healthy || healthy();
            response.status = serving ? 200 : 503;
            response.set_content(serving ? "serving\n" : "room storage unavailable\n", "text/plain");
        });
        // Both ways of binding yield the port in use, or -1 on failure.
        const int port = address.port == 0 ? m_Server.bind_to_any_port(address.host)
                                           : (m_Server.bind_to_port(address.host, address.port) ? address.port : -1);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + address.host + ":" + std::to_string(address.port));
        m_nPort = static_cast<std::uint16_t>(port);
        m_Thread = std::thread([this] {
            m_Server.listen_after_bind();
            m_bEnded = true;
        });
    }

    ~Impl()
    {
        // A stop before the server has started serving would be lost.
        while (!m_Server.is_running() && !m_bEnded)
            std::this_thread::yield();
        m_Server.stop();
        m_Thread.join();
    }

    httplib::Server m_Server;
    std::uint16_t m_nPort = 0;
    // Set when listening returns, so the destructor's wait ends even if serving never began.
    std::atomic<bool> m_bEnded{false};
    std::thread m_Thread;
};

MetricsEndpoint::MetricsEndpoint(const Endpoint& address, const Metrics& metrics, Healthy healthy)
    : m_pImpl(std::make_unique<Impl>(address, metrics, std::move(healthy)))
{
}

MetricsEndpoint::~MetricsEndpoint() = default;

std::uint16_t MetricsEndpoint::port() const
{
    return m_pImpl->m_nPort;
}

}  // namespace rooms
