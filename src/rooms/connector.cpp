/*
 * Turns endpoint lists into Endpoint values and keeps the process-wide default Connector. The list
 * parser cuts the text at commas, hands each part to the single-endpoint parser and gives up at
 * the first bad one. The default is built on first use, and one mutex guards both its creation and
 * its replacement.
 */
#include "rooms/connector.h"

#include <charconv>
#include <mutex>
#include <utility>

namespace rooms {
namespace {

constexpr const char* kDefaultHost = "127.0.0.1";
constexpr std::string_view kTlsScheme = "tls://";

std::optional<Endpoint> parse_endpoint(std::string_view text)
{
    const bool tls = text.starts_with(kTlsScheme);
    if (tls)
        text.remove_prefix(kTlsScheme.size());
    // The last colon splits host from port, so "::1:80" gives host "::1" and port 80.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    const std::string_view port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, code] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end check is what refuses "80x".
    if (port.empty() || code != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
        return std::nullopt;
    return Endpoint{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(value), tls};
}

std::mutex g_DefaultMutex;
std::shared_ptr<Connector> g_pDefaultConnector;

}  // namespace

std::optional<std::vector<Endpoint>> parse_endpoints(std::string_view text)
{
    std::vector<Endpoint> endpoints;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::optional<Endpoint> endpoint = parse_endpoint(text.substr(0, comma));
        if (!endpoint || (!endpoints.empty() && endpoint->tls != endpoints.front().tls))
            return std::nullopt;
        endpoints.push_back(*endpoint);
        if (comma == std::string_view::npos)
            return endpoints;
        // A trailing comma leaves an empty last part, which parse_endpoint refuses.
        text.remove_prefix(comma + 1);
    }
}

std::shared_ptr<Connector> default_connector()
{
    const std::lock_guard lock(g_DefaultMutex);
    if (!g_pDefaultConnector)
        g_pDefaultConnector = make_tcp_connector({Endpoint{kDefaultHost, kDefaultPort}});
    return g_pDefaultConnector;
}

std::shared_ptr<Connector> set_default_connector(std::shared_ptr<Connector> connector)
{
    const std::lock_guard lock(g_DefaultMutex);
    // After nullptr, the next default_connector call builds a new TCP one. The result is null when
    // none was built or installed before.
    return std::exchange(g_pDefaultConnector, std::move(connector));
}

}  // namespace rooms
