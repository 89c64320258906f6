// The whole game as a phone's host runs it: a JVM of its own (a child
// process) loads libtidemark.so from an app class loader, starts SDL_main on
// a Java thread with the desktop flags and calls the entry points from other
// Java threads while the game runs. The host prints every host call; the test
// reads those and the save files, and may kill the process as a phone's
// system does.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "state/save_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Seconds = std::chrono::seconds;

constexpr Seconds kLineTimeout{60};
constexpr int kUndoItemsOffset = 4;  // the settings file's undo count, little-endian
constexpr int kStartingUndoItems = 3;

// Design coordinates of the buttons the scripts tap.
constexpr const char* kTakeClass18 = "tap 360 700";
constexpr const char* kGameServices = "tap 60 38";
constexpr const char* kSignInOrOut = "tap 360 445";

Bytes file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::int32_t undo_items(const fs::path& dataDir)
{
    const Bytes info = file_bytes(dataDir / INFO_FILE_NAME);
    if (info.size() < kUndoItemsOffset + 4)
        return -1;
    std::int32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | info[kUndoItemsOffset + i];
    return value;
}

// The host's JVM, with pipes to its standard input and output.
class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& gameFlags)
    {
        std::vector<std::string> words = {TIDEMARK_JAVA,
                                          "-Djava.library.path=" TIDEMARK_LIBRARY_DIR ":" TIDEMARK_HELPER_DIR,
                                          "-cp", TIDEMARK_LAUNCHER_CLASSES, "com.quenlab.launcher.Launcher",
                                          TIDEMARK_HOST_CLASSES};
        words.insert(words.end(), gameFlags.begin(), gameFlags.end());
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            for (int fd : {input[0], input[1], output[0], output[1]})
                close(fd);
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_nInput = input[1];
        m_nOutput = output[0];
    }
    ~HostProcess()
    {
        if (m_Pid > 0 && !m_bReaped)
            kill_hard();
        for (int fd : {m_nInput, m_nOutput}) {
            if (fd >= 0)
                close(fd);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    void send(const std::string& command) const
    {
        const std::string line = command + "\n";
        ASSERT_EQ(write(m_nInput, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // Reads lines until `wanted` comes; false when it does not in time.
    bool wait_for(const std::string& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
        for (std::size_t checked = 0;;) {
            for (; checked < m_vLines.size(); ++checked) {
                if (m_vLines[checked] == wanted)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count())))
                return false;
        }
    }

    void kill_hard()
    {
        kill(m_Pid, SIGKILL);
        wait_exit();
    }

    // The exit code once the process ends (reading what it still prints).
    int wait_exit()
    {
        while (read_some(static_cast<int>(std::chrono::milliseconds(kLineTimeout).count()))) {
        }
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_bReaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool printed(const std::string& line) const { return std::ranges::find(m_vLines, line) != m_vLines.end(); }
    std::string output() const
    {
        std::string text;
        for (const std::string& line : m_vLines)
            text += line + "\n";
        return text;
    }

private:
    // False at the end of the output or when nothing came in time.
    bool read_some(int timeoutMs)
    {
        pollfd ready{m_nOutput, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = read(m_nOutput, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        m_strPartial.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = m_strPartial.find('\n')) != std::string::npos;) {
            m_vLines.push_back(m_strPartial.substr(0, end));
            m_strPartial.erase(0, end + 1);
        }
        return true;
    }

    pid_t m_Pid = -1;
    int m_nInput = -1;
    int m_nOutput = -1;
    bool m_bReaped = false;
    std::string m_strPartial;
    std::vector<std::string> m_vLines;
};

class GameHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() /
                ("tidemark-game-host-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir / "data");
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    fs::path data_dir() const { return m_Dir / "data"; }

    // The flags a host passes to SDL_main for `script`.
    std::vector<std::string> flags_for(const std::vector<std::string>& script) const
    {
        const fs::path file = m_Dir / "script.txt";
        std::ofstream out(file);
        for (const std::string& line : script)
            out << line << "\n";
        return {"--offscreen", "--realtime", "--log", "--data-dir", data_dir().string(), "--script", file.string()};
    }

    fs::path m_Dir;
};

TEST_F(GameHostTest, AHostGetsTheWholeGame)
{
    HostProcess host(flags_for({"wait 1.5", kTakeClass18, "wait 0.5", kGameServices,
                                // Meanwhile the host reports from its own threads.
                                "wait 3",
                                // Signed in by then, so this is the sign-out button.
                                kSignInOrOut, "wait 0.5", "quit"}));
    ASSERT_TRUE(host.wait_for("popup open 7")) << host.output();
    host.send("reward 3");
    host.send("achievement 4");
    host.send("signin 1");
    host.send("native-help");
    EXPECT_TRUE(host.wait_for("exit 0")) << host.output();
    EXPECT_EQ(host.wait_exit(), 0) << host.output();

    EXPECT_TRUE(host.printed("java doToastMessage 3 Reward")) << host.output();
    EXPECT_TRUE(host.printed("java doMultiLogout")) << "the sign-in never reached the menu\n" << host.output();
    EXPECT_TRUE(host.printed("java doHelp")) << "a native thread's host call got lost\n" << host.output();
    // The utility classes are reached through the activity's class loader too.
    EXPECT_TRUE(host.printed("java gdpr_getCountry")) << host.output();
    EXPECT_TRUE(host.printed("java agm_getLanguage")) << host.output();
    EXPECT_EQ(host.output().find("warning "), std::string::npos) << host.output();
    EXPECT_EQ(undo_items(data_dir()), kStartingUndoItems + 3);
    const Bytes achievements = file_bytes(data_dir() / ACHIEVE_FILE_NAME);
    ASSERT_EQ(achievements.size(), 13u);
    EXPECT_EQ(achievements[4], 1);
}

// A phone's system ends a background app without warning: what the host
// reported meanwhile must already be on disk.
TEST_F(GameHostTest, AReportWhileInTheBackgroundSurvivesAKill)
{
    {
        HostProcess host(flags_for({"wait 1.5", kTakeClass18, "background", "wait 60", "quit"}));
        ASSERT_TRUE(host.wait_for("background")) << host.output();
        host.send("reward 3");
        ASSERT_TRUE(host.wait_for("java doToastMessage 3 Reward")) << host.output();
        host.kill_hard();
    }
    // A crash between a save's copy and its renaming left this behind.
    const fs::path leftover = data_dir() / (std::string(INFO_FILE_NAME) + ".tmp-Ab12Cd");
    const fs::path unrelated = data_dir() / "notes.tmp-kept";
    std::ofstream(leftover) << "half";
    std::ofstream(unrelated) << "mine";

    HostProcess restarted(flags_for({"wait 1.5", "quit"}));
    EXPECT_TRUE(restarted.wait_for("exit 0")) << restarted.output();
    EXPECT_EQ(restarted.wait_exit(), 0);
    EXPECT_EQ(undo_items(data_dir()), kStartingUndoItems + 3);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(unrelated));
}

}  // namespace
