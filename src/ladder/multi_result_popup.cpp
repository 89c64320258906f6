/*
 * Shows the result of an online game with the player's place on the class ladder, and gives a
 * limited time to answer. setResult builds the panel and starts a timer; from then on update
 * shortens the time bar and calls the time-out function when the time is used up. The class block
 * is read from the ladder's shared state while the panel is built, so it shows the new class only
 * if the game was booked before. A promotion plays two animations in turn, linked by the static
 * flag m_bUpgrade1AniDone.
 */
#include "ladder/multi_result_popup.h"

#include <string>
#include <utility>

#include "engine/render/skeleton.h"
#include "ladder/class_ladder.h"
#include "ladder/class_progress.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/layout.h"
#include "ui/panel_parts.h"

namespace {

constexpr const char* PANEL_IMAGE = "popup/result/result_popup.webp";
constexpr const char* WIN_BAR_IMAGE = "popup/result/result_bar_win.webp";
constexpr const char* LOSE_BAR_IMAGE = "popup/result/result_bar_lose.webp";
constexpr const char* DRAW_BAR_IMAGE = "popup/result/result_bar_draw.webp";
constexpr const char* CLASS_PICTURE = "popup/result/result_class.webp";
constexpr const char* TIME_BAR_IMAGE = "game/ingame_timegage_red.webp";
constexpr const char* CLOSE_IMAGE = "popup/close.webp";
constexpr ImageSetChoice SAVE_IMAGE{"popup/result/kr/result_bt_save.webp", "popup/result/jp/result_bt_save.webp",
                                    "popup/result/en/result_bt_save.webp"};
constexpr ImageSetChoice REMATCH_IMAGE{"popup/result/kr/result_bt_rematch.webp",
                                       "popup/result/jp/result_bt_rematch.webp",
                                       "popup/result/en/result_bt_rematch.webp"};

constexpr const char* WIN_ANIMATION = "result_win";
constexpr const char* LOSE_ANIMATION = "result_lose";
constexpr const char* DRAW_ANIMATION = "result_draw";
constexpr const char* UPGRADE1_ANIMATION = "result_upgrade1";
constexpr const char* UPGRADE2_ANIMATION = "result_upgrade2";
constexpr float ANIMATION_SCALE = 1.0f;
constexpr int ANIMATION_TRACK = 0;

constexpr int PANEL_Z_ORDER = 1;
// On the panel: the animations and filled marks above the rest, the
// promotion on top of everything.
constexpr int ABOVE_Z_ORDER = 1;
constexpr int UPGRADE_Z_ORDER = 3;

// Distances on the panel: drops from its top edge, heights from its middle.
constexpr float BAR_DROP = 40;
constexpr float WIN_LOSE_ANIMATION_DROP = 100;
constexpr float DRAW_ANIMATION_DROP = 130;
constexpr float CLASS_PICTURE_Y = -20;
constexpr float TIME_BAR_Y = -180;
// The time bar's full width; update cuts the shown part down from it.
constexpr float TIME_BAR_WIDTH = 720;
constexpr float TIME_BAR_HEIGHT = 13;
constexpr float BUTTON_Y = -280;
constexpr float SAVE_X = -175;
constexpr float REMATCH_X = 175;
constexpr float CLOSE_INSET_X = 60;
constexpr float CLOSE_DROP = 10;

// The class block: Class 1 with its win points, or a class with both sides.
constexpr float TOP_BADGE_Y = 62;
constexpr float TOP_EMBLEM_Y = -6;
constexpr float TOP_NAME_Y = -72;
constexpr float GAUGE_Y = -100;
constexpr float WIN_POINT_Y = -95;
// Counted from the panel's left edge, not from its middle. With 16 units between dots, the
// thirtieth is at 159 + 16 × 29 = 623.
constexpr float FIRST_WIN_POINT_X = 159;
constexpr float BADGE_Y = 47;
constexpr float EMBLEM_Y = -26;
constexpr float NAME_Y = -95;
constexpr float SIDE_BADGE_Y = 34;
constexpr float SIDE_NAME_Y = -84;

struct ResultLook {
    const char* szBarImage;
    const char* szAnimation;
    float animationDrop;
};

// A code that is neither a win nor a loss gets the draw look, which matches bookClassResult
// booking such a code as a draw.
ResultLook lookOf(int code)
{
    if (isWinResult(code))
        return {WIN_BAR_IMAGE, WIN_ANIMATION, WIN_LOSE_ANIMATION_DROP};
    if (isLossResult(code))
        return {LOSE_BAR_IMAGE, LOSE_ANIMATION, WIN_LOSE_ANIMATION_DROP};
    return {DRAW_BAR_IMAGE, DRAW_ANIMATION, DRAW_ANIMATION_DROP};
}

// `scale` shrinks the emblem only; the name keeps its text size. `nameY` is a height on the panel,
// not a distance from the emblem.
void addEmblem(engine::Node& panel, int classNumber, engine::Vec2 position, float nameY, float scale = 1)
{
    addImage(panel, classEmblemImage(classNumber), position)->set_scale(scale);
    addPanelText(panel, classNameText(classNumber), CLASS_TEXT_FONT, CLASS_TEXT_SIZE, {position.x, nameY});
}

}  // namespace

