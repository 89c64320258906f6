#include "attacks.h"

#include "raw_client.h"
#include "server_process.h"

#include "rooms/protocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using test_support::RawClient;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kSettle{2'000};
constexpr int kPerAddress = 60;
constexpr std::chrono::milliseconds kLater{7'000};

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The i-th of many loopback source addresses, 127.0.x.y.
std::string source_address(int index)
{
    return "127.0." + std::to_string(1 + index / 250) + "." + std::to_string(1 + index % 250);
}

RawClient::Options from(const std::string& address, std::chrono::milliseconds patience = 5s)
{
    RawClient::Options options;
    options.sourceAddress = address;
    options.patience = patience;
    return options;
}

// How a new player fares: its Welcome's code and how long it took, or -1
// when nothing came within the patience.
void report_new_player(std::uint16_t port, const std::string& address)
{
    const auto start = Clock::now();
    try {
        RawClient player(port, from(address));
        player.send(rooms::Hello{"bench-app", "1.0.0", "1", "newcomer"});
        const auto reply = player.receive();
        const auto* welcome = reply ? std::get_if<rooms::Welcome>(&*reply) : nullptr;
        if (welcome)
            std::printf("a new player                 answered in %.1f ms: code %d %s\n", seconds_since(start) * 1e3,
                        welcome->errorCode, welcome->message.c_str());
        else
            std::printf("a new player                 unanswered after %.1f s\n", seconds_since(start));
    } catch (const std::exception& failure) {
        std::printf("a new player                 could not connect: %s\n", failure.what());
    }
}

std::size_t descriptor_count(pid_t pid)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

std::vector<std::string> server_arguments(const AttackOptions& options)
{
    std::vector<std::string> arguments{"--port=0"};
    arguments.insert(arguments.end(), options.serverArguments.begin(), options.serverArguments.end());
    return arguments;
}

// One sender and 63 players that never read per room; the senders send the
// largest events for the attack's time.
int never_reading(const AttackOptions& options)
{
    ServerProcess server(options.server, server_arguments(options));
    const long idle = server.resident_kib();
    struct Room {
        std::unique_ptr<RawClient> sender;
        std::vector<std::unique_ptr<RawClient>> silent;
        bool ended = false;
    };
    std::vector<Room> rooms(static_cast<std::size_t>(options.rooms));
    const auto start = Clock::now();
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        const std::string address = source_address(static_cast<int>(r));
        Room& room = rooms[r];
        room.sender = std::make_unique<RawClient>(server.port(), from(address));
        room.sender->identify("sender");
        rooms::Join create;
        create.kind = rooms::JoinKind::Create;
        create.roomName = "attack" + std::to_string(r);
        create.options.maxPlayers = rooms::kMaxRoomPlayers;
        create.options.customProperties = {{"A", static_cast<int>(r)}};
        room.sender->send(create);
        room.sender->receive();
        for (int i = 1; i < rooms::kMaxRoomPlayers; ++i) {
            auto& silent = room.silent.emplace_back(std::make_unique<RawClient>(server.port(), from(address)));
            silent->identify();
            rooms::Join join;
            join.request.expectedProperties = {{"A", static_cast<int>(r)}};
            silent->send(join);
            silent->receive();
        }
    }
    const long connected = server.resident_kib();
    std::fprintf(stderr, "%zu rooms seated in %.1f s\n", rooms.size(), seconds_since(start));

    const rooms::RaiseEvent event{1, std::vector<std::uint8_t>(rooms::kMaxEventBytes, 'x')};
    const std::vector<std::uint8_t> frame = rooms::encode_frame(rooms::ClientMessage(event));
    const auto attackStart = Clock::now();
    long events = 0;
    while (seconds_since(attackStart) < options.seconds) {
        for (Room& room : rooms) {
            if (room.ended)
                continue;
            try {
                room.sender->send_bytes(frame);
                ++events;
            } catch (const std::exception&) {
                room.ended = true;
            }
        }
    }
    const long atEnd = server.resident_kib();
    const long peak = test_support::peak_resident_kib(server.pid());
    const auto ended = std::count_if(rooms.begin(), rooms.end(), [](const Room& room) { return room.ended; });
    report_new_player(server.port(), source_address(options.rooms + 1));
    rooms.clear();
    std::this_thread::sleep_for(kSettle);
    const long after = server.resident_kib();

    std::printf("== never-reading players: %d rooms of 1 sender and %d that never read, %.0f s\n", options.rooms,
                rooms::kMaxRoomPlayers - 1, options.seconds);
    std::printf("events sent                  %ld (%ld senders ended by the server)\n", events,
                static_cast<long>(ended));
    std::printf("server memory                %ld KiB idle, %ld KiB seated, %ld KiB peak, %ld KiB at the end\n", idle,
                connected, peak, atEnd);
    std::printf("after the attackers left     %ld KiB (%.1f s later)\n", after,
                std::chrono::duration<double>(kSettle).count());
    return 0;
}

