#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/services/files.h"
#include "local_https_server.h"
#include "scratch_directory.h"

namespace {

// The built program against the repository's sample content on a local
// HTTPS server, as README shows it with scripts/serve-content.
class ProgramContent : public testing::Test {
protected:
    void SetUp() override { m_Server.serve_files(TIDEMARK_SAMPLE_CONTENT); }

    // The --log output of a run with `script`; the data directory is kept
    // between runs, as a phone keeps it.
    std::string run(const std::string& script, bool bTrustTheServer)
    {
        const std::string file = m_Scratch.file("script.txt");
        EXPECT_TRUE(engine::write_file_atomically(file, script));
        const std::string out = m_Scratch.file("out.txt");
        std::string command = std::string("'") + TIDEMARK_PROGRAM + "' --offscreen --log --lang en_US --country US" +
                              " --data-dir '" + m_Scratch.file("data") + "' --cdn-host " + m_Server.host() +
                              " --script '" + file + "' >'" + out + "' 2>/dev/null";
        if (bTrustTheServer)
            command += " --ca-file '" + engine_test::TestCertificates::get().caFile() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return engine::read_file(out).value_or("");
    }

    test_support::ScratchDirectory m_Scratch;
    engine_test::LocalHttpsServer m_Server;
};

// On the first run: past the class choice, wait for the downloads, press "more".
constexpr const char* FIRST_RUN_MORE =
    "wait 1.5\ntap 360 700\nwait-idle\ntap 540 38\nwait 0.2\nquit\n";

// A later run: the catalogue made ready in the background, then the logo's time.
constexpr const char* SECOND_RUN_FROM_THE_CACHE = "wait 0.1\nbackground\nwait-idle\nforeground\nwait 1.2\nquit\n";

TEST_F(ProgramContent, TheMoreButtonShowsTheCataloguedGamesAndLaterRunsStartWithThem)
{
    const std::string first = run(FIRST_RUN_MORE, true);
    EXPECT_NE(first.find("http GET " + m_Server.url("/moregame/main.json") + " 200"), std::string::npos) << first;
    EXPECT_NE(first.find("screen MoreLayer"), std::string::npos) << first;
    EXPECT_EQ(first.find("host doHomepageCall"), std::string::npos) << first;
    const int downloads = m_Server.allRequests();

    // Not the first run any more: the logo leads to it (the sample's rate is
    // 100 %), from the cache: only the two documents are fetched again. In
    // the background the logo's time stands still however long they take.
    const std::string second = run(SECOND_RUN_FROM_THE_CACHE, true);
    EXPECT_NE(second.find("screen LogoLayer\n"), std::string::npos) << second;
    EXPECT_NE(second.find("screen MoreLayer"), std::string::npos) << second;
    EXPECT_EQ(m_Server.allRequests(), downloads + 2);
}

TEST_F(ProgramContent, AContentHostWithAnUntrustedCertificateIsAsNoNetwork)
{
    const std::string log = run(FIRST_RUN_MORE, false);
    EXPECT_NE(log.find("http GET " + m_Server.url("/moregame/main.json") + " 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("screen MoreLayer"), std::string::npos) << log;
    EXPECT_NE(log.find("host doHomepageCall"), std::string::npos) << log;
    EXPECT_EQ(m_Server.allRequests(), 0);
}

}  // namespace
