#pragma once

#include <memory>

#include "engine/services/http.h"

namespace engine {

// The browser's fetch, with the rules libcurl keeps on the desktop: http and
// https only, only 200 succeeds, a body over the size limit fails with no
// body, and a request longer than the connect and read time-outs together
// fails. Callbacks run on the main thread; destroying it abandons the
// requests in flight.
std::unique_ptr<Http> make_fetch_http(HttpOptions options);

}  // namespace engine
