/*
 * Drives the GDPR consent screen and the agreement screen with taps and back-key presses on an
 * offscreen engine, then checks the scene that runs, the calls the host recorded and the settings
 * on disk. The fixture adds screens and a recording audio service to the device, settings file and
 * HTTPS server of ConsentTest. Its start helpers set the device, let the manager decide and then
 * run the scene, in that order. Where a test calls restart(), the managers are made again, so the
 * answers after it come from what was stored and not from memory.
 */
#include <optional>

#include "bridge/sound_helpers.h"
#include "consent/agree_layer.h"
#include "consent/gdpr_board.h"
#include "consent/gdpr_layer.h"
#include "consent/gdpr_popups.h"
#include "consent_fixture.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "screen_test_support.h"

namespace {

using consent_test::ConsentTest;
using test_support::OffscreenScreens;

// The consent screens on the offscreen engine with the game's assets; the
// logo and the GDPR screen they lead to are stand-ins.
class ConsentScreenTest : public ConsentTest {
protected:
    void SetUp() override
    {
        ConsentTest::SetUp();
        engine::set_asset_search_path({test_support::source_assets()});
        m_pPreviousAudio = engine::set_audio(std::make_unique<engine::RecordingAudio>());
        OffscreenScreens::stand_in(ScreenId::Logo, "LogoLayer");
        OffscreenScreens::stand_in(ScreenId::Gdpr, GdprLayer::SCENE_NAME);
    }
    // Undoes SetUp() in reverse order. m_Screens is a member, so the screens are still alive here
    // and are destroyed only after the managers and the host have been put away.
    void TearDown() override
    {
        engine::set_audio(std::move(m_pPreviousAudio));
        ConsentTest::TearDown();
    }

    // A device in `country` at start-up, with the consent screen running.
    GdprLayer* start_gdpr(const std::string& country)
    {
        set_device(country, "en_US");
        // The check must follow set_device(), since the country comes from the host, and precede
        // the scene, which acts on the decision.
        GdprManager::getInstance()->checkGdprOn();
        m_Screens.run(GdprLayer::createScene());
        // When no consent is due the screen has left for the logo by the end of this wait, and the
        // lookup below then gives null. Callers test for that.
        m_Screens.wait(GdprLayer::CHECK_SECONDS);
        return m_Screens.layer<GdprLayer>();
    }
    // Sets a Korean device of its own, replacing the one a test has set before. A GDPR decision
    // that depends on another country must therefore be made before this call.
    AgreeLayer* start_agreement()
    {
        set_device("KR", "ko_KR");
        AgreeManager::getInstance()->is_AgreeSceneView();
        m_Screens.run(AgreeLayer::createScene());
        return m_Screens.layer<AgreeLayer>();
    }
    // For the documentation, when screenshots are asked for.
    void save_screenshot(std::string_view name)
    {
        const std::string path = test_support::screenshot_path(name);
        if (!path.empty()) {
            EXPECT_TRUE(m_Screens.director().save_screenshot(path));
        }
    }
    // Counts on the current host only: set_device() installs a new recorder, so the count starts
    // again at zero.
    int host_calls(std::string_view method) const { return static_cast<int>(m_pHost->calls_of(method).size()); }

