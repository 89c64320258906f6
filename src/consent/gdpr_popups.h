#pragma once

#include <memory>
#include <span>

#include "consent/gdpr_board.h"
#include "ui/base_popup.h"

// The two popups through which a player reviews or withdraws GDPR consent
// from the main menu's options. Both show the consent board over the common
// dimmer and report every tap to the menu.

// The board and its parts; kind 20 or 21.
class GdprPopup : public BasePopup {
protected:
    bool init_board(std::int8_t kind, std::span<const GdprBoardPart> parts);
};

// Kind 20: agree, disagree or learn more.
class GdprAgreePopup final : public GdprPopup {
public:
    static std::unique_ptr<GdprAgreePopup> createPopup();
    bool init() override;
};

// Kind 21: confirm the withdrawal (yes), go back (no), or learn more.
class GdprNoticePopup final : public GdprPopup {
public:
    static std::unique_ptr<GdprNoticePopup> createPopup();
    bool init() override;
};
