// GameScene: building the screen, starting a game and drawing the pieces.
#include "game/game_scene.h"

#include <algorithm>
#include <string>

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/texture.h"
#include "game/board_layout.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "state/tables.h"
#include "ui/base_popup.h"
#include "ui/layout.h"
#include "ui/screen_flow.h"

namespace {

// Builds the playing screen for one play type, resets the game state and draws the pieces. init
// settles the view size and the board offset before any position is derived from them, then makes
// the images, labels, buttons, marks and listeners, and only then calls chess_init, which writes
// to the nodes they made. draw_gimul follows and turns the position held by m_pChess into sprites.
// Undo and replay also go back to the starting position through chess_init and redraw with
// draw_gimul, so both clear what an earlier run left behind.
constexpr const char* FONT_ARIAL = "fonts/arial.ttf";
constexpr float CATCHED_FONT_SIZE = 28;
constexpr float UNDO_FONT_SIZE = 40;
// The dark ink of the undo button's own word: white on its gold would not read.
constexpr engine::Color3 UNDO_COUNT_COLOUR{92, 56, 10};
constexpr float GIBO_NAME_FONT_SIZE = 36;
constexpr const char* WAIT_FONT = "arial";
constexpr float WAIT_FONT_SIZE = 48;
constexpr int WAIT_MESSAGE = 6;
// The waiting line is set smaller rather than come nearer the screen's sides.
constexpr float WAIT_SIDE_MARGIN = 40;
constexpr std::uint8_t HALF_OPACITY = 128;
// The dimmer's scale before build_wait_elements divides out the screen's own scale.
constexpr float DIMMER_SCALE_X = 22.5f;
constexpr float DIMMER_SCALE_Y = 40.0f;
constexpr float MARK_FADE_SECONDS = 0.5f;
constexpr float CATCHED_X = 300.0f;
constexpr float CATCHED_STEP_X = 70.0f;
constexpr float LOWER_ROW_Y = 265.0f;
constexpr float UPPER_ROW_FROM_TOP = 115.0f;
constexpr float PLAYER_TAG_X = 180.0f;
constexpr float FLAG_X = 95.0f;
constexpr float BADGE_X = 172.0f;
constexpr float BADGE_NAME_X = 228.0f;
constexpr float BADGE_NAME_DROP = 5.0f;
// Splits the captured-piece counters into two rows: indices 0 to 4 go to the lower row, the rest
// to the upper one.
constexpr int CATCHED_PER_ROW = 5;

constexpr const char* BACKGROUND_IMAGE = "game/ingame_bg.webp";
constexpr const char* TOP_BAR_IMAGE = "common/main_top.webp";
constexpr const char* BOARD_IMAGE = "game/ingame_board.webp";
constexpr const char* PIECE_LIST_IMAGE = "game/ingame_piecelist.webp";
constexpr const char* BANNER_IMAGE = "game/ingame_banner.webp";
constexpr const char* MOVE_MARK_IMAGE = "game/ingame_piece_select.webp";
constexpr const char* MOVE_POINT_IMAGE = "game/ingame_piece_point.webp";
constexpr const char* WAIT_BACK_IMAGE = "popup/pop_back.webp";

// Indexed by ex_cPlayType. Entry 0 is null, so build_mode_title checks the range before it reads
// the table.
constexpr const char* MODE_TITLE_IMAGE[] = {
    nullptr,
    "game/ingame_text_mode_1p.webp",
    "game/ingame_text_mode_2p.webp",
    "game/ingame_text_mode_online.webp",
};
constexpr const char* AI_LEVEL_IMAGE[] = {
    "game/ingame_text_ai1.webp", "game/ingame_text_ai2.webp", "game/ingame_text_ai3.webp",
    "game/ingame_text_ai4.webp", "game/ingame_text_ai5.webp",
};
constexpr const char* TAG_ME_IMAGE = "game/ingame_text_me.webp";
constexpr const char* TAG_1PLAYER_IMAGE = "game/ingame_text_1player.webp";
constexpr const char* TAG_2PLAYER_IMAGE = "game/ingame_text_2player.webp";
constexpr const char* TAG_OPPONENT_IMAGE = "game/ingame_text_opponent.webp";

// The reward banner's language codes, by ex_cLanguage.
constexpr const char* REWARD_LANGUAGE_CODE[LANGUAGE_COUNT] = {
    "ko", "en", "ja", "zh_hant", "es", "ru", "pt_br", "fr", "de", "zh_hans", "it", "th", "id", "vi", "hi", "tr",
};

// One button of the replay row; x is measured from the visible origin and the height is the same
// for the whole row.
struct ReplayButton {
    int tag;
    const char* image;
    float x;
};
constexpr float REPLAY_BUTTON_Y = 90.0f;
// Play and pause share x = 360 because only one of them shows at a time; set_auto_play swaps them.
constexpr ReplayButton REPLAY_BUTTONS[] = {
    {TAG_TO_START, "game/story_bt_back1.webp", 72},     {TAG_ONE_BACK, "game/story_bt_back2.webp", 211},
    {TAG_GIBO_PLAY, "game/story_bt_play.webp", 360},    {TAG_GIBO_PAUSE, "game/story_bt_pause.webp", 360},
    {TAG_ONE_FORWARD, "game/story_bt_front2.webp", 509}, {TAG_TO_END, "game/story_bt_front1.webp", 648},
};
constexpr const char* REPLAY_BACK_IMAGE = "select/set_bt_back.webp";
constexpr float REPLAY_BACK_X = 30.0f;
constexpr float TOP_BUTTON_FROM_TOP = 36.0f;

constexpr const char* PAUSE_IMAGE = "game/ingame_bt_pause.webp";
constexpr float PAUSE_FROM_RIGHT = 30.0f;
constexpr const char* UNDO_IMAGE = "game/ingame_bt_undo.webp";
constexpr float UNDO_Y = 190.0f;
// Both undo positions are relative to the button, since the count and the banner are its children.
constexpr engine::Vec2 UNDO_LABEL_POSITION{187.0f, 46.5f};
constexpr engine::Vec2 UNDO_AD_POSITION{275.0f, 46.5f};

constexpr const char* MODE_IMAGE_FALLBACK = "game/ingame_text_mode_1p.webp";

// The language number picks the code, so 2 gives game/ad_reward/ad_reward_ja.webp. The order of
// the table has to match the language numbers.
std::string reward_banner_image()
{
    const int language = currentLanguage();
    return std::string("game/ad_reward/ad_reward_") + REWARD_LANGUAGE_CODE[language] + ".webp";
}

// Clamps the level to the table: with five images, level 7 shows index 4 and level -1 shows index
// 0.
const char* ai_level_image(int level)
{
    const int last = static_cast<int>(std::size(AI_LEVEL_IMAGE)) - 1;
    return AI_LEVEL_IMAGE[level < 0 ? 0 : std::min(level, last)];
}

// A class number that has badge images; anything else shows the bottom class.
int badge_class(int classNumber)
{
    return isValidClass(classNumber) ? classNumber : CLASS_BOTTOM;
}

// Guards the divisions in build_wait_elements: a scale that is zero, negative or not a number
// becomes 1.
float safe_scale(float scale)
{
    return scale > 0 ? scale : 1.0f;
}

}  // namespace

