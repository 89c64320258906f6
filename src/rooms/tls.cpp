/*
 * Configures OpenSSL contexts for server and client and words handshake failures for people. Setup
 * steps that fail throw TlsSetupError through require(), so a context is used only if its
 * configure function returned. A client needs two settings: configure_client_tls() makes the
 * handshake verify the certificate chain, and expect_host(), called on each connection before its
 * handshake, ties the certificate to the host. tls_failure() reads the verdict afterwards.
 */
#include "rooms/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <sys/stat.h>

namespace rooms {
namespace {

constexpr long kProtocolFloor = TLS1_2_VERSION;

void require(bool done, const std::string& what)
{
    if (!done)
        throw TlsSetupError(what);
}

// The private key must stay with its owner (and the owner's group, as
// Debian's ssl-cert group shares keys with services).
void check_key_permissions(const std::string& keyFile)
{
    struct stat info {};
    require(stat(keyFile.c_str(), &info) == 0, "cannot read the TLS key " + keyFile);
    // Only the bits for others count: mode 0640 passes, 0644 is refused.
    require((info.st_mode & (S_IROTH | S_IWOTH)) == 0,
            "the TLS key " + keyFile + " is readable by other users; chmod o-rwx it first");
}

bool is_ip_address(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The reason of OpenSSL's latest error, emptied from its queue.
std::string openssl_error()
{
    // The code is read before the queue is cleared. A code without a registered text, such as the
    // 0 of an empty queue, gives a null reason.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : "unknown error";
}

// Both sides: TLS 1.2 or later, no compression (it leaks secrets), and
// no read and write buffers kept for an idle connection (most are idle).
void require_modern_tls(SSL_CTX* context)
{
    require(SSL_CTX_set_min_proto_version(context, kProtocolFloor) == 1, "cannot require TLS 1.2");
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
}

}  // namespace

void configure_server_tls(SSL_CTX* context, const std::string& certificateFile, const std::string& keyFile)
{
    // The key is loaded after the certificate, so OpenSSL can compare the two as it loads the key.
    check_key_permissions(keyFile);
    require_modern_tls(context);
    require(SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1,
            "cannot use the TLS certificate " + certificateFile + ": " + openssl_error());
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        // Peeking leaves the error in the queue for openssl_error() below, which is reached when
        // the cause is not a mismatch.
        const bool mismatch = ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
        require(!mismatch, "the TLS key " + keyFile + " does not belong to the certificate " + certificateFile);
        require(false, "cannot use the TLS key " + keyFile + ": " + openssl_error());
    }
    // OpenSSL keeps a slot per key type, so an EC key loads without complaint beside an RSA
    // certificate; this check catches that.
    require(SSL_CTX_check_private_key(context) == 1,
            "the TLS key " + keyFile + " does not belong to the certificate " + certificateFile);
}

void configure_client_tls(SSL_CTX* context, const std::string& caFile)
{
    require_modern_tls(context);
    // On a client, SSL_VERIFY_PEER makes the handshake fail when the chain cannot be verified; the
    // null callback keeps OpenSSL's own verdict.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A given file is loaded instead of the system's authorities, not in addition to them.
    const bool loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                       : SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) == 1;
    require(loaded, "cannot load the certificate authorities " + (caFile.empty() ? "of the system" : caFile) +
                        ": " + openssl_error());
}

// An address is matched against the certificate's IP entries and sent without SNI, which allows
// only names. A name is set twice: as SNI, so the server can pick a certificate, and as the name
// to verify.
bool expect_host(SSL* ssl, const std::string& host)
{
    if (is_ip_address(host))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

std::string tls_failure(SSL* ssl, const std::error_code& failure)
{
    // X509_V_OK here means that the handshake broke for a reason other than the certificate, so
    // the transport's own message is used.
    const long verdict = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
    switch (verdict) {
    case X509_V_OK:
        return "TLS handshake failed: " + failure.message();
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the server's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the server's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "the server's certificate is for another host";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_CERT_UNTRUSTED:
        return "the server's certificate is not from a trusted authority";
    default:
        return std::string("the server's certificate was refused: ") + X509_verify_cert_error_string(verdict);
    }
}

}  // namespace rooms
