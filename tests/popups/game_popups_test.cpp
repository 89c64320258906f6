/*
 * Builds the in-game popups, opens them on an owner screen, taps them at computed screen positions
 * and compares images, places, sounds and reported taps with tables of expected values. The owner
 * records each tap it is told about as a button tag and a popup kind, while the sound switches and
 * the share button do their work without it. Promotion and result popups get their panel from a
 * setter that has to run before they are opened. Loops close the popup and clear what was recorded
 * after each round, so cases do not affect each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/skeleton.h"
#include "game/popups/confirm_popups.h"
#include "game/popups/game_popup_tags.h"
#include "game/popups/pause_popup.h"
#include "game/popups/promotion_popup.h"
#include "game/popups/result_popups.h"
#include "popup_assertions.h"
#include "state/save_files.h"
#include "state/tables.h"

namespace {

using popup_test::ButtonPlace;
using popup_test::OwnerTap;

// Adds nothing to the shared assertions; the separate name gives these tests a suite of their own.
class GamePopupTest : public popup_test::PopupAssertions {};

// Pause popup: a 600 x 500 panel standing on y = 50 in the middle of the
// screen, so its corner is at (60, 50).
constexpr engine::Vec2 kPauseCorner{60, 50};

// Turns a place on the pause panel into a screen position for tapping, with y counted upwards from
// the bottom: (170, 360) becomes (230, 410).
engine::Vec2 onPause(float x, float y)
{
    return {kPauseCorner.x + x, kPauseCorner.y + y};
}

TEST_F(GamePopupTest, PauseHandsMainRetryAndCloseToTheGame)
{
    PausePopup* pPopup = openOnOwner(PausePopup::createPopup());
    ASSERT_TRUE(pPopup);
    EXPECT_EQ(pPopup->getPopupType(), POPUP_KIND_PAUSE);
    expectPanel(*pPopup, "popup/popup_9patch.webp", {600, 500}, kPauseCorner);

    // The buttons whose taps go on to the game. The sound switches are left out because the popup
    // handles them itself.
    const ButtonPlace passed[] = {
        {POPUP_TAG_MAIN, "popup/pause/pause_bt_main.webp", onPause(170, 140)},
        {POPUP_TAG_RETRY, "popup/pause/pause_bt_retry.webp", onPause(430, 140)},
        {POPUP_TAG_CLOSE, "popup/close.webp", onPause(575, 490)},
    };
    expectButtonsReachTheOwner(*pPopup, passed, POPUP_KIND_PAUSE);
}

TEST_F(GamePopupTest, PauseShowsTheSoundSwitchesAsTheSettingsAre)
{
    // The two tags name the button of each pair that has to show; the other button of the pair has
    // to be hidden.
    struct Case {
        const char* name;
        std::int8_t music;
        std::int8_t effect;
        int visibleMusicTag;
        int visibleEffectTag;
    };
    const Case cases[] = {
        {"both on", 1, 1, POPUP_TAG_MUSIC_ON_BTN, POPUP_TAG_EFFECT_ON_BTN},
        {"both off", 0, 0, POPUP_TAG_MUSIC_OFF_BTN, POPUP_TAG_EFFECT_OFF_BTN},
        {"music only", 1, 0, POPUP_TAG_MUSIC_ON_BTN, POPUP_TAG_EFFECT_OFF_BTN},
        // Only 1 means on; a damaged byte shows the switch off.
        {"damaged bytes", 7, -1, POPUP_TAG_MUSIC_OFF_BTN, POPUP_TAG_EFFECT_OFF_BTN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the popup is created, since it is inspected right after creation without
        // being opened.
        ex_cInfo[INFO_MUSIC_BYTE] = c.music;
        ex_cInfo[INFO_EFFECT_BYTE] = c.effect;
        auto popup = PausePopup::createPopup();
        ASSERT_TRUE(popup);
        for (int tag : {POPUP_TAG_MUSIC_ON_BTN, POPUP_TAG_MUSIC_OFF_BTN, POPUP_TAG_EFFECT_ON_BTN,
                        POPUP_TAG_EFFECT_OFF_BTN}) {
            const engine::Button* pButton = buttonWithTag(*popup, tag);
            ASSERT_TRUE(pButton) << "tag " << tag;
            // All four buttons have to exist in every case. Visibility is compared both ways, so a
            // pair that shows both of its buttons, or neither, fails.
            const bool bExpected = tag == c.visibleMusicTag || tag == c.visibleEffectTag;
            EXPECT_EQ(pButton->is_visible(), bExpected) << "tag " << tag;
        }
    }
}

// The pause popup acts on its sound switches itself: nothing reaches the
// game screen, the setting is saved and the other button of the pair shows.
TEST_F(GamePopupTest, PauseSwitchesSoundItself)
{
    // tag is the button that is tapped and then disappears, shownTag the one that takes its place.
    // The last two fields hold the sounds and music calls caused by the tap alone.
    struct Case {
        const char* name;
        std::int8_t music;
        std::int8_t effect;
        int tag;
        int infoByte;
        std::int8_t expectedByte;
        int shownTag;
        std::vector<std::string> expectedEffects;
        std::vector<engine::RecordingAudio::Call> expectedMusicCalls;
    };
    // The click follows the effects setting after the switch: turning effects on plays it, turning
    // them off is silent. The music rows expect no click although effects are on in both. Turning
    // music on sets the volume before it starts the track.
    const Case cases[] = {
        {"effects off", 1, 1, POPUP_TAG_EFFECT_ON_BTN, INFO_EFFECT_BYTE, 0, POPUP_TAG_EFFECT_OFF_BTN, {}, {}},
        {"effects on", 1, 0, POPUP_TAG_EFFECT_OFF_BTN, INFO_EFFECT_BYTE, 1, POPUP_TAG_EFFECT_ON_BTN,
         {"snd/01_click.ogg"}, {}},
        {"music off", 1, 1, POPUP_TAG_MUSIC_ON_BTN, INFO_MUSIC_BYTE, 0, POPUP_TAG_MUSIC_OFF_BTN, {},
         {{"stop_music", "", {}}}},
        {"music on", 0, 1, POPUP_TAG_MUSIC_OFF_BTN, INFO_MUSIC_BYTE, 1, POPUP_TAG_MUSIC_ON_BTN, {},
         {{"set_music_volume", "", {0.5f}}, {"play_music", "snd/19_play_bgm.ogg", {}}}},
    };
    // Index 0 is music, 1 is effects. Both buttons of a pair stand on the same spot, so the tap
    // goes to whichever is visible.
    const engine::Vec2 switchPlace[] = {onPause(170, 360), onPause(430, 360)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ex_cInfo[INFO_MUSIC_BYTE] = c.music;
        ex_cInfo[INFO_EFFECT_BYTE] = c.effect;
        // The game's track is playing whenever music is on.
        if (c.music == 1)
            audio().play_music("snd/19_play_bgm.ogg");
        PausePopup* pPopup = openOnOwner(PausePopup::createPopup());
        ASSERT_TRUE(pPopup);
        // Forgets the track started above and any sound from opening, so the comparisons see the
        // tap's calls only.
        audio().clear_calls();

        const bool bMusic = c.infoByte == INFO_MUSIC_BYTE;
        EXPECT_TRUE(tap(switchPlace[bMusic ? 0 : 1]));
        EXPECT_EQ(ex_cInfo[c.infoByte], c.expectedByte);
        // The saved copy is compared apart from the one in memory, because a switch that changed
        // only ex_cInfo would be forgotten on the next start.
        EXPECT_EQ(savedInfoByte(c.infoByte), c.expectedByte);
        EXPECT_TRUE(buttonWithTag(*pPopup, c.shownTag)->is_visible());
        EXPECT_FALSE(buttonWithTag(*pPopup, c.tag)->is_visible());
        EXPECT_EQ(audio().played_effects(), c.expectedEffects);
        EXPECT_EQ(musicCalls(), c.expectedMusicCalls);
        EXPECT_TRUE(m_vOwnerTaps.empty());

        closeTopPopup(m_Owner);
        // The next case may start with music off, so no track may be left playing from this one.
        audio().stop_music();
        m_Director.step_frame();
    }
}

TEST_F(GamePopupTest, PauseSwitchTurnsBackOnTheSecondTap)
{
    PausePopup* pPopup = openOnOwner(PausePopup::createPopup());
    ASSERT_TRUE(pPopup);
    // The first tap swaps the on button for the off button at the same place, and the second hits
    // that one, so the setting goes from 1 to 0 and back to 1.
    tap(onPause(430, 360));
    tap(onPause(430, 360));
    EXPECT_EQ(ex_cInfo[INFO_EFFECT_BYTE], 1);
    EXPECT_TRUE(buttonWithTag(*pPopup, POPUP_TAG_EFFECT_ON_BTN)->is_visible());
}

// The two questions: a 640 x 500 panel standing on y = 50, corner (40, 50);
// yes and no stand on their bottom edge at y = 40.
TEST_F(GamePopupTest, QuestionsAskInTheCurrentLanguageAndReportBothAnswers)
{
    // create is a function and not a finished popup because it is needed more than once: here for
    // the English text, and again by expectTranslatedMessage. It also brings the two popup classes
    // to one type.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BasePopup>()> create;
        std::int8_t kind;
        int message;
        const char* english;
        engine::Vec2 messageOnScreen;
    };
    // The forfeit text is centred on the 640 wide panel, at x 40 + 320 = 360; the restart text
    // stands 20 further left, at 340.
    const Case cases[] = {
        {"forfeit", [] { return GameExitPopup::createPopup(); }, POPUP_KIND_GAME_EXIT, 1,
         "Do you want to forfeit the game?", {40 + 320, 50 + 340}},
        {"restart", [] { return GameRetryPopup::createPopup(); }, POPUP_KIND_GAME_RETRY, 2,
         "Do you want to forfeit\nand restart the game?", {40 + 300, 50 + 340}},
    };
    const engine::Vec2 corner{40, 50};
    // Added because ButtonPlace takes centres while these buttons are placed by their bottom edge:
    // 50 + 40 + 40 puts both centres at y 130.
    const float buttonHalfHeight = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasePopup* pPopup = openOnOwner(c.create());
        ASSERT_TRUE(pPopup);
        EXPECT_EQ(pPopup->getPopupType(), c.kind);
        expectPanel(*pPopup, "popup/popup_9patch.webp", {640, 500}, corner);
        expectMessage(*pPopup, c.english, c.messageOnScreen);

        // The no button carries POPUP_TAG_CLOSE, so a refusal reaches the owner with the same tag
        // as a close button, told apart by the popup kind.
        const ButtonPlace buttons[] = {
            {POPUP_TAG_YES, "popup/bt_yes.webp", {corner.x + 470, corner.y + 40 + buttonHalfHeight}},
            {POPUP_TAG_CLOSE, "popup/bt_no.webp", {corner.x + 170, corner.y + 40 + buttonHalfHeight}},
        };
        expectButtonsReachTheOwner(*pPopup, buttons, c.kind);

        expectTranslatedMessage(c.create, c.message, {LANGUAGE_KOREAN, LANGUAGE_JAPANESE, 15});
        closeTopPopup(m_Owner);
        m_vOwnerTaps.clear();
        m_Director.step_frame();
    }
}

class PromotionPopupTest : public popup_test::PopupAssertions {
protected:
    // The panel image is 660 x 300; its buttons 130 x 135.
    static constexpr engine::Size kPanelSize{660, 300};

    // The colour is set before opening, since that call builds the panel with its pieces. Returns
    // null when creation fails, which the tests assert on.
    PromotionPopup* openFor(std::int8_t colour)
    {
        auto popup = PromotionPopup::createPopup();
        if (!popup)
            return nullptr;
        popup->set_currentPlayer(colour);
        return openOnOwner(std::move(popup));
    }
    // Centre of choice i, from 0 to 3. The step of 165 is a quarter of the panel's width, so the
    // centres lie at 112.5, 277.5, 442.5 and 607.5 from the corner, and all are 20 below the
    // middle, at height 130.
    static engine::Vec2 choiceOnScreen(engine::Vec2 corner, int i)
    {
        return {corner.x + 112.5f + 165 * i, corner.y + kPanelSize.height / 2 - 20};
    }
};

TEST_F(PromotionPopupTest, OffersTheFourPiecesOfThePromotingColour)
{
    struct Case {
        const char* name;
        std::int8_t colour;
        std::int8_t playType;
        float panelCentreY;
        const char* pieces[4];
    };
    // The order is that of the tags: choice i has the tag POPUP_TAG_PROMOTION_FIRST + i, so queen,
    // rook, bishop and knight are 0 to 3.
    const char* const white[] = {"game/ingame_piece_w_queen.webp", "game/ingame_piece_w_rook.webp",
                                 "game/ingame_piece_w_bishop.webp", "game/ingame_piece_w_knight.webp"};
    const char* const black[] = {"game/ingame_piece_b_queen.webp", "game/ingame_piece_b_rook.webp",
                                 "game/ingame_piece_b_bishop.webp", "game/ingame_piece_b_knight.webp"};
    const Case cases[] = {
        {"white against the computer", COLOR_WHITE, PLAY_TYPE_AI, 685 - 130, {white[0], white[1], white[2], white[3]}},
        {"black online", COLOR_BLACK, PLAY_TYPE_ONLINE, 685 - 130, {black[0], black[1], black[2], black[3]}},
        // The replayed board is not shifted down, so neither is the panel.
        {"white in replay", COLOR_WHITE, PLAY_TYPE_REPLAY, 685, {white[0], white[1], white[2], white[3]}},
        // Anything but white is black.
        {"no colour", 12, PLAY_TYPE_TWO_PLAYERS, 685 - 130, {black[0], black[1], black[2], black[3]}},
    };
    const char* const buttonImages[] = {"popup/promotion/promotion_bt1.webp", "popup/promotion/promotion_bt2.webp"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before the panel is built, because the play type decides how high the
        // panel stands.
        ex_cPlayType = c.playType;
        PromotionPopup* pPopup = openFor(c.colour);
        ASSERT_TRUE(pPopup);
        EXPECT_EQ(pPopup->getPopupType(), POPUP_KIND_PROMOTION);
        // x is 360 - 330 = 30 in every case. y is 555 - 150 = 405 during a game and 685 - 150 =
        // 535 in replay.
        const engine::Vec2 corner{360 - kPanelSize.width / 2, c.panelCentreY - kPanelSize.height / 2};
        const engine::Node* pPanel = expectPanel(*pPopup, "popup/promotion/promotion_popup.webp", kPanelSize, corner);
        ASSERT_TRUE(pPanel);
        EXPECT_EQ(pPanel->z_order(), 0);
        const auto* pTitle = findSprite(*pPanel, "popup/promotion/promotion_title.webp");
        ASSERT_TRUE(pTitle);
        // The middle of the panel's top edge, half of 660 across and the full 300 up, so the title
        // straddles the edge.
        EXPECT_EQ(pTitle->position(), (engine::Vec2{330, 300}));

        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("choice " + std::to_string(i));
            const engine::Button* pButton = buttonWithTag(*pPopup, POPUP_TAG_PROMOTION_FIRST + i);
            ASSERT_TRUE(pButton);
            // The two button images alternate: choices 0 and 2 have the first, 1 and 3 the second.
            EXPECT_EQ(pButton->image_path(), buttonImages[i % 2]);
            expectCentre(*pButton, choiceOnScreen(corner, i));
            ASSERT_EQ(pButton->children().size(), 1u);
            const auto* pPiece = dynamic_cast<const engine::Sprite*>(pButton->children().front().get());
            ASSERT_TRUE(pPiece);
            EXPECT_EQ(pPiece->image_path(), c.pieces[i]);
            // Half of the button's 130 x 135, so the piece sits in its centre.
            EXPECT_EQ(pPiece->position(), (engine::Vec2{65, 67.5f}));

            EXPECT_TRUE(tap(choiceOnScreen(corner, i)));
            // Stops before back(), which is undefined on an empty vector. The taps of the four
            // choices pile up, so the latest is the one to compare.
            ASSERT_FALSE(m_vOwnerTaps.empty());
            EXPECT_EQ(m_vOwnerTaps.back(), (OwnerTap{POPUP_TAG_PROMOTION_FIRST + i, POPUP_KIND_PROMOTION}));
        }
        closeTopPopup(m_Owner);
        m_vOwnerTaps.clear();
        m_Director.step_frame();
    }
}

TEST_F(PromotionPopupTest, DisabledForTheOpponentsPromotion)
{
    // Online, the opponent's choice arrives as a message; the popup only shows.
    ex_cPlayType = PLAY_TYPE_ONLINE;
    PromotionPopup* pPopup = openFor(COLOR_BLACK);
    ASSERT_TRUE(pPopup);
    pPopup->setPopupEnabled(false);
    EXPECT_FALSE(pPopup->isPopupBtnEnabled());
    // The corner for an online game, worked out as in the table above, so the tap lands on the
    // queen at (142.5, 535), a spot that answers when the popup is enabled.
    const engine::Vec2 corner{30, 555 - 150};
    EXPECT_FALSE(tap(choiceOnScreen(corner, 0)));
    EXPECT_TRUE(m_vOwnerTaps.empty());
}

TEST_F(PromotionPopupTest, BuildsThePanelOnlyOnce)
{
    PromotionPopup* pPopup = openFor(COLOR_WHITE);
    ASSERT_TRUE(pPopup);
    // openFor has already built the panel for white. A second colour may neither add a panel nor
    // change the pieces on the first.
    pPopup->set_currentPlayer(COLOR_BLACK);
    EXPECT_EQ(pPopup->children().size(), 2u) << "the dimmer and one panel";
    const auto* pPiece = dynamic_cast<const engine::Sprite*>(
        buttonWithTag(*pPopup, POPUP_TAG_PROMOTION_FIRST)->children().front().get());
    EXPECT_EQ(pPiece->image_path(), "game/ingame_piece_w_queen.webp");
}

// Result popups: the 600 x 900 panel image in the middle of the screen,
// corner (60, 190).
class ResultPopupTest : public popup_test::PopupAssertions {
protected:
    static constexpr engine::Size kPanelSize{600, 900};
    static constexpr engine::Vec2 kCorner{60, 190};

    // What one result has to look like. animationDrop is measured down from the panel's top edge,
    // so 100 puts the animation at y 800 and 130 at y 770 on the 900 high panel.
    struct Look {
        std::int8_t result;
        const char* bar;
        const char* picture;
        const char* animation;
        float animationDrop;
    };

    static engine::Vec2 onPanel(float x, float y) { return {kCorner.x + x, kCorner.y + y}; }

    // A failed ASSERT here returns from this helper only and not from the test, so the button
    // checks for the same result still run.
    void expectLook(const BasePopup& popup, const Look& look)
    {
        const engine::Node* pPanel = expectPanel(popup, "popup/result/result_popup.webp", kPanelSize, kCorner);
        ASSERT_TRUE(pPanel);
        EXPECT_EQ(pPanel->z_order(), 1);
        const engine::Sprite* pBar = findSprite(*pPanel, look.bar);
        ASSERT_TRUE(pBar) << look.bar;
        // Anchored at the middle of its top edge, the bar hangs down from y 860, 40 below the top
        // of the panel, whatever the height of its image.
        EXPECT_EQ(pBar->anchor_point(), (engine::Vec2{0.5f, 1}));
        EXPECT_EQ(pBar->position(), (engine::Vec2{300, 900 - 40}));
        const engine::Sprite* pPicture = findSprite(*pPanel, look.picture);
        ASSERT_TRUE(pPicture) << look.picture;
        EXPECT_EQ(pPicture->position(), (engine::Vec2{300, 450 - 20}));

        const auto* pAnimation = findChild<engine::SkeletonAnimation>(*pPanel);
        ASSERT_TRUE(pAnimation);
        // Checked before the name and looping, with the loader's own message, so a broken
        // animation file is reported as such.
        EXPECT_TRUE(pAnimation->is_loaded()) << pAnimation->load_error();
        EXPECT_EQ(pAnimation->animation_name(), look.animation);
        EXPECT_TRUE(pAnimation->is_looping());
        EXPECT_EQ(pAnimation->z_order(), 1);
        EXPECT_EQ(pAnimation->position(), (engine::Vec2{300, 900 - look.animationDrop}));
    }

    void expectButtons(BasePopup& popup, std::int8_t kind)
    {
        // The rematch image is the English one, so this helper relies on the language being
        // English; the other languages have a test of their own.
        const ButtonPlace passed[] = {
            {POPUP_TAG_REMATCH, "popup/result/en/result_bt_rematch.webp", onPanel(300, 450 - 280)},
            {POPUP_TAG_CLOSE, "popup/close.webp", onPanel(600 - 60, 900 - 10)},
        };
        expectButtonsReachTheOwner(popup, passed, kind);

        // Share goes to the host, not to the game.
        const engine::Button* pShare = buttonWithTag(popup, POPUP_TAG_SHARE);
        ASSERT_TRUE(pShare);
        EXPECT_EQ(pShare->image_path(), "popup/result/result_bt_share.webp");
        expectCentre(*pShare, onPanel(60, 900 - 160));
        // The buttons checked above have left their taps in the list. Emptying it makes the check
        // below speak for the share button alone.
        m_vOwnerTaps.clear();
        EXPECT_TRUE(tap(onPanel(60, 900 - 160)));
        EXPECT_EQ(hostCallCount("doEtcLink"), 1u);
        EXPECT_TRUE(m_vOwnerTaps.empty());
    }

    // setResult is called on the concrete popup class, so the class is a template parameter and
    // both result popups share this loop.
    template <class Popup>
    void checkEveryResult(const std::vector<Look>& looks, std::int8_t kind)
    {
        for (const Look& look : looks) {
            SCOPED_TRACE("result " + std::to_string(look.result));
            auto popup = Popup::createPopup();
            ASSERT_TRUE(popup);
            // Builds the panel, so it comes before opening. After the move below popup is empty,
            // and the rest goes through pPopup.
            popup->setResult(look.result);
            Popup* pPopup = openOnOwner(std::move(popup));
            EXPECT_EQ(pPopup->getPopupType(), kind);
            expectLook(*pPopup, look);
            expectButtons(*pPopup, kind);
            closeTopPopup(m_Owner);
            // expectButtons expects exactly one doEtcLink call; without this the second result
            // would count two.
            host().clear_calls();
            m_vOwnerTaps.clear();
            m_Director.step_frame();
        }
    }
};

// 121 and 122 have to look exactly like 1 and 2. The picture is the same throughout; the bar and
// the animation tell the outcome, and the draw animation sits 30 lower than the others.
TEST_F(ResultPopupTest, AgainstTheComputerShowsWinLossOrDraw)
{
    checkEveryResult<AiResultPopup>(
        {
            {1, "popup/result/result_bar_win.webp", "popup/result/result_ai.webp", "result_win", 100},
            {121, "popup/result/result_bar_win.webp", "popup/result/result_ai.webp", "result_win", 100},
            {2, "popup/result/result_bar_lose.webp", "popup/result/result_ai.webp", "result_lose", 100},
            {122, "popup/result/result_bar_lose.webp", "popup/result/result_ai.webp", "result_lose", 100},
            {3, "popup/result/result_bar_draw.webp", "popup/result/result_ai.webp", "result_draw", 130},
            // Anything else counts as a draw.
            {0, "popup/result/result_bar_draw.webp", "popup/result/result_ai.webp", "result_draw", 130},
        },
        POPUP_KIND_AI_RESULT);
}

// Result 0 is treated differently from the computer's popup: it keeps the win bar and the winner
// animation, with the picture that a draw uses, where the other popup shows a draw.
TEST_F(ResultPopupTest, BetweenTwoPlayersShowsTheWinnerOrADraw)
{
    // Between two players somebody wins: the bar names a winner (never
    // "you", which player 2 would misread) and the picture tells which one.
    checkEveryResult<TwoResultPopup>(
        {
            {1, "popup/result/result_bar_win.webp", "popup/result/result_1player.webp", "result_winner", 100},
            {121, "popup/result/result_bar_win.webp", "popup/result/result_1player.webp", "result_winner", 100},
            {2, "popup/result/result_bar_win.webp", "popup/result/result_2player.webp", "result_winner", 100},
            {122, "popup/result/result_bar_win.webp", "popup/result/result_2player.webp", "result_winner", 100},
            {3, "popup/result/result_bar_draw.webp", "popup/result/result_ai.webp", "result_draw", 130},
            {0, "popup/result/result_bar_win.webp", "popup/result/result_ai.webp", "result_winner", 100},
        },
        POPUP_KIND_TWO_RESULT);
}

TEST_F(ResultPopupTest, RematchButtonIsInTheLanguagesImageSet)
{
    struct Case {
        std::int8_t language;
        const char* image;
    };
    // Values without an image set of their own, above the range as well as negative, have to fall
    // back to the English images.
    const Case cases[] = {
        {LANGUAGE_KOREAN, "popup/result/kr/result_bt_rematch.webp"},
        {LANGUAGE_JAPANESE, "popup/result/jp/result_bt_rematch.webp"},
        {LANGUAGE_ENGLISH, "popup/result/en/result_bt_rematch.webp"},
        {9, "popup/result/en/result_bt_rematch.webp"},
        // A language index the host should never send.
        {-3, "popup/result/en/result_bt_rematch.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("language " + std::to_string(c.language));
        // Set before the popups are created and given their results, because the image is chosen
        // while they are built.
        ex_cLanguage = c.language;
        auto ai = AiResultPopup::createPopup();
        auto two = TwoResultPopup::createPopup();
        ASSERT_TRUE(ai && two);
        // A win for one and a draw for the other: the button's image has to follow the language,
        // not the outcome.
        ai->setResult(1);
        two->setResult(3);
        EXPECT_EQ(buttonWithTag(*ai, POPUP_TAG_REMATCH)->image_path(), c.image);
        EXPECT_EQ(buttonWithTag(*two, POPUP_TAG_REMATCH)->image_path(), c.image);
    }
}

TEST_F(ResultPopupTest, ResultIsSetOnlyOnce)
{
    auto popup = AiResultPopup::createPopup();
    ASSERT_TRUE(popup);
    popup->setResult(1);
    // Has to be ignored: result 2 would show result_lose, so finding result_win below proves that
    // the first call stands.
    popup->setResult(2);
    EXPECT_EQ(popup->children().size(), 2u) << "the dimmer and one panel";
    // The dimmer is the first child and the panel the last, so the animation is looked up under
    // back().
    const auto* pAnimation = findChild<engine::SkeletonAnimation>(*popup->children().back());
    ASSERT_TRUE(pAnimation);
    EXPECT_EQ(pAnimation->animation_name(), "result_win");
}

}  // namespace