// Static, so the value outlives a scene. create and chess_init both set it back to idle, or an
// announcement of the last scene could be carried into the next one.
std::int8_t GameScene::m_cSpineStatus = SPINE_IDLE;
bool GameScene::m_bReplaceGameScene = false;

// init has already run inside create when makeScaledScreen receives the scene, so it is handed a
// fully built one.
std::unique_ptr<engine::Scene> GameScene::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<GameScene> GameScene::create()
{
    std::unique_ptr<GameScene> scene(new GameScene());
    scene->set_position(0, 0);
    m_cSpineStatus = SPINE_IDLE;
    scene->init();
    return scene;
}

void GameScene::init()
{
    if (isOfflinePlay())
        doBannerAdOn();
    else
        doAllAdOff();

    const engine::Director& director = engine::director();
    m_fVisibleWidth = director.visible_size().width;
    m_fVisibleHeight = director.visible_size().height;
    m_fOriginX = director.visible_origin().x;
    m_fOriginY = director.visible_origin().y;

    // A call flagged before this screen existed must not count against the new game: update would
    // answer it with a pause popup or an online loss.
    ex_bCall = false;
    m_bOnlinePlaying = true;
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        begin_online_game();
    // Has to be settled before the builders run, because they subtract it from their heights.
    // Replay uses the unshifted layout.
    m_nBoardOffset = ex_cPlayType == PLAY_TYPE_REPLAY ? 0 : PLAYING_BOARD_OFFSET;
    if (ex_cPlayType == PLAY_TYPE_REPLAY) {
        // The record says who sat at the bottom; a damaged byte plays as white.
        ex_cPlayer1 = static_cast<std::int8_t>(giboRecordedColor());
        // Derived from the bottom side, and set before chess_init, which passes both colours to
        // init_ready and to the time bars.
        ex_cPlayer2 = static_cast<std::int8_t>(chess::other_color(ex_cPlayer1));
    }

    m_pChess = std::make_unique<MChess>();

    build_fixed_elements();
    build_mode_title();
    if (ex_cPlayType == PLAY_TYPE_ONLINE && ex_cAchieve[1] == 0)
        dofirstMulti();
    if (ex_cPlayType == PLAY_TYPE_AI && ex_cAchieve[0] == 0)
        dofirstAi();
    build_player_tags();
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        build_badges(ex_cGameInfo[GAME_INFO_CLASS_BYTE], ex_szPlayer2Flag, ex_cPlayer2Class);
    if (ex_cPlayType == PLAY_TYPE_REPLAY) {
        // The record holds the two flag characters without a terminator, so one is added to make a
        // C string.
        const char oppFlagCode[3] = {static_cast<char>(ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET]),
                                     static_cast<char>(ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + 1]), '\0'};
        build_badges(ex_ucGibo[GIBO_CLASS_BYTE], oppFlagCode, ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE]);
        copy_gibo_record();
    }
    if (isOfflinePlay())
        build_menu_buttons();
    if (ex_cPlayType == PLAY_TYPE_REPLAY)
        build_replay_buttons();
    // chess_init hides the marks made here, so they must exist before it runs.
    build_marks();
    if (ex_cPlayType == PLAY_TYPE_ONLINE)
        build_wait_elements();
    build_listeners();

    // The order matters: chess_init sets up the position in m_pChess and draw_gimul reads it back.
    chess_init();
    draw_gimul();

    m_cAiThread.store(AI_THREAD_STOPPED, std::memory_order_release);
    set_ai_state(AI_STATE_IDLE);
    m_fAiDelay = 0;
    if (ex_cPlayType == PLAY_TYPE_AI) {
        start_ai_worker();
        // White moves first, so this holds when the computer has white. chess_init has left the
        // player's input off in that case.
        if (m_cTurn == ex_cPlayer2)
            ai_proc();
    }

    // Scheduled last, when the nodes and the game state that update works on are in place.
    schedule_update([this](float dt) { update(dt); });
    playBackgroundMusic(GAME_MUSIC);
}

