/*
 * Checks that notices about phone-only features can be read and keep off the buttons, first on
 * rendered frames of the whole game and then in the placement arithmetic alone. In DesktopNotice a
 * tap reaches the desktop host, whose message callback calls ToastPresenter, and the notice
 * appears as a node in the director's overlay. The test then measures that node against the
 * buttons in the running scene and samples its pixels from a screenshot. NoticeHeight calls
 * notice_height() with plain rectangles and needs no game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "consent/agree_manager.h"
#include "consent/gdpr_manager.h"
#include "desktop_host.h"
#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/host/host_bridge.h"
#include "engine/render/image.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "more/more_manager.h"
#include "scratch_directory.h"
#include "screen_test_support.h"
#include "screens/app_delegate.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "toast_presenter.h"
#include "ui/base_popup.h"

namespace {

// In seconds: the logo stays for one, and the extra tenth makes sure it has gone.
constexpr float kPastTheLogo = 1.1f;
constexpr engine::Vec2 kFirstClassChoice{360, 700};  // Class 18 on a first run
constexpr double kReadableContrast = 4.5;            // WCAG, for text
constexpr int kEdgeInset = 3;                        // pixels kept off the box's edge when sampling it

// WCAG relative luminance of an opaque pixel.
double luminance(engine::Color4 pixel)
{
    // Turns a stored 0 to 255 value into linear light, with a straight line for the darkest values
    // and a power curve above. It gives 0 for 0 and 1 for 255, and the weights below add up to 1,
    // so black has luminance 0 and white 1.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(pixel.r) + 0.7152 * channel(pixel.g) + 0.0722 * channel(pixel.b);
}

// The lighter colour goes on top whichever way round the two are passed. White against black gives
// 1.05 / 0.05 = 21, and two equal colours give 1.
double contrast(engine::Color4 a, engine::Color4 b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The comparisons are strict, so boxes that just share an edge do not overlap: with one ending at
// x = 100 and the other starting there, 100 < 100 is false.
bool overlaps(const engine::Rect& a, const engine::Rect& b)
{
    return a.min_x() < b.max_x() && b.min_x() < a.max_x() && a.min_y() < b.max_y() && b.min_y() < a.max_y();
}

// Takes the node's box from its own origin and carries it through its transform, so nodes with
// different parents can be compared in one space.
engine::Rect world_box(const engine::Node& node)
{
    return node.node_to_world().apply(engine::Rect{{}, node.content_size()});
}

// The buttons a finger can press.
void collect_touchable_buttons(const engine::Node& node, std::vector<const engine::Button*>& buttons)
{
    // The search goes on below a button as well as beside it. The pointers collected belong to the
    // scene and must not be used once it changes.
    if (const auto* pButton = dynamic_cast<const engine::Button*>(&node); pButton && pButton->is_touchable())
        buttons.push_back(pButton);
    for (const auto& child : node.children())
        collect_touchable_buttons(*child, buttons);
}

// The whole game on the offscreen engine with the desktop program's host and
// its notices, past the first run's class choice to the menu.
class DesktopNotice : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::set_writable_directory(m_Data.path()));
        engine::set_asset_search_path({test_support::source_assets()});
        engine::set_audio(std::make_unique<engine::RecordingAudio>());
        engine::set_settings(std::make_unique<engine::Settings>(m_Data.file(engine::kSettingsFileName)));
        for (std::string* path : {&g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName})
            path->clear();
        ex_cPlayType = PLAY_TYPE_MENU;
        // Must exist before the host is set, because the host's message callback below uses it.
        m_Toasts.emplace(m_Director);
        // The callback captures the fixture, so the host has to be removed while m_Toasts still
        // exists; TearDown() does so before the members are destroyed.
        engine::set_host_bridge(tidemark::make_desktop_host({
            "en_US",
            "US",
            [this](const std::string& text) { m_Toasts->show(text); },
            [](const std::string&) { return false; },
        }));
        m_Director.set_application(&m_Application);
        ASSERT_TRUE(m_Director.launch());
        m_Director.step_seconds(kPastTheLogo);
        // A first run stops at the class choice. After this tap the menu must be running with no
        // popup open, which is the state each case starts from.
        tap(kFirstClassChoice);
        ASSERT_EQ(m_Director.running_scene()->name(), "MenuScene");
        ASSERT_EQ(BasePopup::getTopPopup(), nullptr);
    }
    void TearDown() override
    {
        // The popup list and the three managers are reached through static calls, not through the
        // fixture, so they are closed here to keep them from the next test, and before the
        // services are taken away.
        BasePopup::clearPopupList();
        GdprManager::purgeGdprManager();
        AgreeManager::closeInstance();
        MoreManager::closeInstance();
        engine::set_host_bridge(nullptr);
        engine::set_settings(nullptr);
        engine::set_audio(nullptr);
        engine::set_asset_search_path({});
    }

    void tap(engine::Vec2 location)
    {
        m_Director.tap(location);
        // Lets the game act on the tap before the caller looks at the result.
        m_Director.step_frame();
    }
    const engine::Node* notice()
    {
        // The newest overlay child counts as the notice, and an empty overlay gives null. The
        // overlay keeps ownership of the node.
        const auto& shown = m_Director.overlay().children();
        return shown.empty() ? nullptr : shown.back().get();
    }
    // The frame as the player sees it.
    engine::Image frame()
    {
        const std::string file = m_Data.file("frame.png");
        EXPECT_TRUE(m_Director.save_screenshot(file));
        return engine::Image::load(file).value_or(engine::Image(1, 1, {}));
    }

    test_support::ScratchDirectory m_Data;
    engine::Director m_Director{engine::View::create_offscreen()};
    std::optional<tidemark::ToastPresenter> m_Toasts;
    AppDelegate m_Application;
};

// A phone-only button's notice reads at 4.5:1 or better against its own box,
// whatever lies beneath, and covers none of the buttons the player can
// press, on the menu and over its popups.
TEST_F(DesktopNotice, ReadableAndClearOfTheButtons)
{
    struct Case {
        const char* name;
        std::vector<engine::Vec2> taps;
    };
    // Where a case has two taps, the first opens a popup from the menu's bottom row and the second
    // presses the button inside it.
    const Case cases[] = {
        {"leaderboard on the menu", {{300, 38}}},
        {"sharing on the menu", {{420, 38}}},
        {"customer support in the options", {{660, 38}, {160, 395}}},
        {"the maker's page (two lines) in the options", {{660, 38}, {560, 795}}},
        {"sign in in the game services", {{60, 38}, {360, 445}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const engine::Vec2& location : c.taps)
            tap(location);
        const engine::Node* pNotice = notice();
        ASSERT_NE(pNotice, nullptr);

        // Once the host's answer is in (sign-in gives its button back).
        m_Director.step_frame();
        const engine::Rect box = world_box(*pNotice);
        std::vector<const engine::Button*> buttons;
        collect_touchable_buttons(*m_Director.running_scene(), buttons);
        // With no buttons the loop below would pass without comparing anything.
        ASSERT_FALSE(buttons.empty());
        for (const engine::Button* pButton : buttons)
            EXPECT_FALSE(overlaps(box, world_box(*pButton))) << "covers button " << pButton->tag();

        const engine::Image image = frame();
        // Rounding inwards keeps pixels that lie wholly in the box, and the inset then takes three
        // more off each side. With x = 10.4 and width 50, left is 11 + 3 = 14 and right is 60 - 1
        // - 3 = 56.
        const engine::PixelRect pixels = m_Director.view()->world_to_pixels(box);
        const int left = static_cast<int>(std::ceil(pixels.x)) + kEdgeInset;
        const int top = static_cast<int>(std::ceil(pixels.y)) + kEdgeInset;
        const int right = static_cast<int>(std::floor(pixels.x + pixels.width)) - 1 - kEdgeInset;
        const int bottom = static_cast<int>(std::floor(pixels.y + pixels.height)) - 1 - kEdgeInset;
        ASSERT_LT(left, right);
        ASSERT_LT(top, bottom);
        // The brightest pixel found in the box is taken as the text colour, which relies on light
        // lettering over a darker box.
        engine::Color4 text = image.pixel(left, top);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (luminance(image.pixel(x, y)) > luminance(text))
                    text = image.pixel(x, y);
            }
        }
        // The inset corners are taken as box without lettering. Each is compared on its own, since
        // the scene beneath may make one corner lighter than another.
        for (const engine::Color4 corner : {image.pixel(left, top), image.pixel(right, top), image.pixel(left, bottom),
                                            image.pixel(right, bottom)})
            EXPECT_GE(contrast(text, corner), kReadableContrast);

        // Back to the bare menu, the notice gone.
        while (BasePopup::getTopPopup()) {
            m_Director.back_key();
            m_Director.step_frame();
        }
        // Waits out the showing and the fading with a tenth of a second to spare, so the next case
        // cannot pick up this notice as its own.
        m_Director.step_seconds(tidemark::ToastPresenter::kShowSeconds + tidemark::ToastPresenter::kFadeSeconds + 0.1f);
        ASSERT_EQ(notice(), nullptr);
    }
}

// Where a notice goes: near the bottom as on a phone when that is clear,
// else the highest place clear of every button.
TEST(NoticeHeight, TheBottomWhenClearElseTheHighestClearPlace)
{
    constexpr engine::Size kVisible{720, 1280};
    constexpr engine::Size kBox{400, 80};
    struct Case {
        const char* name;
        std::vector<engine::Rect> buttons;
        float centreY;
    };
    // The box, centred across the screen, spans x 160 to 560, so a button starting at 600 is
    // beside it. At 153.6 it spans y 113.6 to 193.6 and meets a button from 120 to 180, so it
    // moves to 1216. With the top taken from 1100 up, 1056 puts its upper edge at 1096, just
    // below. When no height is clear, the bottom place is used after all.
    const Case cases[] = {
        {"nothing in the way", {}, 153.6f},
        {"a button beside the bottom place", {{{600, 120}, {100, 60}}}, 153.6f},
        {"a button on the bottom place", {{{300, 120}, {100, 60}}}, 1216},
        {"the top taken too", {{{300, 120}, {100, 60}}, {{160, 1100}, {400, 180}}}, 1056},
        {"no place at all", {{{0, 0}, {720, 1280}}}, 153.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(tidemark::notice_height(kBox, kVisible, c.buttons), c.centreY);
    }
}

}  // namespace
