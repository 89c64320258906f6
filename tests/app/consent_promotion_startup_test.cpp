#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "consent/agree_layer.h"
#include "desktop_host.h"
#include "consent/agree_manager.h"
#include "consent/gdpr_board.h"
#include "consent/gdpr_layer.h"
#include "consent/gdpr_manager.h"
#include "engine/core/director.h"
#include "engine/core/main_thread.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/services/audio.h"
#include "engine/services/background_work.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "bridge/promotion_entry_points.h"
#include "bridge/remote_hosts.h"
#include "engine/services/http.h"
#include "more/more_layer.h"
#include "more/more_manager.h"
#include "scratch_directory.h"
#include "screen_test_support.h"
#include "screens/app_delegate.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace {

constexpr const char* TEXT_RESULT = "()Ljava/lang/String;";
// A little more than the one second the logo stays up, so a wait of this length ends on the screen
// that follows it.
constexpr float PAST_THE_LOGO = 1.1f;
// The options popup's GDPR button: (530, 170) on the 660 x 830 panel
// centred on the design area.
constexpr engine::Vec2 OPTIONS_BUTTON{660, 38};
// The centred panel has its corner at (30, 225) on a 720 x 1280 area, so the button lands at 30 +
// 530 = 560 and 225 + 170 = 395.
constexpr engine::Vec2 OPTIONS_GDPR_BUTTON{560, 395};

// Start-up of the whole application on the offscreen engine for a device of
// a given country and language, with the settings kept in a file between
// starts as on a phone.
class ConsentStartUp : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::set_writable_directory(m_Data.path()));
        engine::set_asset_search_path({test_support::source_assets()});
        engine::set_audio(std::make_unique<engine::RecordingAudio>());
        // These names are globals that outlive a test; a value left by an earlier one would
        // otherwise carry over into this test's new directory.
        for (std::string* path : {&g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName})
            path->clear();
        ex_cPlayType = PLAY_TYPE_MENU;
    }
    void TearDown() override
    {
        // The director goes before the managers and services below, so whatever it tears down
        // still finds them in place.
        m_pDirector.reset();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        MoreManager::closeInstance();
        BasePopup::clearPopupList();
        engine::set_host_bridge(nullptr);
        engine::set_settings(nullptr);
        engine::set_audio(nullptr);
        engine::set_asset_search_path({});
    }

    // A start of the application as the phone's host makes it.
    void launch(const std::string& country, const std::string& language)
    {
        auto host = std::make_unique<engine::RecordingHostBridge>();
        host->provide_every_method();
        host->provide(GdprManager::HOST_CLASS, "gdpr_getCountry", TEXT_RESULT, country);
        host->provide(AgreeManager::HOST_CLASS, "agm_getLanguage", TEXT_RESULT, language);
        m_pHost = host.get();
        launch_with(std::move(host));
    }
    // The same start with the desktop program's host, which records the
    // links it is given and the notices it shows.
    void launch_on_desktop(const std::string& country, const std::string& language)
    {
        launch_with(tidemark::make_desktop_host({
            language,
            country,
            [this](const std::string& text) { m_vToasts.push_back(text); },
            [this](const std::string& link) {
                m_vLinks.push_back(link);
                return false;
            },
        }));
    }
    void launch_with(std::unique_ptr<engine::HostBridge> host)
    {
        m_pDirector.reset();
        BasePopup::clearPopupList();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        engine::set_settings(std::make_unique<engine::Settings>(m_Data.file(engine::kSettingsFileName)));
        engine::set_host_bridge(std::move(host));
        m_pDirector = std::make_unique<engine::Director>(engine::View::create_offscreen());
        m_pDirector->set_application(&m_Application);
        ASSERT_TRUE(m_pDirector->launch());
        m_pDirector->step_frame();
    }
    std::string running() const { return m_pDirector->running_scene()->name(); }
    void wait(float seconds) { m_pDirector->step_seconds(seconds); }
    void tap(engine::Vec2 location)
    {
        m_pDirector->tap(location);
        m_pDirector->step_frame();
    }
    void tap_button(const engine::Node& parent, int tag)
    {
        const engine::Button* pButton = test_support::OffscreenScreens::button_with_tag(parent, tag);
        ASSERT_NE(pButton, nullptr) << "no button " << tag;
        tap(test_support::OffscreenScreens::centre_of(*pButton));
    }
    void tap_popup_button(int tag)
    {
        ASSERT_NE(BasePopup::getTopPopup(), nullptr);
        tap_button(*BasePopup::getTopPopup(), tag);
    }
    template <class T>
    const T& layer() const
    {
        return dynamic_cast<const T&>(*m_pDirector->running_scene()->children().front());
    }

    test_support::ScratchDirectory m_Data;
    AppDelegate m_Application;
    std::unique_ptr<engine::Director> m_pDirector;
    engine::RecordingHostBridge* m_pHost = nullptr;
    std::vector<std::string> m_vToasts;
    std::vector<std::string> m_vLinks;
};