float GameScene::board_bottom() const
{
    return m_fOriginY + BOARD_BOTTOM - m_nBoardOffset;
}

// Row 0 is at the top of the screen, so the row is flipped: row 7 lies half a square above
// board_bottom, and row 0 seven squares higher.
engine::Vec2 GameScene::square_centre(int row, int col) const
{
    return {m_fOriginX + HALF_SQUARE + SQUARE_SIZE * col, board_bottom() + HALF_SQUARE + SQUARE_SIZE * (7 - row)};
}

engine::Vec2 GameScene::visible_centre() const
{
    return {m_fOriginX + m_fVisibleWidth / 2, m_fOriginY + m_fVisibleHeight / 2};
}

void GameScene::build_fixed_elements()
{
    const float centreX = m_fOriginX + m_fVisibleWidth / 2;
    const float top = m_fOriginY + m_fVisibleHeight;
    const float offset = m_nBoardOffset;
    addImage(*this, BACKGROUND_IMAGE, visible_centre(), Z_BACKGROUND);
    addImage(*this, TOP_BAR_IMAGE, {centreX, top - offset}, Z_FRAME, ANCHOR_TOP_CENTRE);
    addImage(*this, BOARD_IMAGE, {centreX, m_fOriginY + BOARD_CENTRE_Y - offset}, Z_FRAME);
    addImage(*this, PIECE_LIST_IMAGE, {centreX, top - 90 - offset}, Z_FRAME, ANCHOR_TOP_CENTRE);
    addImage(*this, PIECE_LIST_IMAGE, {centreX, m_fOriginY + 290 - offset}, Z_FRAME, ANCHOR_TOP_CENTRE);
    if (isOfflinePlay())
        addImage(*this, BANNER_IMAGE, {centreX, top}, Z_FRAME, ANCHOR_TOP_CENTRE)->set_opacity(HALF_OPACITY);

    // Index 7, for example, falls in the upper row at column 7 % 5 = 2, which puts it 300 + 2 * 70
    // = 440 from the origin.
    for (int i = 0; i < GAME_CATCHED_LABEL_COUNT; ++i) {
        const bool bLower = i < CATCHED_PER_ROW;
        const float x = m_fOriginX + CATCHED_X + CATCHED_STEP_X * (i % CATCHED_PER_ROW);
        const float y = bLower ? m_fOriginY + LOWER_ROW_Y - offset : top - UPPER_ROW_FROM_TOP - offset;
        auto label = engine::Label::create("0", FONT_ARIAL, CATCHED_FONT_SIZE);
        label->set_color(engine::colors::kBlack);
        label->set_position(x, y);
        // Ownership passes to the scene; the pointer is kept so that chess_init can set the text
        // back to 0.
        m_pCatchedLabel[i] = add_child(std::move(label), Z_ITEM);
    }
}

