/*
 * Builds the agreement board in one pass when the layer is created, then lets taps drive it. The
 * buttons share one handler, which branches on the button's tag: the two tick areas flip a flag
 * and its tick picture, the links go to AgreeManager, and OK is enabled only while both flags are
 * set. OK has AgreeManager store the agreement before the next screen is chosen; the back key ends
 * the application and stores nothing.
 */
#include "consent/agree_layer.h"

#include <algorithm>

#include "consent/agree_manager.h"
#include "consent/gdpr_manager.h"
#include "engine/core/director.h"
#include "ui/layout.h"
#include "ui/screen_flow.h"

namespace {

constexpr const char* BOARD_IMAGE = "agree/Board.png";
constexpr const char* INNER_PANEL_IMAGE = "agree/InBoard.png";
constexpr const char* SERVICE_LINE_IMAGE = "agree/CheckButton_Service.png";
constexpr const char* PRIVACY_LINE_IMAGE = "agree/CheckButton_Privacy.png";
constexpr const char* LINK_IMAGE = "agree/LinkButton.png";
constexpr const char* OK_IMAGE = "agree/OkButton.png";
constexpr const char* TICK_IMAGE = "agree/Check.png";
constexpr engine::Color3 OK_DISABLED_TINT{120, 120, 120};

constexpr int PANEL_Z_ORDER = 0;
constexpr int LINE_Z_ORDER = 1;
constexpr int MENU_Z_ORDER = 2;
constexpr int TICK_Z_ORDER = 3;

constexpr float INNER_PANEL_TOP_MARGIN = 15;
constexpr float SERVICE_LINE_RISE = 75;   // above the board's middle
constexpr float PRIVACY_LINE_DROP = 15;   // below it
constexpr engine::Size TICK_AREA_SIZE{200, 70};
constexpr float LINK_RIGHT_MARGIN = 20;
constexpr float TICK_INDENT = 30;
constexpr float OK_BOTTOM_MARGIN = 10;

}  // namespace

std::unique_ptr<engine::Scene> AgreeLayer::createScene()
{
    return makeScaledScreen(SCENE_NAME, create());
}

std::unique_ptr<AgreeLayer> AgreeLayer::create()
{
    std::unique_ptr<AgreeLayer> layer(new AgreeLayer());
    layer->init();
    return layer;
}

void AgreeLayer::init()
{
    const engine::Director& director = engine::director();
    m_VisibleSize = director.visible_size();
    m_VisibleOrigin = director.visible_origin();
    build_board();
    m_pKeyListener = add_back_key_listener([this] { on_back_key(); });
}

