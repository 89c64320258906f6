#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/render/sprite.h"

// A piece on the game board: a sprite that knows its piece type and square.
// A captured piece's sprite stays in its array, hidden, off the board (-1).
class GimulSprite : public engine::Sprite {
public:
    static constexpr std::int8_t OFF_BOARD = -1;

    // Null when the image cannot be loaded.
    static std::unique_ptr<GimulSprite> create(std::string_view imagePath);
    static std::unique_ptr<GimulSprite> createWithTexture(engine::TexturePtr texture);

    std::string_view kind() const override { return "GimulSprite"; }

    bool isOnSquare(int row, int col) const { return m_cRow == row && m_cCol == col; }

    std::int8_t m_cType = OFF_BOARD;
    std::int8_t m_cCol = OFF_BOARD;
    std::int8_t m_cRow = OFF_BOARD;
};