    OffscreenScreens m_Screens;

private:
    // Owned here while the recorder is installed, and handed back in TearDown().
    std::unique_ptr<engine::Audio> m_pPreviousAudio;
};

// The button positions in the table are relative to the lower corner of the board, while
// centre_of() is compared in screen coordinates. The corner is worked out from the board's size: a
// board of 600 by 400, say, would have its corner at (60, 440) and the agree button's centre at
// (398.5, 560).
TEST_F(ConsentScreenTest, TheConsentBoardStandsInTheMiddleWithItsTwoButtons)
{
    GdprLayer* pLayer = start_gdpr("DE");
    ASSERT_NE(pLayer, nullptr);
    ASSERT_NE(pLayer->menu(), nullptr);
    const auto* pBoard = dynamic_cast<const engine::Sprite*>(pLayer->menu()->parent());
    ASSERT_NE(pBoard, nullptr);
    EXPECT_EQ(pBoard->image_path(), GDPR_BOARD_IMAGE);
    EXPECT_EQ(OffscreenScreens::centre_of(*pBoard), (engine::Vec2{360, 640}));
    const engine::Size board = pBoard->content_size();
    const engine::Vec2 corner{360 - board.width / 2, 640 - board.height / 2};
    struct Case {
        int tag;
        engine::Vec2 position;
        const char* image;
    };
    const Case cases[] = {
        {GDPR_TAG_AGREE, {338.5f, 120}, "gdpr/bt_agree_a.webp"},
        {GDPR_TAG_LEARN_MORE, {562, 290}, "gdpr/learnmore.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const engine::Button* pButton = OffscreenScreens::button_with_tag(*pLayer, c.tag);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->image_path(), c.image);
        EXPECT_EQ(OffscreenScreens::centre_of(*pButton), (engine::Vec2{corner.x + c.position.x, corner.y + c.position.y}));
    }
    EXPECT_EQ(OffscreenScreens::button_with_tag(*pLayer, GDPR_TAG_DISAGREE), nullptr) << "the back key disagrees";
    EXPECT_EQ(m_Screens.running(), GdprLayer::SCENE_NAME);
    save_screenshot("consent.png");
}

// The popups are built and inspected without being run on the screen. Positions are therefore
// compared as they stand, relative to the parent, with no corner added as for the consent screen.
TEST_F(ConsentScreenTest, TheMenusGdprPopupsShowTheBoardWithTheirButtons)
{
    struct Part {
        int tag;
        engine::Vec2 position;
        const char* image;
    };
    struct Case {
        std::int8_t kind;
        std::unique_ptr<BasePopup> popup;
        std::vector<Part> parts;
    };
    // A plain array builds each case in place. The unique_ptr in a case cannot be copied, which a
    // vector filled from a braced list would require.
    Case cases[] = {
        {POPUP_KIND_GDPR_AGREE, GdprAgreePopup::createPopup(),
         {{GDPR_TAG_AGREE, {188.5f, 120}, "gdpr/bt_agree_b.webp"},
          {GDPR_TAG_DISAGREE, {488.5f, 120}, "gdpr/bt_disagree.webp"},
          {GDPR_TAG_LEARN_MORE, {562, 290}, "gdpr/learnmore.webp"}}},
        {POPUP_KIND_GDPR_NOTICE, GdprNoticePopup::createPopup(),
         {{POPUP_TAG_YES, {188.5f, 120}, "gdpr/bt_yes.webp"},
          {POPUP_TAG_CLOSE, {488.5f, 120}, "gdpr/bt_no.webp"},
          {GDPR_TAG_LEARN_MORE, {562, 290}, "gdpr/learnmore.webp"}}},
    };
    for (Case& c : cases) {
        // The cast makes the trace show a number; an int8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.kind));
        ASSERT_NE(c.popup, nullptr);
        EXPECT_EQ(c.popup->getPopupType(), c.kind);
        const engine::Node* pBoard = c.popup->getMenu()->parent();
        EXPECT_EQ(pBoard->z_order(), 1);
        EXPECT_EQ(dynamic_cast<const engine::Sprite*>(pBoard)->image_path(), GDPR_BOARD_IMAGE);
        const engine::Size board = pBoard->content_size();
        EXPECT_EQ(pBoard->position(), (engine::Vec2{360, 640}));
        for (const Part& part : c.parts) {
            SCOPED_TRACE(part.image);
            const engine::Button* pButton = OffscreenScreens::button_with_tag(*c.popup, part.tag);
            ASSERT_NE(pButton, nullptr);
            EXPECT_EQ(pButton->image_path(), part.image);
            EXPECT_EQ(pButton->position(), part.position);
            // The chain is button, menu, board, so the position checked above is measured within
            // the board.
            EXPECT_EQ(pButton->parent()->parent(), pBoard);
        }
        EXPECT_GT(board.width, 0);
    }
}

// The lower-case country shows that case does not matter on the way to the screen either.
TEST_F(ConsentScreenTest, AgreeingGoesOnToTheLogoAndIsRemembered)
{
    GdprLayer* pLayer = start_gdpr("de");
    ASSERT_NE(pLayer, nullptr);
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, GDPR_TAG_AGREE));
    // Slightly more than one frame of 1/60 s, enough for the change of scene to take place.
    m_Screens.wait(0.02f);
    EXPECT_EQ(m_Screens.running(), "LogoLayer");
    // Each default is the opposite of the value expected, so a key that was never written fails
    // the check instead of passing by chance.
    EXPECT_TRUE(stored_settings().get_bool(GdprManager::AGREE_KEY, false));
    EXPECT_FALSE(stored_settings().get_bool(GdprManager::CHECK_ON_KEY, true));