// Connections opened and never used, many more than the server has
// descriptors, from many addresses; then a new player knocks.
int connections(const AttackOptions& options)
{
    std::vector<std::string> arguments{"-c", "ulimit -n " + std::to_string(options.descriptors) +
                                                 " && exec \"$0\" \"$@\"",
                                       options.server};
    const std::vector<std::string> own = server_arguments(options);
    arguments.insert(arguments.end(), own.begin(), own.end());
    ServerProcess server("/bin/sh", arguments);
    std::vector<int> sockets;
    const auto start = Clock::now();
    for (int i = 0; i < options.connections; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            std::perror("socket");
            break;
        }
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, source_address(i / kPerAddress).c_str(), &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(server.port());
        inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        bind(socket, reinterpret_cast<sockaddr*>(&source), sizeof source);
        connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target);
        sockets.push_back(socket);
    }
    const double opening = seconds_since(start);
    std::this_thread::sleep_for(1s);
    const std::size_t held = descriptor_count(server.pid());
    std::printf("== connections: %zu opened in %.1f s and never used, the server's open-file limit %d\n",
                sockets.size(), opening, options.descriptors);
    std::printf("server descriptors           %zu in use\n", held);
    report_new_player(server.port(), source_address(options.connections / kPerAddress + 1));
    // Past the hello time-out (5 s unless told otherwise) and short of the
    // heartbeat's (10 s).
    std::this_thread::sleep_until(start + kLater);
    std::printf("%.0f s after the first connection:\n", std::chrono::duration<double>(kLater).count());
    report_new_player(server.port(), source_address(options.connections / kPerAddress + 2));
    for (const int socket : sockets)
        close(socket);
    return 0;
}

// Clients asking for random joins as fast as the answers come, while one
// more player connects and joins.
int flood(const AttackOptions& options)
{
    ServerProcess server(options.server, server_arguments(options));
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::atomic<int> closed{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < options.flooders; ++i)
        flooders.emplace_back([&, i] {
            try {
                RawClient raw(server.port(), from(source_address(i / kPerAddress)));
                raw.identify();
                rooms::Join join;
                join.request.expectedProperties = {{"A", i}};
                while (!stop) {
                    raw.send(join);
                    if (!raw.receive()) {
                        ++closed;
                        return;
                    }
                    ++answered;
                }
            } catch (const std::exception&) {
                ++closed;
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds / 2));
    report_new_player(server.port(), source_address(options.flooders / kPerAddress + 1));
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds / 2));
    stop = true;
    for (std::thread& flooder : flooders)
        flooder.join();
    std::printf("== flood: %d clients asking for joins as fast as they are answered, %.0f s\n", options.flooders,
                options.seconds);
    std::printf("joins answered               %ld (%.0f per second)\n", answered.load(),
                static_cast<double>(answered.load()) / options.seconds);
    std::printf("flooders closed by server    %d\n", closed.load());
    std::printf("server CPU                   %.2f s\n", server.cpu_seconds());
    return 0;
}

}  // namespace

int run_attack(const AttackOptions& options)
{
    if (options.kind == "never-reading")
        return never_reading(options);
    if (options.kind == "connections")
        return connections(options);
    if (options.kind == "flood")
        return flood(options);
    std::cerr << "unknown attack '" << options.kind << "'\n";
    return 2;
}
