#pragma once

#include <string>
#include <string_view>

namespace tidemark {

// Whether `url` is an http or https address naming a host, with nothing a browser or its
// launcher could read as anything else (no spaces, no control characters).
bool is_web_address(std::string_view url);

// Hands a web address to the desktop's browser through `launcher` (xdg-open
// by default), found on PATH and started without a shell; the call does not
// wait for the browser. False when the address is not a web address or the
// launcher cannot be started.
bool open_in_browser(const std::string& url, const std::string& launcher = "xdg-open");

}  // namespace tidemark