void AgreeLayer::build_board()
{
    const VisibleArea visible{m_VisibleOrigin, m_VisibleSize};
    engine::Sprite& board = *addImage(*this, BOARD_IMAGE, visible.centre());
    const engine::Size boardSize = board.content_size();
    // A picture without a size would divide by zero, so the scale is then left alone. The smaller
    // ratio keeps the entire board in view: a 600 by 900 board on a 1200 by 900 screen gets min(2,
    // 1) = 1.
    if (boardSize.width > 0 && boardSize.height > 0)
        board.set_scale(std::min(m_VisibleSize.width / boardSize.width, m_VisibleSize.height / boardSize.height));
    // The unscaled size, since the children below are placed in the board's own units and are
    // scaled along with it.
    const float bw = boardSize.width;
    const float bh = boardSize.height;

    addImage(board, INNER_PANEL_IMAGE, {bw / 2, bh - INNER_PANEL_TOP_MARGIN}, PANEL_Z_ORDER, ANCHOR_TOP_CENTRE);
    const float serviceY = bh / 2 + SERVICE_LINE_RISE;
    const float privacyY = bh / 2 - PRIVACY_LINE_DROP;
    const float cw = addImage(board, SERVICE_LINE_IMAGE, {bw / 2, serviceY}, LINE_Z_ORDER)->content_size().width;
    addImage(board, PRIVACY_LINE_IMAGE, {bw / 2, privacyY}, LINE_Z_ORDER);
    // The line pictures are centred, so their edges follow from the service line's width: with bw
    // 600 and cw 400 the left edge is 100, and the links end at 500 - 20 = 480.
    const float lineLeft = (bw - cw) / 2;
    const float linkRight = (bw + cw) / 2 - LINK_RIGHT_MARGIN;

    engine::ButtonGroup& menu = *board.add_child(engine::ButtonGroup::create(), MENU_Z_ORDER);
    const auto onTap = [this](engine::Button& button) { cb_button_touched(button); };
    for (const auto& [tag, y] : {std::pair{TAG_SERVICE_CHECK, serviceY}, std::pair{TAG_PRIVACY_CHECK, privacyY}}) {
        // A button without a picture, laid over the left end of the line. It has no texture to
        // take a size from, so the touch area must be set by hand; from y it reaches 35 up and 35
        // down.
        auto area = engine::Button::create_with_textures(nullptr);
        area->set_content_size(TICK_AREA_SIZE);
        area->set_tag(tag);
        area->set_anchor_point(ANCHOR_LEFT_MIDDLE);
        area->set_position(lineLeft, y);
        area->set_click_handler(onTap);
        menu.add_child(std::move(area));
    }
    menu.add_child(makeButton(TAG_SERVICE_LINK, LINK_IMAGE, {linkRight, serviceY}, ANCHOR_RIGHT_MIDDLE, onTap));
    menu.add_child(makeButton(TAG_PRIVACY_LINK, LINK_IMAGE, {linkRight, privacyY}, ANCHOR_RIGHT_MIDDLE, onTap));
    m_pOkBtn = menu.add_child(makeButton(TAG_OK, OK_IMAGE, {bw / 2, OK_BOTTOM_MARGIN}, ANCHOR_BOTTOM_CENTRE, onTap));
    m_pOkBtn->set_disabled_tint(OK_DISABLED_TINT);
    // Matches both flags starting false; from here on toggle keeps the button in step with them.
    m_pOkBtn->set_enabled(false);

    // The ticks hang on the board above the menu, not on the tick areas, so toggle can show and
    // hide them without touching the buttons.
    m_pServiceCheck = addImage(board, TICK_IMAGE, {lineLeft + TICK_INDENT, serviceY}, TICK_Z_ORDER);
    m_pPrivacyCheck = addImage(board, TICK_IMAGE, {lineLeft + TICK_INDENT, privacyY}, TICK_Z_ORDER);
    m_pServiceCheck->set_visible(false);
    m_pPrivacyCheck->set_visible(false);
}

void AgreeLayer::cb_button_touched(engine::Button& button)
{
    switch (button.tag()) {
    case TAG_SERVICE_CHECK:
        toggle(m_bServiceChecked, *m_pServiceCheck);
        return;
    case TAG_PRIVACY_CHECK:
        toggle(m_bPrivacyChecked, *m_pPrivacyCheck);
        return;
    case TAG_SERVICE_LINK:
        AgreeManager::getInstance()->click_service_policy();
        return;
    case TAG_PRIVACY_LINK:
        AgreeManager::getInstance()->click_personal_policy();
        return;
    case TAG_OK:
        agree();
        return;
    default:
        return;
    }
}

// bChecked must be one of the two member flags, as OK is worked out from the members after the
// flip. Unticking either line therefore disables OK again.
void AgreeLayer::toggle(bool& bChecked, engine::Sprite& tick)
{
    bChecked = !bChecked;
    tick.set_visible(bChecked);
    m_pOkBtn->set_enabled(m_bServiceChecked && m_bPrivacyChecked);
}

void AgreeLayer::agree()
{
    // OK and the back key are silenced first, so that neither a second tap nor a back press can
    // act once leaving has begun.
    m_pOkBtn->set_enabled(false);
    remove_listener(m_pKeyListener);
    m_pKeyListener = nullptr;
    // Flushes the settings on both of its paths, so the agreement is stored before the screen
    // changes.
    AgreeManager::getInstance()->cdn_data_save();
    // The answer was settled by an earlier GdprManager::checkGdprOn; a manager made by this very
    // call would say false and lead to the logo.
    replaceScreen(GdprManager::getInstance()->is_need_consent() ? ScreenId::Gdpr : ScreenId::Logo);
}

void AgreeLayer::on_back_key()
{
    remove_listener(m_pKeyListener);
    m_pKeyListener = nullptr;
    engine::director().end();
}