// A replay shows the name of its slot as text. The other modes show a picture, with a fixed
// fallback for a play type outside the table.
void GameScene::build_mode_title()
{
    const engine::Vec2 position{m_fOriginX + m_fVisibleWidth / 2, m_fOriginY + m_fVisibleHeight - 38 - m_nBoardOffset};
    if (ex_cPlayType != PLAY_TYPE_REPLAY) {
        const bool bKnown = ex_cPlayType >= PLAY_TYPE_AI && ex_cPlayType <= PLAY_TYPE_ONLINE;
        addImage(*this, bKnown ? MODE_TITLE_IMAGE[ex_cPlayType] : MODE_IMAGE_FALLBACK, position, Z_ITEM);
        return;
    }
    auto title = engine::Label::create(giboSlotName(ex_cSelectIdx), FONT_ARIAL, GIBO_NAME_FONT_SIZE);
    title->set_position(position);
    add_child(std::move(title), Z_ITEM);
}

// The lower tag belongs to ex_cPlayer1. The upper one names the computer's level or the second
// player, and falls back to the general opponent tag online and in a replay.
void GameScene::build_player_tags()
{
    const float lowerY = m_fOriginY + LOWER_ROW_Y - m_nBoardOffset;
    const float upperY = m_fOriginY + m_fVisibleHeight - UPPER_ROW_FROM_TOP - m_nBoardOffset;
    const float x = m_fOriginX + PLAYER_TAG_X;
    const bool bTwo = ex_cPlayType == PLAY_TYPE_TWO_PLAYERS;
    addImage(*this, bTwo ? TAG_1PLAYER_IMAGE : TAG_ME_IMAGE, {x, lowerY}, Z_ITEM);
    const char* upper = TAG_OPPONENT_IMAGE;
    if (ex_cPlayType == PLAY_TYPE_AI)
        upper = ai_level_image(ex_cAiLevel);
    else if (bTwo)
        upper = TAG_2PLAYER_IMAGE;
    addImage(*this, upper, {x, upperY}, Z_ITEM);
}

// The heights are passed in two ways: add_flag gets y with the board offset already taken off,
// while the class functions get it without, because set_class_badge subtracts the offset itself.
// Taking it off twice would push the badge out of line with its flag.
void GameScene::build_badges(int myClass, const char* oppFlagCode, int oppClass)
{
    const float offset = m_nBoardOffset;
    const auto add_flag = [this](const char* code, float y) {
        auto flag = getNationSprite(code);
        flag->set_anchor_point(ANCHOR_TOP_LEFT);
        flag->set_position(m_fOriginX + FLAG_X, m_fOriginY + y);
        add_child(std::move(flag), Z_ITEM);
    };
    add_flag(ex_szPlayer1Flag, GAME_MY_BADGE_Y - offset);
    init_my_class(myClass, GAME_MY_BADGE_Y);
    add_flag(oppFlagCode, m_fVisibleHeight - GAME_OPP_BADGE_FROM_TOP - offset);
    init_opp_class(oppClass, m_fVisibleHeight - GAME_OPP_BADGE_FROM_TOP);
}