TEST_F(ConsentStartUp, TheFirstScreenIsTheAgreementThenGdprConsentThenTheLogo)
{
    struct Case {
        const char* country;
        const char* language;
        const char* first;
    };
    // The two conditions are independent: a Korean language brings the agreement whatever the
    // country (FR with KO), while GDPR consent follows the country (DE). A country reported as the
    // text "null" counts as outside the regime.
    const Case cases[] = {
        {"US", "en_US", "LogoLayer"},
        {"DE", "de_DE", GdprLayer::SCENE_NAME},
        {"null", "de_DE", "LogoLayer"},
        {"KR", "ko_KR", AgreeLayer::SCENE_NAME},
        {"FR", "KO", AgreeLayer::SCENE_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // Gives each case the settings of a new installation; what the previous launch stored
        // would otherwise carry over.
        engine::remove_file(m_Data.file(engine::kSettingsFileName));
        launch(c.country, c.language);
        EXPECT_EQ(running(), c.first);
    }
}

// On the desktop with no hosts given, the consent screens' links are named
// like every other link the desktop cannot open, with a notice.
TEST_F(ConsentStartUp, TheConsentLinksReachTheDesktopHostWithoutHostsSet)
{
    setRemoteHosts({});
    launch_on_desktop("DE", "de_DE");
    ASSERT_EQ(running(), GdprLayer::SCENE_NAME);
    wait(GdprLayer::CHECK_SECONDS);
    tap_button(layer<GdprLayer>(), GDPR_TAG_LEARN_MORE);
    EXPECT_EQ(m_vLinks, std::vector<std::string>{"http://:33364/GdprServer/aosdesc.html"});

    m_vLinks.clear();
    engine::remove_file(m_Data.file(engine::kSettingsFileName));
    launch_on_desktop("US", "ko_KR");
    ASSERT_EQ(running(), AgreeLayer::SCENE_NAME);
    tap_button(layer<AgreeLayer>(), AgreeLayer::TAG_SERVICE_LINK);
    tap_button(layer<AgreeLayer>(), AgreeLayer::TAG_PRIVACY_LINK);
    EXPECT_EQ(m_vLinks, (std::vector<std::string>{"https:///terms?game=com.quenlab.tidemark&lang=ko&os=aos",
                                                  "https:///personal?game=com.quenlab.tidemark&lang=ko&os=aos"}));
    EXPECT_EQ(m_vToasts, std::vector<std::string>(3, "Opens the page in a browser on a phone"));
}

TEST_F(ConsentStartUp, TheAgreementsOkLeadsToGdprConsentWhenBothAreDue)
{
    // Germany makes GDPR consent due and Korean the agreement, so this pair shows the order of the
    // two.
    launch("DE", "ko_KR");
    ASSERT_EQ(running(), AgreeLayer::SCENE_NAME);
    const auto& agreement = layer<AgreeLayer>();
    tap_button(agreement, AgreeLayer::TAG_SERVICE_CHECK);
    tap_button(agreement, AgreeLayer::TAG_PRIVACY_CHECK);
    tap_button(agreement, AgreeLayer::TAG_OK);
    EXPECT_EQ(running(), GdprLayer::SCENE_NAME);
    wait(GdprLayer::CHECK_SECONDS);
    tap_button(layer<GdprLayer>(), GDPR_TAG_AGREE);
    EXPECT_EQ(running(), "LogoLayer");
    wait(PAST_THE_LOGO);
    EXPECT_EQ(running(), "MenuScene");

    // Both answered: the next start goes straight to the logo.
    launch("DE", "ko_KR");
    EXPECT_EQ(running(), "LogoLayer");
}

TEST_F(ConsentStartUp, AWithdrawalFromTheOptionsEndsTheGameAndAsksAgainNextStart)
{
    // With English the agreement is not due, so GDPR consent is the first screen.
    launch("DE", "en_US");
    ASSERT_EQ(running(), GdprLayer::SCENE_NAME);
    wait(GdprLayer::CHECK_SECONDS);
    tap_button(layer<GdprLayer>(), GDPR_TAG_AGREE);
    wait(PAST_THE_LOGO);
    ASSERT_EQ(running(), "MenuScene");
    // The first run asks for a starting class first.
    tap_popup_button(15);

    tap(OPTIONS_BUTTON);
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_OPTION);
    tap(OPTIONS_GDPR_BUTTON);
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GDPR_AGREE);
    tap_popup_button(GDPR_TAG_DISAGREE);
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GDPR_NOTICE);
    // No goes back to the consent popup; yes withdraws.
    tap_popup_button(POPUP_TAG_CLOSE);
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_GDPR_AGREE);
    tap_popup_button(GDPR_TAG_DISAGREE);
    tap_popup_button(POPUP_TAG_YES);
    // The host's exit call is expected right after the tap, whereas the director is given another
    // 0.35 seconds of stepped time to end.
    EXPECT_EQ(m_pHost->calls_of("doExit").size(), 1u);
    wait(0.35f);
    EXPECT_TRUE(m_pDirector->has_ended());

    launch("DE", "en_US");
    EXPECT_EQ(running(), GdprLayer::SCENE_NAME);
}

