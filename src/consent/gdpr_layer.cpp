/*
 * Shows a plain black layer at first and lets a short timer make the decision. Its first tick goes
 * straight to the logo when GdprManager needs no consent, and otherwise builds the board and
 * starts listening for the back key. Agreeing is stored through GdprManager before the logo
 * replaces the screen. Both ways out pass through leave_quietly, so no further input is taken
 * while leaving.
 */
#include "consent/gdpr_layer.h"

#include "bridge/host_calls.h"
#include "bridge/sound_helpers.h"
#include "consent/gdpr_board.h"
#include "consent/gdpr_manager.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "ui/layout.h"
#include "ui/screen_flow.h"

namespace {

constexpr engine::Color3 BACKGROUND{0, 0, 0};
constexpr std::uint8_t BACKGROUND_ALPHA = 255;
// The tag decides what build_board makes of an entry: GDPR_PICTURE gives a plain image, any other
// tag a button that reports it.
constexpr GdprBoardPart BOARD_PARTS[] = {
    {"gdpr/title_gdpr.webp", GDPR_TITLE_POSITION, GDPR_PICTURE},
    {"gdpr/content_gdpr.webp", GDPR_CONTENT_POSITION, GDPR_PICTURE},
    {"gdpr/bt_agree_a.webp", {338.5f, 120}, GDPR_TAG_AGREE},
    {GDPR_LEARN_MORE_IMAGE, GDPR_LEARN_MORE_POSITION, GDPR_TAG_LEARN_MORE},
};

}  // namespace

std::unique_ptr<engine::Scene> GdprLayer::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<GdprLayer> GdprLayer::create()
{
    std::unique_ptr<GdprLayer> layer(new GdprLayer());
    layer->init();
    return layer;
}

void GdprLayer::init()
{
    const engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();
    set_color(BACKGROUND);
    set_opacity(BACKGROUND_ALPHA);
    set_content_size(m_VisibleSize);
    // The decision waits for a tick because it may replace the screen, and during init the layer
    // has not yet been handed to a scene.
    m_nGdprTimer = schedule_repeat([this](float dt) { cb_GdprTimer(dt); }, CHECK_SECONDS);
}

void GdprLayer::cb_GdprTimer(float)
{
    // The timer repeats, so without this another board and key listener would be added every 0.05
    // seconds.
    cancel_timer(m_nGdprTimer);
    if (!GdprManager::getInstance()->is_need_consent()) {
        to_logo();
        return;
    }
    build_board();
    m_pKeyListener = add_back_key_listener([this] { on_back_key(); });
}

void GdprLayer::build_board()
{
    const VisibleArea visible{m_VisibleOrigin, m_VisibleSize};
    engine::Sprite& board = *addImage(*this, GDPR_BOARD_IMAGE, visible.centre());
    m_pMenu = board.add_child(engine::ButtonGroup::create());
    for (const GdprBoardPart& part : BOARD_PARTS) {
        if (part.tag == GDPR_PICTURE) {
            addImage(board, part.szImage, part.position);
            continue;
        }
        m_pMenu->add_child(makeButton(part.tag, part.szImage, part.position, ANCHOR_CENTRE,
                                      [this](engine::Button& button) { cb_button_touched(button); }));
    }
}

void GdprLayer::cb_button_touched(engine::Button& button)
{
    switch (button.tag()) {
    case GDPR_TAG_LEARN_MORE:
        // The board stays active, so the player can still agree after reading the page.
        GdprManager::getInstance()->goDetailView();
        return;
    case GDPR_TAG_AGREE:
        GdprManager::getInstance()->setAgree();
        to_logo();
        return;
    default:
        return;
    }
}

void GdprLayer::on_back_key()
{
    // Comes first, so that neither a second back press nor a tap on agree can act during the 0.1
    // seconds before the application ends.
    leave_quietly();
    doExit();
    releaseAllEffect();
    schedule_once([this](float dt) { cb_ExitTimer(dt); }, EXIT_SECONDS);
}

void GdprLayer::cb_ExitTimer(float)
{
    engine::director().end();
}

void GdprLayer::leave_quietly()
{
    // Both pointers are still null when the first tick goes directly to the logo.
    if (m_pMenu)
        m_pMenu->set_enabled(false);
    if (m_pKeyListener)
        remove_listener(m_pKeyListener);
    m_pKeyListener = nullptr;
}

void GdprLayer::to_logo()
{
    leave_quietly();
    replaceScreen(ScreenId::Logo);
}
