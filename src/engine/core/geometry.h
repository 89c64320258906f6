#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Plain values shared by every node. Positions and sizes are in design units:
// the 720 x 1280 portrait area, origin bottom-left, y up.
namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(Size, Size) = default;
};

struct Rect {
    Vec2 origin;
    Size size;

    float min_x() const { return origin.x; }
    float min_y() const { return origin.y; }
    float max_x() const { return origin.x + size.width; }
    float max_y() const { return origin.y + size.height; }
    bool is_empty() const { return size.width <= 0 || size.height <= 0; }
    // Edges count as inside.
    bool contains(Vec2 p) const { return p.x >= min_x() && p.x <= max_x() && p.y >= min_y() && p.y <= max_y(); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color3 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;

    friend bool operator==(Color3, Color3) = default;
};

struct Color4 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    friend bool operator==(Color4, Color4) = default;
};

namespace colors {
inline constexpr Color3 kWhite{255, 255, 255};
inline constexpr Color3 kBlack{0, 0, 0};
// The standard grey that tints a pressed button.
inline constexpr Color3 kGrey{166, 166, 166};
}  // namespace colors

// Multiplies two colours channel by channel (255 is one).
inline Color3 modulate(Color3 a, Color3 b)
{
    auto channel = [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(x * y / 255); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Maps one space into another: scale, then translate. Nodes never rotate, so
// this is exact and always axis-aligned.
struct Transform {
    float scale_x = 1;
    float scale_y = 1;
    float offset_x = 0;
    float offset_y = 0;

    Vec2 apply(Vec2 p) const { return {p.x * scale_x + offset_x, p.y * scale_y + offset_y}; }
    // The inverse mapping; a zero scale maps everything onto the offset.
    Vec2 apply_inverse(Vec2 p) const
    {
        auto undo = [](float v, float scale, float offset) { return scale == 0 ? 0 : (v - offset) / scale; };
        return {undo(p.x, scale_x, offset_x), undo(p.y, scale_y, offset_y)};
    }
    // The rectangle's image, normalised to a positive size even under a
    // negative scale.
    Rect apply(const Rect& r) const
    {
        const Vec2 a = apply(r.origin);
        const Vec2 b = apply(Vec2{r.max_x(), r.max_y()});
        return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
    }
    // This mapping followed by `outer`.
    Transform then(const Transform& outer) const
    {
        return {scale_x * outer.scale_x, scale_y * outer.scale_y, offset_x * outer.scale_x + outer.offset_x,
                offset_y * outer.scale_y + outer.offset_y};
    }
};

}  // namespace engine