// Brings the stored plies into the scene's own arrays, which gibo_play_proc and undo_proc read.
// The casts copy the raw bytes unchanged into signed members.
void GameScene::copy_gibo_record()
{
    std::copy_n(ex_ucGibo + GIBO_COLUMN_OFFSET, GIBO_MAX_PLIES, reinterpret_cast<std::uint8_t*>(m_cGiboCol));
    std::copy_n(ex_ucGibo + GIBO_ROW_OFFSET, GIBO_MAX_PLIES, reinterpret_cast<std::uint8_t*>(m_cGiboRow));
    std::copy_n(ex_ucGibo + GIBO_KIND_OFFSET, GIBO_MAX_PLIES, reinterpret_cast<std::uint8_t*>(m_cGiboKind));
    // A damaged record plays up to its first unusable ply and ends there.
    int length = 0;
    // With 40 plies stored and index 12 the first invalid one, the length becomes 12 and plies 0
    // to 11 are played.
    while (length < giboPlyCount() && isValidGiboPly(length))
        ++length;
    m_cGiboLength = static_cast<std::uint8_t>(length);
}

void GameScene::init_my_class(int classNumber, float y)
{
    set_class_badge(m_pMyClass, m_pMyClassText, classNumber, y);
}

void GameScene::init_opp_class(int classNumber, float y)
{
    set_class_badge(m_pOppClass, m_pOppClassText, classNumber, y);
}

// The pointers come in by reference so that the members follow the new sprites. Old sprites are
// removed first, which lets a later call show another class; on the first call there is nothing to
// remove.
void GameScene::set_class_badge(engine::Sprite*& pBadge, engine::Sprite*& pName, int classNumber, float y)
{
    if (pBadge)
        pBadge->remove_from_parent();
    if (pName)
        pName->remove_from_parent();
    // The fallback is applied before the paths are built, so both images show the same class.
    const int shown = badge_class(classNumber);
    const std::string badge = "game/ingame_class" + std::to_string(shown) + ".webp";
    const std::string name = "game/ingame_text_class" + std::to_string(shown) + ".webp";
    pBadge = addImage(*this, badge, {m_fOriginX + BADGE_X, m_fOriginY + y - m_nBoardOffset}, Z_ITEM, ANCHOR_TOP_LEFT);
    pName = addImage(*this, name, {m_fOriginX + BADGE_NAME_X, m_fOriginY + y - BADGE_NAME_DROP - m_nBoardOffset},
                       Z_ITEM, ANCHOR_TOP_LEFT);
}

// m_pMenu must already hold a group, which both builders create first. One callback serves all
// these buttons, and the tag tells them apart.
engine::Button* GameScene::add_menu_button(const char* imagePath, int tag, engine::Vec2 position, engine::Vec2 anchor)
{
    auto button = makeButton(tag, imagePath, position, anchor, [this](engine::Button& pressed) { cb_menubtn_touched(pressed); });
    return m_pMenu->add_child(std::move(button), Z_ITEM);
}

void GameScene::build_menu_buttons()
{
    m_pMenu = add_child(engine::ButtonGroup::create(), Z_ITEM);
    add_menu_button(PAUSE_IMAGE, TAG_PAUSE,
                    {m_fOriginX + m_fVisibleWidth - PAUSE_FROM_RIGHT,
                     m_fOriginY + m_fVisibleHeight - TOP_BUTTON_FROM_TOP - m_nBoardOffset},
                    ANCHOR_RIGHT_MIDDLE);
    build_undo_button();
}

// Makes both the item count and the advert banner. view_undo_btn then shows just one: the count
// while at least one item is left, otherwise the banner. chess_init makes the first such call.
void GameScene::build_undo_button()
{
    m_pUndoBtn = add_menu_button(UNDO_IMAGE, TAG_UNDO, {m_fOriginX + m_fVisibleWidth / 2, m_fOriginY + UNDO_Y - m_nBoardOffset});
    auto label = engine::Label::create(std::to_string(ex_nUndoItem), FONT_ARIAL, UNDO_FONT_SIZE);
    label->set_position(UNDO_LABEL_POSITION);
    label->set_color(UNDO_COUNT_COLOUR);
    m_pUndoNumLabel = m_pUndoBtn->add_child(std::move(label), 1);
    auto banner = engine::Sprite::create(reward_banner_image());
    banner->set_position(UNDO_AD_POSITION);
    m_pUndoAdSprite = m_pUndoBtn->add_child(std::move(banner), 1);
}