    // Agreeing ends the question but not the regime: after a new start no screen is due, yet GDPR
    // still counts as on.
    restart();
    EXPECT_FALSE(GdprManager::getInstance()->checkGdprOn());
    EXPECT_TRUE(GdprManager::getInstance()->is_gdpr_on());
}

// The recording host only notes the address, so no browser is involved. The path and port come
// from the manager, the host name from the fixture's setRemoteHosts().
TEST_F(ConsentScreenTest, LearnMoreOpensThePageAndStays)
{
    GdprLayer* pLayer = start_gdpr("FR");
    ASSERT_NE(pLayer, nullptr);
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, GDPR_TAG_LEARN_MORE));
    EXPECT_EQ(opened_urls("gdpr_openUrl"), (std::vector<std::string>{"http://gdpr.example:33364/GdprServer/aosdesc.html"}));
    EXPECT_EQ(m_Screens.running(), GdprLayer::SCENE_NAME);
}

// Leaving takes two steps: the press calls the host and disables the menu at once, and the
// director ends only after EXIT_SECONDS. The second press shows that the key is handled once, as
// the count stays at 1.
TEST_F(ConsentScreenTest, TheBackKeyEndsTheApplicationWithoutConsent)
{
    GdprLayer* pLayer = start_gdpr("DE");
    ASSERT_NE(pLayer, nullptr);
    m_Screens.back();
    EXPECT_EQ(host_calls("doExit"), 1);
    EXPECT_FALSE(pLayer->menu()->is_enabled());
    EXPECT_FALSE(m_Screens.director().has_ended()) << "ends after 0.1 s";
    m_Screens.wait(GdprLayer::EXIT_SECONDS + 0.02f);
    EXPECT_TRUE(m_Screens.director().has_ended());
    m_Screens.back();
    EXPECT_EQ(host_calls("doExit"), 1) << "the back key was let go";
    EXPECT_FALSE(stored_settings().get_bool(GdprManager::AGREE_KEY, false));

    restart();
    EXPECT_TRUE(GdprManager::getInstance()->checkGdprOn()) << "asked again at the next start";
}

TEST_F(ConsentScreenTest, WithNoConsentDueItGoesStraightToTheLogo)
{
    for (const char* country : {"US", "", "NULL"}) {
        SCOPED_TRACE(country);
        // Drops the manager of the round before, which would otherwise still hold its decision.
        restart();
        GdprLayer* pLayer = start_gdpr(country);
        EXPECT_EQ(pLayer, nullptr);
        EXPECT_EQ(m_Screens.running(), "LogoLayer");
    }
}

// The steps build on each other, each tap flipping one tick and leaving the other alone. The ticks
// start hidden; service goes on and off, privacy goes on, and the fourth tap gives the first state
// with both, where OK becomes enabled. The fifth takes it away again, so OK follows the ticks in
// both directions.
TEST_F(ConsentScreenTest, OkNeedsBothTicks)
{
    AgreeLayer* pLayer = start_agreement();
    ASSERT_NE(pLayer, nullptr);
    EXPECT_FALSE(pLayer->ok_button()->is_enabled());
    EXPECT_FALSE(pLayer->service_check()->is_visible());
    EXPECT_FALSE(pLayer->privacy_check()->is_visible());
    struct Step {
        int tag;
        bool bService;
        bool bPrivacy;
    };
    const Step steps[] = {
        {AgreeLayer::TAG_SERVICE_CHECK, true, false},
        {AgreeLayer::TAG_SERVICE_CHECK, false, false},
        {AgreeLayer::TAG_PRIVACY_CHECK, false, true},
        {AgreeLayer::TAG_SERVICE_CHECK, true, true},
        {AgreeLayer::TAG_PRIVACY_CHECK, true, false},
        {AgreeLayer::TAG_PRIVACY_CHECK, true, true},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(m_Screens.tap_button(*pLayer, step.tag));
        EXPECT_EQ(pLayer->service_check()->is_visible(), step.bService);
        EXPECT_EQ(pLayer->privacy_check()->is_visible(), step.bPrivacy);
        EXPECT_EQ(pLayer->ok_button()->is_enabled(), step.bService && step.bPrivacy);
    }
    save_screenshot("agreement.png");
}

