// tidemark-rooms as its users start it: flags, the listening line, the log
// and a clean stop.
#include "child_process.h"
#include "room_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace rooms::testing {
namespace {

// The program with its standard output and error read through one pipe.
class ServerProgram : public test_support::ChildProcess {
public:
    explicit ServerProgram(std::vector<std::string> arguments)
        : ChildProcess(TIDEMARK_ROOMS_PROGRAM, std::move(arguments), {Output::ReadWithErrors, SIGKILL, SIGKILL})
    {
    }

    std::optional<std::string> line() { return ChildProcess::line(kPatience); }

    // Lines until one starts with `prefix`; that line, or nullopt.
    std::optional<std::string> line_starting(const std::string& prefix)
    {
        while (std::optional<std::string> next = line())
            if (next->starts_with(prefix))
                return next;
        return std::nullopt;
    }

    int exit_status() { return ChildProcess::exit_status(kPatience); }
    void stop() { signal(SIGTERM); }
};

TEST(ServerProgram, LogsConnectsJoinsAndLeavesAndStopsCleanly)
{
    ServerProgram server({"--port", "0", "--log"});
    const std::optional<std::string> listening = server.line_starting("listening on 127.0.0.1:");
    ASSERT_TRUE(listening);
    const auto port = static_cast<std::uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1)));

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
        {"--hello-timeout", "0"},
        {"--request-rate", "-1"},
        {"--request-burst", "0"},
        {"--max-queued-bytes", "0"},
        {"--max-connections", "-5"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        ServerProgram server(arguments);
        EXPECT_NE(server.exit_status(), 0);
    }
}

// A Redis that evicts keys when full would drop rooms and the registry of
// front ends: the program will not start on one.
TEST(ServerProgram, RefusesToStartOnARedisThatEvicts)
{
    if (!test_support::ScratchRedis::installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    test_support::ScratchRedis evicting(test_support::ScratchRedis::kProgram, {"--maxmemory-policy", "allkeys-lru"});
    const Endpoint redis = evicting.endpoint();
    ServerProgram server({"--port", "0", "--redis", redis.host + ":" + std::to_string(redis.port)});
    const std::optional<std::string> refusal = server.line();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("maxmemory-policy is allkeys-lru"), std::string::npos) << *refusal;
    EXPECT_EQ(server.exit_status(), 1);
}

TEST(ServerProgram, HelpNamesTheFlagsAndDefaults)
{
    ServerProgram server({"--help"});
    std::string help;
    while (std::optional<std::string> next = server.line())
        help += *next + "\n";
    EXPECT_EQ(server.exit_status(), 0);
    for (const char* text : {"--bind", "127.0.0.1", "--port", "7457", "--log", "--redis", "--version",
                             "--max-connections", "--max-connections-per-address", "--max-queued-bytes",
                             "--max-queued-bytes-per-client", "--hello-timeout", "--request-rate", "--request-burst"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(help.find(text), std::string::npos) << help;
    }
}

}  // namespace
}  // namespace rooms::testing
