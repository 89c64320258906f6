// What hostile clients can hold of a server: connections from one address
// and in all, bytes queued for clients that never read, requests at any
// rate, and connections that never say hello.
#include "child_process.h"
#include "log_fields.h"
#include "raw_client.h"
#include "room_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace rooms::testing {
namespace {

using test_support::RawClient;

constexpr const char* kFull = "the server is full";

#if defined(TIDEMARK_SANITIZED)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// tidemark-rooms in a shell that first lowers the open-file limit to
// `descriptors`; its output and errors read through one pipe.
class LimitedServer : public test_support::ChildProcess {
public:
    LimitedServer(int descriptors, std::vector<std::string> flags)
        : ChildProcess("/bin/sh", shell_arguments(descriptors, std::move(flags)),
                       {Output::ReadWithErrors, SIGKILL, SIGKILL})
    {
        while (std::optional<std::string> next = line(kPatience)) {
            if (const std::optional<std::uint16_t> port = test_support::listening_port(*next)) {
                m_nPort = *port;
                return;
            }
        }
    }

    std::uint16_t port() const { return m_nPort; }

    // Log lines until `count` of them contain `text`; true when they came.
    bool wait_for_lines(const std::string& text, int count)
    {
        for (int seen = 0; seen < count;) {
            const std::optional<std::string> next = line(kPatience);
            if (!next)
                return false;
            seen += next->find(text) != std::string::npos ? 1 : 0;
        }
        return true;
    }

private:
    static std::vector<std::string> shell_arguments(int descriptors, std::vector<std::string> flags)
    {
        std::vector<std::string> arguments{"-c", "ulimit -n " + std::to_string(descriptors) + " && exec \"$0\" \"$@\"",
                                           TIDEMARK_ROOMS_PROGRAM, "--port", "0"};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        return arguments;
    }

    std::uint16_t m_nPort = 0;
};

// What a client that has said hello, or tried to, was told.
enum class Greeting : std::uint8_t { Welcomed, TurnedAway, Nothing };

Greeting greet(RawClient& raw)
{
    raw.send(Hello{kAppId, kAppVersion, "1", "raw"});
    const std::optional<ServerMessage> reply = raw.receive();
    const Welcome* welcome = reply ? std::get_if<Welcome>(&*reply) : nullptr;
    if (!welcome)
        return Greeting::Nothing;
    if (welcome->errorCode == error::kOk)
        return Greeting::Welcomed;
    return welcome->errorCode == error::kConnectFailed && welcome->message == kFull ? Greeting::TurnedAway
                                                                                    : Greeting::Nothing;
}

RawClient::Options from(const std::string& address, std::chrono::milliseconds patience = kPatience)
{
    RawClient::Options options;
    options.sourceAddress = address;
    options.patience = patience;
    return options;
}

TEST(ConnectionLimits, OneAddressGetsItsShareAndOthersStillGetIn)
{
    ConnectionLimits limits;
    limits.maxPerAddress = 3;
    const auto gate = ConnectionGate::make(limits);
    RunningServer server(0, kTestHeartbeat, counting_draws(), gate);
    std::vector<std::unique_ptr<RawClient>> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(std::make_unique<RawClient>(server.port(), from("127.0.0.1")));
        ASSERT_EQ(greet(*first.back()), Greeting::Welcomed);
    }
    RawClient extra(server.port(), from("127.0.0.1"));
    EXPECT_EQ(greet(extra), Greeting::TurnedAway);
    EXPECT_TRUE(extra.closed_by_service());
    RawClient neighbour(server.port(), from("127.0.0.2"));
    EXPECT_EQ(greet(neighbour), Greeting::Welcomed);

    // A place given up is a place for the next one from that address.
    first.pop_back();
    ASSERT_TRUE(pump_until({}, [&] { return gate->connection_count() == 3; }));
    RawClient later(server.port(), from("127.0.0.1"));
    EXPECT_EQ(greet(later), Greeting::Welcomed);
}

