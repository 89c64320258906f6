#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/files.h"
#include "menu_screen_fixture.h"
#include "screens/app_delegate.h"
#include "service_test_support.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

// Every way through the menus, by taps at design coordinates, on a fresh
// install that holds one saved record.
constexpr const char* WALK_SCRIPT = R"(# logo, then the class choice of a fresh install
wait 1.1
tap 360 700
# vs computer, start, and back to the menu: pause, main menu, forfeit
tap 360 330
wait 0.1
tap 360 110
wait 0.5
back
tap 230 190
tap 510 140
wait 0.6
# the review prompt after the first game
back
# two players, and back again
tap 203 170
wait 0.5
back
tap 230 190
tap 510 140
wait 0.6
# the review prompt after the second game
back
# the record list; load the newest record, leave the replay
tap 517 170
wait 0.1
tap 216 180
wait 0.5
back
wait 0.6
# the exit question: yes
back
tap 510 140
wait 0.5
)";

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> lines;
};

// A two-ply game recorded by white, in slot 0.
void saveOneRecord(const std::string& directory)
{
    for (std::string* path : {&g_strGiboName, &g_strChessGibo})
        path->clear();
    setSaveDirectory(directory);
    std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 2;
    ex_ucGibo[GIBO_COLOR_BYTE] = COLOR_WHITE;
    ex_ucGibo[GIBO_CLASS_BYTE] = 18;
    ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = 'u';
    ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + 1] = 's';
    ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = 17;
    // e2-e4 and e7-e5, as to × 10 + from on the recorder's board.
    const std::uint8_t columns[] = {44, 44};
    const std::uint8_t rows[] = {46, 31};
    for (int ply = 0; ply < 2; ++ply) {
        ex_ucGibo[GIBO_COLUMN_OFFSET + ply] = columns[ply];
        ex_ucGibo[GIBO_ROW_OFFSET + ply] = rows[ply];
        ex_ucGibo[GIBO_KIND_OFFSET + ply] = GIBO_KIND_MOVE;
    }
    ASSERT_TRUE(giboWrite(0));
    ASSERT_TRUE(giboNameWrite(0));
    setSaveDirectory("");
    for (std::string* path : {&g_strGiboName, &g_strChessGibo})
        path->clear();
}

Outcome runScript(const test_support::ScratchDirectory& scratch, const std::string& script)
{
    const std::string scriptFile = scratch.file("walk.txt");
    const std::string out = scratch.file("out.txt");
    EXPECT_TRUE(engine::write_file_atomically(scriptFile, script));
    const std::string command = std::string("'") + TIDEMARK_PROGRAM + "' --offscreen --log --lang en_US --country US" +
                                " --assets '" + menu_test::sourceAssets() + "' --data-dir '" +
                                scratch.file("data") + "' --script '" + scriptFile + "' >'" + out + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream text(engine::read_file(out).value_or(""));
    for (std::string line; std::getline(text, line);)
        outcome.lines.push_back(line);
    return outcome;
}

// The log lines that show the way taken: screens, popups opened and the
// calls that end or advertise.
std::vector<std::string> wayTaken(const std::vector<std::string>& lines)
{
    std::vector<std::string> way;
    const auto shows = [](const std::string& line) {
        return line.starts_with("screen ") || line.starts_with("popup open ") || line == "host doExit" ||
               line == "host doFullAdOn";
    };
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(way), shows);
    return way;
}

TEST(MenuNavigation, AScriptWalksFromTheLogoThroughEveryGameToTheExit)
{
    test_support::ScratchDirectory scratch;
    ASSERT_TRUE(std::filesystem::create_directories(scratch.file("data")));
    saveOneRecord(scratch.file("data"));

    const Outcome outcome = runScript(scratch, WALK_SCRIPT);
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string> expected = {
        "screen LogoLayer",
        "popup open 3",  // no class yet
        "screen MenuScene",
        "screen SelectScene",
        "screen GameScene",  // against the computer
        "popup open 11",     // pause
        "popup open 12",     // forfeit?
        "popup open 6",      // review, first game
        "screen MenuScene",
        "screen GameScene",  // two players
        "popup open 11",
        "popup open 12",
        "popup open 6",  // review, second game
        "screen MenuScene",
        "popup open 5",  // record list
        // The review prompts are over: a full-screen advert before the replay.
        "host doFullAdOn",
        "screen GameScene",
        "host doFullAdOn",  // the game screen's own, as the replay is left
        "screen MenuScene",
        "popup open 1",  // exit question
        "host doExit",
    };
    EXPECT_EQ(wayTaken(outcome.lines), expected);
}

}  // namespace

namespace {

// The game-services popup against the desktop host, which has no game
// services: sign-in says so and answers a frame later, as a phone's would,
// that the player is still signed out.
constexpr const char* SIGN_IN_SCRIPT = R"(wait 1.1
tap 360 700
tap 60 38
# sign in, and again before the answer comes: the button waits for it
tap 360 445
tap 360 445
wait 0.2
# the answer gave the sign-in button back
tap 360 445
wait 0.2
)";

TEST(MenuNavigation, TheGameServicesPopupSaysWhatSignInWouldDoOnAPhone)
{
    test_support::ScratchDirectory scratch;
    const Outcome outcome = runScript(scratch, SIGN_IN_SCRIPT);
    EXPECT_EQ(outcome.exitCode, 0);
    std::vector<std::string> signLines;
    std::copy_if(outcome.lines.begin(), outcome.lines.end(), std::back_inserter(signLines), [](const std::string& line) {
        return line.starts_with("host doMultiLog") || line.starts_with("toast Signs");
    });
    EXPECT_EQ(signLines, (std::vector<std::string>{"host doMultiLogin", "toast Signs in to the game services on a phone",
                                                   "host doMultiLogin",
                                                   "toast Signs in to the game services on a phone"}));
}

}  // namespace

namespace {

// Start-up on the offscreen engine with the game's assets and an empty data
// directory: a fresh install.
class StartUpNavigation : public menu_test::MenuScreenTest {
protected:
    void launch()
    {
        for (std::string* path :
             {&g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName, &g_strGiboName, &g_strChessGibo})
            path->clear();
        m_Director.set_application(&m_Application);
        ASSERT_TRUE(m_Director.launch());
    }

    AppDelegate m_Application;
};

TEST_F(StartUpNavigation, AFreshInstallGoesFromTheLogoToAClassChoiceThatMustBeAnswered)
{
    launch();
    EXPECT_TRUE(ex_bFirst);
    EXPECT_EQ(runningScreen(), "LogoLayer");
    wait(1.05f);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_EQ(topKind(), POPUP_KIND_CLASS_SELECT);
    back();
    EXPECT_EQ(topKind(), POPUP_KIND_CLASS_SELECT);

    tapPopupButton(16);
    EXPECT_EQ(popupCount(), 0);
    // The next run is not the first: it finds the class and draws it.
    launch();
    EXPECT_FALSE(ex_bFirst);
    wait(1.05f);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_EQ(popupCount(), 0);
    EXPECT_FALSE(menu().class_panel()->children().empty());
}

}  // namespace
