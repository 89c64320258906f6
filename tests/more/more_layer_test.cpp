#include "bridge/sound_helpers.h"
#include "engine/core/director.h"
#include "engine/host/recording_host_bridge.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "more/more_layer.h"
#include "more_fixture.h"
#include "screen_test_support.h"

namespace {

using more_test::OWN_PACKAGE;
using test_support::OffscreenScreens;

// The design size that the fractions in LAYOUTS are multiplied by, and the size the background
// must fill exactly.
constexpr float W = 720;
constexpr float H = 1280;

// The layout of each screen kind, as fractions of the design area.
struct Layout {
    std::int8_t screen;
    const char* name;
    // x0 and y0 place the first cell, and the steps lead from one cell to the next. x0 also serves
    // as the side margin of the bottom buttons, whose height is yButtons.
    float x0, y0, yButtons, xStep, yStep;
    int rows, columns;
    float scale;  // the sample backgrounds: the column one is 720 x 1280, the row one twice that
};
// Both grids hold twelve cells, 2 x 6 and 4 x 3, which matches the twelve icons drawn for a
// screen.
constexpr Layout LAYOUTS[] = {
    {MoreManager::SCREEN_ROW, "row", 0.03f, 0.25f, 0.027f, 0.159f, 0.285f, 2, 6, 0.5f},
    {MoreManager::SCREEN_COLUMN, "column", 0.047f, 0.164f, 0.02f, 0.328f, 0.179f, 4, 3, 1.0f},
};

// The repository's sample content set served over HTTPS, a ready
// catalogue, and the cross-promotion screen on the offscreen engine.
class MoreLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::set_writable_directory(m_Directory.path()));
        setRemoteHosts({m_Server.host(), "", ""});
        m_Server.serve_files(TIDEMARK_SAMPLE_CONTENT);
        engine::set_asset_search_path({test_support::source_assets()});
        // The setter hands back the audio that was in place; it is kept so that TearDown() can
        // restore it.
        m_pPreviousAudio = engine::set_audio(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<engine::RecordingHostBridge>();
        // The raw pointer is taken before ownership moves to the engine. It is valid only until
        // TearDown() puts the previous bridge back.
        m_pHost = host.get();
        m_pHost->provide_every_method();
        m_pPreviousHost = engine::set_host_bridge(std::move(host));
        OffscreenScreens::stand_in(ScreenId::Menu, "MenuScene");
    }
    void TearDown() override
    {
        // Requests still under way are completed before the manager closes and before the bridge
        // and audio are swapped back.
        engine_test::settle_http();
        MoreManager::closeInstance();
        setRemoteHosts({});
        engine::set_host_bridge(std::move(m_pPreviousHost));
        engine::set_audio(std::move(m_pPreviousAudio));
    }

    // The host's report and every download, then the screen.
    MoreLayer* show(std::int8_t screen, const std::string& country = "US")
    {
        // The default country "US" leaves exactly twelve games in the sample set, so every one of
        // them is on the screen and only their order can differ.
        MoreManager::getInstance()->connect_cdn(MoreManager::OS_PACKAGE, MoreManager::IMAGE_PNG, screen, OWN_PACKAGE,
                                                country, "extra", false);
        engine_test::settle_http();
        // A failure here does not stop the test, and the layer returned below may be null, so
        // callers check the pointer before using it.
        EXPECT_TRUE(MoreManager::getInstance()->is_ready());
        m_Screens.run(MoreLayer::createScene());
        return m_Screens.layer<MoreLayer>();
    }
    std::vector<std::string> host_calls() const
    {
        std::vector<std::string> names;
        for (const auto& call : m_pHost->calls())
            names.push_back(call.method);
        return names;
    }
    // The cast holds because SetUp() installed a RecordingAudio; it is not valid after TearDown().
    engine::RecordingAudio& audio() { return static_cast<engine::RecordingAudio&>(engine::audio()); }
    static void expect_near(engine::Vec2 actual, engine::Vec2 expected)
    {
        // Positions come from float products of fractions and sizes, so they are compared within a
        // hundredth of a unit rather than exactly.
        EXPECT_NEAR(actual.x, expected.x, 0.01f);
        EXPECT_NEAR(actual.y, expected.y, 0.01f);
    }

    test_support::ScratchDirectory m_Directory;
    engine_test::LocalHttpsServer m_Server;
    engine_test::TrustingCurlHttp m_Http;
    OffscreenScreens m_Screens;
    engine::RecordingHostBridge* m_pHost = nullptr;

private:
    std::unique_ptr<engine::HostBridge> m_pPreviousHost;
    std::unique_ptr<engine::Audio> m_pPreviousAudio;
};