// The heights leave out m_nBoardOffset, which is 0 in a replay.
void GameScene::build_replay_buttons()
{
    m_pMenu = add_child(engine::ButtonGroup::create(), Z_ITEM);
    for (const ReplayButton& spec : REPLAY_BUTTONS) {
        engine::Button* pButton = add_menu_button(spec.image, spec.tag, {m_fOriginX + spec.x, m_fOriginY + REPLAY_BUTTON_Y});
        if (spec.tag == TAG_GIBO_PLAY)
            m_pGiboPlayBtn = pButton;
        if (spec.tag == TAG_GIBO_PAUSE)
            m_pGiboPauseBtn = pButton;
    }
    // This leaves pause showing, and update_gibo_proc advances only while pause is visible, so a
    // replay starts playing by itself.
    m_pGiboPlayBtn->set_visible(false);
    add_menu_button(REPLAY_BACK_IMAGE, TAG_LEAVE,
                    {m_fOriginX + REPLAY_BACK_X, m_fOriginY + m_fVisibleHeight - TOP_BUTTON_FROM_TOP}, ANCHOR_LEFT_MIDDLE);
}

void GameScene::build_marks()
{
    m_pMoveMark = addImage(*this, MOVE_MARK_IMAGE, {}, Z_MARK);
    m_pMoveMark->set_visible(false);
    // The blink is attached once and repeats without end; one cycle lasts 0.5 + 0.5 = 1 second.
    m_pMoveMark->run_action(engine::repeat_forever(
        engine::sequence(engine::fade_out(MARK_FADE_SECONDS), engine::fade_in(MARK_FADE_SECONDS))));
    // Loaded once and shared by the point sprites, which are made up front and kept hidden until
    // needed.
    const engine::TexturePtr pointTexture = engine::TextureCache::shared().load(MOVE_POINT_IMAGE);
    for (engine::Sprite*& pPoint : m_pMovePoint) {
        pPoint = add_child(engine::Sprite::create_with_texture(pointTexture), Z_MARK);
        pPoint->set_visible(false);
    }
}

void GameScene::build_wait_elements()
{
    m_pWaitBack = addImage(*this, WAIT_BACK_IMAGE, visible_centre(), Z_WAIT_BACK);
    m_pWaitBack->set_opacity(HALF_OPACITY);
    // A screen scale of 1.5 turns 22.5 into 15, and the two multiplied give 22.5 again, so the
    // dimmed area does not depend on the screen's scale.
    m_pWaitBack->set_scale(DIMMER_SCALE_X / safe_scale(ex_fScreenScaleX), DIMMER_SCALE_Y / safe_scale(ex_fScreenScaleY));
    m_pWaitBack->set_visible(false);
    auto label = engine::Label::create(langDesc(WAIT_MESSAGE), WAIT_FONT, WAIT_FONT_SIZE);
    // The text is centred, so 40 units stay free on either side: a visible width of 720 leaves 640
    // for it.
    label->set_fit_width(m_fVisibleWidth - 2 * WAIT_SIDE_MARGIN);
    label->set_position(visible_centre());
    label->set_visible(false);
    m_pWaitLabel = add_child(std::move(label), Z_WAIT_LABEL);
}

// A replay gets no touch listener, as its plies come from the record. The back key is listened for
// in every mode.
void GameScene::build_listeners()
{
    if (ex_cPlayType != PLAY_TYPE_REPLAY) {
        m_pTouchListener = add_touch_listener();
        m_pTouchListener->set_swallow(true);
        // Starts disabled, so that no touch reaches the board before chess_init has set up the
        // game.
        m_pTouchListener->set_enabled(false);
        m_pTouchListener->set_began_handler([this](engine::Vec2 location) { return onTouchBegan(location); });
        m_pTouchListener->set_ended_handler([this](engine::Vec2 location) { onTouchEnded(location); });
    }
    m_pKeyListener = add_back_key_listener([this] { onBackKey(); });
}

