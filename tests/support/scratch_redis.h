#pragma once

#include "child_process.h"
#include "scratch_directory.h"

#include "rooms/connector.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A redis-server of the caller's own on a free port of 127.0.0.1, in a
// scratch directory, saving nothing; killed and removed by the destructor.
class ScratchRedis {
public:
    static constexpr const char* kProgram = "/usr/bin/redis-server";
    static bool installed(const std::string& program = kProgram);

    // Starts it and waits until it answers, on another free port when the
    // first is taken before it binds it; `extra` are more redis-server
    // flags.
    explicit ScratchRedis(std::string program = kProgram, std::vector<std::string> extra = {});

    // Starts it again, empty, on the same port; true once it answers within
    // `patience`, false at once when it could not bind the port.
    bool start(std::chrono::milliseconds patience = std::chrono::seconds(5));
    // Gone at once, as after a crash.
    void stop();
    // Empties it, for the next test.
    void flush() const;
    rooms::Endpoint endpoint() const { return {"127.0.0.1", m_nPort}; }
    // Null while stopped.
    const ChildProcess* process() const { return m_pProcess.get(); }

private:
    std::string m_strProgram;
    std::vector<std::string> m_vExtra;
    ScratchDirectory m_Directory;
    std::uint16_t m_nPort = 0;
    std::unique_ptr<ChildProcess> m_pProcess;
};

}  // namespace test_support
