// tidemark-rooms as its users start it: flags, the listening line, the log
// and a clean stop.
#include "room_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rooms::testing {
namespace {

// The value of `key` in a key=value log line (unquoted values only), or "".
std::string field(const std::string& line, const std::string& key)
{
    const std::string start = " " + key + "=";
    const std::size_t at = line.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size();
    return line.substr(from, line.find(' ', from) - from);
}

// The program with its standard output and error read through one pipe.
class ServerProgram {
public:
    explicit ServerProgram(std::vector<std::string> arguments)
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        m_nPid = fork();
        if (m_nPid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            dup2(ends[1], STDERR_FILENO);
            close(ends[0]);
            close(ends[1]);
            std::vector<char*> argv{const_cast<char*>(TIDEMARK_ROOMS_PROGRAM)};
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(TIDEMARK_ROOMS_PROGRAM, argv.data());
            _exit(127);
        }
        close(ends[1]);
        m_nOutput = ends[0];
    }

    ~ServerProgram()
    {
        if (m_nPid > 0 && !m_bReaped) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
        close(m_nOutput);
    }

    // The next line, or nullopt when none came within 3 s.
    std::optional<std::string> line()
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{m_nOutput, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            char c = 0;
            if (read(m_nOutput, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return text;
            text += c;
        }
        return std::nullopt;
    }

    // Lines until one holds `text`; that line, or nullopt.
    std::optional<std::string> line_with(const std::string& text)
    {
        while (std::optional<std::string> next = line())
            if (next->find(text) != std::string::npos)
                return next;
        return std::nullopt;
    }

    // The exit status once the program has ended (within 3 s), or -1.
    int exit_status()
    {
        for (int tries = 0; tries < 300; ++tries) {
            int status = 0;
            if (waitpid(m_nPid, &status, WNOHANG) == m_nPid) {
                m_bReaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    void stop() { kill(m_nPid, SIGTERM); }

private:
    pid_t m_nPid = -1;
    int m_nOutput = -1;
    bool m_bReaped = false;
};

TEST(ServerProgram, LogsConnectsJoinsAndLeavesAndStopsCleanly)
{
    ServerProgram server({"--port", "0", "--log"});
    const std::optional<std::string> listening = server.line_with(" event=listening ");
    ASSERT_TRUE(listening);
    EXPECT_EQ(field(*listening, "tls"), "off");
    const std::string address = field(*listening, "address");
    ASSERT_TRUE(address.starts_with("127.0.0.1:")) << *listening;
    const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));

    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer player(connector);
    ASSERT_TRUE(connect(player, "alice"));
    const std::string number = std::to_string(player.number());
    EXPECT_EQ(server.line(), "connect " + number + " alice " + kAppId + " " + kAppVersion);
    ASSERT_TRUE(player.m_Client.opJoinRandomRoom(class_search("C0 = = 1")));
    ASSERT_TRUE(pump_until({&player}, [&] { return !player.lines_starting("join random").empty(); }));
    const std::optional<std::string> refused = server.line();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with("error " + number + " " + std::to_string(error::kMalformedFilter) + " "))
        << *refused;
    ASSERT_TRUE(player.m_Client.opCreateRoom("table", class_room(3)));
    ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("create 0"); }));
    EXPECT_EQ(server.line(), "join " + number + " table");
    player.m_Client.disconnect();
    EXPECT_EQ(server.line(), "leave " + number + " table");
    EXPECT_EQ(server.line(), "disconnect " + number + " connection closed");

    server.stop();
    EXPECT_EQ(server.exit_status(), 0);
}

TEST(ServerProgram, RefusesAddressesItCannotUse)
{
    const std::vector<std::string> cases[] = {
        {"--bind", "not-an-address"},
        {"--port", "70000"},
        {"--port", "http"},
        {"--unknown"},
        {"--redis", "localhost"},
        {"--redis", "localhost:6379,otherhost:6379"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        ServerProgram server(arguments);
        EXPECT_NE(server.exit_status(), 0);
    }
}

TEST(ServerProgram, HelpNamesTheFlagsAndDefaults)
{
    ServerProgram server({"--help"});
    std::string help;
    while (std::optional<std::string> next = server.line())
        help += *next + "\n";
    EXPECT_EQ(server.exit_status(), 0);
    for (const char* text : {"--bind", "127.0.0.1", "--port", "7457", "--log", "--redis", "--version"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(help.find(text), std::string::npos) << help;
    }
}

}  // namespace
}  // namespace rooms::testing
