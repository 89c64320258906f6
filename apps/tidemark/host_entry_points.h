#pragma once

#include <string>
#include <string_view>
#include <vector>

// The entry points a phone's host calls into the core, reachable by name
// with textual arguments, as a script's "host NAME ARGS..." does.
namespace tidemark {

// Calls entry point `name` with `args` written as in a script: integers in
// decimal, byte arrays in hex ("0a00ff"). Returns why it could not be
// called (unknown name, wrong arguments), or an empty text.
std::string call_host_entry_point(std::string_view name, const std::vector<std::string>& args);

}  // namespace tidemark
