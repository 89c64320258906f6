/*
 * Drives the desktop program's host through the core's own call functions and checks what comes
 * out: links, notices, queued messages and log lines. The main fixture builds a host whose
 * callbacks append to vectors; most tests install it with set_host_bridge, make a call and compare
 * the vectors. Sign-in takes a longer path, since its answer reaches the common message queue only
 * when the main thread's tasks are drained. The last tests cover which addresses count as web
 * addresses and how one is handed to a launcher, with a shell script in place of a browser.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/host_calls.h"
#include "bridge/message_queue.h"
#include "desktop_host.h"
#include "engine/core/main_thread.h"
#include "engine/host/host_bridge.h"
#include "scratch_directory.h"
#include "service_test_support.h"
#include "web_browser.h"

namespace {

using engine::HostValue;

// Passes every call on to the desktop host and remembers the ones it lacked.
class MissingMethodProbe final : public engine::HostBridge {
public:
    explicit MissingMethodProbe(std::unique_ptr<engine::HostBridge> host) : m_pHost(std::move(host)) {}

    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override
    {
        // An empty optional means the host has no such method. A void method must therefore still
        // answer with a value, or it would be listed as missing.
        std::optional<HostValue> result = m_pHost->call_static(className, method, signature, args);
        // The signature is part of the entry, so a method offered under the right name but with
        // other argument types shows up too, as in "gdpr_getCountry()Ljava/lang/String;".
        if (!result)
            missing.push_back(std::string(method) + std::string(signature));
        return result;
    }

    bool has_static(std::string_view className, std::string_view method, std::string_view signature) override
    {
        return m_pHost->has_static(className, method, signature);
    }

    std::vector<std::string> missing;

private:
    std::unique_ptr<engine::HostBridge> m_pHost;
};

class DesktopHostTest : public testing::Test {
protected:
    void SetUp() override { clearCommonMsg(); }
    void TearDown() override
    {
        // The order matters: draining can itself put messages in the common queue, as the sign-in
        // answers do, so the queue is cleared last.
        engine::set_host_bridge(nullptr);
        // Answers still waiting for a frame must not reach the next test.
        engine::drain_main_thread_tasks();
        clearCommonMsg();
    }

    // The callbacks hold a pointer to the fixture, so the host must not outlive it; TearDown drops
    // an installed one. The language comes before the country.
    std::unique_ptr<engine::TableHostBridge> make_host()
    {
        return tidemark::make_desktop_host({
            "ko_KR",
            "KR",
            [this](const std::string& text) { toasts.push_back(text); },
            [this](const std::string& link) {
                links.push_back(link);
                // Read at the time of each call, so a test can change the answer after the host is
                // installed.
                return bLinksOpen;
            },
        });
    }

    std::vector<std::string> toasts;
    std::vector<std::string> links;
    // What the program's link opener answers: opened (--open-links) or only named.
    bool bLinksOpen = false;
};

TEST_F(DesktopHostTest, OffersEveryMethodTheCoreCalls)
{
    auto probe = std::make_unique<MissingMethodProbe>(make_host());
    // Ownership moves to the engine on the next line; this pointer stays valid until TearDown
    // removes the bridge.
    MissingMethodProbe* pProbe = probe.get();
    engine::set_host_bridge(std::move(probe));

    doGameCall("com.quenlab.tidemark");
    doHomepageCall();
    doFacebookQuenlab();
    doYoutubeQuenlab();
    doEtcLink();
    doHelp();
    doWikipedia();
    doMultiLogin();
    doMultiLogout();
    doLeaderboards();
    doAchievement();
    dofirstAi();
    dofirstMulti();
    dofirstGibo();
    doAiSavedData();
    doWinSavedData();
    doLoseSavedData();
    doBannerAdOn();
    doMiddleAdOn();
    doAllAdOff();
    doFullAdOn();
    doRewardAdOn();
    doExit();
    doToastMessage("Network error");
    doFirebaseAnalytics("Play10,Timestamp,2026");

    // Compared with an empty list instead of calling empty(), so that a failure prints the names
    // of the missing methods.
    EXPECT_EQ(pProbe->missing, std::vector<std::string>{});
    EXPECT_EQ(links, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.quenlab.tidemark"});
    // Earlier calls leave notices of their own, so just the last is compared. As the analytics
    // call comes after it, this also shows that analytics adds no notice.
    EXPECT_EQ(toasts.back(), "Network error");
}

TEST_F(DesktopHostTest, ButtonsWithoutADesktopCounterpartSayWhatAPhoneWouldDo)
{
    struct Case {
        void (*call)();
        const char* toast;
    };
    const Case cases[] = {
        {doLeaderboards, "Opens the leaderboard on a phone"},
        {doAchievement, "Opens the achievements on a phone"},
        {doHomepageCall, "Opens the maker's home page on a phone"},
        {doFacebookQuenlab, "Opens the maker's community page on a phone"},
        {doYoutubeQuenlab, "Opens the maker's video channel on a phone"},
        {doEtcLink, "Shares the game on a phone"},
        {doHelp, "Opens customer support on a phone"},
        {doWikipedia, "Opens the rules of chess on a phone"},
    };
    engine::set_host_bridge(make_host());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        // Cleared for each case so that the comparison demands exactly one notice per call.
        toasts.clear();
        c.call();
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    }
    // None of these buttons reaches the link opener, even to be turned down.
    EXPECT_TRUE(links.empty());
}

TEST_F(DesktopHostTest, AStorePageOpensInTheBrowserOrIsToldAbout)
{
    engine::set_host_bridge(make_host());
    doGameCall("com.quenlab.other");
    EXPECT_EQ(links, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.quenlab.other"});
    // The opener was given the link first and answered false, which is what brings up the notice.
    EXPECT_EQ(toasts, std::vector<std::string>{"Opens the store page on a phone"});

    // Opened in a browser, the page speaks for itself.
    bLinksOpen = true;
    toasts.clear();
    doGameCall("com.quenlab.tidemark");
    // The links were not cleared, so two means one from each call, while the cleared notices speak
    // for the second call alone.
    EXPECT_EQ(links.size(), 2u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(DesktopHostTest, AnswersTheConsentManagersWithTheDeviceIdentity)
{
    // Called directly without being installed, so the class names, signatures and raw answers are
    // checked as the consent managers would use them.
    std::unique_ptr<engine::TableHostBridge> host = make_host();
    struct Case {
        const char* className;
        const char* method;
        std::string expected;
    };
    const Case cases[] = {
        {"com/quenlab/util/GdprManager", "gdpr_getCountry", "KR"},
        {"com/quenlab/util/AgreeManager", "agm_getLanguage", "ko_KR"},
        {"com/quenlab/util/AgreeManager", "agm_getPackage", "com.quenlab.tidemark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(host->call_static(c.className, c.method, "()Ljava/lang/String;", {}), HostValue{c.expected});
    }

    const std::vector<HostValue> url = {std::string("https://policy.test/terms?game=com.quenlab.tidemark")};
    // The link opener answers false here, yet the call has a value: it tells that the method
    // exists, not that the page opened.
    EXPECT_TRUE(host->call_static("com/quenlab/util/AgreeManager", "agm_openUrl", "(Ljava/lang/String;)V", url));
    EXPECT_TRUE(host->call_static("com/quenlab/util/GdprManager", "gdpr_openUrl", "(Ljava/lang/String;)V", url));
    EXPECT_EQ(links, (std::vector<std::string>{"https://policy.test/terms?game=com.quenlab.tidemark",
                                               "https://policy.test/terms?game=com.quenlab.tidemark"}));
}

// The desktop has no game services: sign-in says what a phone would do and
// leaves the player signed out, reported on the next frame as a phone's
// services answer, which gives the popup its buttons back.
TEST_F(DesktopHostTest, SignInSaysWhatAPhoneWouldDoAndStaysSignedOut)
{
    struct Case {
        void (*call)();
        const char* toast;
    };
    const Case cases[] = {
        {doMultiLogin, "Signs in to the game services on a phone"},
        {doMultiLogout, "Signs out of the game services on a phone"},
    };
    engine::set_host_bridge(make_host());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        toasts.clear();
        c.call();
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
        // Nothing may be queued inside the call itself; the answer waits for the drain below.
        EXPECT_EQ(getCommonMsgCnt(), 0);

        engine::drain_main_thread_tasks();
        ASSERT_EQ(getCommonMsgCnt(), 1);
        // Copies the message into ex_cMsg and takes it off the queue, which the second case relies
        // on when it expects a count of 0 before its own drain.
        getCommonMsg();
        EXPECT_EQ(ex_cMsg[0], MSG_SIGN_IN);
        // Zero means signed out, and it is the answer to signing in as well as to signing out.
        EXPECT_EQ(ex_cMsg[1], 0);
    }
    EXPECT_TRUE(links.empty());
}

TEST_F(DesktopHostTest, LogsEachCallAsAHostEvent)
{
    // Must exist before the calls it is to catch. The exact comparison below also shows that
    // making and installing the host logs nothing.
    const engine_test::EventLogCapture log;
    engine::set_host_bridge(make_host());
    doAllAdOff();
    doToastMessage("3 Reward");

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"host doAllAdOff", "host doToastMessage 3 Reward"}));
}

TEST(WebAddress, OnlyPlainHttpAndHttpsAddressesAreOpened)
{
    const struct {
        const char* url;
        bool bWeb;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.quenlab.tidemark", true},
        {"HTTP://policy.test/terms", true},
        {"https://", false},
        {"https:///terms?game=com.quenlab.tidemark", false},
        {"http://:33364/GdprServer/aosdesc.html", false},
        {"http://127.0.0.1:33364/GdprServer/aosdesc.html", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://policy.test/a b", false},
        {"https://policy.test/\n--new-window", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(tidemark::is_web_address(c.url), c.bWeb);
    }
}

// A stand-in for xdg-open that writes down the arguments it was given.
class BrowserLauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream script(launcher());
        // Writes one argument per line, so an address split in two would give two lines. The file
        // appears only if the script ran, which the refusal test relies on.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << scratch.file("args.txt") << "'\n";
        // Closed before it is run, because Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        std::filesystem::permissions(launcher(), std::filesystem::perms::owner_all);
    }
    std::string launcher() const { return scratch.file("fake-xdg-open"); }
    // The arguments the launcher wrote, once it has run.
    std::string launcherArguments() const
    {
        // The launcher may still be running when open_in_browser returns, so this polls for up to
        // 200 x 10 ms = 2 seconds. The shell creates the file before printf fills it, so an empty
        // file counts as not yet written.
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::ifstream written(scratch.file("args.txt"));
            std::stringstream text;
            text << written.rdbuf();
            if (!text.str().empty())
                return text.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    test_support::ScratchDirectory scratch;
};

TEST_F(BrowserLauncherTest, HandsTheAddressOverAsOneArgumentWithoutAShell)
{
    // In a shell, the & and ; would end the command and start others; the %20 must arrive still
    // encoded.
    const std::string url = "https://policy.test/terms?game=com.quenlab.tidemark&lang=ko;echo%20no";
    ASSERT_TRUE(tidemark::open_in_browser(url, launcher()));
    EXPECT_EQ(launcherArguments(), url + "\n");
}

TEST_F(BrowserLauncherTest, RefusesOtherAddressesAndAMissingLauncher)
{
    EXPECT_FALSE(tidemark::open_in_browser("file:///etc/passwd", launcher()));
    EXPECT_FALSE(tidemark::open_in_browser("https://policy.test/", scratch.file("no-such-launcher")));
    // Gives a launcher started by mistake time to write its file, since checking at once could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("args.txt")));
}

}  // namespace
