#pragma once

#include <asio/ssl.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

// TLS for the room links, over asio's OpenSSL layer: TLS 1.2 or later
// only, and a client that always verifies the server's certificate and
// host name.
namespace rooms {

// A certificate or key the server cannot use; what() says why, for an operator.
struct TlsSetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sets up `context` for a server: TLS 1.2 or later, the PEM certificate
// chain and its PEM private key; any TLS layer over OpenSSL can use it.
void configure_server_tls(SSL_CTX* context, const std::string& certificateFile, const std::string& keyFile);

// The server's side: a PEM certificate chain and its PEM private key. A key
// file that other users may read (or write) is refused.
std::shared_ptr<asio::ssl::context> make_server_tls(const std::string& certificateFile, const std::string& keyFile);

// The client's side: trusts the system's certificate authorities, or only
// those in `caFile` when it is given.
std::shared_ptr<asio::ssl::context> make_client_tls(const std::string& caFile);

// Accepts only a certificate for `host` (a name, or an IP address) on
// `ssl`, and sends a name as the server name. False when `host` cannot be
// checked at all.
bool expect_host(SSL* ssl, const std::string& host);

// Why a handshake on `ssl` failed with `failure`, for a person: the
// certificate check that failed when there was one.
std::string tls_failure(SSL* ssl, const std::error_code& failure);

}  // namespace rooms