TEST_F(MoreLayerTest, EachLayoutPutsTwelveGamesOnItsGrid)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        // A new instance is needed for each layout, since the screen kind is given when a run
        // starts and decides which background is downloaded.
        MoreManager::closeInstance();
        MoreLayer* pLayer = show(layout.screen);
        ASSERT_NE(pLayer, nullptr);
        // Opening the screen must turn the ads off once. The calls are cleared afterwards so that
        // the second layout counts from zero again.
        EXPECT_EQ(m_pHost->calls_of("doAllAdOff").size(), 1u);
        m_pHost->clear_calls();

        // The background has to be the first child, so that the rest is drawn over it.
        const auto* pBackground = dynamic_cast<const engine::Sprite*>(pLayer->children().front().get());
        ASSERT_NE(pBackground, nullptr);
        EXPECT_EQ(pBackground->scale_x() * pBackground->content_size().width, W);
        EXPECT_EQ(pBackground->scale_y() * pBackground->content_size().height, H);

        std::set<std::string> packages;
        for (int row = 0; row < layout.rows; ++row) {
            for (int column = 0; column < layout.columns; ++column) {
                // Icon tags run row by row from 0. In the column layout, row 2 and column 1 give 2
                // * 3 + 1 = 7.
                const int index = row * layout.columns + column;
                const engine::Button* pIcon = OffscreenScreens::button_with_tag(*pLayer, index);
                ASSERT_NE(pIcon, nullptr) << index;
                // The button is a child of its backing picture, so the picture carries the
                // layout's scale and the icon's own position is in the picture's unscaled units.
                const engine::Node& back = *pIcon->parent();
                const engine::Size backSize = back.content_size();
                EXPECT_EQ(back.scale_x(), layout.scale);
                // The fractions mark the cell's corner, and half the scaled picture is added to
                // reach its position. In the column layout, column 1 starts at 720 * (0.047 +
                // 0.328) = 270.
                expect_near(back.position(), {W * (layout.x0 + layout.xStep * column) + layout.scale * backSize.width / 2,
                                              H * (layout.y0 + layout.yStep * row) + layout.scale * backSize.height / 2});
                // The icon hangs from the top middle of its backing: its anchor is the top centre
                // and its position is the upper edge.
                expect_near(pIcon->position(), {backSize.width / 2, backSize.height});
                EXPECT_EQ(pIcon->anchor_point(), (engine::Vec2{0.5f, 1}));
                EXPECT_EQ(pIcon->opacity(), 255) << "nothing is installed";
                packages.insert(pLayer->icons()[index].m_strPackage);
            }
        }
        // A set drops repeats, so twelve names prove that no game fills two cells.
        EXPECT_EQ(packages.size(), 12u);
        EXPECT_EQ(packages.count(OWN_PACKAGE), 0u);

        const engine::Button* pClose = OffscreenScreens::button_with_tag(*pLayer, MoreLayer::TAG_CLOSE);
        const engine::Button* pMore = OffscreenScreens::button_with_tag(*pLayer, MoreLayer::TAG_MORE);
        const engine::Button* pStart = OffscreenScreens::button_with_tag(*pLayer, MoreLayer::TAG_START);
        ASSERT_TRUE(pClose && pMore && pStart);
        // Position and anchor are both the top right corner, which keeps the button flush with the
        // screen edge whatever its size.
        EXPECT_EQ(pClose->position(), (engine::Vec2{W, H}));
        EXPECT_EQ(pClose->anchor_point(), (engine::Vec2{1, 1}));
        expect_near(pMore->position(), {W * layout.x0, H * layout.yButtons});
        EXPECT_EQ(pMore->anchor_point(), (engine::Vec2{0, 0}));
        const engine::Size startSize = pStart->content_size();
        // The start button mirrors the left margin on the right. It is placed by its middle, so
        // half its scaled size is taken off in x and added in y.
        expect_near(pStart->position(), {W - W * layout.x0 - layout.scale * startSize.width / 2,
                                         H * layout.yButtons + layout.scale * startSize.height / 2});
        EXPECT_EQ(pStart->running_action_count(), 1u) << "the start button pulses";
        m_Screens.wait(0.35f);
        // The pulse multiplies the layout's own scale instead of replacing it: the row layout
        // reaches 1.03 * 0.5 = 0.515.
        EXPECT_NEAR(pStart->scale_x(), 1.03f * layout.scale, 0.002f);

        const std::string shot = test_support::screenshot_path(std::string("more-") + layout.name + ".png");
        // An empty path means no picture is wanted, and the check is skipped.
        if (!shot.empty()) {
            EXPECT_TRUE(m_Screens.director().save_screenshot(shot));
        }
    }
}

