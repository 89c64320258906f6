#pragma once

#include "child_process.h"
#include "log_fields.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// User plus system CPU seconds of process `pid` so far.
inline double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A tidemark-rooms as a child process, which goes with this program however
// it ends.
class ServerProcess {
public:
    static constexpr std::chrono::seconds kStartPatience{5};

    ServerProcess(const std::string& path, std::vector<std::string> arguments)
        : m_Process(path, std::move(arguments), {test_support::ChildProcess::Output::Read, SIGTERM, SIGTERM})
    {
        // It says where its TCP listener listens once it accepts.
        for (std::optional<std::string> line; (line = m_Process.line(kStartPatience));) {
            if (const std::optional<std::uint16_t> port = test_support::listening_port(*line)) {
                m_nPort = *port;
                return;
            }
        }
        throw std::runtime_error("the server did not say where it listens");
    }

    std::uint16_t port() const { return m_nPort; }
    pid_t pid() const { return m_Process.pid(); }
    double cpu_seconds() const { return ::cpu_seconds(m_Process.pid()); }
    long resident_kib() const { return test_support::resident_kib(m_Process.pid()); }

private:
    test_support::ChildProcess m_Process;
    std::uint16_t m_nPort = 0;
};
