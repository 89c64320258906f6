#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "engine/services/files.h"
#include "service_test_support.h"

namespace {

constexpr engine::Color4 kLogoBackground{250, 250, 250, 255};
constexpr int kWindowWidth = 405;
constexpr int kWindowHeight = 720;
constexpr float kDesignToPixels = 405.0f / 720.0f;  // the same on both axes of the default window
constexpr int kColourTolerance = 24;
constexpr int kEdgeTolerance = 3;  // pixels, for scaling and filtering at the logo's edges
// Start-up asks the host for the country and the language; with neither
// consent due the logo comes first.
constexpr const char* STARTUP_LOG = "host gdpr_getCountry\nhost agm_getLanguage\nscreen LogoLayer\n";
// X display numbers a window test starts looking for a free one from.
constexpr int kFirstOwnDisplay = 1000;
constexpr int kOwnDisplays = 50000;
// How long a signalled run may take to start and to end.
constexpr auto kPatienceStep = std::chrono::milliseconds(20);
// 500 steps of 20 ms allow at least 10 s for the start and as much again for the end.
constexpr int kPatienceSteps = 500;

struct Outcome {
    // Stays -1 for a program that did not exit by itself; real exit codes run from 0 to 255.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Inclusive on all four sides, so the width is right - left + 1. The defaults put right one pixel
// before left, which makes a fresh box empty.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    // One axis is enough, since content_box() widens both with the same pixel.
    bool empty() const { return right < left; }
};

bool differs_from_background(engine::Color4 pixel)
{
    // Composited over the background, as the logo is drawn.
    const auto over = [&pixel](int channel, int background) {
        // Alpha 0 yields the background itself, so clear parts of the logo never stand out. For
        // channel 200 at alpha 128 over 250: (200 * 128 + 250 * 127) / 255 = 224, which is 26 away
        // and beyond the tolerance.
        return (channel * pixel.a + background * (255 - pixel.a)) / 255;
    };
    return std::abs(over(pixel.r, kLogoBackground.r) - kLogoBackground.r) > kColourTolerance ||
           std::abs(over(pixel.g, kLogoBackground.g) - kLogoBackground.g) > kColourTolerance ||
           std::abs(over(pixel.b, kLogoBackground.b) - kLogoBackground.b) > kColourTolerance;
}

// The smallest box around every pixel that stands out from the background.
PixelBox content_box(const engine::Image& image)
{
    // Starts inside out, so the first content pixel sets all four sides. Without such a pixel,
    // right stays at -1, left at the image's width, and empty() holds.
    PixelBox box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!differs_from_background(image.pixel(x, y)))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Runs the built program; its output is read back from files.
class ProgramRun : public testing::Test {
protected:
    // `environment` goes before the program, as "env" takes it ("-u DISPLAY").
    Outcome run(const std::string& args, const std::string& environment = "") const
    {
        // The quotes keep paths with spaces whole. `environment` and `args` go in bare so that the
        // shell splits them into words; callers therefore quote the paths inside `args`
        // themselves.
        const std::string command = "env " + environment + " '" + TIDEMARK_PROGRAM + "' " + args + " >'" + out_file() +
                                    "' 2>'" + err_file() + "'";
        return outcome(std::system(command.c_str()));
    }