TEST(ConnectionLimits, AddressesAreCountedByHostOrSite)
{
    struct Case {
        const char* address;
        const char* key;
    };
    const Case cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"::ffff:10.1.2.3", "10.1.2.3"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:bbbb:cccc:dddd:9", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(address_key(asio::ip::make_address(c.address)), c.key);
    }
}

// More connections than the server has descriptors for: every one of them
// is answered, those past the cap with a refusal, and once some go, new
// players get in.
TEST(ConnectionLimits, TheCapStaysBelowTheDescriptorLimit)
{
    constexpr int kDescriptors = 128;
    constexpr int kAttempts = kDescriptors + 8;
    const int ceiling = kDescriptors - static_cast<int>(kReservedDescriptors);
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        int admitted;
    };
    const Case cases[] = {
        {"the default", {}, ceiling},
        {"a lower cap", {"--max-connections", "10"}, 10},
        {"a cap above what the descriptors allow", {"--max-connections", "100000"}, ceiling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedServer server(kDescriptors, c.flags);
        ASSERT_NE(server.port(), 0);
        std::vector<std::unique_ptr<RawClient>> clients;
        int welcomed = 0;
        int turnedAway = 0;
        for (int i = 0; i < kAttempts; ++i) {
            // Each from an address of its own: only the cap in all applies.
            const std::string address = "127.0." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200);
            auto& raw = clients.emplace_back(std::make_unique<RawClient>(server.port(), from(address, 1s)));
            const Greeting greeting = greet(*raw);
            welcomed += greeting == Greeting::Welcomed ? 1 : 0;
            turnedAway += greeting == Greeting::TurnedAway ? 1 : 0;
        }
        EXPECT_EQ(welcomed, c.admitted);
        EXPECT_EQ(turnedAway, kAttempts - c.admitted);

        // Once the server has seen them go, a new player gets in.
        clients.clear();
        EXPECT_TRUE(pump_until({}, [&] {
            RawClient player(server.port());
            return greet(player) == Greeting::Welcomed;
        }));
    }
}

