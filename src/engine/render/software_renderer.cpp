// The offscreen backend: our own software rasteriser drawing into an
// SDL_Surface in memory, so no display is needed. SDL's software renderer
// draws the same, but its blits with blending and alpha modulation cost
// about ten times as much per pixel, which a screen with a full-size popup
// dimmer pays on every frame; here the common cases are a few integer
// operations.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct SurfaceDeleter {
    void operator()(SDL_Surface* pSurface) const { SDL_FreeSurface(pSurface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// x / 255, rounded, for x in 0..255 * 255.
inline std::uint32_t divide_by_255(std::uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A half-open range of pixel rows or columns.
struct Span {
    int first = 0;
    int end = 0;
};

// The pixels whose centres lie in [start, start + length), cut to `limit`.
Span pixels_covered(float start, float length, Span limit)
{
    return {std::max(limit.first, static_cast<int>(std::ceil(start - 0.5f))),
            std::min(limit.end, static_cast<int>(std::ceil(start + length - 0.5f)))};
}

// A texture's texels as 0xAARRGGBB words, straight alpha.
struct Texels {
    std::weak_ptr<const Texture> owner;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> vWords;
    bool bOpaque = false;
    // Set when every texel is the same (a dimmer): drawn as a plain fill.
    std::optional<std::uint32_t> uniform;
};

Texels convert(const Texture& texture)
{
    const Image& image = texture.image();
    Texels texels{texture.weak_from_this(), image.width(), image.height(), {}, texture.is_opaque(), std::nullopt};
    texels.vWords.resize(static_cast<std::size_t>(image.width()) * image.height());
    const std::uint8_t* pBytes = image.bytes().data();
    for (std::uint32_t& word : texels.vWords) {
        word = (std::uint32_t{pBytes[3]} << 24) | (std::uint32_t{pBytes[0]} << 16) | (std::uint32_t{pBytes[1]} << 8) |
               pBytes[2];
        pBytes += 4;
    }
    const auto& vWords = texels.vWords;
    if (!vWords.empty() && std::all_of(vWords.begin(), vWords.end(), [&](std::uint32_t w) { return w == vWords[0]; }))
        texels.uniform = vWords[0];
    return texels;
}

// Red and blue (or green alone) of two pixels, 16 bits apart, mixed as
// over * alpha + under * (255 - alpha), each lane divided by 255 and rounded.
// Exact at both ends: alpha 255 gives `over`, 0 gives `under`.
inline std::uint32_t mix_lanes(std::uint32_t over, std::uint32_t under, std::uint32_t alpha)
{
    const std::uint32_t x = over * alpha + under * (255 - alpha) + 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline std::uint32_t mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha)
{
    return 0xFF000000u | mix_lanes(over & 0x00FF00FFu, under & 0x00FF00FFu, alpha) |
           (mix_lanes((over >> 8) & 0xFFu, (under >> 8) & 0xFFu, alpha) << 8);
}

inline std::uint32_t tint(std::uint32_t texel, Color4 modulate)
{
    return (divide_by_255(((texel >> 16) & 0xFFu) * modulate.r) << 16) |
           (divide_by_255(((texel >> 8) & 0xFFu) * modulate.g) << 8) | divide_by_255((texel & 0xFFu) * modulate.b);
}

inline void blend_texel(std::uint32_t texel, std::uint32_t& pixel, Color4 modulate, bool bTinted)
{
    const std::uint32_t alpha = divide_by_255((texel >> 24) * modulate.a);
    pixel = mix(bTinted ? tint(texel, modulate) : texel, pixel, alpha);
}

// The pixel loops below have no branches and read contiguous memory, so the
// compiler turns them into vector code.

// Blends `count` texels, already gathered in row order, over the pixels.
template <bool bTinted>
void blend_row(const std::uint32_t* pTexels, std::uint32_t* pPixels, std::size_t count, Color4 modulate)
{
    for (std::size_t i = 0; i < count; ++i)
        blend_texel(pTexels[i], pPixels[i], modulate, bTinted);
}

// Blends one colour at one alpha over `count` pixels.
void fill_row(std::uint32_t* pPixels, std::size_t count, std::uint32_t color, std::uint32_t alpha)
{
    for (std::size_t i = 0; i < count; ++i)
        pPixels[i] = mix(color, pPixels[i], alpha);
}

class SoftwareRenderer : public Renderer {
public:
    SoftwareRenderer() : m_bEventsStarted(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {}
    ~SoftwareRenderer() override
    {
        if (m_bEventsStarted)
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // No window, but SDL's events turn SIGINT and SIGTERM into a quit.
    void poll_events(InputSink& sink) override
    {
        if (!m_bEventsStarted)
            return;
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0)
            sink.quit_requested();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    bool resize(int width, int height) override
    {
        if (width <= 0 || height <= 0)
            return false;
        SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!surface)
            return false;
        m_pSurface = std::move(surface);
        return true;
    }
    int output_width() const override { return m_pSurface->w; }
    int output_height() const override { return m_pSurface->h; }

    void begin_frame(Color4 clearColor) override
    {
        m_Clip.reset();
        const std::uint32_t word = 0xFF000000u | (clearColor.r << 16) | (clearColor.g << 8) | clearColor.b;
        for (int y = 0; y < m_pSurface->h; ++y)
            std::fill_n(row(y), m_pSurface->w, word);
    }

    void set_clip(const std::optional<PixelRect>& clip) override { m_Clip = clip; }

    void draw_texture(const TextureDraw& draw) override
    {
        const Texels& texels = texels_for(*draw.pTexture);
        if (draw.rotation != 0)
            draw_rotated(texels, draw);
        else
            draw_upright(texels, draw);
    }

    void fill_rect(const PixelRect& rect, Color4 color) override
    {
        fill(pixels_covered(rect.x, rect.width, horizontal_limit()), pixels_covered(rect.y, rect.height, vertical_limit()),
             (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b, color.a);
    }

    void end_frame() override
    {
        std::erase_if(m_mapTexels, [](const auto& item) { return item.second.owner.expired(); });
    }

    bool save_screenshot(const std::string& fullPath) override
    {
        return IMG_SavePNG(m_pSurface.get(), fullPath.c_str()) == 0;
    }

private:
    std::uint32_t* row(int y) const
    {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(m_pSurface->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * m_pSurface->pitch);
    }

    Span horizontal_limit() const
    {
        const Span frame{0, m_pSurface->w};
        return m_Clip ? intersect(frame, pixels_covered(m_Clip->x, m_Clip->width, frame)) : frame;
    }
    Span vertical_limit() const
    {
        const Span frame{0, m_pSurface->h};
        return m_Clip ? intersect(frame, pixels_covered(m_Clip->y, m_Clip->height, frame)) : frame;
    }
    static Span intersect(Span a, Span b) { return {std::max(a.first, b.first), std::min(a.end, b.end)}; }

    const Texels& texels_for(const Texture& texture)
    {
        auto found = m_mapTexels.find(texture.id());
        if (found == m_mapTexels.end())
            found = m_mapTexels.emplace(texture.id(), convert(texture)).first;
        return found->second;
    }

    void fill(Span columns, Span rows, std::uint32_t color, std::uint32_t alpha)
    {
        if (alpha == 0 || columns.first >= columns.end)
            return;
        for (int y = rows.first; y < rows.end; ++y)
            fill_row(row(y) + columns.first, static_cast<std::size_t>(columns.end - columns.first), color, alpha);
    }

    // Nearest texel for each pixel centre: the texel column of every pixel
    // of a row is worked out once per draw, and each row's texels are
    // gathered before they are blended.
    void draw_upright(const Texels& texels, const TextureDraw& draw)
    {
        const PixelRect& to = draw.destination;
        const Span columns = pixels_covered(to.x, to.width, horizontal_limit());
        const Span rows = pixels_covered(to.y, to.height, vertical_limit());
        if (columns.first >= columns.end || rows.first >= rows.end)
            return;
        const Color4 modulate = draw.modulate;
        if (texels.uniform) {
            fill(columns, rows, tint(*texels.uniform, modulate), divide_by_255((*texels.uniform >> 24) * modulate.a));
            return;
        }
        const auto count = static_cast<std::size_t>(columns.end - columns.first);
        m_vColumnTexels.resize(count);
        m_vRowTexels.resize(count);
        for (int x = columns.first; x < columns.end; ++x)
            m_vColumnTexels[x - columns.first] = texel_index(x + 0.5f, to.x, to.width, draw.source.origin.x,
                                                             draw.source.size.width, texels.width, draw.bFlipX);
        const bool bTinted = modulate.r != 255 || modulate.g != 255 || modulate.b != 255;
        const bool bCopy = texels.bOpaque && !bTinted && modulate.a == 255;
        for (int y = rows.first; y < rows.end; ++y) {
            const int texelRow = texel_index(y + 0.5f, to.y, to.height, draw.source.origin.y,
                                             draw.source.size.height, texels.height, draw.bFlipY);
            const std::uint32_t* pTexels = texels.vWords.data() + static_cast<std::size_t>(texelRow) * texels.width;
            std::uint32_t* pRow = row(y) + columns.first;
            std::uint32_t* pGathered = bCopy ? pRow : m_vRowTexels.data();
            for (std::size_t i = 0; i < count; ++i)
                pGathered[i] = pTexels[m_vColumnTexels[i]];
            if (bCopy)
                continue;
            if (bTinted)
                blend_row<true>(pGathered, pRow, count, modulate);
            else
                blend_row<false>(pGathered, pRow, count, modulate);
        }
    }

    // Every pixel of the turned rectangle's bounds is mapped back into the
    // unturned one.
    void draw_rotated(const Texels& texels, const TextureDraw& draw)
    {
        const PixelRect& to = draw.destination;
        const float centreX = to.x + to.width / 2;
        const float centreY = to.y + to.height / 2;
        const double radians = draw.rotation * kPi / 180;
        const auto cosine = static_cast<float>(std::cos(radians));
        const auto sine = static_cast<float>(std::sin(radians));
        const float reachX = (std::abs(to.width * cosine) + std::abs(to.height * sine)) / 2;
        const float reachY = (std::abs(to.width * sine) + std::abs(to.height * cosine)) / 2;
        const Span columns = pixels_covered(centreX - reachX, 2 * reachX, horizontal_limit());
        const Span rows = pixels_covered(centreY - reachY, 2 * reachY, vertical_limit());
        const bool bTinted = draw.modulate.r != 255 || draw.modulate.g != 255 || draw.modulate.b != 255;
        for (int y = rows.first; y < rows.end; ++y) {
            std::uint32_t* pRow = row(y);
            for (int x = columns.first; x < columns.end; ++x) {
                const float dx = x + 0.5f - centreX;
                const float dy = y + 0.5f - centreY;
                // Undo a clockwise turn (y grows downwards on the output).
                const float unturnedX = centreX + dx * cosine + dy * sine;
                const float unturnedY = centreY - dx * sine + dy * cosine;
                if (unturnedX < to.x || unturnedX >= to.x + to.width || unturnedY < to.y ||
                    unturnedY >= to.y + to.height)
                    continue;
                const int column = texel_index(unturnedX, to.x, to.width, draw.source.origin.x,
                                               draw.source.size.width, texels.width, draw.bFlipX);
                const int texelRow = texel_index(unturnedY, to.y, to.height, draw.source.origin.y,
                                                 draw.source.size.height, texels.height, draw.bFlipY);
                blend_texel(texels.vWords[static_cast<std::size_t>(texelRow) * texels.width + column], pRow[x],
                            draw.modulate, bTinted);
            }
        }
    }

    // The texel under output coordinate `at` along one axis of a draw.
    static int texel_index(float at, float destStart, float destLength, float sourceStart, float sourceLength,
                           int textureLength, bool bFlipped)
    {
        float fraction = (at - destStart) / destLength;
        if (bFlipped)
            fraction = 1 - fraction;
        const auto texel = static_cast<int>(std::floor(sourceStart + fraction * sourceLength));
        const int first = std::max(0, static_cast<int>(std::floor(sourceStart)));
        const int last = std::min(textureLength, static_cast<int>(std::ceil(sourceStart + sourceLength))) - 1;
        return std::clamp(texel, first, std::max(first, last));
    }

    SurfacePtr m_pSurface;
    std::optional<PixelRect> m_Clip;
    std::unordered_map<std::uint64_t, Texels> m_mapTexels;
    std::vector<int> m_vColumnTexels;
    std::vector<std::uint32_t> m_vRowTexels;
    bool m_bEventsStarted = false;
};

}  // namespace

std::unique_ptr<Renderer> create_offscreen_renderer(int width, int height)
{
    auto renderer = std::make_unique<SoftwareRenderer>();
    return renderer->resize(width, height) ? std::move(renderer) : nullptr;
}

}  // namespace engine
