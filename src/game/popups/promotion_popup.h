#pragma once

#include <cstdint>
#include <memory>

#include "ui/base_popup.h"

// The choice of a promoted pawn's new piece (kind 14): queen, rook, bishop
// and knight buttons in the promoting side's colour. Every button goes to
// the game screen.
class PromotionPopup : public BasePopup {
public:
    static std::unique_ptr<PromotionPopup> createPopup();

    bool init() override;
    // Builds the panel for `colour` (0 white, anything else black). The panel
    // is built once; later calls change nothing.
    void set_currentPlayer(std::int8_t colour);

private:
    engine::Sprite* m_pPanel = nullptr;
};
