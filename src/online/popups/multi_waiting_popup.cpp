/*
 * Builds the waiting popup and keeps two things running on it while the search goes on: an endless
 * ribbon of flags and a timer that reveals the cancel button. The ribbon drives itself, since the
 * end of one flag's slide starts both its exit and the entry of the next. The timer adds up the
 * frame times it is given and ends once the button is visible, whether it showed the button itself
 * or a caller did.
 */
#include "online/popups/multi_waiting_popup.h"

#include "bridge/sound_helpers.h"
#include "engine/core/action.h"
#include "state/shared_state.h"
#include "state/tables.h"
#include "ui/layout.h"

namespace {

constexpr const char* PANEL_IMAGE = "popup/online/online_vs.webp";
constexpr const char* CANCEL_IMAGE = "popup/bt_no.webp";
constexpr int PANEL_Z_ORDER = 1;
constexpr int FLAG_WINDOW_Z_ORDER = 2;
// On the panel, from its centre.
constexpr engine::Vec2 PLAYER_FLAG_OFFSET{-155, 82};
constexpr float CANCEL_BUTTON_Y = 110;
// The opponent's window, from the centre of the visible area.
constexpr engine::Vec2 FLAG_WINDOW_OFFSET{150, 82};
constexpr engine::Size FLAG_WINDOW_SIZE{67, 46};
// A flag waits above the window, then slides one step down into it and one
// more out of it.
constexpr float FLAG_STEP = 47;
constexpr float FLAG_PAUSE_SECONDS = 0.2f;
constexpr float FLAG_SLIDE_SECONDS = 0.2f;
constexpr float WAIT_TIMER_SECONDS = 0.05f;
constexpr float CANCEL_AFTER_SECONDS = 10;

// One beat of the ribbon, 0.2 s of rest and 0.2 s of movement. Entry and exit both use it, so the
// leaving flag and the next one move in step, 47 apart.
engine::FiniteActionPtr pauseAndSlide()
{
    return engine::sequence(engine::delay(FLAG_PAUSE_SECONDS),
                            engine::move_by(FLAG_SLIDE_SECONDS, {0, -FLAG_STEP}));
}

}  // namespace

std::unique_ptr<MultiWaitingPopup> MultiWaitingPopup::createPopup()
{
    return build<MultiWaitingPopup>();
}

bool MultiWaitingPopup::init()
{
    if (!initPopup(POPUP_KIND_MULTI_WAITING))
        return false;
    const engine::Vec2 centre = visibleCentre();
    engine::Sprite& panel = *addImage(*this, PANEL_IMAGE, centre, PANEL_Z_ORDER);
    const engine::Size panelSize = panel.content_size();

    auto playerFlag = getNationSprite(ex_szPlayer1Flag);
    playerFlag->set_position(panelSize.width / 2 + PLAYER_FLAG_OFFSET.x, panelSize.height / 2 + PLAYER_FLAG_OFFSET.y);
    panel.add_child(std::move(playerFlag));

    const engine::Vec2 window{centre.x + FLAG_WINDOW_OFFSET.x, centre.y + FLAG_WINDOW_OFFSET.y};
    const engine::Rect windowRect{{window.x - FLAG_WINDOW_SIZE.width / 2, window.y - FLAG_WINDOW_SIZE.height / 2},
                                  FLAG_WINDOW_SIZE};
    // The clipping rectangle is centred on the same point where flags come to rest. It is 46 high
    // and a step is 47, so a flag of that height is hidden both before and after its pass.
    m_pFlagWindow = add_child(engine::ClippingNode::create(windowRect), FLAG_WINDOW_Z_ORDER);
    showFlag(0);

    addPopupButton(panel, CANCEL_IMAGE, CANCEL_TAG, {panelSize.width / 2, CANCEL_BUTTON_Y});
    // The button exists from the start but stays hidden; its visibility is also what the timer
    // reads to know whether it is done.
    m_pMenu->set_visible(false);
    m_WaitTimer = schedule_repeat([this](float dt) { cb_waitTimer(dt); }, WAIT_TIMER_SECONDS);
    return true;
}

void MultiWaitingPopup::setPopupBtnVisible(bool bVisible)
{
    if (m_pMenu)
        m_pMenu->set_visible(bVisible);
}

bool MultiWaitingPopup::isPopupBtnVisibled() const
{
    return m_pMenu && m_pMenu->is_visible();
}

void MultiWaitingPopup::showFlag(int index)
{
    const engine::Vec2 centre = visibleCentre();
    auto flag = getNationSprite(nationFlag(index));
    flag->set_tag(index);
    flag->set_position(centre.x + FLAG_WINDOW_OFFSET.x, centre.y + FLAG_WINDOW_OFFSET.y + FLAG_STEP);
    engine::Sprite* pFlag = m_pFlagWindow->add_child(std::move(flag));
    pFlag->run_action(engine::sequence(pauseAndSlide(),
                                       engine::call_func([this, pFlag, index] { flagArrived(*pFlag, index); })));
}

// Runs 0.4 s after the flag was added. The old flag removes itself after its exit, so flags don't
// pile up in the window, and the index wraps from the last flag to 0.
void MultiWaitingPopup::flagArrived(engine::Node& flag, int index)
{
    flag.run_action(engine::sequence(pauseAndSlide(), engine::remove_self()));
    showFlag((index + 1) % NATION_FLAG_COUNT);
}

void MultiWaitingPopup::cb_waitTimer(float dt)
{
    // Checked before counting, so a button shown early by a caller stops the timer on its next
    // tick.
    if (isPopupBtnVisibled()) {
        cancel_timer(m_WaitTimer);
        return;
    }
    m_fWaitSeconds += dt;
    if (m_fWaitSeconds > CANCEL_AFTER_SECONDS)
        setPopupBtnVisible(true);
}
