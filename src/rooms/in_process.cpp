/*
 * Joins a client to a service in the same process by direct calls. Opening a link opens a session;
 * send() passes messages to the service, and deliver() passes answers to the sink. The session is
 * closed once, by a message the service rejects or else by the destructor; m_bEnded, read and set
 * under the mutex, tells which.
 */
#include "rooms/connector.h"
#include "rooms/link.h"
#include "rooms/service.h"

#include <mutex>
#include <utility>

namespace rooms {
namespace {

// A session of a service in this process: requests go in as calls, answers
// come out through the outlet into the client's inbox.
class InProcessLink final : public Link, public Outlet {
public:
    InProcessLink(Service& service, std::shared_ptr<LinkSink> sink)
        : m_Service(service), m_pSink(std::move(sink)), m_nSession(service.open_session(*this))
    {
    }

    ~InProcessLink() override
    {
        const std::lock_guard lock(m_Mutex);
        if (!m_bEnded)
            m_Service.close_session(m_nSession, "left");
    }

    bool send(ClientMessage message) override
    {
        const std::lock_guard lock(m_Mutex);
        if (m_bEnded)
            return false;
        if (m_Service.receive(m_nSession, message))
            return true;
        m_Service.close_session(m_nSession, "protocol violation");
        m_bEnded = true;
        m_pSink->link_closed(error::kProtocolViolation, {});
        // Still true, since link_closed has reported the end; the next send() returns false.
        return true;
    }

    // Takes no lock: send() holds m_Mutex during receive(), so an answer delivered from inside
    // that call would deadlock.
    void deliver(const ServerMessage& message) override { m_pSink->link_received(message); }

private:
    std::mutex m_Mutex;
    Service& m_Service;
    // Declared before m_nSession, so it is set by the time open_session() can call deliver().
    std::shared_ptr<LinkSink> m_pSink;
    int m_nSession = 0;
    bool m_bEnded = false;
};

class InProcessConnector final : public Connector {
public:
    explicit InProcessConnector(Service& service) : m_Service(service) {}

    std::unique_ptr<Link> open(std::shared_ptr<LinkSink> sink) override
    {
        return std::make_unique<InProcessLink>(m_Service, std::move(sink));
    }

private:
    Service& m_Service;
};

}  // namespace

std::shared_ptr<Connector> make_in_process_connector(Service& service)
{
    return std::make_shared<InProcessConnector>(service);
}

}  // namespace rooms
