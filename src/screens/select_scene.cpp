/*
 * Runs the screen where the player picks a colour and an AI level before a game. init writes
 * default choices to the shared state and places two cursors to match; a tap on a colour or level
 * button then updates the shared state and moves the cursor in the same call, so the display and
 * the stored choice stay equal. Buttons are built and told apart by tag. Back and start both go
 * through pre_replaceScene, which shuts off input before the screen is replaced.
 */
#include "screens/select_scene.h"

#include <string>

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "engine/core/director.h"
#include "state/shared_state.h"
#include "ui/screen_flow.h"

namespace {

constexpr const char* BACKGROUND_IMAGE = "common/main_bg.webp";
constexpr const char* TOP_BAR_IMAGE = "common/main_top.webp";
constexpr const char* BANNER_IMAGE = "select/set_banner.webp";
constexpr const char* COLOUR_TITLE_IMAGE = "select/set_title_piece.webp";
constexpr const char* LEVEL_TITLE_IMAGE = "select/set_title_ai.webp";
constexpr const char* COLOUR_CURSOR_ANIMATION = "set_cursor_large";
constexpr const char* LEVEL_CURSOR_ANIMATION = "set_cursor_small";
constexpr ImageSetChoice START_IMAGE{"select/kr/set_bt_start.webp", "select/jp/set_bt_start.webp",
                                     "select/en/set_bt_start.webp"};

constexpr int BACKGROUND_Z_ORDER = 0;
constexpr int DECOR_Z_ORDER = 1;
constexpr int MENU_Z_ORDER = 2;
constexpr int CURSOR_Z_ORDER = 3;

constexpr ScreenPoint TOP_BAR_POINT{0.5f, 1, 0, -130};
constexpr ScreenPoint BANNER_POINT{0.5f, 1, 0, 0};
constexpr ScreenPoint COLOUR_TITLE_POINT{0.5f, 0.5f, 0, 320};
constexpr ScreenPoint LEVEL_TITLE_POINT{0.5f, 0.5f, 0, -180};
constexpr ScreenPoint WHITE_CURSOR_POINT{0, 0.5f, 184, 105};
constexpr ScreenPoint BLACK_CURSOR_POINT{1, 0.5f, -184, 105};

// The five level buttons stand in a row, the level cursor below the chosen one.
constexpr float FIRST_LEVEL_X = 72;
constexpr float LEVEL_STEP_X = 144;
constexpr float LEVEL_BUTTON_Y = -260;
constexpr float LEVEL_CURSOR_Y = -330;
constexpr ScreenPoint levelButtonPoint(int level)
{
    // Levels count from 0 here: level 0 has the x value 72, level 4 has 72 + 144 * 4 = 648.
    return {0, 0.5f, FIRST_LEVEL_X + LEVEL_STEP_X * level, LEVEL_BUTTON_Y};
}
constexpr ScreenPoint levelCursorPoint(int level)
{
    // The x value is the same as in levelButtonPoint, which keeps the cursor under its button;
    // change both together.
    return {0, 0.5f, FIRST_LEVEL_X + LEVEL_STEP_X * level, LEVEL_CURSOR_Y};
}

struct ButtonSpec {
    std::string strImage;
    ScreenPoint point;
    engine::Vec2 anchor;
};

// In tag order.
ButtonSpec buttonSpec(int tag)
{
    // The level tags form one unbroken run that ends just before TAG_START, so the distance from
    // TAG_FIRST_LEVEL is the level. The image names count from 1: level 0 uses set_bt_ai1.webp.
    if (tag >= SelectScene::TAG_FIRST_LEVEL && tag < SelectScene::TAG_START) {
        const int level = tag - SelectScene::TAG_FIRST_LEVEL;
        return {"select/set_bt_ai" + std::to_string(level + 1) + ".webp", levelButtonPoint(level), ANCHOR_TOP_CENTRE};
    }
    switch (tag) {
    case SelectScene::TAG_BACK:
        return {"select/set_bt_back.webp", {0, 1, 30, -166}, ANCHOR_LEFT_MIDDLE};
    case SelectScene::TAG_WHITE:
        return {"select/set_bt_piece_w.webp", {0, 0.5f, 32, 240}, ANCHOR_TOP_LEFT};
    case SelectScene::TAG_BLACK:
        return {"select/set_bt_piece_b.webp", {1, 0.5f, -32, 240}, ANCHOR_TOP_RIGHT};
    default:
        // Serves TAG_START and also any tag not handled above.
        return {forCurrentImageSet(START_IMAGE), {0.5f, 0, 0, 110}, ANCHOR_CENTRE};
    }
}

}  // namespace

std::unique_ptr<engine::Scene> SelectScene::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<SelectScene> SelectScene::create()
{
    std::unique_ptr<SelectScene> layer(new SelectScene());
    layer->init();
    return layer;
}

