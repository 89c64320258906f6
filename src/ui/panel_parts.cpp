/*
 * Builds a black label, anchors and places it, then hands it to the panel; the returned pointer
 * does not own it.
 */
#include "ui/panel_parts.h"

#include <memory>
#include <utility>

engine::Label* addPanelText(engine::Node& panel, std::string_view text, std::string_view font, float size,
                            engine::Vec2 position, engine::Vec2 anchor, int zOrder)
{
    auto label = engine::Label::create(text, font, size, {}, engine::TextAlign::Center);
    label->set_color(engine::colors::kBlack);
    label->set_anchor_point(anchor);
    label->set_position(position);
    return panel.add_child(std::move(label), zOrder);
}
