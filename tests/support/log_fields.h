#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tidemark-rooms' key=value log lines say, for the programs that run it.
namespace test_support {

// The value of `key` in a key=value log line (unquoted values only), or "".
inline std::string field(const std::string& line, const std::string& key)
{
    const std::string start = " " + key + "=";
    const std::size_t at = line.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size();
    return line.substr(from, line.find(' ', from) - from);
}

// The port of an ADDRESS:PORT value.
inline std::uint16_t port_of(const std::string& address)
{
    return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// The port a listener of `transport` announces on `line`, or nullopt when
// the line is not that announcement.
inline std::optional<std::uint16_t> listening_port(const std::string& line, const std::string& transport = "tcp")
{
    if (line.find(" event=listening transport=" + transport + " ") == std::string::npos)
        return std::nullopt;
    return port_of(field(line, "address"));
}

}  // namespace test_support
