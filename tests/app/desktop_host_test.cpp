#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/host_calls.h"
#include "bridge/message_queue.h"
#include "desktop_host.h"
#include "engine/core/main_thread.h"
#include "engine/host/host_bridge.h"
#include "service_test_support.h"

namespace {

using engine::HostValue;

// Passes every call on to the desktop host and remembers the ones it lacked.
class MissingMethodProbe final : public engine::HostBridge {
public:
    explicit MissingMethodProbe(std::unique_ptr<engine::HostBridge> host) : m_pHost(std::move(host)) {}

    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override
    {
        std::optional<HostValue> result = m_pHost->call_static(className, method, signature, args);
        if (!result)
            missing.push_back(std::string(method) + std::string(signature));
        return result;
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
        engine::set_host_bridge(nullptr);
        // Answers still waiting for a frame must not reach the next test.
        engine::drain_main_thread_tasks();
        clearCommonMsg();
    }

    std::unique_ptr<engine::TableHostBridge> make_host()
    {
        return tidemark::make_desktop_host({
            "ko_KR",
            "KR",
            [this](const std::string& text) { toasts.push_back(text); },
            [this](const std::string& link) { links.push_back(link); },
        });
    }

    std::vector<std::string> toasts;
    std::vector<std::string> links;
};

TEST_F(DesktopHostTest, OffersEveryMethodTheCoreCalls)
{
    auto probe = std::make_unique<MissingMethodProbe>(make_host());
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

    EXPECT_EQ(pProbe->missing, std::vector<std::string>{});
    EXPECT_EQ(toasts, std::vector<std::string>{"Network error"});
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.front(), "https://play.google.com/store/apps/details?id=com.quenlab.tidemark");
}

TEST_F(DesktopHostTest, AnswersTheConsentManagersWithTheDeviceIdentity)
{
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
    EXPECT_TRUE(host->call_static("com/quenlab/util/AgreeManager", "agm_openUrl", "(Ljava/lang/String;)V", url));
    EXPECT_TRUE(host->call_static("com/quenlab/util/GdprManager", "gdpr_openUrl", "(Ljava/lang/String;)V", url));
    EXPECT_EQ(links, (std::vector<std::string>{"https://policy.test/terms?game=com.quenlab.tidemark",
                                               "https://policy.test/terms?game=com.quenlab.tidemark"}));
}

TEST_F(DesktopHostTest, ReportsTheSignInStateOnTheNextFrameThroughTheMessageQueue)
{
    engine::set_host_bridge(make_host());
    doMultiLogin();
    doMultiLogout();
    EXPECT_EQ(getCommonMsgCnt(), 0);

    engine::drain_main_thread_tasks();
    ASSERT_EQ(getCommonMsgCnt(), 2);
    getCommonMsg();
    EXPECT_EQ(ex_cMsg[0], MSG_SIGN_IN);
    EXPECT_EQ(ex_cMsg[1], 1);
    getCommonMsg();
    EXPECT_EQ(ex_cMsg[0], MSG_SIGN_IN);
    EXPECT_EQ(ex_cMsg[1], 0);
}

TEST_F(DesktopHostTest, LogsEachCallAsAHostEvent)
{
    const engine_test::EventLogCapture log;
    engine::set_host_bridge(make_host());
    doAllAdOff();
    doToastMessage("3 Reward");

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"host doAllAdOff", "host doToastMessage 3 Reward"}));
}

}  // namespace
