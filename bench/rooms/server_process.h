#pragma once

#include "child_process.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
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
    ServerProcess(const std::string& path, std::vector<std::string> arguments)
        : m_Process(path, std::move(arguments), {test_support::ChildProcess::Output::Read, SIGTERM, SIGTERM})
    {
        // It announces its port on its first line.
        const std::optional<std::string> line = m_Process.line(std::chrono::seconds(5));
        if (!line || line->rfind(':') == std::string::npos)
            throw std::runtime_error("the server said nothing");
        m_nPort = static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
    }

    std::uint16_t port() const { return m_nPort; }
    pid_t pid() const { return m_Process.pid(); }
    double cpu_seconds() const { return ::cpu_seconds(m_Process.pid()); }
    long resident_kib() const { return test_support::resident_kib(m_Process.pid()); }

private:
    test_support::ChildProcess m_Process;
    std::uint16_t m_nPort = 0;
};