void SelectScene::init()
{
    doBannerAdOn();
    const engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();
    // White against level 1, where the cursors start.
    ex_cPlayer2 = COLOR_BLACK;
    ex_cPlayer1 = COLOR_WHITE;
    ex_cAiLevel = 0;

    build_layout();
    build_buttons();
    // The cursors start on the defaults set above, white and level 0. They are not placed from the
    // shared state, so a changed default needs a changed start point here too.
    m_pColorCursor = add_cursor(COLOUR_CURSOR_ANIMATION, area().at(WHITE_CURSOR_POINT));
    m_pLevelCursor = add_cursor(LEVEL_CURSOR_ANIMATION, area().at(levelCursorPoint(0)));
    // The back key takes the same way out as the back button, but without the click.
    m_pKeyListener = add_back_key_listener([this] { leave(); });
}

void SelectScene::build_layout()
{
    const VisibleArea visible = area();
    addImage(*this, BACKGROUND_IMAGE, visible.centre(), BACKGROUND_Z_ORDER);
    addImage(*this, TOP_BAR_IMAGE, visible.at(TOP_BAR_POINT), DECOR_Z_ORDER, ANCHOR_TOP_CENTRE);
    addImage(*this, BANNER_IMAGE, visible.at(BANNER_POINT), DECOR_Z_ORDER, ANCHOR_TOP_CENTRE);
    addImage(*this, COLOUR_TITLE_IMAGE, visible.at(COLOUR_TITLE_POINT), DECOR_Z_ORDER);
    addImage(*this, LEVEL_TITLE_IMAGE, visible.at(LEVEL_TITLE_POINT), DECOR_Z_ORDER);
}

void SelectScene::build_buttons()
{
    const VisibleArea visible = area();
    auto menu = engine::ButtonGroup::create();
    // Each number below BUTTON_COUNT becomes a button. A new tag therefore needs its own case in
    // buttonSpec, or it would get the image and place of the start button.
    for (int tag = 0; tag < BUTTON_COUNT; ++tag) {
        const ButtonSpec spec = buttonSpec(tag);
        menu->add_child(makeButton(tag, spec.strImage, visible.at(spec.point), spec.anchor,
                                   [this](engine::Button& pressed) { cb_menubtn_touched(pressed); }));
    }
    m_pMenu = add_child(std::move(menu), MENU_Z_ORDER);
}

engine::SkeletonAnimation* SelectScene::add_cursor(const char* szAnimation, engine::Vec2 position)
{
    auto cursor = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS);
    cursor->set_position(position);
    // Both cursors come from the same animation files and differ in the animation name; true makes
    // the animation loop.
    cursor->set_animation(0, szAnimation, true);
    return add_child(std::move(cursor), CURSOR_Z_ORDER);
}

void SelectScene::cb_menubtn_touched(engine::Button& button)
{
    // Played before the tag is looked at, so each button of the menu clicks, whatever it does.
    playEffect(CLICK_SOUND);
    const int tag = button.tag();
    if (tag >= TAG_FIRST_LEVEL && tag < TAG_START) {
        choose_level(tag - TAG_FIRST_LEVEL);
        return;
    }
    switch (tag) {
    case TAG_BACK:
        leave();
        return;
    case TAG_WHITE:
        choose_colour(COLOR_WHITE);
        return;
    case TAG_BLACK:
        choose_colour(COLOR_BLACK);
        return;
    case TAG_START:
        start();
        return;
    default:
        return;
    }
}

void SelectScene::pre_replaceScene()
{
    // Must run before the screen is replaced, so that no further input starts a second change:
    // disabling the menu stops taps, removing the listeners stops the back key.
    m_pMenu->set_enabled(false);
    remove_all_listeners_in_tree();
    // The listener has just been removed, so its pointer is not kept.
    m_pKeyListener = nullptr;
}

void SelectScene::choose_colour(std::int8_t player1)
{
    ex_cPlayer1 = player1;
    // The opponent gets the other colour, so the two sides do not end up with the same one:
    // choosing black makes ex_cPlayer2 white.
    ex_cPlayer2 = player1 == COLOR_WHITE ? COLOR_BLACK : COLOR_WHITE;
    m_pColorCursor->set_position(area().at(player1 == COLOR_WHITE ? WHITE_CURSOR_POINT : BLACK_CURSOR_POINT));
}

void SelectScene::choose_level(int level)
{
    // The stored level counts from 0, so the button with image number 5 stores 4.
    ex_cAiLevel = static_cast<std::int8_t>(level);
    m_pLevelCursor->set_position(area().at(levelCursorPoint(level)));
}

// The chosen colour and level stay in the shared state; the play type is not touched on this way
// out.
void SelectScene::leave()
{
    pre_replaceScene();
    replaceScreen(ScreenId::Menu);
}

void SelectScene::start()
{
    // Colour and level were already stored by the taps, or by init if nothing was tapped, so only
    // the play type is left to set before the game screen opens.
    ex_cPlayType = PLAY_TYPE_AI;
    pre_replaceScene();
    replaceScreen(ScreenId::Game);
}
