#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// The draw calls of one frame, kept so that a frame that would look exactly
// like the one on screen is neither drawn nor shown again. Recording costs a
// walk of the tree; drawing and showing are what a still screen saves.
class FrameRecord final : public Renderer {
public:
    // Records for an output of `output`'s size.
    explicit FrameRecord(const Renderer& output) : m_nWidth(output.output_width()), m_nHeight(output.output_height())
    {
    }

    int output_width() const override { return m_nWidth; }
    int output_height() const override { return m_nHeight; }
    bool resize(int, int) override { return false; }
    void begin_frame(Color4 clearColor) override;
    void set_clip(const std::optional<PixelRect>& clip) override;
    void draw_texture(const TextureDraw& draw) override;
    void fill_rect(const PixelRect& rect, Color4 color) override;
    void end_frame() override {}
    bool save_screenshot(const std::string&) override { return false; }

    // Draws the recorded frame on `output` and shows it. The textures drawn
    // must still exist: replay in the frame that recorded.
    void replay(Renderer& output) const;

    // Same size, same calls with the same textures (by identity, not address).
    bool looks_like(const FrameRecord& other) const;

private:
    enum class Kind { Clear, Clip, Texture, Fill };
    struct Command {
        Kind eKind = Kind::Clear;
        TextureDraw draw;                // Texture
        std::uint64_t nTextureId = 0;    // Texture
        std::optional<PixelRect> area;   // Clip (nullopt: everywhere), Fill
        Color4 color;                    // Clear, Fill

        bool looks_like(const Command& other) const;
    };

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<Command> m_vCommands;
};

}  // namespace engine
