#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A program run as a child of this one. It never outlives this process (it
// gets `orphanSignal` if this one dies first) and the destructor ends it
// with `stopSignal` and reaps it. Its standard output, and its errors when
// asked, come through one pipe, read line by line; a discarded output goes
// to /dev/null. Errors not read stay on this process's own.
class ChildProcess {
public:
    enum class Output : std::uint8_t { Discarded, Read, ReadWithErrors };
    struct Options {
        Output output = Output::Discarded;
        int orphanSignal;
        int stopSignal;
    };
    // Output discarded, SIGKILL for both.
    static Options quiet();

    ChildProcess(const std::string& program, std::vector<std::string> arguments, Options options = quiet());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_nPid; }
    // The next line of output, without its newline; nullopt when none came
    // within `patience` or the output ended.
    std::optional<std::string> line(std::chrono::milliseconds patience);
    void signal(int number) const;
    // Gone at once, as after a crash; reaped.
    void kill_now();
    // The exit status once the program has ended within `patience`; -1 when
    // it has not, or a signal ended it.
    int exit_status(std::chrono::milliseconds patience);

private:
    pid_t m_nPid = -1;
    int m_nOutput = -1;
    int m_nStopSignal = 0;
    bool m_bReaped = false;
};

// Resident memory of process `pid` now, and the most it has had, in KiB;
// 0 when it cannot be read.
long resident_kib(pid_t pid);
long peak_resident_kib(pid_t pid);

// A TCP port of 127.0.0.1 that nothing listened on a moment ago.
std::uint16_t free_port();

// A TCP port of 127.0.0.1 kept bound and never listened on: a connection to
// it is refused for as long as this lives, since nothing else can take it
// (not even a client's own end, which would connect to itself).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return m_nPort; }

private:
    int m_nSocket = -1;
    std::uint16_t m_nPort = 0;
};

}  // namespace test_support
