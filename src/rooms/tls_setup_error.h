#pragma once

#include <stdexcept>

namespace rooms {

// A certificate, key or authority file that cannot be used; what() says why.
// Apart from the TLS layer, so that a program catching it needs no OpenSSL.
struct TlsSetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace rooms