TEST_F(ConsentStartUp, TheOptionsOfferTheGdprButtonOnlyUnderTheRegime)
{
    for (const auto& [country, bOffered] : {std::pair{"US", false}, std::pair{"DE", true}}) {
        SCOPED_TRACE(country);
        engine::remove_file(m_Data.file(engine::kSettingsFileName));
        launch(country, "en_US");
        if (running() == GdprLayer::SCENE_NAME) {
            wait(GdprLayer::CHECK_SECONDS);
            tap_button(layer<GdprLayer>(), GDPR_TAG_AGREE);
        }
        wait(PAST_THE_LOGO);
        ASSERT_EQ(running(), "MenuScene");
        // Only the settings file is removed between the passes, not the save files. The second
        // pass may therefore reach the menu without the starting-class popup, and an unconditional
        // tap would then fail.
        if (BasePopup::getTopPopupType() == POPUP_KIND_CLASS_SELECT)
            tap_popup_button(15);
        tap(OPTIONS_BUTTON);
        ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_OPTION);
        EXPECT_EQ(BasePopup::getTopPopup()->find_by_tag(14) != nullptr, bOffered);
    }
}

}  // namespace

namespace {

constexpr const char* CONTENT_HOST = "cdn.test";
constexpr engine::Vec2 MORE_BUTTON{540, 38};

// The sample content as the content host would serve it, without a network.
std::unique_ptr<engine::FakeHttp> sample_content_host()
{
    // Each regular file is served under its path relative to the sample root, so
    // moregame/main.json in the directory answers at the same path on the content host. A file
    // that cannot be read is served with an empty body.
    auto http = std::make_unique<engine::FakeHttp>();
    const std::filesystem::path root(TIDEMARK_SAMPLE_CONTENT);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string body = engine::read_file(entry.path().string()).value_or("");
        // The 6 is the length of the placeholder. The search can resume at the same position
        // because the inserted host name does not contain the placeholder; if it did, the loop
        // would not end.
        for (std::size_t at = body.find("{BASE}"); at != std::string::npos; at = body.find("{BASE}", at))
            body.replace(at, 6, CONTENT_HOST);
        http->serve("https://" + std::string(CONTENT_HOST) + "/" + std::filesystem::relative(entry.path(), root).string(),
                    200, std::move(body));
    }
    return http;
}

