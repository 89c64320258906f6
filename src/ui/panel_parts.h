#pragma once

#include <string_view>

#include "engine/core/node.h"
#include "engine/render/label.h"
#include "ui/anchors.h"

// The plain black texts popups put on their panels besides buttons and the
// message (pictures go on with addImage of ui/layout.h).

// Black `text` in `font` at `size`, at `position` on `panel` by `anchor`;
// line breaks are centred.
engine::Label* addPanelText(engine::Node& panel, std::string_view text, std::string_view font, float size,
                            engine::Vec2 position, engine::Vec2 anchor = ANCHOR_CENTRE, int zOrder = 0);
