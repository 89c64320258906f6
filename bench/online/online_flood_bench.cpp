// An offscreen tidemark (--realtime) in an online game against a scripted
// opponent through a tidemark-rooms on 127.0.0.1. The opponent floods it
// with junk room events, then sends a real move. Prints the program's
// memory before and after the flood and how long the real move took to land
// on its board, next to the same move without a flood.
//
//   online_flood_bench [--tidemark PATH] [--rooms PATH] [--assets DIR] [--events N] [--bytes N] [--burst N]
//
// Exits non-zero when the game could not be set up or the move never landed.
#include "rooms/client.h"
#include "rooms/connector.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kAppVersion = "1.0.0";
constexpr const char* kMovedSound = "sound snd/12_moved.ogg";
constexpr const char* kGameScreen = "screen GameScene";
// Class 5 on the ladder; the scripted opponent's room is of that class, so
// the program's first search finds it.
constexpr const char* kStartBlock = "05010102020000" "00000000000000000000000000";
constexpr int kClass = 5;
// White's king pawn two squares, as black (the program) sees the board.
const std::vector<std::uint8_t> kFirstMove{'m', 1, 3, 3, 3};
constexpr auto kPatience = 30s;

// A child process whose standard output and error are read line by line,
// each line stamped with the moment it was read.
class Child {
public:
    explicit Child(const std::vector<std::string>& args)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe failed");
        m_nPid = fork();
        if (m_nPid < 0)
            throw std::runtime_error("fork failed");
        if (m_nPid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[0]);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_nFd = pipeEnds[0];
        m_Reader = std::thread([this] { read_lines(); });
    }
    ~Child()
    {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
        m_Reader.join();
        close(m_nFd);
    }

    pid_t pid() const { return m_nPid; }

    // The moment of the first line after `from` lines that contains `text`.
    std::optional<Clock::time_point> wait_for(const std::string& text, std::size_t from = 0,
                                              std::chrono::milliseconds patience = kPatience)
    {
        std::unique_lock lock(m_Mutex);
        std::optional<Clock::time_point> found;
        m_Changed.wait_for(lock, patience, [&] {
            for (std::size_t i = from; i < m_vLines.size(); ++i)
                if (m_vLines[i].second.find(text) != std::string::npos) {
                    found = m_vLines[i].first;
                    return true;
                }
            return m_bEnded;
        });
        return found;
    }
    std::size_t line_count()
    {
        const std::lock_guard lock(m_Mutex);
        return m_vLines.size();
    }
    std::string text()
    {
        const std::lock_guard lock(m_Mutex);
        std::string all;
        for (const auto& [stamp, line] : m_vLines)
            all += line + "\n";
        return all;
    }
    std::string first_line()
    {
        wait_for("");
        const std::lock_guard lock(m_Mutex);
        return m_vLines.empty() ? std::string() : m_vLines.front().second;
    }

private:
    void read_lines()
    {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(m_nFd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            const Clock::time_point now = Clock::now();
            pending.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::lock_guard lock(m_Mutex);
                m_vLines.emplace_back(now, pending.substr(0, end));
            }
            m_Changed.notify_all();
        }
        const std::lock_guard lock(m_Mutex);
        m_bEnded = true;
        m_Changed.notify_all();
    }

    pid_t m_nPid = -1;
    int m_nFd = -1;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::pair<Clock::time_point, std::string>> m_vLines;
    bool m_bEnded = false;
};

// The scripted opponent: a room client served by a thread of its own.
class Opponent : public rooms::Listener {
public:
    Opponent(const std::string& address, const std::string& appId)
        : m_Client(*this, appId, kAppVersion, rooms::make_tcp_connector({endpoint(address)}))
    {
        m_Client.connect("1", "flooder");
        m_Server = std::thread([this] {
            while (!m_bStop) {
                m_Client.wait_for_arrival(5ms);
                m_Client.service();
            }
        });
    }
    ~Opponent()
    {
        m_bStop = true;
        m_Server.join();
    }

    void connectReturn(int errorCode, const std::string&) override
    {
        if (errorCode == rooms::error::kOk) {
            rooms::RoomOptions options;
            options.customProperties = {{"C0", kClass}};
            options.listedProperties = {"C0"};
            options.lobbyName = "mylobby";
            options.lobbyType = rooms::kLobbySql;
            m_Client.opCreateRoom({}, options.setMaxPlayers(2));
        }
    }
    // The program's info: answered with the same draws, so the room's
    // creator (this opponent) plays white.
    void customEventAction(int, std::uint8_t, const std::vector<std::uint8_t>& content) override
    {
        if (content.size() == 6 && content[0] == 'c' && !m_bAnswered) {
            m_bAnswered = true;
            send({'c', 'U', 'S', 12, content[4], content[5]});
        }
    }

    bool send(const std::vector<std::uint8_t>& content) { return m_Client.opRaiseEvent(content, 0); }

private:
    static rooms::Endpoint endpoint(const std::string& address)
    {
        const std::size_t colon = address.rfind(':');
        return {address.substr(0, colon), static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)))};
    }

    rooms::Client m_Client;
    std::thread m_Server;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bAnswered{false};
};