// Returns to the starting position for a new scene, an undo or a replay's jump to the start. The
// ply arrays stay untouched although the count drops to 0: undo_proc calls this first and then
// plays the game again from them.
void GameScene::chess_init()
{
    if (ex_cPlayType == PLAY_TYPE_ONLINE) {
        // Wiping first drops the plies of an earlier record. The bytes set below describe this
        // game's players; gibo_save_proc adds the plies and their count.
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
        ex_ucGibo[GIBO_COLOR_BYTE] = static_cast<std::uint8_t>(ex_cPlayer1);
        ex_ucGibo[GIBO_CLASS_BYTE] = static_cast<std::uint8_t>(ex_cGameInfo[GAME_INFO_CLASS_BYTE]);
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = static_cast<std::uint8_t>(ex_szPlayer2Flag[0]);
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + 1] = static_cast<std::uint8_t>(ex_szPlayer2Flag[1]);
        ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = static_cast<std::uint8_t>(ex_cPlayer2Class);
    }
    for (engine::Label* pLabel : m_pCatchedLabel)
        pLabel->set_string("0");
    std::fill(std::begin(m_cCatchedNum), std::end(m_cCatchedNum), 0);
    init_time_gauge(ex_cPlayer1);
    init_time_gauge(ex_cPlayer2);

    // Set before the input test below, which compares it with ex_cPlayer1.
    m_cTurn = chess::kWhite;
    m_bBusy = false;
    m_cGiboCount = 0;
    m_fGiboTime = 0;
    m_cResult = RESULT_NONE;
    m_bClassUp = false;
    m_cSelectCol = m_cSelectRow = NO_SELECTION;
    m_nPointCount = 0;
    m_bEffectStopped = false;
    m_fSpineTime = 0;
    // An announcement of the old game must not continue into the new one.
    if (m_pSpineText)
        m_pSpineText->remove_from_parent();
    m_pSpineText = nullptr;
    m_cSpineStatus = SPINE_IDLE;
    // draw_gimul removes the old piece sprites after this, so a kept selection would point at a
    // removed one.
    m_pSelectGimul = nullptr;
    m_cCastlingWait = 0;
    m_bHeldMove = false;
    m_cHeldPromotion = NO_HELD_PROMOTION;
    m_pMoveMark->set_visible(false);
    hide_move_points();

    m_pChess->init_ready(ex_cPlayer1, ex_cPlayer2);

    // Two players share the screen and a replay is steered by its buttons, so both take input
    // whatever the turn. The other modes take it only if the bottom side has white.
    const bool bInput = ex_cPlayType == PLAY_TYPE_TWO_PLAYERS || ex_cPlayType == PLAY_TYPE_REPLAY ||
                        m_cTurn == ex_cPlayer1;
    set_input_enabled(bInput, bInput, bInput);
    // The ply count is 0 here, so with undo items in hand the button is disabled; it takes two
    // recorded plies to enable it.
    if (m_pUndoBtn)
        view_undo_btn();
}

// Rebuilds the sprites from the board instead of moving the old ones. Slots fill in board order
// from row 0, so an index says nothing about the piece; m_cType, m_cCol and m_cRow carry that.
void GameScene::draw_gimul()
{
    for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
        for (GimulSprite** ppSide : {m_pWhiteGimul, m_pBlackGimul}) {
            if (ppSide[i])
                ppSide[i]->remove_from_parent();
            ppSide[i] = nullptr;
        }
    }
    int whiteCount = 0;
    int blackCount = 0;
    for (int row = 0; row < chess::kBoardSize; ++row) {
        for (int col = 0; col < chess::kBoardSize; ++col) {
            const int type = m_pChess->get_type(row, col);
            // Null means the type has no picture to draw, and the square is skipped.
            const char* image = pieceImage(type);
            if (!image)
                continue;
            int& count = type < chess::kBlack ? whiteCount : blackCount;
            // Keeps the index inside the side's array; a piece beyond the limit gets no sprite.
            if (count >= GAME_PIECES_PER_SIDE)
                continue;
            auto sprite = GimulSprite::create(image);
            if (!sprite)
                continue;
            sprite->set_position(square_centre(row, col));
            sprite->m_cType = static_cast<std::int8_t>(type);
            sprite->m_cCol = static_cast<std::int8_t>(col);
            sprite->m_cRow = static_cast<std::int8_t>(row);
            // The count rises only once a sprite exists, so a failed create leaves no gap in the
            // array.
            side_sprites(type < chess::kBlack ? chess::kWhite : chess::kBlack)[count++] =
                add_child(std::move(sprite), Z_ITEM);
        }
    }
}
