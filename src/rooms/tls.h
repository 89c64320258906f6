#pragma once

#include <openssl/ssl.h>

#include <stdexcept>
#include <string>
#include <system_error>

// TLS for the room links, on OpenSSL contexts whatever TLS layer wraps
// them (asio's for TCP, Boost.Asio's for WebSocket): TLS 1.2 or later only,
// and a client that always verifies the server's certificate and host name.
namespace rooms {

// A certificate, key or authority file that cannot be used; what() says why.
struct TlsSetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A server's context: the PEM certificate chain and its PEM private key. A
// key file that other users may read (or write) is refused.
void configure_server_tls(SSL_CTX* context, const std::string& certificateFile, const std::string& keyFile);

// A client's context: verifies the server against the system's
// certificate authorities, or only those in `caFile` when it is given.
void configure_client_tls(SSL_CTX* context, const std::string& caFile);

// Accepts only a certificate for `host` (a name, or an IP address) on
// `ssl`, and sends a name as the server name. False when `host` cannot be
// checked at all.
bool expect_host(SSL* ssl, const std::string& host);

// Why a handshake on `ssl` failed with `failure`, for a person: the
// certificate check that failed when there was one.
std::string tls_failure(SSL* ssl, const std::error_code& failure);

}  // namespace rooms
