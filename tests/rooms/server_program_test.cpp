// tidemark-rooms as its users start it: flags, the listening line, the log
// and a clean stop.
#include "child_process.h"
#include "raw_client.h"
#include "room_test_support.h"
#include "scratch_directory.h"
#include "server_program.h"

#include "rooms/redis/redis_connection.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include <signal.h>
#include <sys/stat.h>

namespace rooms::testing {
namespace {

// Runs the built server as a child process and judges it from outside, by its log lines, its
// answers to clients and HTTP requests, its log files and its exit status. Tests pass port 0 and
// learn the real port from the line that announces it. Looking for a line reads and drops those
// before it, so lines must be asked for in the order the server writes them. The polling helpers
// give up after kPatience and return what they saw last, so a test still has to check the result.
TEST(ServerProgram, LogsConnectsJoinsAndLeavesAndStopsCleanly)
{
    ServerProgram server({"--port", "0", "--log"});
    // The spaces on both sides make this match the whole event name, not one that merely starts
    // the same way.
    const std::optional<std::string> listening = server.line_with(" event=listening ");
    ASSERT_TRUE(listening);
    EXPECT_EQ(field(*listening, "tls"), "off");
    const std::string address = field(*listening, "address");
    ASSERT_TRUE(address.starts_with("127.0.0.1:")) << *listening;
    const std::uint16_t port = port_of(address);

    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer player(connector);
    ASSERT_TRUE(connect(player, "alice smith"));
    const std::string number = std::to_string(player.number());
    // After its timestamp, each line is its level, its event and fields.
    const auto next = [&server] {
        // The timestamp differs on each run, so the text is cut just after the space before
        // "level=". No line, or one without a level, becomes "no line", which fails the comparison
        // instead of dereferencing an empty optional.
        const std::optional<std::string> line = server.line();
        const std::size_t level = line ? line->find(" level=") : std::string::npos;
        return level == std::string::npos ? std::string("no line") : line->substr(level + 1);
    };
    // The name holds a space and is therefore expected in quotes, while the values without spaces
    // stand bare.
    EXPECT_EQ(next(), "level=info event=connect player=" + number + " name=\"alice smith\" app=" + kAppId +
                          " version=" + kAppVersion);
    // No room exists yet, so a well-formed search ends in no_match, logged at level info.
    ASSERT_TRUE(player.m_Client.opJoinRandomRoom(class_search("C0 = 1")));
    ASSERT_TRUE(pump_until({&player}, [&] { return !player.lines_starting("join random").empty(); }));
    EXPECT_EQ(next(), "level=info event=no_match player=" + number);
    // Without this the answer to the first search would satisfy the next wait at once, before the
    // second answer is in.
    player.clear_log();
    ASSERT_TRUE(player.m_Client.opJoinRandomRoom(class_search("C0 = = 1")));
    ASSERT_TRUE(pump_until({&player}, [&] { return !player.lines_starting("join random").empty(); }));
    // The rest of the line is the reason's wording, which is left open: only the level, event,
    // player and code are compared.
    const std::string refused = next();
    EXPECT_TRUE(refused.starts_with("level=warning event=refused player=" + number +
                                    " code=" + std::to_string(error::kMalformedFilter) + " reason="))
        << refused;
    ASSERT_TRUE(player.m_Client.opCreateRoom("table", class_room(3)));
    ASSERT_TRUE(pump_until({&player}, [&] { return player.saw("create 0"); }));
    // next() takes exactly one line, so this also shows that nothing else was logged since the
    // refusal.
    EXPECT_EQ(next(), "level=info event=join player=" + number + " room=table players=1");
    player.m_Client.disconnect();
    // Dropping the link while in a room gives two lines in a fixed order: first the room is left,
    // then the connection ends.
    EXPECT_EQ(next(), "level=info event=leave player=" + number + " room=table");
    EXPECT_EQ(next(), "level=info event=disconnect player=" + number + " reason=\"connection closed\"");

    // stop() sends SIGTERM, so a status of 0 shows that the program handled the signal and ended
    // by itself.
    server.stop();
    EXPECT_EQ(server.exit_status(), 0);
}

// Files of one test, in a scratch directory.
class ScratchFiles : public test_support::ScratchDirectory {
public:
    // Gives a name only. The "missing file" case below depends on the file not being created, and
    // an empty name stands for the directory itself.
    std::string path(const std::string& name) const { return file(name); }
    std::string write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a program is handed the path. Writing the same name again replaces the old
        // contents, as the loop over bad.conf does.
        std::ofstream(file(name)) << text;
        return file(name);
    }
};

std::string read_text(const std::string& path)
{
    // A file that cannot be opened reads as empty, which lets wait_for_text start before the
    // server has created its log.
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Waits until the file at `path` holds `text`; its contents then.
std::string wait_for_text(const std::string& path, const std::string& text)
{
    // A steady clock keeps the deadline right even if the system time is changed during the test.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string contents = read_text(path);
    while (contents.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        contents = read_text(path);
    }
    // After a timeout this is whatever the file held last, without the text, so that the caller
    // can print it in its failure message.
    return contents;
}

// A status of 0 means that no HTTP answer came at all, which no real status can be confused with.
struct HttpAnswer {
    int status = 0;
    std::string body;
};

HttpAnswer http_get(std::uint16_t port, const std::string& path)
{
    // A new client for each request, so a poll that failed leaves no connection state behind for
    // the next one.
    httplib::Client client("127.0.0.1", port);
    const httplib::Result result = client.Get(path.c_str());
    if (!result)
        return {};
    return {result->status, result->body};
}

// Polls `path` until its answer satisfies `done`, or kPatience passes.
HttpAnswer http_get_until(std::uint16_t port, const std::string& path, const std::function<bool(const HttpAnswer&)>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    HttpAnswer answer = http_get(port, path);
    // The predicate also sees failed requests, with status 0 and an empty body. One that only
    // checks that some text is absent is satisfied by such an answer, so its caller must check for
    // presence as well.
    while (!done(answer) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        answer = http_get(port, path);
    }
    return answer;
}

constexpr const char* kPromtool = "/usr/bin/promtool";

// promtool's verdict on a scrape: empty when it finds nothing wrong.
std::string promtool_findings(const ScratchFiles& files, const std::string& scrape)
{
    const std::string input = files.write("scrape.txt", scrape);
    const std::string output = files.path("promtool.txt");
    // The order of the redirections matters: errors are sent to wherever output goes by then,
    // which is the file, so both end up in the findings.
    const std::string command = std::string(kPromtool) + " check metrics < " + input + " > " + output + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string findings = read_text(output);
    // A zero status is not enough: anything promtool prints counts as a finding too. Callers
    // compare with the empty string, so a failure shows the status and promtool's own words.
    return status == 0 && findings.empty() ? std::string() : "status " + std::to_string(status) + ": " + findings;
}

TEST(ServerProgram, ServesMetricsPromtoolAcceptsAndAHealthCheck)
{
    // Checked before any program is started, so a machine without promtool skips the test and does
    // not report a failure.
    if (access(kPromtool, X_OK) != 0)
        GTEST_SKIP() << "promtool is not installed (scripts/install-deps installs it)";
    ScratchFiles files;
    ServerProgram server({"--port", "0", "--metrics", "127.0.0.1:0"});
    // The metrics line is written before the listening line. Asked for the other way round, the
    // search for "listening" would already have dropped it.
    const std::uint16_t metrics = announced_port(server, "metrics");
    const std::uint16_t port = announced_port(server, "listening");
    // announced_port gives 0 when the line never came; going on would only send requests to a port
    // nobody has.
    ASSERT_NE(metrics, 0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(http_get(metrics, "/healthz").status, 200);
    // A scrape before any player has connected, so that the format is also checked while the
    // server is idle.
    const HttpAnswer idle = http_get(metrics, "/metrics");
    ASSERT_EQ(idle.status, 200);
    EXPECT_EQ(promtool_findings(files, idle.body), "");

    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer host(connector);
    TestPlayer guest(connector);
    ASSERT_TRUE(connect(host, "host"));
    ASSERT_TRUE(connect(guest, "guest"));
    ASSERT_TRUE(host.m_Client.opCreateRoom("table", class_room(3)));
    ASSERT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
    // The newline after each value makes the match exact: "rooms_open 1" alone would also be found
    // in "rooms_open 10".
    const HttpAnswer busy = http_get_until(metrics, "/metrics", [](const HttpAnswer& answer) {
        return answer.body.find("tidemark_rooms_connections{transport=\"tcp\"} 2\n") != std::string::npos &&
               answer.body.find("tidemark_rooms_rooms_open 1\n") != std::string::npos;
    });
    // The poll may have ended by its deadline, so both values are checked again, this time with
    // the scrape in the message.
    EXPECT_NE(busy.body.find("tidemark_rooms_connections{transport=\"tcp\"} 2\n"), std::string::npos) << busy.body;
    EXPECT_NE(busy.body.find("tidemark_rooms_rooms_open 1\n"), std::string::npos) << busy.body;
    EXPECT_EQ(promtool_findings(files, busy.body), "");
    EXPECT_EQ(http_get(metrics, "/nothing").status, 404);
}

// A connection past the per-address cap and a request past the rate are
// both counted by their reason.
TEST(ServerProgram, RefusalsOfTheLimitsAreCounted)
{
    if (access(kPromtool, X_OK) != 0)
        GTEST_SKIP() << "promtool is not installed (scripts/install-deps installs it)";
    ScratchFiles files;
    // At 0.001 requests a second one more is earned only after 1000 s, so however slow the
    // machine, the third request cannot slip through on a refill.
    ServerProgram server({"--port", "0", "--metrics", "127.0.0.1:0", "--max-connections-per-address", "1",
                          "--request-rate", "0.001", "--request-burst", "2"});
    const std::uint16_t metrics = announced_port(server, "metrics");
    const std::uint16_t port = announced_port(server, "listening");
    ASSERT_NE(metrics, 0);
    ASSERT_NE(port, 0);

    // This connection stays open to the end of the test and so holds the single place its address
    // is allowed.
    test_support::RawClient player(port);
    ASSERT_GT(player.identify(), 0);
    Join search;
    search.request = class_search("C0 = 1");
    // Two at once are within the burst; the third is refused, not yet the
    // end of the connection.
    for (int i = 0; i < 3; ++i)
        player.send(search);
    bool refusedForRate = false;
    // The searches within the burst have answers of their own, which are passed over here. The
    // loop also ends when nothing more arrives, leaving the flag false.
    while (const std::optional<ServerMessage> reply = player.receive()) {
        const auto* result = std::get_if<JoinResult>(&*reply);
        if (result && result->message == "too many requests") {
            refusedForRate = true;
            break;
        }
    }
    EXPECT_TRUE(refusedForRate);

    test_support::RawClient second(port);
    second.send(Hello{kAppId, kAppVersion, "1", "second"});
    // The refusal comes as a Welcome that carries a message, so the client is told why. No answer
    // and an answer of another type both end up as null below.
    const std::optional<ServerMessage> turnedAway = second.receive();
    const auto* welcome = turnedAway ? std::get_if<Welcome>(&*turnedAway) : nullptr;
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->message, "the server is full");

    // The closing "1" and newline demand exactly one refusal for each reason: the one connection
    // and the one search above, with none counted twice.
    const std::string full = "tidemark_rooms_refusals_total{reason=\"the server is full\"} 1\n";
    const std::string tooFast = "tidemark_rooms_refusals_total{reason=\"too many requests\"} 1\n";
    const HttpAnswer scrape = http_get_until(metrics, "/metrics", [&](const HttpAnswer& answer) {
        return answer.body.find(full) != std::string::npos && answer.body.find(tooFast) != std::string::npos;
    });
    EXPECT_NE(scrape.body.find(full), std::string::npos) << scrape.body;
    EXPECT_NE(scrape.body.find(tooFast), std::string::npos) << scrape.body;
    EXPECT_EQ(promtool_findings(files, scrape.body), "");
}

TEST(ServerProgram, HealthCheckFailsWhileRedisIsLost)
{
    if (!test_support::ScratchRedis::installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    test_support::ScratchRedis redis;
    const std::string address = redis.endpoint().host + ":" + std::to_string(redis.endpoint().port);
    ServerProgram server({"--port", "0", "--redis", address, "--metrics", "127.0.0.1:0"});
    // Whether Redis answered is logged ahead of the metrics line, so it has to be read first.
    const std::optional<std::string> answered = server.line_with(" event=redis ");
    ASSERT_TRUE(answered);
    EXPECT_EQ(field(*answered, "answered"), "yes");
    const std::uint16_t metrics = announced_port(server, "metrics");
    ASSERT_NE(metrics, 0);
    // The inner lambda copies the status, because it is called after status_is has returned and
    // its parameter is gone.
    const auto status_is = [](int status) { return [status](const HttpAnswer& answer) { return answer.status == status; }; };
    EXPECT_EQ(http_get_until(metrics, "/healthz", status_is(200)).status, 200);
    // Its renewals with Redis are round trips too.
    const HttpAnswer timed = http_get_until(metrics, "/metrics", [](const HttpAnswer& answer) {
        return answer.body.find("tidemark_rooms_redis_round_trip_seconds_count 0\n") == std::string::npos;
    });
    // A failed request has an empty body, which lacks the zero line too and would end the poll.
    // This check demands that the metric was really there, the next that its count had moved.
    EXPECT_NE(timed.body.find("tidemark_rooms_redis_round_trip_seconds_count "), std::string::npos) << timed.body;
    EXPECT_EQ(timed.body.find("tidemark_rooms_redis_round_trip_seconds_count 0\n"), std::string::npos) << timed.body;
    // The server keeps running through the loss and the return: the same process has to go from
    // 200 to 503 and back again without a restart.
    redis.stop();
    EXPECT_EQ(http_get_until(metrics, "/healthz", status_is(503)).status, 503);
    redis.start();
    EXPECT_EQ(http_get_until(metrics, "/healthz", status_is(200)).status, 200);
}

TEST(ServerProgram, SaysWhenRedisDoesNotAnswerAndWhenItRefusesThePassword)
{
    if (!test_support::ScratchRedis::installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    test_support::ScratchRedis redis;
    {
        // The password is set on the running Redis before any server starts. The block ends this
        // connection once that is done.
        const auto admin = RedisConnection::open(redis.endpoint(), 1s, 1s);
        ASSERT_TRUE(admin);
        ASSERT_TRUE(admin->command({"CONFIG", "SET", "requirepass", "right horse"}));
    }
    ScratchFiles files;
    const std::string address = redis.endpoint().host + ":" + std::to_string(redis.endpoint().port);
    struct Case {
        const char* name;
        // Empty leaves the flag out altogether. A newline at the end of the file is not part of
        // the password: the right one is accepted with it, and a file holding nothing else counts
        // as empty.
        std::string passwordFile;
        const char* error;  // what standard error says; nullptr: it starts
    } cases[] = {
        {"wrong password", files.write("wrong", "battery staple\n"), "refused the password"},
        {"no password", "", "refused the front end"},
        {"missing file", files.path("absent"), "cannot read the Redis password"},
        {"empty file", files.write("empty", "\n"), "is empty"},
        {"right password", files.write("right", "right horse\n"), nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> arguments{"--port", "0", "--redis", address, "--metrics", "127.0.0.1:0"};
        if (!test.passwordFile.empty())
            arguments.insert(arguments.end(), {"--redis-password-file", test.passwordFile});
        // A new program for each case, since the wrong ones end during startup.
        ServerProgram server(arguments);
        if (test.error) {
            // The message may come on standard error; it is found here because both streams are
            // read through the same pipe.
            const std::optional<std::string> error = server.line_with(test.error);
            EXPECT_TRUE(error);
            EXPECT_EQ(server.exit_status(), 1);
            continue;
        }
        const std::optional<std::string> answered = server.line_with(" event=redis ");
        ASSERT_TRUE(answered);
        EXPECT_EQ(field(*answered, "answered"), "yes");
        // Healthy only once the front end's own connections have logged in.
        const std::uint16_t metrics = announced_port(server, "metrics");
        EXPECT_EQ(http_get_until(metrics, "/healthz", [](const HttpAnswer& answer) { return answer.status == 200; })
                      .status,
                  200);
        server.stop();
        EXPECT_EQ(server.exit_status(), 0);
    }
    // Redis being absent is treated differently from Redis refusing: the program logs a warning
    // and still goes on to listen, where a refused password made it exit with 1.
    redis.stop();
    ServerProgram unanswered({"--port", "0", "--redis", address});
    const std::optional<std::string> line = unanswered.line_with(" event=redis ");
    ASSERT_TRUE(line);
    EXPECT_EQ(field(*line, "answered"), "no");
    EXPECT_TRUE(line->find(" level=warning ") != std::string::npos) << *line;
    EXPECT_NE(announced_port(unanswered, "listening"), 0);
}

TEST(ServerProgram, ReadsItsFlagsFromAConfigFile)
{
    ScratchFiles files;
    // With log-file set, the lines are looked for in this file and not in the program's output,
    // hence wait_for_text in place of line_with.
    const std::string logFile = files.path("rooms.log");
    const std::string config =
        files.write("rooms.conf", "# a comment\nport = 0\nlog = true\nlog-file = " + logFile +
                                      "\nmax-connections-per-address = 1\nhello-timeout = 0.2\n");
    ServerProgram server({"--config", config});
    const std::string listening = wait_for_text(logFile, " event=listening ");
    EXPECT_NE(listening.find(" event=listening transport=tcp address=127.0.0.1:"), std::string::npos) << listening;
    // Cut at the event first, so that an address in an earlier line of the file cannot be taken
    // for this one.
    const std::string address = field(listening.substr(listening.find(" event=listening ")), "address");
    ASSERT_FALSE(address.empty()) << listening;
    const std::uint16_t port = port_of(address);
    // The limits come from the file too: one connection from an address, and
    // a hello within 0.2 s (the heartbeat alone would wait 10 s).
    test_support::RawClient first(port);
    // The first connection is held open, so this one is over the limit of one. It sends nothing:
    // the refusal does not wait for a hello.
    test_support::RawClient second(port);
    const std::optional<ServerMessage> turnedAway = second.receive();
    const auto* welcome = turnedAway ? std::get_if<Welcome>(&*turnedAway) : nullptr;
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->message, "the server is full");
    // The first connection has never said hello, so it is the 0.2 s limit that ends it, not
    // anything the client did.
    EXPECT_TRUE(first.closed_by_service());
    server.stop();
    EXPECT_EQ(server.exit_status(), 0);
    // One read is enough here, because the process has already exited and can write no more. No
    // space follows the event name, so it also matches at the end of a line.
    EXPECT_NE(read_text(logFile).find(" event=stopped"), std::string::npos);

    // One value of the wrong type, one unknown name and one number out of range. Each must stop
    // the program, not be passed over in favour of a default.
    const std::string cases[] = {"port = http\n", "no-such-flag = 1\n", "hello-timeout = 0\n"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        ServerProgram server({"--config", files.write("bad.conf", text)});
        EXPECT_GT(server.exit_status(), 0);
    }
}

TEST(ServerProgram, ReopensItsLogFileOnHangup)
{
    ScratchFiles files;
    const std::string logFile = files.path("rooms.log");
    ServerProgram server({"--port", "0", "--log", "--log-file", logFile});
    const std::string startup = wait_for_text(logFile, " event=listening ");
    const std::string address = field(startup.substr(startup.find(" event=listening ")), "address");
    ASSERT_FALSE(address.empty()) << startup;
    const std::uint16_t port = port_of(address);

    // As logrotate does: move the file away, then ask for a new one.
    std::filesystem::rename(logFile, logFile + ".1");
    server.signal(SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The new file is the sign that the signal has been handled. Connecting sooner could put the
    // player's line in the old file and fail the test by chance.
    while (!std::filesystem::exists(logFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(logFile));

    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer player(connector);
    ASSERT_TRUE(connect(player, "alice"));
    server.stop();
    EXPECT_EQ(server.exit_status(), 0);
    // Both files are read after the exit, when their contents are final.
    const std::string rotated = read_text(logFile + ".1");
    const std::string fresh = read_text(logFile);
    EXPECT_EQ(rotated.find("alice"), std::string::npos) << rotated;
    EXPECT_NE(fresh.find("alice"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find(" event=stopped"), std::string::npos) << fresh;
}

TEST(ServerProgram, StopsOnTerminateEndingThePlayersGamesWithTheNetworkError)
{
    ServerProgram server({"--port", "0", "--ws-port", "0"});
    // Two ports are opened and each has its own listening line. The TCP one comes first, so the
    // first match is the port the connector needs.
    const std::uint16_t port = announced_port(server, "listening");
    ASSERT_NE(port, 0);
    auto connector = make_tcp_connector({Endpoint{"127.0.0.1", port}}, kTestHeartbeat);
    TestPlayer host(connector);
    TestPlayer guest(connector);
    ASSERT_TRUE(connect(host, "host"));
    ASSERT_TRUE(connect(guest, "guest"));
    ASSERT_TRUE(host.m_Client.opCreateRoom("table", class_room(3)));
    ASSERT_TRUE(pump_until({&host}, [&] { return host.saw("create 0"); }));
    // The search matches the room the host made with 3, so both players are in one game when the
    // server is told to stop.
    ASSERT_TRUE(guest.m_Client.opJoinRandomRoom(class_search("C0 = 3")));
    ASSERT_TRUE(pump_until({&host, &guest}, [&] { return guest.saw("join random 0"); }));

    server.stop();
    const std::optional<std::string> stopping = server.line_with(" event=stopping ");
    ASSERT_TRUE(stopping);
    EXPECT_EQ(field(*stopping, "signal"), "TERM");
    // Counts the sessions open when the signal came, here the host and the guest.
    EXPECT_EQ(field(*stopping, "sessions"), "2");
    EXPECT_TRUE(server.line_with(" event=stopped"));
    EXPECT_EQ(server.exit_status(), 0);
    // The server has exited by now. Each player has to notice the lost link and report it as
    // kConnectionLost, and both are pumped while either is awaited.
    for (TestPlayer* player : {&host, &guest}) {
        EXPECT_TRUE(pump_until({&host, &guest}, [&] { return player->saw("disconnect"); }));
        EXPECT_TRUE(player->saw("connection error " + std::to_string(error::kConnectionLost)));
    }
}

TEST(ServerProgram, SpeaksTlsOnlyWithAKeyOthersCannotRead)
{
    ScratchFiles files;
    // The certificate tool is given the scratch directory and leaves good.pem and good.key there.
    ASSERT_EQ(std::system((std::string(TIDEMARK_MAKE_CERTIFICATES) + " " + files.path("")).c_str()), 0);
    const std::string key = files.path("good.key");
    const std::vector<std::string> arguments{"--port",     "0", "--ws-port", "0", "--tls-cert", files.path("good.pem"),
                                             "--tls-key", key};
    // Mode 0644 lets group and others read the key, 0600 only its owner. Both runs use the same
    // arguments, so the mode alone decides between refusal and start.
    chmod(key.c_str(), 0644);
    {
        ServerProgram refused(arguments);
        EXPECT_TRUE(refused.line_with("is readable by other users"));
        EXPECT_EQ(refused.exit_status(), 1);
    }
    chmod(key.c_str(), 0600);
    ServerProgram server(arguments);
    // The array follows the order of the log: each pass takes the next listening line, TCP first
    // and then WebSocket, and both must report TLS.
    for (const char* transport : {"tcp", "websocket"}) {
        SCOPED_TRACE(transport);
        const std::optional<std::string> listening = server.line_with(" event=listening ");
        ASSERT_TRUE(listening);
        EXPECT_EQ(field(*listening, "transport"), transport);
        EXPECT_EQ(field(*listening, "tls"), "on");
    }
}

TEST(ServerProgram, RefusesAddressesItCannotUse)
{
    // Each entry spoils a single thing. Port 70000, for example, is a number but lies past 65535,
    // the highest there is, while "http" is not a number at all.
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
        {"--redis", "tls://localhost:6379"},
        {"--tls-cert", "/etc/ssl/certs/no-such.pem"},
        {"--metrics", "nowhere"},
        {"--metrics", "127.0.0.1:70000"},
        {"--metrics", "not-an-address:0"},
        {"--log-file", "/nonexistent/folder/rooms.log"},
    };
    for (const auto& arguments : cases) {
        // Names the case as flag and value. With a lone flag, front and back are the same string
        // and it appears twice.
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        ServerProgram server(arguments);
        // Only a failure is asked for, not a particular status, as the cases are turned down for
        // different reasons.
        EXPECT_NE(server.exit_status(), 0);
    }
}

// A Redis that evicts keys when full would drop rooms and the registry of
// front ends: the program will not start on one.
TEST(ServerProgram, RefusesToStartOnARedisThatEvicts)
{
    if (!test_support::ScratchRedis::installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    // allkeys-lru lets Redis drop any key, the least recently used first, once its memory limit is
    // reached. No key has to be evicted here: the setting alone is reason to refuse.
    test_support::ScratchRedis evicting(test_support::ScratchRedis::kProgram, {"--maxmemory-policy", "allkeys-lru"});
    const Endpoint redis = evicting.endpoint();
    ServerProgram server({"--port", "0", "--redis", redis.host + ":" + std::to_string(redis.port)});
    const std::optional<std::string> refusal = server.line_with("maxmemory-policy");
    ASSERT_TRUE(refusal);
    // The refusal must give the value found as well as the setting's name, so that an operator can
    // see what to change.
    EXPECT_NE(refusal->find("maxmemory-policy is allkeys-lru"), std::string::npos) << *refusal;
    EXPECT_EQ(server.exit_status(), 1);
}

TEST(ServerProgram, HelpNamesTheFlagsAndDefaults)
{
    ServerProgram server({"--help"});
    std::string help;
    // Help ends the program, so reading until no line is left collects the whole text before the
    // exit status is asked for.
    while (std::optional<std::string> next = server.line())
        help += *next + "\n";
    EXPECT_EQ(server.exit_status(), 0);
    for (const char* text : {"--bind", "127.0.0.1", "--port", "7457", "--log", "--log-file", "--redis",
                             "--redis-password-file", "--metrics", "--config", "--version", "--max-connections",
                             "--max-connections-per-address", "--max-queued-bytes", "--max-queued-bytes-per-client",
                             "--hello-timeout", "--request-rate", "--request-burst"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(help.find(text), std::string::npos) << help;
    }
}

}  // namespace
}  // namespace rooms::testing
