#pragma once

#include "engine/core/geometry.h"

// Anchor points by name, as fractions of a node's size from its bottom-left
// corner (y up). Every screen and popup takes its anchors from here.

constexpr engine::Vec2 ANCHOR_CENTRE{0.5f, 0.5f};
constexpr engine::Vec2 ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
constexpr engine::Vec2 ANCHOR_BOTTOM_CENTRE{0.5f, 0.0f};
constexpr engine::Vec2 ANCHOR_LEFT_MIDDLE{0.0f, 0.5f};
constexpr engine::Vec2 ANCHOR_RIGHT_MIDDLE{1.0f, 0.5f};
constexpr engine::Vec2 ANCHOR_TOP_LEFT{0.0f, 1.0f};
constexpr engine::Vec2 ANCHOR_TOP_CENTRE{0.5f, 1.0f};
constexpr engine::Vec2 ANCHOR_TOP_RIGHT{1.0f, 1.0f};