TEST_F(MoreLayerTest, AGameOpensItsStorePageAndTheOtherButtonsLeadOn)
{
    MoreLayer* pLayer = show(MoreManager::SCREEN_COLUMN);
    ASSERT_NE(pLayer, nullptr);
    // Opening the screen already made host calls, so both recorders are emptied to leave only what
    // the taps cause.
    m_pHost->clear_calls();
    audio().clear_calls();
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, 4));
    ASSERT_EQ(m_pHost->calls_of("doGameCall").size(), 1u);
    // The argument is compared with the layer's own icon list because the games are drawn, so the
    // package in cell 4 is not known beforehand.
    EXPECT_EQ(m_pHost->calls_of("doGameCall")[0].args,
              std::vector<engine::HostValue>{pLayer->icons()[4].m_strPackage});
    ASSERT_TRUE(m_Screens.tap_button(*pLayer, MoreLayer::TAG_MORE));
    EXPECT_EQ(host_calls(), (std::vector<std::string>{"doGameCall", "doHomepageCall"}));
    EXPECT_EQ(audio().played_effects(), (std::vector<std::string>{CLICK_SOUND, CLICK_SOUND}));
    // Neither a game nor the homepage button leaves the screen, which is why both can be tapped on
    // the same layer.
    EXPECT_EQ(m_Screens.running(), MoreLayer::SCENE_NAME);

    struct Case {
        const char* name;
        int tag;  // -1: the back key
    };
    for (const Case& c : {Case{"start", MoreLayer::TAG_START}, Case{"close", MoreLayer::TAG_CLOSE}, Case{"back", -1}}) {
        SCOPED_TRACE(c.name);
        // Each way out ends the scene, so every case needs a new one. The catalogue stays ready
        // from show() and nothing is downloaded again.
        m_Screens.run(MoreLayer::createScene());
        MoreLayer* pShown = m_Screens.layer<MoreLayer>();
        ASSERT_NE(pShown, nullptr);
        if (c.tag < 0)
            m_Screens.back();
        else
            ASSERT_TRUE(m_Screens.tap_button(*pShown, c.tag));
        // The engine has to run a moment before the change of scene shows up in running().
        m_Screens.wait(0.02f);
        EXPECT_EQ(m_Screens.running(), "MenuScene");
    }
}

TEST_F(MoreLayerTest, InstalledGamesAreDimmedWithTheMarkAndStillOpen)
{
    // Reported before the catalogue exists, so the manager must remember the package and mark the
    // entry once the list arrives.
    MoreManager::getInstance()->native_install_package("com.quenlab.baduk");
    MoreLayer* pLayer = show(MoreManager::SCREEN_COLUMN);
    ASSERT_NE(pLayer, nullptr);
    int installed = 0;
    for (int index = 0; index < MoreManager::ICON_COUNT; ++index) {
        const engine::Button* pIcon = OffscreenScreens::button_with_tag(*pLayer, index);
        ASSERT_NE(pIcon, nullptr);
        // The draw may put the game in any cell, so it is found by its package and not by index.
        const bool bInstalled = pLayer->icons()[index].m_strPackage == "com.quenlab.baduk";
        SCOPED_TRACE(pLayer->icons()[index].m_strPackage);
        EXPECT_EQ(pIcon->opacity(), bInstalled ? 75 : 255);
        // An installed game carries one child, the mark; the others carry none, so nothing may be
        // added to a plain icon unnoticed.
        EXPECT_EQ(pIcon->children().size(), bInstalled ? 1u : 0u);
        if (!bInstalled)
            continue;
        ++installed;
        const auto* pMark = dynamic_cast<const engine::Sprite*>(pIcon->children().front().get());
        ASSERT_NE(pMark, nullptr);
        EXPECT_EQ(pMark->anchor_point(), (engine::Vec2{0.5f, 0}));
        // The mark stands on the middle of the icon's lower edge, in the icon's own coordinates.
        EXPECT_EQ(pMark->position(), (engine::Vec2{pIcon->content_size().width / 2, 0}));
        ASSERT_TRUE(m_Screens.tap_button(*pLayer, index));
        // Dimming must not disable the button. The count is exact because no game was tapped
        // before this one.
        EXPECT_EQ(m_pHost->calls_of("doGameCall").size(), 1u);
    }
    // Without this the loop would also pass if the package were missing from the screen, since
    // every icon would then be expected to be plain.
    EXPECT_EQ(installed, 1);
}

TEST_F(MoreLayerTest, TheSampleSetKeepsAKoreanOnlyGameForKorea)
{
    // The two counts differ by the one game whose lists admit Korea but not the United States.
    for (const auto& [country, count] : {std::pair{"US", 12u}, std::pair{"KR", 13u}}) {
        SCOPED_TRACE(country);
        MoreManager::closeInstance();
        show(MoreManager::SCREEN_COLUMN, country);
        EXPECT_EQ(MoreManager::getInstance()->icon_list().size(), count);
    }
}

TEST_F(MoreLayerTest, AScreenMadeBeforeTheCatalogueIsReadyLeadsToTheMenu)
{
    // show() is left out on purpose: the manager has received no report, so there is nothing to
    // draw and the scene must give way to the menu by itself.
    m_Screens.run(MoreLayer::createScene());
    m_Screens.wait(0.02f);
    EXPECT_EQ(m_Screens.running(), "MenuScene");
}

}  // namespace
