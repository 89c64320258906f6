#pragma once

#include "rooms/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a Client reaches a service: one Connector opens any number of links.
namespace rooms {

class Link;
class LinkSink;
class Service;

class Connector {
public:
    virtual ~Connector() = default;

    // Starts a link and returns at once; it reports to `sink`, from any
    // thread, until it is closed.
    virtual std::unique_ptr<Link> open(std::shared_ptr<LinkSink> sink) = 0;
};

// Links straight into `service` in this process, which must outlive them.
std::shared_ptr<Connector> make_in_process_connector(Service& service);

struct Endpoint {
    std::string host;
    std::uint16_t port = kDefaultPort;
    bool tls = false;  // TLS over TCP, the server's certificate verified
};

// "HOST:PORT[,HOST:PORT...]", each part "tls://HOST:PORT" for TLS;
// nullopt when any part is not a host and a port of 1-65535, or when TLS
// and plain parts are mixed.
std::optional<std::vector<Endpoint>> parse_endpoints(std::string_view text);

// TCP to tidemark-rooms: each link tries the endpoints in turn until one
// answers. One network thread serves every link of the connector. With
// TLS endpoints the server's certificate must be valid for the host named
// and come from one of the system's certificate authorities, or of those
// in `caFile` when it is given; a certificate that is not ends the link at
// once with kConnectFailed and the reason. Throws TlsSetupError when
// `caFile` cannot be read.
std::shared_ptr<Connector> make_tcp_connector(std::vector<Endpoint> endpoints, Heartbeat heartbeat = {},
                                              const std::string& caFile = {});

// The connector new clients use unless given one. Until one is installed it
// is TCP to 127.0.0.1 on kDefaultPort. Safe from any thread.
std::shared_ptr<Connector> default_connector();
// Installs `connector` (nullptr restores the built-in one) and returns the previous one.
std::shared_ptr<Connector> set_default_connector(std::shared_ptr<Connector> connector);

}  // namespace rooms
