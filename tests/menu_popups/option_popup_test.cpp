/*
 * Taps the options popup at fixed panel coordinates and checks what changes: the global bytes, the
 * saved info file, the recorded audio and host calls, and the taps reported to the owner screen.
 * The globals, the turn counter and the stored consent are set before the popup is created,
 * because its buttons and labels depend on them. Opening through the fixture clears the recorded
 * audio, while host calls and owner taps are cleared in the tests where earlier ones would count.
 * Tests of creation alone never open the popup.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "consent/gdpr_manager.h"
#include "menu_popup_fixture.h"
#include "screens/popups/option_popup.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

// The options panel is 660 x 830, centred on the 720 x 1280 design area.
constexpr engine::Vec2 PANEL_ORIGIN{30, 225};

// Panel coordinates count from the panel's bottom-left corner, so adding the origin gives the
// design coordinates that tap() takes. The music switch at (130, 570) becomes (160, 795).
engine::Vec2 onPanel(float x, float y)
{
    return {PANEL_ORIGIN.x + x, PANEL_ORIGIN.y + y};
}

// The on and off buttons of a switch lie on the same spot, so one point hits whichever of the two
// is visible.
const engine::Vec2 MUSIC_SWITCH = onPanel(130, 570);
const engine::Vec2 EFFECT_SWITCH = onPanel(330, 570);
// Two links take turns at this place; m_cTurnIdx decides which one a new popup gets.
const engine::Vec2 TURN_BUTTON = onPanel(530, 570);
const engine::Vec2 GDPR_PLACE = onPanel(530, 170);

constexpr const char* CLICK = "snd/01_click.ogg";
constexpr const char* MENU_MUSIC = "snd/18_main_bgm.ogg";

class OptionPopupTest : public MenuPopupTest {
protected:
    // The base goes first, since it prepares the save paths, settings and audio. The turn counter
    // is static and would otherwise carry over from the test before. Effects start switched on
    // because the link test expects a recorded click.
    void SetUp() override
    {
        MenuPopupTest::SetUp();
        OptionPopup::m_cTurnIdx = 0;
        ex_cInfo[INFO_MUSIC_BYTE] = 1;
        ex_cInfo[INFO_EFFECT_BYTE] = 1;
    }
    void TearDown() override
    {
        // The manager outlives a single test. It is dropped before the base puts the previous
        // settings back, so the next test does not meet this one's consent.
        GdprManager::purgeGdprManager();
        MenuPopupTest::TearDown();
    }

    // The GDPR state as a start-up with `bAgreed` stored would find it.
    static void start_with_consent(bool bAgreed)
    {
        // The flag has to be stored before the manager is made again, and the old manager has to
        // go first, or getInstance would return it with its earlier state.
        engine::settings().set_bool(GdprManager::AGREE_KEY, bAgreed);
        GdprManager::purgeGdprManager();
        GdprManager::getInstance();
    }

    OptionPopup* open_options() { return open(OptionPopup::createPopup()); }

    // The switch byte as the settings file holds it now.
    int savedInfoByte(int index) const
    {
        // Reading the file instead of ex_cInfo shows whether the byte was really written. Stored
        // bytes come back as 0 to 255, so -1 can only mean that the file has no such byte, as when
        // it does not exist.
        const std::vector<std::uint8_t> bytes = file_bytes(INFO_FILE_NAME);
        return index < static_cast<int>(bytes.size()) ? bytes[index] : -1;
    }

    bool isShown(const OptionPopup& popup, int tag) const
    {
        // A tag without a button gives false just as a hidden button does. Tests that must tell
        // the two apart look at buttonWithTag directly.
        const engine::Button* pButton = buttonWithTag(popup, tag);
        return pButton && pButton->is_visible_in_tree();
    }

    std::vector<std::string> musicCalls()
    {
        // An entry is the method, a space and the path. A stop carries no path and reads
        // "stop_music " with the space kept, so expected lists must spell it that way.
        std::vector<std::string> calls;
        for (const engine::RecordingAudio::Call& call : audio().calls()) {
            if (call.method == "play_music" || call.method == "stop_music")
                calls.push_back(call.method + " " + call.path);
        }
        return calls;
    }
};

// In the "music off" case the byte starts at 1, and the tap at (160, 795) makes it 0 both in
// memory and in the file while the popup is still open. The off button replaces the on button, and
// the only music call is a stop. The owner gets no tap, because the popup handles its switches
// itself.
TEST_F(OptionPopupTest, SoundSwitchesAreSavedAtTheTapAndSwapTheirButtons)
{
    struct Case {
        const char* szName;
        int infoByte;
        std::int8_t before;
        engine::Vec2 place;
        int shownAfter;
        int hiddenAfter;
        std::vector<std::string> musicCalls;
        std::vector<std::string> effects;
    };
    // Switching effects on clicks with the effects just switched on; the
    // other three switches are silent.
    const Case cases[] = {
        {"music off", INFO_MUSIC_BYTE, 1, MUSIC_SWITCH, OPTION_TAG_MUSIC_OFF, OPTION_TAG_MUSIC_ON,
         {"stop_music "}, {}},
        {"music on", INFO_MUSIC_BYTE, 0, MUSIC_SWITCH, OPTION_TAG_MUSIC_ON, OPTION_TAG_MUSIC_OFF,
         {"play_music " + std::string(MENU_MUSIC)}, {}},
        {"effects off", INFO_EFFECT_BYTE, 1, EFFECT_SWITCH, OPTION_TAG_EFFECT_OFF, OPTION_TAG_EFFECT_ON, {}, {}},
        {"effects on", INFO_EFFECT_BYTE, 0, EFFECT_SWITCH, OPTION_TAG_EFFECT_ON, OPTION_TAG_EFFECT_OFF, {}, {CLICK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ex_cInfo[c.infoByte] = c.before;
        // The music must already be playing when it is to be switched off. open() clears the
        // recorded calls, so this start is not counted with those of the tap.
        if (c.infoByte == INFO_MUSIC_BYTE && c.before == 1)
            engine::audio().play_music(MENU_MUSIC);
        OptionPopup* pPopup = open_options();
        ASSERT_NE(pPopup, nullptr);
        m_vOwnerTaps.clear();

        tap(c.place);

        const int after = c.before == 1 ? 0 : 1;
        EXPECT_EQ(ex_cInfo[c.infoByte], after);
        EXPECT_EQ(savedInfoByte(c.infoByte), after);
        EXPECT_TRUE(isShown(*pPopup, c.shownAfter));
        EXPECT_FALSE(isShown(*pPopup, c.hiddenAfter));
        EXPECT_EQ(musicCalls(), c.musicCalls);
        EXPECT_EQ(audio().played_effects(), c.effects);
        EXPECT_TRUE(m_vOwnerTaps.empty());
        closeTop();
        // The "music on" case leaves the music playing; stopping it gives the next case a silent
        // start.
        engine::audio().stop_music();
    }
}

// Both buttons of a switch exist in either state and only their visibility differs. The pair {7,
// -1} must therefore show both off buttons.
TEST_F(OptionPopupTest, SwitchesShowTheSavedSettingWhenOpened)
{
    struct Case {
        std::int8_t music;
        std::int8_t effects;
    };
    // Only 1 means on; a damaged byte shows the off button.
    const Case cases[] = {{1, 1}, {0, 0}, {1, 0}, {7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << int(c.music) << ", effects " << int(c.effects));
        ex_cInfo[INFO_MUSIC_BYTE] = c.music;
        ex_cInfo[INFO_EFFECT_BYTE] = c.effects;
        OptionPopup* pPopup = open_options();
        ASSERT_NE(pPopup, nullptr);
        EXPECT_EQ(isShown(*pPopup, OPTION_TAG_MUSIC_ON), c.music == 1);
        EXPECT_EQ(isShown(*pPopup, OPTION_TAG_MUSIC_OFF), c.music != 1);
        EXPECT_EQ(isShown(*pPopup, OPTION_TAG_EFFECT_ON), c.effects == 1);
        EXPECT_EQ(isShown(*pPopup, OPTION_TAG_EFFECT_OFF), c.effects != 1);
        // The lookup by tag also finds a hidden button, so these two positions are checked
        // whichever state the case sets.
        EXPECT_EQ(centreOf(*buttonWithTag(*pPopup, OPTION_TAG_MUSIC_ON)), MUSIC_SWITCH);
        EXPECT_EQ(centreOf(*buttonWithTag(*pPopup, OPTION_TAG_EFFECT_OFF)), EFFECT_SWITCH);
        closeTop();
    }
}

// Runs the counter through two full rounds. Its value before creation picks the link, even for the
// social page and odd for the video channel, and creation then moves it on. Opening 119 shows the
// video channel and wraps the counter to 0, so opening 120 begins again with the social page.
TEST_F(OptionPopupTest, TurnButtonAlternatesOverOneHundredAndTwentyOpenings)
{
    for (int opening = 0; opening < 2 * 120; ++opening) {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        const bool bVideo = opening % 120 % 2 == 1;
        auto pPopup = OptionPopup::createPopup();
        ASSERT_NE(pPopup, nullptr);
        const int shown = bVideo ? OPTION_TAG_VIDEO_CHANNEL : OPTION_TAG_SOCIAL_PAGE;
        const int absent = bVideo ? OPTION_TAG_SOCIAL_PAGE : OPTION_TAG_VIDEO_CHANNEL;
        ASSERT_NE(buttonWithTag(*pPopup, shown), nullptr);
        // The link whose turn it is not is left out altogether, not merely hidden like the idle
        // half of a switch.
        EXPECT_EQ(buttonWithTag(*pPopup, absent), nullptr);
        EXPECT_EQ(OptionPopup::m_cTurnIdx, (opening + 1) % 120);
    }
}

// 119 is the last regular value and wraps as usual, -1 lies just below the range, and 127 and -128
// are the ends of int8_t.
TEST_F(OptionPopupTest, TurnCounterOutsideItsRangeStartsAgain)
{
    // The counter is public; a value nobody should set still lands on 0.
    const std::int8_t values[] = {119, 127, -1, -128};
    for (std::int8_t value : values) {
        SCOPED_TRACE(int(value));
        OptionPopup::m_cTurnIdx = value;
        // The popup is destroyed at the end of this statement, which is enough because creation
        // alone moves the counter.
        ASSERT_NE(OptionPopup::createPopup(), nullptr);
        EXPECT_EQ(OptionPopup::m_cTurnIdx, 0);
    }
}

// The popup deals with these buttons itself: one host call and one click for a tap, and no report
// to the owner. The turn value 0 or 1 selects the link found at TURN_BUTTON.
TEST_F(OptionPopupTest, LinkButtonsCallTheHostThemselvesThenClick)
{
    struct Case {
        std::int8_t turn;
        engine::Vec2 place;
        const char* szMethod;
    };
    const Case cases[] = {
        {0, TURN_BUTTON, "doFacebookQuenlab"}, {1, TURN_BUTTON, "doYoutubeQuenlab"},
        {0, onPanel(130, 370), "doGameCall"},  {0, onPanel(330, 370), "doHelp"},
        {0, onPanel(530, 370), "doEtcLink"},   {0, onPanel(130, 170), "doWikipedia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szMethod);
        OptionPopup::m_cTurnIdx = c.turn;
        OptionPopup* pPopup = open_options();
        ASSERT_NE(pPopup, nullptr);
        // Calls made up to here are dropped, so the count below covers the tap alone.
        host().clear_calls();
        m_vOwnerTaps.clear();

        tap(c.place);

        ASSERT_EQ(host().calls().size(), 1u);
        EXPECT_EQ(host().calls()[0].method, c.szMethod);
        EXPECT_EQ(audio().played_effects(), std::vector<std::string>{CLICK});
        EXPECT_TRUE(m_vOwnerTaps.empty());
        closeTop();
    }
}

// The tap raises the counter to 10 but does not lower it: 9 and -3 become 10, while 12 stays 12.
// The store page opens in either case.
TEST_F(OptionPopupTest, ReviewButtonOpensTheOwnStorePageAndEndsThePrompts)
{
    struct Case {
        std::int8_t counter;
        std::int8_t after;
    };
    const Case cases[] = {{0, 10}, {9, 10}, {10, 10}, {12, 12}, {-3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.counter));
        // A file saved by an earlier case would still hold its 10 and hide that nothing was
        // written. With the file gone, a counter of 12 leaves no file and savedInfoByte gives -1.
        std::filesystem::remove(path_of(INFO_FILE_NAME));
        ex_cInfo[INFO_REVIEW_BYTE] = c.counter;
        OptionPopup* pPopup = open_options();
        ASSERT_NE(pPopup, nullptr);
        host().clear_calls();

        tap(onPanel(130, 370));

        EXPECT_EQ(ex_cInfo[INFO_REVIEW_BYTE], c.after);
        // A counter already at its end is not written again.
        EXPECT_EQ(savedInfoByte(INFO_REVIEW_BYTE), c.counter != c.after ? c.after : -1);
        const auto calls = host().calls_of("doGameCall");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, std::vector<engine::HostValue>{std::string("com.quenlab.tidemark")});
        closeTop();
    }
}

// The listener only records taps, so the popup stays open and on top through all three, even after
// the close button. That is why the entries share the same kind.
TEST_F(OptionPopupTest, CloseResetAndGdprReachTheMenu)
{
    // Consent has to be in place before opening, or the popup would have no GDPR button to tap.
    start_with_consent(true);
    OptionPopup* pPopup = open_options();
    ASSERT_NE(pPopup, nullptr);
    host().clear_calls();

    tap(onPanel(330, 170));
    tap(GDPR_PLACE);
    tap(onPanel(635, 825));

    const std::vector<OwnerTap> expected = {
        {OPTION_TAG_RESET_RECORD, POPUP_KIND_OPTION},
        {OPTION_TAG_GDPR, POPUP_KIND_OPTION},
        {POPUP_TAG_CLOSE, POPUP_KIND_OPTION},
    };
    EXPECT_EQ(m_vOwnerTaps, expected);
    EXPECT_TRUE(host().calls().empty());
}

TEST_F(OptionPopupTest, GdprButtonOnlyInsideTheRegime)
{
    struct Case {
        const char* szName;
        bool bStored;
        bool bAgree;
    };
    const Case cases[] = {
        {"consent given", true, true},
        {"regime switched off", true, false},
        {"nothing stored", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        if (c.bStored)
            start_with_consent(c.bAgree);
        else
            GdprManager::purgeGdprManager();
        OptionPopup* pPopup = open_options();
        ASSERT_NE(pPopup, nullptr);
        m_vOwnerTaps.clear();

        const engine::Button* pGdpr = buttonWithTag(*pPopup, OPTION_TAG_GDPR);
        // Without consent the button is not created at all, so the pointer is null and not just a
        // hidden button.
        EXPECT_EQ(pGdpr != nullptr, c.bAgree);
        if (pGdpr) {
            EXPECT_EQ(centreOf(*pGdpr), GDPR_PLACE);
        }
        // Outside the regime the grid place stays empty: a tap there is nothing.
        tap(GDPR_PLACE);
        EXPECT_EQ(m_vOwnerTaps.size(), c.bAgree ? 1u : 0u);
        closeTop();
    }
}

TEST_F(OptionPopupTest, VersionLabelOnlyWithAVersion)
{
    struct Case {
        const char* szName;
        std::string version;
        const char* szLabel;
    };
    // The host may fill all twelve bytes without a terminator.
    const Case cases[] = {
        {"version", "1.0.7", "Ver 1.0.7"},
        {"empty", "", nullptr},
        {"full buffer", "123456789012", "Ver 123456789012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // Clearing the whole buffer keeps the previous case's text out; the "empty" case would
        // otherwise still hold "1.0.7".
        std::memset(ex_szVername, 0, sizeof ex_szVername);
        // The copy adds no terminator and checks no length, so a version in the table may have at
        // most as many characters as the buffer has bytes.
        std::memcpy(ex_szVername, c.version.data(), c.version.size());
        auto pPopup = OptionPopup::createPopup();
        ASSERT_NE(pPopup, nullptr);

        std::vector<const engine::Label*> versions;
        for (const engine::Label* pLabel : visibleNodes<engine::Label>(*pPopup)) {
            // The prefix tells the version label from the popup's other labels.
            if (pLabel->string().starts_with("Ver "))
                versions.push_back(pLabel);
        }
        if (!c.szLabel) {
            EXPECT_TRUE(versions.empty());
            continue;
        }
        ASSERT_EQ(versions.size(), 1u);
        // For the full buffer this also proves that the text ends after the twelfth character,
        // although no zero byte follows it there.
        EXPECT_EQ(versions[0]->string(), c.szLabel);
        EXPECT_EQ(versions[0]->color(), engine::colors::kBlack);
        // Its bottom-left corner sits at (330, 25) on the panel.
        EXPECT_EQ(versions[0]->convert_to_world_space({0, 0}), onPanel(330, 25));
    }
}

}  // namespace
