#include "engine/render/frame_record.h"

#include <algorithm>

#include "engine/render/texture.h"

namespace engine {

void FrameRecord::begin_frame(Color4 clearColor)
{
    m_vCommands.clear();
    m_vCommands.push_back({Kind::Clear, {}, 0, std::nullopt, clearColor});
}

void FrameRecord::set_clip(const std::optional<PixelRect>& clip)
{
    m_vCommands.push_back({Kind::Clip, {}, 0, clip, {}});
}

void FrameRecord::draw_texture(const TextureDraw& draw)
{
    // The id is copied while the texture is at hand, so comparing records never follows a pointer.
    // A null texture is recorded with id 0.
    m_vCommands.push_back({Kind::Texture, draw, draw.pTexture ? draw.pTexture->id() : 0, std::nullopt, {}});
}

void FrameRecord::fill_rect(const PixelRect& rect, Color4 color)
{
    m_vCommands.push_back({Kind::Fill, {}, 0, rect, color});
}

void FrameRecord::replay(Renderer& output) const
{
    for (const Command& command : m_vCommands) {
        switch (command.eKind) {
        case Kind::Clear:
            output.begin_frame(command.color);
            break;
        case Kind::Clip:
            output.set_clip(command.area);
            break;
        case Kind::Texture:
            output.draw_texture(command.draw);
            break;
        case Kind::Fill:
            output.fill_rect(*command.area, command.color);
            break;
        }
    }
    // The recorder's own end_frame stores nothing, so the closing call is made here.
    output.end_frame();
}

bool FrameRecord::Command::looks_like(const Command& other) const
{
    if (eKind != other.eKind || area != other.area || color != other.color)
        return false;
    if (eKind != Kind::Texture)
        return true;
    const TextureDraw& a = draw;
    const TextureDraw& b = other.draw;
    return nTextureId == other.nTextureId && a.source == b.source && a.destination == b.destination &&
           a.modulate == b.modulate && a.rotation == b.rotation && a.bFlipX == b.bFlipX && a.bFlipY == b.bFlipY;
}

bool FrameRecord::looks_like(const FrameRecord& other) const
{
    return m_nWidth == other.m_nWidth && m_nHeight == other.m_nHeight &&
           std::equal(m_vCommands.begin(), m_vCommands.end(), other.m_vCommands.begin(), other.m_vCommands.end(),
                      [](const Command& a, const Command& b) { return a.looks_like(b); });
}

}  // namespace engine