// The device language "ko_KR" appears as "ko" in the addresses, and the package is the one the
// host reports. The list is compared in order, so it follows the order of the taps.
TEST_F(ConsentScreenTest, TheLinksOpenTheirPages)
{
    AgreeLayer* pLayer = start_agreement();
    ASSERT_NE(pLayer, nullptr);
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, AgreeLayer::TAG_SERVICE_LINK));
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, AgreeLayer::TAG_PRIVACY_LINK));
    EXPECT_EQ(opened_urls("agm_openUrl"),
              (std::vector<std::string>{"https://policy.example/terms?game=com.quenlab.tidemark&lang=ko&os=aos",
                                        "https://policy.example/personal?game=com.quenlab.tidemark&lang=ko&os=aos"}));
    EXPECT_EQ(m_Screens.running(), AgreeLayer::SCENE_NAME);
}

TEST_F(ConsentScreenTest, OkStoresTheAgreementAndLeadsToGdprConsentWhenDue)
{
    // Set before the first start, so that the version request finds its answer in both rounds.
    m_Server.answer(AgreeManager::VERSION_PATH, 200, R"({"version": 20240501, "chkday": 5})");
    struct Case {
        const char* country;
        const char* next;
    };
    const Case cases[] = {{"DE", GdprLayer::SCENE_NAME}, {"KR", "LogoLayer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // The file must go before restart(), which reads the settings from disk. Otherwise the
        // second round would begin with the agreement of the first.
        engine::remove_file(settings_file());
        restart();
        set_device(c.country, "ko_KR");
        // The decision is made here with the country of the case. start_agreement() then switches
        // to a Korean device, and the "DE" round still leads to the GDPR screen because the
        // manager keeps what it decided.
        GdprManager::getInstance()->checkGdprOn();
        AgreeLayer* pLayer = start_agreement();
        ASSERT_NE(pLayer, nullptr);
        // Lets the version answer arrive before OK is tapped, so that the values stored are the
        // server's 20240501 and 5.
        engine_test::settle_http();
        m_Screens.tap_button(*pLayer, AgreeLayer::TAG_SERVICE_CHECK);
        m_Screens.tap_button(*pLayer, AgreeLayer::TAG_PRIVACY_CHECK);
        ASSERT_TRUE(m_Screens.tap_button(*pLayer, AgreeLayer::TAG_OK));
        m_Screens.wait(0.02f);
        EXPECT_EQ(m_Screens.running(), c.next);
        EXPECT_EQ(stored_settings().get_int(AgreeManager::POLICY_VER_KEY, 0), 20240501);
        EXPECT_EQ(stored_settings().get_int(AgreeManager::CHKDAY_KEY, 0), 5);
    }
}

// With a 404 there is no version to take over, and the agreement is still shown. Unlike the GDPR
// screen, this one ends the director within the key press, so no wait stands between the two.
TEST_F(ConsentScreenTest, TheBackKeyOnTheAgreementEndsAtOnceAndStoresNothing)
{
    m_Server.answer(AgreeManager::VERSION_PATH, 404, "");
    AgreeLayer* pLayer = start_agreement();
    ASSERT_NE(pLayer, nullptr);
    engine_test::settle_http();
    m_Screens.back();
    EXPECT_TRUE(m_Screens.director().has_ended());
    EXPECT_EQ(stored_settings().get_int(AgreeManager::POLICY_VER_KEY, 0), 0);

    restart();
    EXPECT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView()) << "due again at the next start";
}

}  // namespace