// Start-up with the maker's catalogue reported by the host as the game starts.
class PromotionStartUp : public ConsentStartUp {
protected:
    // The images are checked off the main thread in real time: their answers
    // are taken as they come, with no game time passing meanwhile.
    static void wait_for_image_checks()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((engine::background_work_in_progress() > 0 || engine::http().pending_requests() > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            engine::drain_main_thread_tasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void SetUp() override
    {
        ConsentStartUp::SetUp();
        engine::set_http(sample_content_host());
        // Must be the name the fake host serves under, or the catalogue requests would miss the
        // sample files.
        setRemoteHosts({CONTENT_HOST, "", ""});
    }
    void TearDown() override
    {
        ConsentStartUp::TearDown();
        setRemoteHosts({});
        engine::set_http(nullptr);
    }

    // A start in the US whose host reports the catalogue at once; the
    // downloads are answered within the logo's second.
    void launch_with_catalogue(int noAuto)
    {
        MoreManager::closeInstance();
        launch("US", "en_US");
        reportMoreSet({"AOS_PACKAGE", "png", "US", "com.quenlab.tidemark", "phone", 1, noAuto});
        wait_for_image_checks();
        wait(0.1f);
        ASSERT_TRUE(MoreManager::getInstance()->is_ready());
        ASSERT_EQ(running(), "LogoLayer");
    }
};

TEST_F(PromotionStartUp, TheFirstRunGoesToTheMenuYetUsesUpTheFirstAsk)
{
    launch_with_catalogue(1);
    wait(PAST_THE_LOGO);
    EXPECT_EQ(running(), "MenuScene");
    // Had the logo not asked, this first ask would refuse (the host said
    // never after the logo).
    EXPECT_TRUE(MoreManager::getInstance()->isMoreViewOk());
}

TEST_F(PromotionStartUp, LaterRunsGoFromTheLogoToTheGamesUnlessTheHostSaysNever)
{
    launch("US", "en_US");  // the first run, which makes the save files
    struct Case {
        int noAuto;
        const char* afterLogo;
    };
    // The case that ends on the menu has to come last, because the taps after the loop need the
    // menu and its popup. It also leaves noAuto at 1, showing that the setting does not hold back
    // the button.
    for (const Case& c : {Case{0, MoreLayer::SCENE_NAME}, Case{1, "MenuScene"}}) {
        SCOPED_TRACE(c.noAuto);
        launch_with_catalogue(c.noAuto);
        wait(PAST_THE_LOGO);
        EXPECT_EQ(running(), c.afterLogo);
    }
    // The menu's MORE button still shows them (once a starting class is chosen).
    ASSERT_EQ(BasePopup::getTopPopupType(), POPUP_KIND_CLASS_SELECT);
    tap_popup_button(15);
    tap(MORE_BUTTON);
    EXPECT_EQ(running(), MoreLayer::SCENE_NAME);
    // Without a ready catalogue the MORE button calls the host's home page instead, so an empty
    // list confirms that path was not taken.
    EXPECT_TRUE(m_pHost->calls_of("doHomepageCall").empty());
}

}  // namespace
