#pragma once

#include <string>
#include <string_view>
#include <vector>

// The page's address query as the desktop program's flags.
namespace tidemark {

// "?lang=de_DE&country=DE&rooms=HOST:PORT&log=1" (the leading '?' may be
// missing) as "--lang=de_DE", "--country=DE", "--rooms=HOST:PORT", "--log".
// The names taken are lang, country, rooms, cdn-host, policy-host, gdpr-host
// and game, each with a value, and log, on for "1" (or no value) and off for
// anything else. Values are percent-decoded ('+' is a space). Other names,
// and a value that does not decode, are left out: a page must start whatever
// the address says.
std::vector<std::string> query_arguments(std::string_view query);

}  // namespace tidemark