    // Starts the program, waits until its log shows `line`, then sends it
    // `signal`; a program that does not end in time is killed (exit -1).
    Outcome run_until_signalled(std::vector<std::string> args, const std::string& line, int signal) const
    {
        // execv expects the program itself as argv[0]. `args` is a copy, so the caller's list
        // stays as it was.
        args.insert(args.begin(), TIDEMARK_PROGRAM);
        // The file of an earlier run may already hold the awaited line, and the signal would then
        // be sent before this program was up.
        engine::remove_file(out_file());
        const pid_t pid = fork();
        if (pid == 0) {
            // As from a terminal: whoever started the tests may ignore these.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            dup2(open(out_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open(err_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            std::vector<char*> argv;
            // execv wants mutable pointers; these point into `args`, which stays in place until
            // the new program replaces this process.
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit ends the child without running the exit
            // handlers or flushing the buffers it shares in copy with the test program.
            _exit(127);
        }
        const auto printed = [&] {
            // A file not yet there reads as empty. The newline is part of the search, so a longer
            // line that merely begins with the same words does not match.
            return engine::read_file(out_file()).value_or("").find(line + "\n") != std::string::npos;
        };
        for (int waited = 0; waited < kPatienceSteps && !printed(); ++waited)
            std::this_thread::sleep_for(kPatienceStep);
        // Sent even if the line never showed; the caller then sees the outcome through its own
        // checks.
        kill(pid, signal);
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs; once it has ended, the call collects
        // it and fills `status`.
        for (int waited = 0; waited < kPatienceSteps && waitpid(pid, &status, WNOHANG) == 0; ++waited)
            std::this_thread::sleep_for(kPatienceStep);
        // 0 means the child has outlasted the whole wait. If the loop has already collected it,
        // there is no child left, the call gives -1, and the kill is skipped with `status` intact.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return outcome(status);
    }

    std::string out_file() const { return scratch.file("out.txt"); }
    std::string err_file() const { return scratch.file("err.txt"); }

    // Takes a wait status, as both std::system and waitpid deliver it, not a plain exit code. A
    // missing output file reads as empty text.
    Outcome outcome(int status) const
    {
        Outcome result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = engine::read_file(out_file()).value_or("");
        result.err = engine::read_file(err_file()).value_or("");
        return result;
    }

    Outcome run_script(const std::string& script) const
    {
        const std::string file = scratch.file("script.txt");
        EXPECT_TRUE(engine::write_file_atomically(file, script));
        // Every script within one test shares this data directory, so a later one finds whatever
        // an earlier one saved.
        return run("--offscreen --log --lang en_US --country US --data-dir '" + scratch.file("data") + "' --script '" +
                   file + "'");
    }

