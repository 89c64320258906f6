/*
 * Runs a program through fork and execv, with its output on a pipe or /dev/null, and also reads
 * process memory from /proc and holds loopback ports. The parent keeps the pid and the pipe's read
 * end, which the later calls work on. They share the reaped flag: once waitpid has collected the
 * child, its pid may pass to another process, so it must not be signalled again.
 */
#include "child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace test_support {
namespace {

constexpr std::chrono::milliseconds kPollStep{10};

long status_kib(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // For VmRSS the cut falls at index 6, just past the colon; stol skips the blanks and stops at
    // the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// In the child, before exec: only async-signal-safe calls.
[[noreturn]] void become(const std::string& program, std::vector<std::string>& arguments, int output,
                         ChildProcess::Options options)
{
    prctl(PR_SET_PDEATHSIG, options.orphanSignal);
    dup2(output, STDOUT_FILENO);
    if (options.output == ChildProcess::Output::ReadWithErrors)
        dup2(output, STDERR_FILENO);
    close(output);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent; exit_status() then gives 127.
    _exit(127);
}

}  // namespace

ChildProcess::Options ChildProcess::quiet()
{
    return {Output::Discarded, SIGKILL, SIGKILL};
}

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments, Options options)
    : m_nStopSignal(options.stopSignal)
{
    int ends[2] = {-1, -1};
    if (options.output == Output::Discarded) {
        ends[1] = open("/dev/null", O_WRONLY);
    } else if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_nPid = fork();
    if (m_nPid < 0)
        throw std::runtime_error("fork failed");
    if (m_nPid == 0) {
        if (ends[0] >= 0)
            close(ends[0]);
        become(program, arguments, ends[1], options);
    }
    // If the parent kept this write end open, read() in line() could not report the end of the
    // output.
    close(ends[1]);
    m_nOutput = ends[0];
}

ChildProcess::~ChildProcess()
{
    if (!m_bReaped) {
        // The wait below has no time limit, so the stop signal must be one that ends the program.
        kill(m_nPid, m_nStopSignal);
        waitpid(m_nPid, nullptr, 0);
    }
    if (m_nOutput >= 0)
        close(m_nOutput);
}

std::optional<std::string> ChildProcess::line(std::chrono::milliseconds patience)
{
    if (m_nOutput < 0)
        return std::nullopt;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{m_nOutput, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(kPollStep.count())) <= 0)
            continue;
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from the pipe and lost to the
        // next call.
        if (read(m_nOutput, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return text;
        text += c;
    }
    return std::nullopt;
}

void ChildProcess::signal(int number) const
{
    if (!m_bReaped)
        kill(m_nPid, number);
}

void ChildProcess::kill_now()
{
    if (m_bReaped)
        return;
    kill(m_nPid, SIGKILL);
    waitpid(m_nPid, nullptr, 0);
    m_bReaped = true;
}

int ChildProcess::exit_status(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The child is checked before the clock, so a patience of 0 still polls once. Only the call
    // that reaps the child gets its status; later calls return -1.
    while (!m_bReaped) {
        int status = 0;
        if (waitpid(m_nPid, &status, WNOHANG) == m_nPid) {
            m_bReaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(kPollStep);
    }
    return -1;
}

long resident_kib(pid_t pid)
{
    return status_kib(pid, "VmRSS");
}

long peak_resident_kib(pid_t pid)
{
    return status_kib(pid, "VmHWM");
}

std::uint16_t free_port()
{
    const RefusingPort probe;
    return probe.port();
}

RefusingPort::RefusingPort() : m_nSocket(socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed sin_port lets the kernel choose a port; getsockname reads back which one it was.
    const bool bound = m_nSocket >= 0 &&
                       bind(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!bound) {
        // The destructor does not run when the constructor throws, so the socket is closed here.
        if (m_nSocket >= 0)
            close(m_nSocket);
        throw std::runtime_error("no free port");
    }
    m_nPort = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    close(m_nSocket);
}

}  // namespace test_support
