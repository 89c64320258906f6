#pragma once

#include "engine/core/geometry.h"

// The consent board shared by the consent screen and the menu's two GDPR
// popups: one image with pictures and buttons placed from its bottom-left
// corner.

constexpr const char* GDPR_BOARD_IMAGE = "gdpr/board.webp";
constexpr engine::Vec2 GDPR_TITLE_POSITION{338.5f, 605};
constexpr engine::Vec2 GDPR_CONTENT_POSITION{338.5f, 430};
constexpr engine::Vec2 GDPR_LEARN_MORE_POSITION{562, 290};
constexpr const char* GDPR_LEARN_MORE_IMAGE = "gdpr/learnmore.webp";

// Button tags of the board (the notice popup answers with the common yes 0
// and no 1 instead of agree and disagree).
constexpr int GDPR_TAG_AGREE = 97;
constexpr int GDPR_TAG_DISAGREE = 98;
constexpr int GDPR_TAG_LEARN_MORE = 99;

// One picture or button on the board.
struct GdprBoardPart {
    const char* szImage;
    engine::Vec2 position;
    int tag;  // of a button; GDPR_PICTURE for a picture
};
constexpr int GDPR_PICTURE = -1;
