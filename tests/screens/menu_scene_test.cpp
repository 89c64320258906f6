/*
 * Drives the menu screen the way a player and the host would: a test sets the shared ex_ globals,
 * starts the menu, taps, presses back, queues messages or lets time pass. It then checks the popup
 * stack, the host calls, the sounds, the online connects and the saved files. The globals outlive
 * a scene, so loops whose cases depend on them call resetSharedState before starting the menu
 * again. Call logs are cleared right before the action under test, because starting the menu makes
 * calls of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/skeleton.h"
#include "menu_screen_fixture.h"
#include "online/popups/multi_waiting_popup.h"
#include "screens/popups/game_center_popup.h"
#include "screens/popups/gibo_popup.h"

namespace {

using menu_test::MenuScreenTest;

constexpr const char* CLICK = "snd/01_click.ogg";
constexpr const char* POPUP_SOUND = "snd/02_popUp.ogg";
// Centre of the touch area that opens the class help. The area reaches 45 units each way, so x
// runs from 618 to 708 and y from 985 to 1075.
constexpr engine::Vec2 CLASS_INFO_POINT{663, 1030};

// The kinds of the open popups, bottom first.
std::vector<int> popupStack()
{
    std::vector<int> kinds;
    // The list keeps the newest popup at its front, so it is walked backwards to get the bottom
    // one first.
    for (auto it = BasePopup::m_pPopupList.rbegin(); it != BasePopup::m_pPopupList.rend(); ++it)
        kinds.push_back((*it)->getPopupType());
    return kinds;
}

// Drops the arguments, so a case can compare which calls were made and in what order. Tests that
// care about arguments look at the calls themselves.
std::vector<std::string> methodNames(const std::vector<engine::RecordingHostBridge::Call>& calls)
{
    std::vector<std::string> names;
    for (const auto& call : calls)
        names.push_back(call.method);
    return names;
}

// Layout and language

TEST_F(MenuScreenTest, PlacesTheElevenButtonsByTheirTags)
{
    struct Case {
        int tag;
        const char* image;
        engine::Vec2 position;
        engine::Vec2 anchor;
    };
    const engine::Vec2 centre{0.5f, 0.5f};
    const Case cases[] = {
        {0, "main/main_top_bt_game.webp", {60, 38}, centre},
        {1, "main/main_top_bt_achieve.webp", {180, 38}, centre},
        {2, "main/main_top_bt_leader.webp", {300, 38}, centre},
        {3, "main/main_top_bt_share.webp", {420, 38}, centre},
        {4, "main/main_top_bt_more.webp", {540, 38}, centre},
        {5, "main/main_top_bt_option.webp", {660, 38}, centre},
        {6, "main/main_bt_exit.webp", {700, 1260}, {1, 1}},
        {7, "main/main_bt_online.webp", {360, 580}, centre},
        {8, "main/main_bt_1p.webp", {360, 330}, centre},
        {9, "main/main_bt_2p.webp", {203, 170}, centre},
        {10, "main/main_bt_history.webp", {517, 170}, centre},
    };
    MenuScene& scene = startMenu();
    // Together with the lookup by tag below, the count shows that the menu holds these buttons and
    // no others.
    ASSERT_EQ(scene.menu()->children().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const engine::Button* pButton = buttonWithTag(*scene.menu(), c.tag);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->image_path(), c.image);
        EXPECT_EQ(pButton->position(), c.position);
        EXPECT_EQ(pButton->anchor_point(), c.anchor);
    }
}

TEST_F(MenuScreenTest, PlacesItsPicturesTitleAndButtonGroupByTheLayout)
{
    struct Case {
        const char* image;
        engine::Vec2 position;
        engine::Vec2 anchor;
        int zOrder;
    };
    const Case cases[] = {
        {"common/main_bg.webp", {360, 640}, {0.5f, 0.5f}, 0},
        {"common/main_top.webp", {360, -10}, {0.5f, 0}, 1},
        {"main/main_myclass.webp", {360, 740}, {0.5f, 0.5f}, 1},
        // A picture only: the touch area around it opens the class help.
        {"main/main_bt_info.webp", {686, 1025}, {1, 0.5f}, 2},
    };
    MenuScene& scene = startMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The search goes on after a hit, so a picture placed a second time is reported and not
        // silently passed over.
        const engine::Sprite* pFound = nullptr;
        for (const auto& child : scene.children()) {
            const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
            if (pSprite && pSprite->image_path() == c.image) {
                EXPECT_EQ(pFound, nullptr) << "placed twice";
                pFound = pSprite;
            }
        }
        ASSERT_NE(pFound, nullptr);
        EXPECT_EQ(pFound->position(), c.position);
        EXPECT_EQ(pFound->anchor_point(), c.anchor);
        EXPECT_EQ(pFound->z_order(), c.zOrder);
        // The four pictures must be plain sprites: as a button, a picture would take touches
        // itself.
        EXPECT_EQ(dynamic_cast<const engine::Button*>(pFound), nullptr);
    }
    EXPECT_EQ(scene.class_panel()->image_path(), "main/main_myclass.webp");
    EXPECT_EQ(scene.menu()->position(), (engine::Vec2{0, 0}));
    EXPECT_EQ(scene.menu()->z_order(), 2);
    for (const auto& child : scene.children()) {
        // The title is an animation and has no image path to search by, so it is picked out by its
        // type.
        if (const auto* pTitle = dynamic_cast<const engine::SkeletonAnimation*>(child.get())) {
            EXPECT_EQ(pTitle->z_order(), 1);
            EXPECT_EQ(pTitle->scale_x(), 1.0f);
        }
    }
}

TEST_F(MenuScreenTest, PlaysTheTitleOfThePlayersImageSet)
{
    struct Case {
        int language;
        const char* animation;
    };
    // Only Korean and Japanese have titles of their own; a language index
    // the host never sends falls back to English too.
    const Case cases[] = {{0, "title_ko"}, {1, "title_en"}, {2, "title_ja"}, {9, "title_en"}, {15, "title_en"},
                          {77, "title_en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the menu starts, because the title is chosen while the scene is built.
        ex_cLanguage = static_cast<std::int8_t>(c.language);
        MenuScene& scene = startMenu();
        const engine::SkeletonAnimation* pTitle = nullptr;
        for (const auto& child : scene.children()) {
            if (auto* pSkeleton = dynamic_cast<const engine::SkeletonAnimation*>(child.get()))
                pTitle = pSkeleton;
        }
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->animation_name(), c.animation);
        EXPECT_TRUE(pTitle->is_looping());
        EXPECT_EQ(pTitle->position(), (engine::Vec2{360, 1160}));
    }
}

// Starting the menu must undo what a game left behind: the play type and the two colours go back
// to the menu's values, the ads are switched off once and the menu music starts.
TEST_F(MenuScreenTest, ComingBackResetsThePlayAndStartsTheMenuMusic)
{
    startMenu();
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
    EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
    EXPECT_EQ(ex_cPlayer2, COLOR_BLACK);
    EXPECT_EQ(hostCalls("doAllAdOff"), 1u);
    EXPECT_TRUE(audio().is_music_playing());
    // The start of the music is the last audio call, so nothing after it stops or replaces it.
    EXPECT_EQ(audio().calls().back().path, "snd/18_main_bgm.ogg");
}

// The first run

TEST_F(MenuScreenTest, WithoutAClassTheClassChoiceMustBeAnswered)
{
    // 0 is a fresh install or a reset; anything outside 1–18 is a damaged file.
    for (const std::int8_t savedByte : {std::int8_t{0}, std::int8_t{40}, std::int8_t{-3}}) {
        SCOPED_TRACE(static_cast<int>(savedByte));
        // The reset comes first, so that the byte set next is the one the menu finds.
        resetSharedState();
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = savedByte;
        MenuScene& scene = startMenu();
        EXPECT_EQ(popupStack(), std::vector<int>{POPUP_KIND_CLASS_SELECT});
        // The panel stays empty as long as there is no class to show.
        EXPECT_TRUE(scene.class_panel()->children().empty());

        // Neither the back key nor a screen button gets past the question: the back key opens no
        // exit popup and the one-player button leaves the screen as it is.
        back();
        tapScreenButton(MenuScene::TAG_ONE_PLAYER);
        EXPECT_EQ(popupStack(), std::vector<int>{POPUP_KIND_CLASS_SELECT});
        EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);

        // Tag 15 is the choice of Class 18. It closes the popup, sets the byte in memory, writes
        // it to the file and fills the panel, and each of these is checked below.
        tapPopupButton(15);
        EXPECT_EQ(popupCount(), 0);
        EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], 18);
        EXPECT_EQ(fileBytes(GAME_INFO_FILE_NAME).at(GAME_INFO_CLASS_BYTE), 18);
        EXPECT_FALSE(scene.class_panel()->children().empty());
    }
}

// The review prompt

TEST_F(MenuScreenTest, AsksForAReviewAfterTheFirstAndSecondGameOnly)
{
    struct Case {
        const char* name;
        // The counter steers the prompt. After the first game it is 1 and stays 1; after the
        // second it is 2 and jumps to 10, and that value is saved so that the prompts end for
        // good.
        std::int8_t counter;  // as the game screen left it
        bool bGameLeft;       // the game screen's flag
        bool bPrompt;
        std::int8_t counterAfter;
        bool bSaved;
    };
    const Case cases[] = {
        // The game raised the counter from 0 to 1: it stays, to count the next game.
        {"first game", 1, true, true, 1, false},
        {"second game", 2, true, true, 10, true},
        // From 10 on the game screen no longer raises the flag.
        {"later games", 10, false, false, 10, false},
        {"before any game", 0, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedState();
        // Removed so that a file found after the start can only have been written in this case.
        std::filesystem::remove(saveFile(INFO_FILE_NAME));
        ex_cInfo[INFO_REVIEW_BYTE] = c.counter;
        GameScene::m_bReplaceGameScene = c.bGameLeft;
        startMenu();
        EXPECT_EQ(topKind(), c.bPrompt ? POPUP_KIND_REVIEW : POPUP_KIND_NONE);
        EXPECT_EQ(ex_cInfo[INFO_REVIEW_BYTE], c.counterAfter);
        // The flag is cleared in every case, prompt or not, so returning to the menu once more
        // does not count the same game again.
        EXPECT_FALSE(GameScene::m_bReplaceGameScene);
        const std::vector<std::uint8_t> saved = fileBytes(INFO_FILE_NAME);
        EXPECT_EQ(!saved.empty(), c.bSaved);
        if (c.bSaved) {
            EXPECT_EQ(saved.at(INFO_REVIEW_BYTE), 10);
        }
    }
}

// Both questions are due at the same start. The review lies on top, so the back key closes it and
// leaves the class choice, which has to be answered, underneath.
TEST_F(MenuScreenTest, TheReviewPromptComesOverTheClassChoiceOnAFirstGameWithoutClass)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 0;
    ex_cInfo[INFO_REVIEW_BYTE] = 1;
    GameScene::m_bReplaceGameScene = true;
    startMenu();
    EXPECT_EQ(popupStack(), (std::vector<int>{POPUP_KIND_CLASS_SELECT, POPUP_KIND_REVIEW}));
    back();
    EXPECT_EQ(popupStack(), std::vector<int>{POPUP_KIND_CLASS_SELECT});
}

// Popup rules

TEST_F(MenuScreenTest, APopupSilencesTheScreenUntilTheLastOneCloses)
{
    MenuScene& scene = startMenu();
    tapScreenButton(MenuScene::TAG_OPTIONS);
    // Tag 13 in the options asks whether to reset the record, which puts a second popup over the
    // first.
    tapPopupButton(13);
    ASSERT_EQ(popupStack(), (std::vector<int>{POPUP_KIND_OPTION, POPUP_KIND_RECORD_INIT}));
    // The back of the list is the lowest popup, here the options; the top one is at the front.
    BasePopup* pOptions = BasePopup::m_pPopupList.back();
    BasePopup* pQuestion = BasePopup::getTopPopup();
    // Each popup is drawn one level above the one below it, starting from 20.
    EXPECT_EQ(pOptions->z_order(), 20);
    EXPECT_EQ(pQuestion->z_order(), 21);
    // Only the top popup takes taps; the one below is disabled like the menu itself.
    EXPECT_FALSE(pOptions->isPopupBtnEnabled());
    EXPECT_FALSE(scene.menu()->is_enabled());

    host().clear_calls();
    audio().clear_calls();
    // Neither the screen's buttons nor the class-info area answer; the
    // dimmer does not stop the taps, the menu does.
    scene.cb_menubtn_touched(*buttonWithTag(*scene.menu(), MenuScene::TAG_ONLINE));
    tap(CLASS_INFO_POINT);
    EXPECT_EQ(m_Online.nConnects, 0);
    EXPECT_EQ(popupCount(), 2);
    // Not even the click sounds for a tap that is not acted on.
    EXPECT_TRUE(effects().empty());

    back();
    EXPECT_TRUE(pOptions->isPopupBtnEnabled());
    // Closing the upper popup gives the lower one its buttons back. The menu stays disabled and
    // the ads are left alone, because a popup is still open.
    EXPECT_FALSE(scene.menu()->is_enabled());
    EXPECT_EQ(hostCalls("doAllAdOff"), 0u);

    back();
    EXPECT_TRUE(scene.menu()->is_enabled());
    // Closing the last popup enables the menu and switches the ads off once. The extra
    // close_popup() after it must not add a second call.
    EXPECT_EQ(hostCalls("doAllAdOff"), 1u);
    scene.close_popup();
    EXPECT_EQ(host().calls().size(), 1u) << "closing with no popup open calls nothing";
}

TEST_F(MenuScreenTest, TheClassInfoAreaReachesFortyFiveUnitsEdgesIncluded)
{
    struct Case {
        float dx;
        float dy;
        bool bOpens;
    };
    // The area is a square with its edges included: 45 on both axes opens, and 45.5 on either axis
    // is outside, however near the other one is.
    const Case cases[] = {
        {0, 0, true},    {45, 0, true},    {45.5f, 0, false}, {-45, -45, true},
        {45, 45, true},  {0, -45.5f, false}, {-45.5f, 10, false}, {10, 45.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        resetSharedState();
        startMenu();
        EXPECT_TRUE(tap({CLASS_INFO_POINT.x + c.dx, CLASS_INFO_POINT.y + c.dy})) << "the touch is always claimed";
        EXPECT_EQ(topKind(), c.bOpens ? POPUP_KIND_CLASS_INFO : POPUP_KIND_NONE);
    }
}

// The screen's buttons

TEST_F(MenuScreenTest, EachButtonDoesItsOwnThing)
{
    struct Case {
        int tag;
        // Compared with the full list of calls made by the tap, so a further call fails the case
        // as well.
        const char* hostCall;  // the call the tap makes, or null
        std::int8_t popup;     // the popup it opens, or none
        const char* screen;    // the screen it leads to
        std::int8_t playType;
    };
    const Case cases[] = {
        {MenuScene::TAG_GAME_SERVICES, nullptr, POPUP_KIND_AOS_GAME_CENTER, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_ACHIEVEMENTS, "doAchievement", POPUP_KIND_NONE, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_LEADERBOARDS, "doLeaderboards", POPUP_KIND_NONE, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_SHARE, "doEtcLink", POPUP_KIND_NONE, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        // The cross-promotion screen is not available: the maker's home page.
        {MenuScene::TAG_MORE, "doHomepageCall", POPUP_KIND_NONE, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_OPTIONS, nullptr, POPUP_KIND_OPTION, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_EXIT, "doMiddleAdOn", POPUP_KIND_EXIT, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
        {MenuScene::TAG_ONLINE, nullptr, POPUP_KIND_MULTI_WAITING, MenuScene::SCENE_NAME, PLAY_TYPE_ONLINE},
        // The banner is the set-up screen's, as it opens.
        {MenuScene::TAG_ONE_PLAYER, "doBannerAdOn", POPUP_KIND_NONE, SelectScene::SCENE_NAME, PLAY_TYPE_AI},
        {MenuScene::TAG_TWO_PLAYERS, nullptr, POPUP_KIND_NONE, GAME_STAND_IN, PLAY_TYPE_TWO_PLAYERS},
        {MenuScene::TAG_RECORDS, nullptr, POPUP_KIND_GIBO, MenuScene::SCENE_NAME, PLAY_TYPE_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        resetSharedState();
        startMenu();
        // Starting the menu calls the host and the audio itself, and those calls must not count as
        // the tap's.
        host().clear_calls();
        audio().clear_calls();
        ASSERT_TRUE(tapScreenButton(c.tag));
        // The click comes first for every button; a popup may add a sound of its own after it.
        EXPECT_EQ(effects().front(), CLICK);
        const std::vector<std::string> expectedCalls =
            c.hostCall ? std::vector<std::string>{c.hostCall} : std::vector<std::string>{};
        EXPECT_EQ(methodNames(host().calls()), expectedCalls);
        EXPECT_EQ(runningScreen(), c.screen);
        EXPECT_EQ(ex_cPlayType, c.playType);
        // The popup column is checked only where the tap stays on the menu; for the two taps that
        // lead to another screen it says nothing.
        if (runningScreen() == MenuScene::SCENE_NAME) {
            EXPECT_EQ(topKind(), c.popup);
        }
    }
}

TEST_F(MenuScreenTest, LeavingTheMenuSilencesItAndForgetsItsPopups)
{
    MenuScene& scene = startMenu();
    scene.create_popup(POPUP_KIND_OPTION);
    // What the scene does before another one takes its place: the popup list is emptied, the music
    // stops and the menu is disabled, although the scene object is still there.
    scene.pre_replaceScene();
    EXPECT_EQ(popupCount(), 0);
    EXPECT_FALSE(audio().is_music_playing());
    EXPECT_FALSE(scene.menu()->is_enabled());

    host().clear_calls();
    // A message that arrives after the menu was left has to stay in the queue. Half a second would
    // be five ticks of the message timer, yet the count is still 1 and the sign-in state
    // unchanged.
    queueMessage(MSG_SIGN_IN, 1);
    wait(0.5f);
    back();
    tap(CLASS_INFO_POINT);
    EXPECT_EQ(ex_cLogin, 0) << "the message timer stopped";
    EXPECT_EQ(getCommonMsgCnt(), 1);
    EXPECT_EQ(popupCount(), 0);
    EXPECT_TRUE(host().calls().empty());
}

// The popups' buttons

TEST_F(MenuScreenTest, ActsOnEachPopupTagByTheKindOnTop)
{
    struct Case {
        const char* name;
        // The popups are stacked directly with create_popup, in this order, so the last kind is
        // the one on top. The same tag can mean different things by that kind: a yes exits, opens
        // the store page, resets the record or merely closes.
        std::vector<std::int8_t> open;  // bottom first
        int tag;
        std::vector<int> stackAfter;
        std::vector<std::string> hostCalls;
        // The class byte after the tap. It starts at 5, so 0 shows a reset, 10 and 18 a choice,
        // and 5 that the tag left it alone.
        int classAfter;
        int disconnects;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> adsOff{"doAllAdOff"};
    // The player is in Class 5 when each case starts.
    const Case cases[] = {
        {"yes on exit", {POPUP_KIND_EXIT}, 0, {}, {"doAllAdOff", "doExit"}, 5, 0},
        {"yes on review", {POPUP_KIND_REVIEW}, 0, {}, {"doAllAdOff", "doGameCall"}, 5, 0},
        {"yes on reset, over options", {POPUP_KIND_OPTION, POPUP_KIND_RECORD_INIT}, 0, {POPUP_KIND_CLASS_SELECT},
         adsOff, 0, 0},
        {"yes on another kind", {POPUP_KIND_CLASS_INFO}, 0, {}, adsOff, 5, 0},
        {"no on waiting", {POPUP_KIND_MULTI_WAITING}, 1, {}, adsOff, 5, 1},
        {"close", {POPUP_KIND_OPTION}, 1, {}, adsOff, 5, 0},
        {"close over another", {POPUP_KIND_OPTION, POPUP_KIND_RECORD_INIT}, 1, {POPUP_KIND_OPTION}, none, 5, 0},
        // The exit question stays open behind the home page.
        {"more", {POPUP_KIND_EXIT}, 2, {POPUP_KIND_EXIT}, {"doHomepageCall"}, 5, 0},
        {"reset question", {POPUP_KIND_OPTION}, 13, {POPUP_KIND_OPTION, POPUP_KIND_RECORD_INIT}, none, 5, 0},
        {"Class 18", {POPUP_KIND_CLASS_SELECT}, 15, {}, adsOff, 18, 0},
        {"Class 10", {POPUP_KIND_CLASS_SELECT}, 16, {}, adsOff, 10, 0},
        {"achievements", {POPUP_KIND_AOS_GAME_CENTER}, 17, {POPUP_KIND_AOS_GAME_CENTER}, {"doAchievement"}, 5, 0},
        {"leaderboards", {POPUP_KIND_AOS_GAME_CENTER}, 18, {POPUP_KIND_AOS_GAME_CENTER}, {"doLeaderboards"}, 5, 0},
        {"sign in", {POPUP_KIND_AOS_GAME_CENTER}, 19, {POPUP_KIND_AOS_GAME_CENTER}, {"doMultiLogin"}, 5, 0},
        {"sign out", {POPUP_KIND_AOS_GAME_CENTER}, 20, {POPUP_KIND_AOS_GAME_CENTER}, {"doMultiLogout"}, 5, 0},
        {"GDPR close", {POPUP_KIND_OPTION}, 97, {}, adsOff, 5, 0},
        {"GDPR consent", {POPUP_KIND_OPTION}, 14, {POPUP_KIND_OPTION, POPUP_KIND_GDPR_AGREE}, none, 5, 0},
        {"GDPR notice", {POPUP_KIND_OPTION, POPUP_KIND_GDPR_AGREE}, 98,
         {POPUP_KIND_OPTION, POPUP_KIND_GDPR_AGREE, POPUP_KIND_GDPR_NOTICE}, none, 5, 0},
        // Even with no GDPR information host set the page goes to the host,
        // which says it cannot open it.
        {"GDPR details", {POPUP_KIND_OPTION}, 99, {POPUP_KIND_OPTION}, {"gdpr_openUrl"}, 5, 0},
        // Tags the options act on themselves, list entries and anything above
        // 99 are not the menu's.
        {"option's own tag", {POPUP_KIND_OPTION}, 3, {POPUP_KIND_OPTION}, none, 5, 0},
        {"list entry", {POPUP_KIND_GIBO}, 31, {POPUP_KIND_GIBO}, none, 5, 0},
        {"above 99", {POPUP_KIND_EXIT}, 100, {POPUP_KIND_EXIT}, none, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedState();
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 5;
        m_Online.nDisconnects = 0;
        MenuScene& scene = startMenu();
        for (const std::int8_t kind : c.open)
            scene.create_popup(kind);
        // Opening a popup can call the host, as the exit question does with its ad, so the log is
        // cleared only after the stack is built.
        host().clear_calls();
        audio().clear_calls();

        // A loose button that belongs to no popup. The handler goes by its tag and by the popup on
        // top, so any tag can be tried on any kind, even one that popup does not show.
        auto button = engine::Button::create("popup/close.webp");
        button->set_tag(c.tag);
        scene.cb_popupbtn_touched(*button);
        m_Director.step_frame();

        // The click sounds for every tag, including those the menu does not act on.
        EXPECT_EQ(effects().front(), CLICK);
        EXPECT_EQ(popupStack(), c.stackAfter);
        EXPECT_EQ(methodNames(host().calls()), c.hostCalls);
        EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], c.classAfter);
        EXPECT_EQ(m_Online.nDisconnects, c.disconnects);
    }
}

// Choosing a class takes effect at once: it is in the file and on the panel without the menu being
// started again.
TEST_F(MenuScreenTest, TheStartingClassIsSavedAndDrawn)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 0;
    MenuScene& scene = startMenu();
    tapPopupButton(16);
    EXPECT_EQ(fileBytes(GAME_INFO_FILE_NAME).at(GAME_INFO_CLASS_BYTE), 10);
    bool bClassTen = false;
    // The panel holds other children too, so the class is looked for among its labels by text.
    for (const auto& child : scene.class_panel()->children()) {
        if (auto* pLabel = dynamic_cast<const engine::Label*>(child.get()))
            bClassTen = bClassTen || pLabel->string() == "Class 10";
    }
    EXPECT_TRUE(bClassTen);
}

TEST_F(MenuScreenTest, ResettingTheRecordEndsWithTheClassChoiceTheBackKeyCannotClose)
{
    // Any value other than 0 will do; it shows that the reset clears the wins.
    ex_nPlayer1Win = 4;
    MenuScene& scene = startMenu();
    tapScreenButton(MenuScene::TAG_OPTIONS);
    tapPopupButton(13);
    tapPopupButton(POPUP_TAG_YES);
    // The yes closes both the question and the options under it, then opens the class choice,
    // since a reset leaves no class.
    EXPECT_EQ(popupStack(), std::vector<int>{POPUP_KIND_CLASS_SELECT});
    EXPECT_EQ(ex_nPlayer1Win, 0);
    EXPECT_EQ(fileBytes(GAME_INFO_FILE_NAME).at(GAME_INFO_CLASS_BYTE), 0);
    // Pressed twice, because the first press could close the choice and a second could then bring
    // up the exit question.
    back();
    back();
    EXPECT_EQ(popupStack(), std::vector<int>{POPUP_KIND_CLASS_SELECT});
    EXPECT_FALSE(scene.menu()->is_enabled());
}

TEST_F(MenuScreenTest, AcceptingTheReviewOpensTheStoreAndEndsThePrompts)
{
    ex_cInfo[INFO_REVIEW_BYTE] = 1;
    GameScene::m_bReplaceGameScene = true;
    startMenu();
    tapPopupButton(POPUP_TAG_YES);
    EXPECT_EQ(popupCount(), 0);
    // Accepting after the first game takes the counter from 1 straight to 10, the value at which
    // no further prompt appears, and saves it.
    EXPECT_EQ(ex_cInfo[INFO_REVIEW_BYTE], 10);
    EXPECT_EQ(fileBytes(INFO_FILE_NAME).at(INFO_REVIEW_BYTE), 10);
    const auto calls = host().calls_of("doGameCall");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().args, std::vector<engine::HostValue>{std::string("com.quenlab.tidemark")});
}

TEST_F(MenuScreenTest, ExitingEndsTheApplicationAfterThreeTenths)
{
    MenuScene& scene = startMenu();
    tapScreenButton(MenuScene::TAG_EXIT);
    audio().clear_calls();
    tapPopupButton(POPUP_TAG_YES);
    // The host is told at once, while the application itself ends only 0.3 seconds later.
    EXPECT_EQ(hostCalls("doExit"), 1u);
    int unloaded = 0;
    for (const auto& call : audio().calls())
        unloaded += call.method == "unload_effect" ? 1 : 0;
    // All sixteen loaded effects are given back before the end. They are counted one by one
    // because other audio calls share the log.
    EXPECT_EQ(unloaded, 16);
    EXPECT_FALSE(audio().is_music_playing());
    EXPECT_FALSE(scene.menu()->is_enabled());

    // Checks just before and just after the delay: 0.25 seconds is still short of 0.3, and 0.25 +
    // 0.06 = 0.31 is past it.
    wait(0.25f);
    EXPECT_FALSE(m_Director.has_ended());
    wait(0.06f);
    EXPECT_TRUE(m_Director.has_ended());
}

// The back key

TEST_F(MenuScreenTest, TheBackKeyActsOnTheTopPopup)
{
    struct Case {
        const char* name;
        std::int8_t open;
        // Whether the waiting popup shows its cancel button. Without it the back key must not end
        // the search; with it the key does the same as the button.
        bool bCancelShown;
        std::vector<int> stackAfter;
        int disconnects;
    };
    const Case cases[] = {
        {"no popup: the exit question", POPUP_KIND_NONE, false, {POPUP_KIND_EXIT}, 0},
        {"class choice stays", POPUP_KIND_CLASS_SELECT, false, {POPUP_KIND_CLASS_SELECT}, 0},
        {"waiting without cancel stays", POPUP_KIND_MULTI_WAITING, false, {POPUP_KIND_MULTI_WAITING}, 0},
        {"waiting with cancel cancels", POPUP_KIND_MULTI_WAITING, true, {}, 1},
        {"options close", POPUP_KIND_OPTION, false, {}, 0},
        {"exit question closes", POPUP_KIND_EXIT, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSharedState();
        m_Online.nDisconnects = 0;
        MenuScene& scene = startMenu();
        // For the case without a popup the kind is POPUP_KIND_NONE, which opens nothing, so the
        // back key meets an empty list.
        scene.create_popup(c.open);
        // The cast to a reference throws if another kind is on top, so a wrong popup fails the
        // test at this point.
        if (c.bCancelShown)
            dynamic_cast<MultiWaitingPopup&>(*BasePopup::getTopPopup()).setPopupBtnVisible(true);
        // Set to online so that cancelling has something to undo; it is compared only in the case
        // that disconnects.
        ex_cPlayType = PLAY_TYPE_ONLINE;
        back();
        EXPECT_EQ(popupStack(), c.stackAfter);
        EXPECT_EQ(m_Online.nDisconnects, c.disconnects);
        if (c.disconnects > 0) {
            EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
        }
    }
}

// Online waiting and the message timer

TEST_F(MenuScreenTest, TheOnlineButtonConnectsAndWaitsWithACancelAfterTenSeconds)
{
    // Leaves the flag and class of an earlier opponent behind, which a new search must not show.
    std::strcpy(ex_szPlayer2Flag, "kr");
    ex_cPlayer2Class = 3;
    startMenu();
    audio().clear_calls();
    tapScreenButton(MenuScene::TAG_ONLINE);
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_ONLINE);
    EXPECT_EQ(ex_cPlayer2Class, 18);
    // Compares the whole four-byte buffer and not just up to the first zero, so a leftover letter
    // behind it would be found.
    EXPECT_EQ(std::string(ex_szPlayer2Flag, sizeof ex_szPlayer2Flag), std::string(4, '\0'));
    EXPECT_EQ(m_Online.nConnects, 1);
    EXPECT_EQ(m_Online.nConnectClass, 18);
    EXPECT_EQ(effects(), (std::vector<std::string>{CLICK, POPUP_SOUND}));

    auto& waiting = dynamic_cast<MultiWaitingPopup&>(*BasePopup::getTopPopup());
    EXPECT_EQ(waiting.getPopupType(), POPUP_KIND_MULTI_WAITING);
    // The cancel button is due at 10 seconds: it is still hidden after 9.9 and visible after 9.9 +
    // 0.2 = 10.1.
    wait(9.9f);
    EXPECT_FALSE(waiting.isPopupBtnVisibled());
    wait(0.2f);
    EXPECT_TRUE(waiting.isPopupBtnVisibled());

    tapPopupButton(MultiWaitingPopup::CANCEL_TAG);
    // Cancelling closes the popup, ends the connection and sets the play type back, so that a
    // match arriving later is not taken for one still wanted.
    EXPECT_EQ(popupCount(), 0);
    EXPECT_EQ(m_Online.nDisconnects, 1);
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
}

// The colour message names the player's own colour and the opponent gets the other one. The value
// 42 is neither, and is treated as black.
TEST_F(MenuScreenTest, AMatchWhileWaitingStartsTheOnlineGameInTheGivenColour)
{
    struct Case {
        std::int8_t value;
        std::int8_t player1;
        std::int8_t player2;
    };
    // A damaged colour byte still gives two different colours.
    const Case cases[] = {{COLOR_WHITE, COLOR_WHITE, COLOR_BLACK},
                          {COLOR_BLACK, COLOR_BLACK, COLOR_WHITE},
                          {42, COLOR_BLACK, COLOR_WHITE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        resetSharedState();
        startMenu();
        tapScreenButton(MenuScene::TAG_ONLINE);
        queueMessage(MSG_COLOR, c.value);
        wait(0.1f);
        // One more frame after the timer has taken the message, so that the new screen is running
        // when it is checked.
        m_Director.step_frame();
        EXPECT_EQ(runningScreen(), GAME_STAND_IN);
        EXPECT_EQ(ex_cPlayType, PLAY_TYPE_ONLINE);
        EXPECT_EQ(ex_cPlayer1, c.player1);
        EXPECT_EQ(ex_cPlayer2, c.player2);
        EXPECT_EQ(popupCount(), 0);
        // The waiting popup goes but the connection stays, since the game needs it.
        EXPECT_EQ(m_Online.nDisconnects, 0);
    }
}

TEST_F(MenuScreenTest, AMatchThatComesTooLateIsDropped)
{
    startMenu();
    tapScreenButton(MenuScene::TAG_ONLINE);
    // Past the 10 seconds after which the cancel button can be tapped.
    wait(10.1f);
    tapPopupButton(MultiWaitingPopup::CANCEL_TAG);
    queueMessage(MSG_COLOR, COLOR_WHITE);
    wait(0.2f);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
    // The late message is taken out of the queue and dropped, so it cannot start a game at a later
    // tick.
    EXPECT_EQ(getCommonMsgCnt(), 0);

    // Nor does a match open the game over another popup.
    tapScreenButton(MenuScene::TAG_OPTIONS);
    queueMessage(MSG_COLOR, COLOR_WHITE);
    wait(0.2f);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_EQ(topKind(), POPUP_KIND_OPTION);
}

TEST_F(MenuScreenTest, AFailedConnectionToastsAndReturnsToTheMenu)
{
    // Both codes end the wait in the same way with the same text; the third case changes only the
    // language, to show that the toast follows it.
    struct Case {
        char code;
        int language;
        const char* toast;
    };
    const Case cases[] = {
        {MSG_ERROR, 1, "Unable to connect to network."},
        {MSG_OPPONENT_LEFT, 1, "Unable to connect to network."},
        {MSG_ERROR, 0, "네트워크에 연결할 수 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        resetSharedState();
        ex_cLanguage = static_cast<std::int8_t>(c.language);
        m_Online.nDisconnects = 0;
        startMenu();
        tapScreenButton(MenuScene::TAG_ONLINE);
        // Cleared after the search has begun, so the log holds only what the failure causes.
        host().clear_calls();
        queueMessage(c.code);
        // Long enough for one tick of the message timer and too short for a second.
        wait(0.15f);
        const auto toasts = host().calls_of("doToastMessage");
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts.front().args, std::vector<engine::HostValue>{std::string(c.toast)});
        EXPECT_EQ(popupCount(), 0);
        // The failed connection is closed from this side too, once.
        EXPECT_EQ(m_Online.nDisconnects, 1);
        EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
    }
}

// The same message has two outcomes. While the waiting popup is open it makes the cancel button
// available before the 10 seconds are up; with another popup on top it ends the connection.
TEST_F(MenuScreenTest, TheSearchOffersTheCancelOrEndsAConnectionNobodyWaitsFor)
{
    startMenu();
    tapScreenButton(MenuScene::TAG_ONLINE);
    queueMessage(MSG_MATCHED);
    wait(0.15f);
    auto* pWaiting = dynamic_cast<MultiWaitingPopup*>(BasePopup::getTopPopup());
    ASSERT_NE(pWaiting, nullptr);
    EXPECT_TRUE(pWaiting->isPopupBtnVisibled());
    EXPECT_EQ(m_Online.nDisconnects, 0);

    // The cancel button is visible now, so the back key cancels the search, and that is the first
    // of the two disconnects counted below.
    back();
    tapScreenButton(MenuScene::TAG_OPTIONS);
    // Set by hand to make a connection that is still marked online although no popup waits for it.
    ex_cPlayType = PLAY_TYPE_ONLINE;
    queueMessage(MSG_MATCHED);
    wait(0.15f);
    EXPECT_EQ(popupCount(), 0) << "the options went with the stray connection";
    // One disconnect came from the back key and one from the stray message.
    EXPECT_EQ(m_Online.nDisconnects, 2);
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
}

TEST_F(MenuScreenTest, TheSignInStateRefreshesTheGameServicesPopup)
{
    startMenu();
    tapScreenButton(MenuScene::TAG_GAME_SERVICES);
    // Tag 19 asks the host to sign in. The button is disabled from then on, so the request cannot
    // be repeated before the answer arrives.
    tapPopupButton(19);
    auto& services = dynamic_cast<AosGameCenterPopup&>(*BasePopup::getTopPopup());
    // These pointers belong to the popup and are valid only while it is open; they are not used
    // after the back() below.
    engine::Button* pSignIn = buttonWithTag(services, 19);
    engine::Button* pSignOut = buttonWithTag(services, 20);
    EXPECT_FALSE(pSignIn->is_enabled());

    // The host's answer. It swaps the two buttons in the open popup without opening it again.
    queueMessage(MSG_SIGN_IN, 1);
    wait(0.15f);
    EXPECT_EQ(ex_cLogin, 1);
    EXPECT_FALSE(pSignIn->is_visible());
    EXPECT_TRUE(pSignOut->is_visible());
    EXPECT_TRUE(pSignOut->is_enabled());

    back();
    // With the popup closed the state is still recorded, and nothing is opened to show it.
    queueMessage(MSG_SIGN_IN, 0);
    wait(0.15f);
    EXPECT_EQ(ex_cLogin, 0);
    EXPECT_EQ(popupCount(), 0);
}

TEST_F(MenuScreenTest, TheTimerTakesOneMessageEveryTenthOfASecond)
{
    startMenu();
    // A move belongs to a game; it is taken and dropped like any stray code.
    queueMessage(MSG_MOVE, 1);
    queueMessage(MSG_SIGN_IN, 1);
    queueMessage(MSG_SIGN_IN, 0);
    // Three messages are waiting and each tenth of a second takes the oldest. The count goes 2, 1,
    // 0 and the sign-in state 0, 1, 0: the move changes nothing, then come the two sign-in
    // messages in their order.
    wait(0.1f);
    EXPECT_EQ(getCommonMsgCnt(), 2);
    EXPECT_EQ(ex_cLogin, 0);
    wait(0.1f);
    EXPECT_EQ(getCommonMsgCnt(), 1);
    EXPECT_EQ(ex_cLogin, 1);
    wait(0.1f);
    EXPECT_EQ(getCommonMsgCnt(), 0);
    EXPECT_EQ(ex_cLogin, 0);
}

// Records

class MenuRecordTest : public MenuScreenTest {
protected:
    // Slot 7, then slot 3 (the newest), both recorded by black.
    void saveTwoRecords()
    {
        // The record buffer is shared: giboWrite saves what it holds into the given slot. Only the
        // colour byte is set, as that is what the replay test reads back.
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
        ex_ucGibo[GIBO_COLOR_BYTE] = COLOR_BLACK;
        ASSERT_TRUE(giboWrite(7) && giboNameWrite(7));
        ASSERT_TRUE(giboWrite(3) && giboNameWrite(3));
        // Cleared again, so the black found later can only have come from the saved file.
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
    }
    GiboPopup& open_records()
    {
        startMenu();
        tapScreenButton(MenuScene::TAG_RECORDS);
        // Throws if the list is not the popup on top, so a test never goes on with another kind.
        return dynamic_cast<GiboPopup&>(*BasePopup::getTopPopup());
    }
};

TEST_F(MenuRecordTest, ReplayingTheNewestRecordMarksItSeen)
{
    struct Case {
        std::int8_t reviewCounter;
        // Time between tapping load and the start of the replay. It is 0 without an ad and 0.3
        // seconds when the full-screen ad is shown first.
        float secondsToGame;
        std::size_t fullAds;
    };
    // Players still asked for reviews go straight to the replay.
    const Case cases[] = {{2, 0, 0}, {10, 0.3f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reviewCounter));
        resetSharedState();
        // Written after the reset, so the records are there when the list opens.
        saveTwoRecords();
        ex_cInfo[INFO_REVIEW_BYTE] = c.reviewCounter;
        // The list opens with the newest record selected, which is slot 3 because it was saved
        // last.
        ASSERT_EQ(open_records().getSelectIdx(), 3);
        tapPopupButton(86);
        EXPECT_EQ(ex_cPlayType, PLAY_TYPE_REPLAY);
        EXPECT_EQ(ex_cSelectIdx, 3);
        // The record was made by black, so black is player one again and white the opponent.
        EXPECT_EQ(ex_cPlayer1, COLOR_BLACK);
        EXPECT_EQ(ex_cPlayer2, COLOR_WHITE);
        // The byte holds the newest slot plus one, 4 for slot 3, and 0 once that record has been
        // seen. The change is written to the file as well.
        EXPECT_EQ(ex_cGiboName[GIBO_NEWEST_BYTE], 0);
        EXPECT_EQ(fileBytes(GIBO_NAME_FILE_NAME).at(GIBO_NEWEST_BYTE), 0);
        EXPECT_EQ(hostCalls("doFullAdOn"), c.fullAds);
        if (c.secondsToGame > 0) {
            // With 0.3 seconds to go, the menu is still running after 0.25 and the replay is due
            // after 0.31.
            wait(c.secondsToGame - 0.05f);
            EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
            wait(0.06f);
        }
        m_Director.step_frame();
        EXPECT_EQ(runningScreen(), GAME_STAND_IN);
    }
}

TEST_F(MenuRecordTest, ARecordThatCannotBeReadIsNotReplayed)
{
    saveTwoRecords();
    // Only the record's file goes; its name stays in the list, so it can still be selected and
    // loading it has to fail.
    std::filesystem::remove(saveFile("tmarkgibo_3.dat"));
    open_records();
    tapPopupButton(86);
    wait(0.5f);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_EQ(topKind(), POPUP_KIND_GIBO);
    // A failed load leaves everything as it was: the play type, the open list and the mark of the
    // newest record, still 4 for slot 3.
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_MENU);
    EXPECT_EQ(ex_cGiboName[GIBO_NEWEST_BYTE], 4);
}

TEST_F(MenuRecordTest, DeletingTheSelectedRecordKeepsTheListOpenWithNothingSelected)
{
    saveTwoRecords();
    GiboPopup& list = open_records();
    // Tag 87 deletes the selected record, here slot 3: its file and its name go, while slot 7
    // keeps both.
    tapPopupButton(87);
    EXPECT_FALSE(engine::is_file(saveFile("tmarkgibo_3.dat")));
    EXPECT_TRUE(engine::is_file(saveFile("tmarkgibo_7.dat")));
    EXPECT_FALSE(isGiboSlotUsed(3));
    EXPECT_TRUE(isGiboSlotUsed(7));
    // The names lie one after another at a fixed length, so this is the first byte of slot 3's
    // name; 0 there marks the slot as free in the file too.
    EXPECT_EQ(fileBytes(GIBO_NAME_FILE_NAME).at(GIBO_NAMES_OFFSET + 3 * GIBO_NAME_LENGTH), 0);
    EXPECT_EQ(topKind(), POPUP_KIND_GIBO);
    // The selection does not move on to slot 7, so a second tap on delete cannot remove a record
    // nobody chose.
    EXPECT_EQ(list.getSelectIdx(), -1);

    // With nothing selected, load and delete do nothing.
    tapPopupButton(86);
    tapPopupButton(87);
    EXPECT_EQ(runningScreen(), MenuScene::SCENE_NAME);
    EXPECT_TRUE(engine::is_file(saveFile("tmarkgibo_7.dat")));
}

}  // namespace
