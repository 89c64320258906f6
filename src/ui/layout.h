#pragma once

#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/render/sprite.h"
#include "ui/anchors.h"

// Placing the menu screens' content on the visible area, and the images and
// words that differ by language.


// A point of the visible area: a fraction of its size from its origin plus an
// offset in design units, e.g. {0.5, 0.5, 0, -60} is 60 below the centre.
struct ScreenPoint {
    float fx = 0;
    float fy = 0;
    float dx = 0;
    float dy = 0;
};

// The visible area a screen read when it was built.
struct VisibleArea {
    engine::Vec2 origin;
    engine::Size size;

    engine::Vec2 at(const ScreenPoint& point) const
    {
        return {origin.x + point.fx * size.width + point.dx, origin.y + point.fy * size.height + point.dy};
    }
    engine::Vec2 centre() const { return at({0.5f, 0.5f, 0, 0}); }
};

// A sprite of `imagePath` added to `parent` at `position` by `anchor`.
engine::Sprite* addImage(engine::Node& parent, std::string_view imagePath, engine::Vec2 position, int zOrder = 0,
                         engine::Vec2 anchor = ANCHOR_CENTRE);

// A button of `imagePath` with `tag`, placed at `position` by `anchor`.
std::unique_ptr<engine::Button> makeButton(int tag, std::string_view imagePath, engine::Vec2 position,
                                           engine::Vec2 anchor, engine::Button::ClickHandler onClick);

// The game's one skeletal animation file: titles, cursors, announcements and
// result pictures are its named animations.
constexpr const char* ANIMATION_JSON = "ani/chess.json";
constexpr const char* ANIMATION_ATLAS = "ani/chess.atlas";

// One text or asset path per image set: Korean, Japanese and English (the
// last for every language but Korean and Japanese).
struct ImageSetChoice {
    const char* szKorean;
    const char* szJapanese;
    const char* szEnglish;
};

// The choice for the current language.
const char* forCurrentImageSet(const ImageSetChoice& choice);
