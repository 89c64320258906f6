// tidemark-rooms: the online room service. Two tidemark instances pointed
// at it meet in its lobbies and play through its rooms.
#include "rooms/service.h"
#include "rooms/tcp_server.h"
#include "rooms/types.h"

#include <CLI/CLI.hpp>
#include <asio.hpp>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = rooms::kDefaultPort;
    bool log = false;
};

void print_line(const std::string& line)
{
    // endl flushes each line, so a reader on a pipe sees it at once.
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    CLI::App app{"tidemark-rooms: lobbies, rooms, matchmaking and room events for Tidemark's online play"};
    app.add_option("--bind", options.bindAddress, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "TCP port to listen on (0 picks a free one)")->capture_default_str();
    app.add_flag("--log", options.log, "one line per connect, join, leave, disconnect and error on standard output");
    app.set_version_flag("--version", "tidemark-rooms " TIDEMARK_VERSION);
    // Returns from main here on a parse error, and also after --help or --version.
    CLI11_PARSE(app, argc, argv);

    asio::io_context io;
    rooms::Service service(options.log ? rooms::Service::LogLine(print_line) : rooms::Service::LogLine());
    // Optional, so that construction can fail inside the try block and yet the server outlives it.
    // Declared after io and service, it is destroyed before them.
    std::optional<rooms::TcpServer> server;
    try {
        server.emplace(io, service, options.bindAddress, options.port);
    } catch (const std::exception& failure) {
        std::cerr << "tidemark-rooms: cannot listen on " << options.bindAddress << ":" << options.port << ": "
                  << failure.what() << "\n";
        return 1;
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler runs inside io.run below, so the locals it captures by reference are still
    // alive.
    signals.async_wait([&](std::error_code, int) {
        server->stop();
        io.stop();
    });
    // Asks the server for its port, because with --port 0 the option still holds 0.
    print_line("listening on " + options.bindAddress + ":" + std::to_string(server->port()));
    io.run();
    return 0;
}