    // gtest builds a new fixture for each test, so no files pass from one test to another.
    test_support::ScratchDirectory scratch;
};

TEST_F(ProgramRun, ScreenshotShowsTheLogoCentredOnTheLogoScreen)
{
    const std::string shot = scratch.file("logo.png");
    // Half a second falls within the one second for which the logo is shown before the menu.
    const Outcome result = run_script("wait 0.5\nscreenshot " + shot + "\nquit\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(STARTUP_LOG)) << result.out;

    const std::optional<engine::Image> image = engine::Image::load(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), kWindowWidth);
    ASSERT_EQ(image->height(), kWindowHeight);
    EXPECT_EQ(image->pixel(0, 0), kLogoBackground);
    EXPECT_EQ(image->pixel(kWindowWidth - 1, kWindowHeight - 1), kLogoBackground);

    const std::optional<engine::Image> logo = engine::Image::load(TIDEMARK_SOURCE_ASSETS "/etc/CI_quenlab.png");
    ASSERT_TRUE(logo) << "the logo asset is missing";
    // Measures the visible part rather than the image's full size, because clear margins cannot be
    // found again in the screenshot.
    const PixelBox logoContent = content_box(*logo);
    ASSERT_FALSE(logoContent.empty());
    // The logo's content, scaled to the window, around the window's centre.
    const float left = kWindowWidth / 2.0f + (logoContent.left - logo->width() / 2.0f) * kDesignToPixels;
    const float top = kWindowHeight / 2.0f + (logoContent.top - logo->height() / 2.0f) * kDesignToPixels;
    // `right` is the last content column, so + 1 gives its outer edge. For a logo 120 wide with
    // content up to column 99: 202.5 + (100 - 60) * 0.5625 = 225.
    const float right = kWindowWidth / 2.0f + (logoContent.right + 1 - logo->width() / 2.0f) * kDesignToPixels;
    const float bottom = kWindowHeight / 2.0f + (logoContent.bottom + 1 - logo->height() / 2.0f) * kDesignToPixels;

    const PixelBox shown = content_box(*image);
    ASSERT_FALSE(shown.empty()) << "nothing but background on the screen";
    EXPECT_NEAR(shown.left, left, kEdgeTolerance);
    EXPECT_NEAR(shown.top, top, kEdgeTolerance);
    EXPECT_NEAR(shown.right + 1, right, kEdgeTolerance);
    EXPECT_NEAR(shown.bottom + 1, bottom, kEdgeTolerance);
}

TEST_F(ProgramRun, HostEntryPointsFromTheScriptReachTheGame)
{
    const Outcome result = run_script("host setRewardAdUndo 3\nwait 0.1\nquit\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Compared whole, so an extra line in the log fails the test too.
    EXPECT_EQ(result.out, std::string(STARTUP_LOG) + "host doToastMessage 3 Reward\ntoast 3 Reward\n");
}

TEST_F(ProgramRun, ScriptErrorsNameTheLine)
{
    struct Case {
        std::string script;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        {"wait 1\nfly away\n", 2, "script.txt:2: unknown command 'fly'"},
        {"wait 0.1\n\nscreenshot " + scratch.file("no/such/dir/shot.png") + "\n", 1, "script.txt:3: cannot write"},
        {"host setRewardAdUndo\n", 1, "script.txt:1: usage: host setRewardAdUndo COUNT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome result = run_script(c.script);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
}

// wait-turn holds the script until the other side's move has landed: at
// once for white, after the computer's first move for black.
TEST_F(ProgramRun, WaitTurnWaitsForTheOtherSidesMoveToLand)
{
    constexpr std::string_view kMoveLanded = "sound snd/12_moved.ogg\n";
    struct Case {
        std::string colour;
        bool bMoveLanded;
    };
    const Case cases[] = {{"white", false}, {"black", true}};
    const std::string script = scratch.file("turn.txt");
    ASSERT_TRUE(engine::write_file_atomically(script, "wait-turn 30\nquit\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const Outcome result = run("--offscreen --log --lang en_US --country US --data-dir '" + scratch.file("data") +
                                   "' --game ai:1:" + c.colour + " --script '" + script + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.find(kMoveLanded) != std::string::npos, c.bMoveLanded) << result.out;
    }
}

TEST_F(ProgramRun, HelpVersionAndBadFlags)
{
    const Outcome help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--script FILE"), std::string::npos);
    const Outcome shortHelp = run("-h");
    EXPECT_EQ(shortHelp.exitCode, 0);
    EXPECT_EQ(shortHelp.out, help.out);

    const Outcome version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tidemark 1.0.0\n");

    const Outcome bad = run("--offscreen --frobnicate");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos);
}

TEST_F(ProgramRun, AnUnusableDataDirectoryIsReported)
{
    // A plain file takes the place of the parent directory, so nothing can be created below it,
    // whatever rights the user has.
    ASSERT_TRUE(engine::write_file_atomically(scratch.file("plain"), "x"));
    const Outcome result = run("--offscreen --data-dir '" + scratch.file("plain/data") + "'");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot use data directory"), std::string::npos);
}

// A requested end, by Ctrl+C or by the system, is a clean one: the game's
// saves are on disk and the exit code says all went well.
TEST_F(ProgramRun, SigintAndSigtermEndAnOffscreenRunCleanly)
{
    const std::string script = scratch.file("long.txt");
    // The long wait keeps the script from ending by itself before the signal arrives; without
    // --realtime, game seconds pass faster than real ones.
    ASSERT_TRUE(engine::write_file_atomically(script, "host setRewardAdUndo 3\nwait 100000\n"));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // One directory per signal, so the check for SIGTERM cannot pass on the save that the
        // SIGINT runs left.
        const std::string data = scratch.file("data-" + std::to_string(signal));
        const std::vector<std::string> offscreen = {"--offscreen", "--log", "--data-dir", data};
        std::vector<std::string> scripted = offscreen;
        scripted.insert(scripted.end(), {"--script", script});
        for (const std::vector<std::string>& args : {scripted, offscreen}) {
            SCOPED_TRACE(args.size() == scripted.size() ? "with a script" : "without a script");
            const Outcome result = run_until_signalled(args, "screen LogoLayer", signal);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.err, "");
        }
        // Read after both runs, so the reward from the scripted run must also survive the start
        // and end of the plain one.
        const std::optional<std::string> info = engine::read_file(data + "/tmarkinfo.dat");
        ASSERT_TRUE(info);
        EXPECT_EQ(static_cast<int>((*info)[4]), 6) << "the reward was not saved";
    }
}

TEST_F(ProgramRun, WithoutADisplayItSaysSoInOneLine)
{
    // The SDL variables are removed as well, since they could name a driver that needs no display.
    const Outcome result = run("--data-dir '" + scratch.file("data") + "'",
                               "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.err, "tidemark: no display to open a window on; --offscreen runs without one\n");
    EXPECT_EQ(result.out, "");
}

// In a window on a display of its own, the game opens at the 405 x 720 it
// asks for where that fits, and otherwise at the largest 9:16 size that
// does: its first frame is the window's size.
TEST_F(ProgramRun, TheWindowOpensAtASizeItsDisplayHolds)
{
    struct Case {
        const char* screen;
        int width;
        int height;
    };
    const Case cases[] = {
        {"1920x1080", 405, 720},
        {"1024x600", 337, 599},
        {"480x320", 180, 320},
    };
    const std::string script = scratch.file("picture.txt");
    const std::string picture = scratch.file("window.png");
    ASSERT_TRUE(engine::write_file_atomically(script, "screenshot " + picture + "\nquit\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        engine::remove_file(picture);
        // Displays from a number of this process's own, so that another
        // test's xvfb-run looking for a free one at the same moment cannot
        // pick the same.
        const std::string firstDisplay = std::to_string(kFirstOwnDisplay + getpid() % kOwnDisplays);
        const std::string command = std::string(XVFB_RUN) + " -a -n " + firstDisplay + " -s '-screen 0 " + c.screen +
                                    "x24' env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy '" + TIDEMARK_PROGRAM +
                                    "' --data-dir '" + scratch.file("data") + "' --script '" + script + "' >'" +
                                    out_file() + "' 2>'" + err_file() + "'";
        const Outcome result = outcome(std::system(command.c_str()));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::optional<engine::Image> frame = engine::Image::load(picture);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), c.width);
        EXPECT_EQ(frame->height(), c.height);
    }
}

// Sound that cannot start is no business of a player's; --log says it once.
TEST_F(ProgramRun, MissingSoundIsSilentUnlessLogged)
{
    const std::string script = scratch.file("short.txt");
    ASSERT_TRUE(engine::write_file_atomically(script, "wait 0.5\nquit\n"));
    const std::string args = "--offscreen --data-dir '" + scratch.file("data") + "' --script '" + script + "'";
    // SDL takes its audio driver by name from this variable, so an unknown name makes sound fail
    // even on a machine that has it.
    const std::string noSound = "SDL_AUDIODRIVER=no-such-driver";

    const Outcome quiet = run(args, noSound);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");

    const Outcome logged = run(args + " --log", noSound);
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_EQ(logged.err, "");
    EXPECT_TRUE(logged.out.starts_with("sound off: ")) << logged.out;
    // The search starts at 1 to pass over the message already found at 0.
    EXPECT_EQ(logged.out.find("sound off: ", 1), std::string::npos) << "said more than once";
}

}  // namespace
