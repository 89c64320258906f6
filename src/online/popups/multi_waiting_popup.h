#pragma once

#include <memory>

#include "engine/core/clipping_node.h"
#include "ui/base_popup.h"

// Shown from the online button until the game screen opens: the player's
// flag against a window of cycling flags, and a cancel button that appears
// once the search may be abandoned (after 10 s, or when the connection says
// so).
class MultiWaitingPopup : public BasePopup {
public:
    static constexpr int CANCEL_TAG = POPUP_TAG_CLOSE;

    static std::unique_ptr<MultiWaitingPopup> createPopup();

    bool init() override;

    // The cancel button
    void setPopupBtnVisible(bool bVisible);
    // False when the popup has no button group.
    bool isPopupBtnVisibled() const;

private:
    // Slides flag `index` into the window; once in, it slides out and the
    // next one follows.
    void showFlag(int index);
    void flagArrived(engine::Node& flag, int index);
    void cb_waitTimer(float dt);

    engine::ClippingNode* m_pFlagWindow = nullptr;
    float m_fWaitSeconds = 0;
    engine::TimerId m_WaitTimer = 0;
};