// Resident and peak memory of a process, in KiB.
struct Memory {
    long residentKiB = 0;
    long peakKiB = 0;
};
Memory memory_of(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            memory.residentKiB = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0)
            memory.peakKiB = std::stol(line.substr(6));
    }
    return memory;
}

struct Options {
    std::string tidemark = TIDEMARK_PROGRAM;
    std::string rooms = TIDEMARK_ROOMS_SERVER;
    std::string assets = TIDEMARK_ASSETS;
    std::string appId = TIDEMARK_APP_ID;
    int events = 12051;
    int bytes = 8000;
    int burst = 16;
    std::chrono::seconds patience{100};
};

struct Run {
    Memory before;
    Memory after;
    // Sent to landed; none when the move did not land within the patience.
    std::optional<double> moveMs;
};

std::optional<Run> play(const Options& options, const std::string& address, const std::filesystem::path& scratch,
                        bool bFlood)
{
    const std::filesystem::path data = scratch / (bFlood ? "flood" : "quiet");
    std::filesystem::create_directories(data);
    const std::filesystem::path script = scratch / "script.txt";
    std::ofstream(script) << "host setSavedData 0 0 0 0 5 " << kStartBlock << "\nwait-screen MenuScene 10\n"
                          << "tap 360 580\nwait-screen GameScene 20\nwait " << options.patience.count() + 10
                          << "\nquit\n";
    Opponent opponent(address, options.appId);
    Child program({options.tidemark, "--offscreen", "--realtime", "--log", "--data-dir", data.string(), "--assets",
                   options.assets, "--rooms", address, "--lang", "en_US", "--country", "US", "--script",
                   script.string()});
    if (!program.wait_for(kGameScreen)) {
        std::cerr << "the game never started\n";
        return std::nullopt;
    }
    std::this_thread::sleep_for(1s);
    Run run;
    run.before = memory_of(program.pid());
    if (bFlood) {
        const std::vector<std::uint8_t> junk(static_cast<std::size_t>(options.bytes), 'm');
        // Paced, so the room server's cap on one client's backlog (1 MiB)
        // does not cut the program off: the flood must reach it.
        for (int i = 0; i < options.events; ++i) {
            opponent.send(junk);
            if ((i + 1) % options.burst == 0)
                std::this_thread::sleep_for(1ms);
        }
    }
    const std::size_t from = program.line_count();
    const Clock::time_point sent = Clock::now();
    opponent.send(kFirstMove);
    const std::optional<Clock::time_point> landed = program.wait_for(kMovedSound, from, options.patience);
    if (!landed && !bFlood) {
        std::cerr << "the real move never landed; the program logged:\n" << program.text();
        return std::nullopt;
    }
    if (landed)
        run.moveMs = std::chrono::duration<double, std::milli>(*landed - sent).count();
    std::this_thread::sleep_for(1s);
    run.after = memory_of(program.pid());
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    CLI::App app("A junk-event flood against an online game of the desktop program");
    app.add_option("--tidemark", options.tidemark, "the desktop program");
    app.add_option("--rooms", options.rooms, "the room server");
    app.add_option("--assets", options.assets, "the game's assets");
    app.add_option("--events", options.events, "junk events in the flood");
    app.add_option("--bytes", options.bytes, "bytes per junk event (at most 8192)");
    app.add_option("--burst", options.burst, "junk events sent between pauses of 1 ms")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    // The flood is aimed at the game: the server's own limit on one client's
    // requests would stop it at the door.
    Child rooms({options.rooms, "--port", "0", "--request-rate", "1000000", "--request-burst", "1000000"});
    std::smatch found;
    const std::string banner = rooms.first_line();
    if (!std::regex_search(banner, found, std::regex(R"(event=listening transport=tcp address=([0-9.]+):(\d+))"))) {
        std::cerr << "tidemark-rooms did not start: " << banner << "\n";
        return 1;
    }
    const std::string address = found[1].str() + ":" + found[2].str();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("tidemark-flood-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    const std::optional<Run> quiet = play(options, address, scratch, false);
    const std::optional<Run> flood = quiet ? play(options, address, scratch, true) : std::nullopt;
    std::filesystem::remove_all(scratch);
    if (!quiet || !flood)
        return 1;
    char behind[64];
    if (flood->moveMs)
        std::snprintf(behind, sizeof behind, "%.1f ms", *flood->moveMs);
    else
        std::snprintf(behind, sizeof behind, "not within %lld s", static_cast<long long>(options.patience.count()));
    std::printf("real move, sent to landed (the move's animation included): %.1f ms quiet, %s behind %d junk "
                "events of %d bytes\n",
                *quiet->moveMs, behind, options.events, options.bytes);
    std::printf("memory under the flood: resident %ld KiB before, %ld KiB after (peak %ld KiB; %+ld KiB)\n",
                flood->before.residentKiB, flood->after.residentKiB, flood->after.peakKiB,
                flood->after.peakKiB - flood->before.residentKiB);
    return flood->moveMs ? 0 : 1;
}
