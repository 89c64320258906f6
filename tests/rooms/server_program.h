#pragma once

#include "child_process.h"
#include "log_fields.h"
#include "room_test_support.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

// tidemark-rooms run by a test, and what its log lines say.
namespace rooms::testing {

using test_support::field;
using test_support::port_of;

// The program with its standard output and error read through one pipe.
class ServerProgram : public test_support::ChildProcess {
public:
    explicit ServerProgram(std::vector<std::string> arguments)
        : ChildProcess(TIDEMARK_ROOMS_PROGRAM, std::move(arguments), {Output::ReadWithErrors, SIGKILL, SIGKILL})
    {
    }

    std::optional<std::string> line() { return ChildProcess::line(kPatience); }

    // Lines until one holds `text`; that line, or nullopt.
    std::optional<std::string> line_with(const std::string& text)
    {
        while (std::optional<std::string> next = line())
            if (next->find(text) != std::string::npos)
                return next;
        return std::nullopt;
    }

    int exit_status() { return ChildProcess::exit_status(kPatience); }
    void stop() { signal(SIGTERM); }
};

// The port in the ADDRESS:PORT of `key` in the first line with `event`.
inline std::uint16_t announced_port(ServerProgram& server, const std::string& event, const std::string& key = "address")
{
    const std::optional<std::string> line = server.line_with(" event=" + event + " ");
    return line ? port_of(field(*line, key)) : 0;
}

}  // namespace rooms::testing