TEST(ConnectionLimits, AConnectionThatNeverSaysHelloIsClosed)
{
    ConnectionLimits limits;
    limits.helloTimeout = 200ms;
    // A heartbeat far longer than the test's patience: only the hello
    // deadline can close these.
    const Heartbeat slow{2s, 30s};
    RunningServer server(0, slow, counting_draws(), ConnectionGate::make(limits));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t> hello = encode_frame(ClientMessage(Hello{kAppId, kAppVersion, "1", "slow"}));
    const Case cases[] = {
        {"silent", {}},
        {"half a hello", std::vector<std::uint8_t>(hello.begin(), hello.begin() + 6)},
        {"a header only", std::vector<std::uint8_t>(hello.begin(), hello.begin() + kFrameHeaderBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(server.port());
        if (!c.bytes.empty())
            raw.send_bytes(c.bytes);
        EXPECT_TRUE(raw.closed_by_service());
    }

    // One that has said hello may be quiet for longer.
    RawClient greeted(server.port());
    ASSERT_GT(greeted.identify(), 0);
    pump_for({}, limits.helloTimeout * 3);
    greeted.send(Ping{});
    const std::optional<ServerMessage> pong = greeted.receive();
    EXPECT_TRUE(pong && std::holds_alternative<Pong>(*pong));
}

// A room of the largest size: one player sends the largest events while
// all the others never read. Returns the server's memory in KiB before and
// at its peak, once every one that never reads has been dropped (0s when
// they were not all dropped).
struct FloodMemory {
    long before = 0;
    long peak = 0;
};

FloodMemory flood_never_readers(LimitedServer& server)
{
    constexpr int kSilent = kMaxRoomPlayers - 1;
    // Far more than a silent player may be behind by, kernel buffers included.
    constexpr int kEvents = 1'000;
    RawClient sender(server.port());
    EXPECT_GT(sender.identify("sender"), 0);
    Join create;
    create.kind = JoinKind::Create;
    create.roomName = "flood";
    create.options.maxPlayers = kMaxRoomPlayers;
    sender.send(create);
    std::vector<std::unique_ptr<RawClient>> silent;
    RawClient::Options small;
    small.receiveBufferBytes = 4096;
    for (int i = 0; i < kSilent; ++i) {
        auto& raw = silent.emplace_back(std::make_unique<RawClient>(server.port(), small));
        EXPECT_GT(raw->identify(), 0);
        raw->send(Join{});
        const std::optional<ServerMessage> joined = raw->receive();
        EXPECT_TRUE(joined && std::holds_alternative<JoinResult>(*joined) &&
                    std::get<JoinResult>(*joined).errorCode == error::kOk);
    }
    FloodMemory memory;
    memory.before = test_support::resident_kib(server.pid());
    const RaiseEvent event{1, std::vector<std::uint8_t>(kMaxEventBytes, 'x')};
    for (int i = 0; i < kEvents; ++i)
        sender.send(event);
    if (!server.wait_for_lines("not reading", kSilent))
        return {};
    memory.peak = test_support::peak_resident_kib(server.pid());
    return memory;
}

TEST(QueuedBytes, PlayersThatNeverReadHoldLittleAndGiveItBack)
{
    constexpr long kMiB = 1024;
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        long peakGrowthBelow;  // KiB
    };
    const Case cases[] = {
        // Every silent player may hold its own share: the sum is 63 MiB.
        {"the default caps", {}, 96 * kMiB},
        {"a cap for all below one share each", {"--max-queued-bytes", std::to_string(8 << 20)}, 24 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> flags{"--log", "--request-rate", "1000000", "--request-burst", "1000000"};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        LimitedServer server(1024, flags);
        ASSERT_NE(server.port(), 0);
        const FloodMemory memory = flood_never_readers(server);
        ASSERT_GT(memory.peak, 0) << "the silent players were not all dropped";
        if (!kMemoryMeasured)
            continue;
        EXPECT_LT(memory.peak - memory.before, c.peakGrowthBelow);
        // What they held is handed back once they are gone.
        long after = 0;
        EXPECT_TRUE(pump_until({}, [&] {
            after = test_support::resident_kib(server.pid());
            return after - memory.before < 16 * kMiB;
        })) << after - memory.before << " KiB kept of a peak of " << memory.peak - memory.before;
    }
}

// One client asking as fast as it can: answered with refusals once past
// its burst, then dropped; the answers it was owed come first.
TEST(RequestRate, AFloodIsRefusedThenClosed)
{
    constexpr int kBurst = 10;
    // Next to nothing trickles back in during the test.
    LimitedServer server(1024, {"--request-rate", "0.001", "--request-burst", std::to_string(kBurst)});
    ASSERT_NE(server.port(), 0);
    Join search;
    search.request = class_search("C0 = 1");
    const ClientMessage requests[] = {search, RaiseEvent{1, {'m', 1, 1, 1, 1}}};
    for (const ClientMessage& request : requests) {
        SCOPED_TRACE(request.index());
        RawClient raw(server.port());
        ASSERT_GT(raw.identify(), 0);
        // The last of these ends the connection, so none is left unread.
        for (int i = 0; i < 2 * kBurst; ++i)
            raw.send(request);
        int refusedForRate = 0;
        int answered = 0;
        while (const std::optional<ServerMessage> reply = raw.receive()) {
            ++answered;
            std::visit(
                [&](const auto& message) {
                    if constexpr (requires { message.message; })
                        refusedForRate += message.message == "too many requests" ? 1 : 0;
                },
                *reply);
        }
        EXPECT_EQ(answered, 2 * kBurst - 1);
        EXPECT_EQ(refusedForRate, kBurst - 1);
        EXPECT_TRUE(raw.closed_by_service());
    }
}

}  // namespace
}  // namespace rooms::testing