// Static so that the first animation's completion handler can set it without capturing the popup.
// All instances share it, which is why setResult clears it.
bool MultiResultPopup::m_bUpgrade1AniDone = false;

std::unique_ptr<MultiResultPopup> MultiResultPopup::createPopup()
{
    return build<MultiResultPopup>();
}

// NO_GIBO_SLOT stays in m_cGiboSlot unless findGiboSlot finds a free slot later.
bool MultiResultPopup::init()
{
    m_fElapsed = 0;
    m_cGiboSlot = NO_GIBO_SLOT;
    return initPopup(POPUP_KIND_MULTI_RESULT);
}

void MultiResultPopup::setResult(std::function<void()> onTimeOut, int code, bool bPromoted)
{
    if (m_pPanel)
        return;
    m_fnTimeOut = std::move(onTimeOut);
    // A flag left over from an earlier popup would make the first update start the second
    // promotion animation on its own.
    m_bUpgrade1AniDone = false;
    m_pPanel = addImage(*this, PANEL_IMAGE, visibleCentre(), PANEL_Z_ORDER);
    m_PanelSize = m_pPanel->content_size();
    const auto [w, h] = m_PanelSize;
    const ResultLook look = lookOf(code);

    addImage(*m_pPanel, look.szBarImage, {w / 2, h - BAR_DROP}, 0, ANCHOR_TOP_CENTRE);
    addImage(*m_pPanel, CLASS_PICTURE, {w / 2, h / 2 + CLASS_PICTURE_Y});
    // Anchored at its left end, so the bar keeps its place at the panel's edge and shortens from
    // the right.
    m_pTimeBar = addImage(*m_pPanel, TIME_BAR_IMAGE, {0, h / 2 + TIME_BAR_Y}, 0, ANCHOR_LEFT_MIDDLE);

    auto animation = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS, ANIMATION_SCALE);
    animation->set_position(w / 2, h - look.animationDrop);
    animation->set_animation(ANIMATION_TRACK, look.szAnimation, true);
    m_pPanel->add_child(std::move(animation), ABOVE_Z_ORDER);

    // The order matters: addClassBlock sets m_nClass, which playUpgrade needs, and addButtons sets
    // m_pSaveBtn, which findGiboSlot may disable.
    addClassBlock();
    addButtons();
    findGiboSlot();
    if (bPromoted)
        playUpgrade(UPGRADE1_ANIMATION, [] { m_bUpgrade1AniDone = true; });
    // Started last, when the time bar that update changes exists.
    m_UpdateTimer = schedule_update([this](float dt) { update(dt); });
}

void MultiResultPopup::addClassBlock()
{
    const ClassProgress progress = classProgress();
    // Kept for playUpgrade, which has to know which of the two layouts was drawn.
    m_nClass = progress.nClass;
    const float middleX = m_PanelSize.width / 2;
    const float middleY = m_PanelSize.height / 2;
    // Class 1 has no sides to move between, so it gets the gauge with one dot for each win point.
    // Three points put dots at x 159, 175 and 191.
    if (progress.nClass == CLASS_TOP) {
        addImage(*m_pPanel, CLASS_NOW_IMAGE, {middleX, middleY + TOP_BADGE_Y});
        addEmblem(*m_pPanel, progress.nClass, {middleX, middleY + TOP_EMBLEM_Y}, middleY + TOP_NAME_Y);
        addImage(*m_pPanel, WIN_POINT_GAUGE_IMAGE, {middleX, middleY + GAUGE_Y});
        for (int point = 0; point < progress.nWinPoints; ++point) {
            const float x = FIRST_WIN_POINT_X + WIN_POINT_DOT_SPACING * point;
            addImage(*m_pPanel, WIN_POINT_DOT_IMAGE, {x, middleY + WIN_POINT_Y}, ABOVE_Z_ORDER);
        }
        return;
    }
    // A damaged class shows no emblem at all rather than a wrong one.
    if (progress.nClass == 0)
        return;
    addImage(*m_pPanel, CLASS_NOW_IMAGE, {middleX, middleY + BADGE_Y});
    addEmblem(*m_pPanel, progress.nClass, {middleX, middleY + EMBLEM_Y}, middleY + NAME_Y);
    // The table's member pointers let one loop draw both sides. For Class 5 the left side reads
    // nLowerClass, 6, and the right side nUpperClass, 4.
    for (const ClassSide& side : CLASS_SIDES) {
        const float sideX = middleX + side.fOffsetX;
        const float arrowY = middleY + EMBLEM_Y;
        addImage(*m_pPanel, side.szBadgeImage, {sideX, middleY + SIDE_BADGE_Y});
        addEmblem(*m_pPanel, progress.*side.pClass, {sideX, arrowY}, middleY + SIDE_NAME_Y, CLASS_SIDE_EMBLEM_SCALE);
        for (int arrow = 0; arrow < CLASS_ARROWS_PER_SIDE; ++arrow)
            addImage(*m_pPanel, side.szEmptyArrowImage, {middleX + side.arrowOffset(arrow), arrowY});
        // Filled arrows lie over the empty ones at the same places. With two wins, arrows 0 and 1
        // are covered and blink, and arrow 2 stays empty.
        for (int arrow = 0; arrow < progress.*side.pFilledArrows; ++arrow) {
            const engine::Vec2 position{middleX + side.arrowOffset(arrow), arrowY};
            addImage(*m_pPanel, side.szFilledArrowImage, position, ABOVE_Z_ORDER)->run_action(makeArrowBlink());
        }
    }
}

