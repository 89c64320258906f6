#pragma once

#include <memory>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"

// The pieces the popups put on their panels besides buttons and the
// message: titles, pictures and plain black texts. Header-only, so the class
// and record popups outside this library share them too.

inline constexpr engine::Vec2 PANEL_PART_CENTRE{0.5f, 0.5f};
inline constexpr engine::Vec2 PANEL_PART_TOP_CENTRE{0.5f, 1.0f};

// The image at `position` on `panel` by `anchor`.
inline engine::Sprite* addPanelImage(engine::Node& panel, std::string_view image, engine::Vec2 position,
                                     engine::Vec2 anchor = PANEL_PART_CENTRE, int zOrder = 0)
{
    auto sprite = engine::Sprite::create(image);
    sprite->set_anchor_point(anchor);
    sprite->set_position(position);
    return panel.add_child(std::move(sprite), zOrder);
}

// Black `text` in `font` at `size`, at `position` on `panel` by `anchor`;
// line breaks are centred.
inline engine::Label* addPanelText(engine::Node& panel, std::string_view text, std::string_view font, float size,
                                   engine::Vec2 position, engine::Vec2 anchor = PANEL_PART_CENTRE, int zOrder = 0)
{
    auto label = engine::Label::create(text, font, size, {}, engine::TextAlign::Center);
    label->set_color(engine::colors::kBlack);
    label->set_anchor_point(anchor);
    label->set_position(position);
    return panel.add_child(std::move(label), zOrder);
}