void MultiResultPopup::addButtons()
{
    const auto [w, h] = m_PanelSize;
    // The save and rematch buttons are remembered because they can be disabled later; the close
    // button stays enabled.
    m_pSaveBtn = addPopupButton(*m_pPanel, forCurrentImageSet(SAVE_IMAGE), SAVE_TAG, {w / 2 + SAVE_X, h / 2 + BUTTON_Y});
    m_pRematchBtn =
        addPopupButton(*m_pPanel, forCurrentImageSet(REMATCH_IMAGE), REMATCH_TAG, {w / 2 + REMATCH_X, h / 2 + BUTTON_Y});
    addPopupButton(*m_pPanel, CLOSE_IMAGE, POPUP_TAG_CLOSE, {w - CLOSE_INSET_X, h - CLOSE_DROP});
}

// Takes the lowest free record slot. When all are used, the slot stays NO_GIBO_SLOT and saving is
// switched off.
void MultiResultPopup::findGiboSlot()
{
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot) {
        if (!isGiboSlotUsed(slot)) {
            m_cGiboSlot = static_cast<std::uint8_t>(slot);
            return;
        }
    }
    m_pSaveBtn->set_enabled(false);
}

// Plays `animation` once over the player's class emblem, then calls `onDone`, if there is one, and
// removes the animation from the panel.
void MultiResultPopup::playUpgrade(const char* animation, std::function<void()> onDone)
{
    // The emblem sits 6 below the panel's middle for Class 1 and 26 below it for other classes.
    const float emblemY = m_nClass == CLASS_TOP ? TOP_EMBLEM_Y : EMBLEM_Y;
    auto player = engine::SkeletonAnimation::create(ANIMATION_JSON, ANIMATION_ATLAS, ANIMATION_SCALE);
    player->set_position(m_PanelSize.width / 2, m_PanelSize.height / 2 + emblemY);
    player->set_animation(ANIMATION_TRACK, animation, false);
    engine::SkeletonAnimation* pPlayer = m_pPanel->add_child(std::move(player), UPGRADE_Z_ORDER);
    pPlayer->set_completion_handler([pPlayer, onDone = std::move(onDone)](const std::string&) {
        if (onDone)
            onDone();
        // Comes last because removing the animation can destroy it together with this handler and
        // its captures.
        pPlayer->remove_from_parent();
    });
}

void MultiResultPopup::update(float dt)
{
    // Under another popup the countdown and the promotion wait.
    if (!isPopupBtnEnabled())
        return;
    m_fElapsed += dt;
    if (m_fElapsed >= COUNTDOWN_SECONDS) {
        // The timer is cancelled before the call, so the time-out is reported once. Nothing is
        // touched after the call, since the function may close the popup.
        stopCountdown();
        if (m_fnTimeOut)
            m_fnTimeOut();
        return;
    }
    // The width follows the share of time left: halfway through the countdown it is 0.5 × 720 =
    // 360.
    const float width = (COUNTDOWN_SECONDS - m_fElapsed) / COUNTDOWN_SECONDS * TIME_BAR_WIDTH;
    m_pTimeBar->set_texture_rect({{0, 0}, {width, TIME_BAR_HEIGHT}});
    // The second animation starts here, outside the first one's completion handler, and clearing
    // the flag keeps it from starting again on the next update. It gets no `onDone`, so the chain
    // ends with it.
    if (m_bUpgrade1AniDone) {
        m_bUpgrade1AniDone = false;
        playUpgrade(UPGRADE2_ANIMATION);
    }
}

// Also ends the wait for the second promotion animation, as update does not run any more.
void MultiResultPopup::stopCountdown()
{
    cancel_timer(m_UpdateTimer);
}

// Takes away the rematch only; saving and closing still work. The check covers a call made before
// the buttons are built.
void MultiResultPopup::setExceptionProc()
{
    if (m_pRematchBtn)
        m_pRematchBtn->set_enabled(false);
}

void MultiResultPopup::cb_popupmenu_touched(engine::Button& button)
{
    switch (button.tag()) {
    case POPUP_TAG_CLOSE:
    // Once the player has answered, the time-out must not fire as well, so the countdown stops
    // before the tag is passed on.
    case REMATCH_TAG:
        stopCountdown();
        break;
    // Saving is not an answer to the popup, so the countdown goes on.
    case SAVE_TAG:
        // One record per game.
        button.set_enabled(false);
        break;
    default:
        break;
    }
    BasePopup::cb_popupmenu_touched(button);
}
