#include "engine/render/image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/services/files.h"

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* pSurface) const { SDL_FreeSurface(pSurface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

void init_image_formats()
{
    // A function-local static is initialised once, so the codecs are set up on the first load or
    // save and later calls pass straight through.
    static const bool bInitialised = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_WEBP);
        return true;
    }();
    (void)bInitialised;
}

// No image file we decode comes near this; a longer one is not read at all.
constexpr std::size_t kMaxImageFileBytes = 64 * 1024 * 1024;

// A PNG opens with its signature and then its IHDR chunk: length, type,
// and the width and height as big-endian 32-bit numbers.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kPngHeaderChunk = "IHDR";
constexpr std::size_t kPngChunkTypeOffset = 12;
constexpr std::size_t kPngWidthOffset = 16;
constexpr std::size_t kPngHeaderBytes = 24;
constexpr std::uint32_t kPngMaxDimension = 0x7fffffff;

std::uint32_t big_endian_32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

std::optional<ImageHeader> read_png_header(std::string_view bytes)
{
    if (bytes.size() < kPngHeaderBytes || !bytes.starts_with(kPngSignature) ||
        bytes.substr(kPngChunkTypeOffset, kPngHeaderChunk.size()) != kPngHeaderChunk)
        return std::nullopt;
    const std::uint32_t width = big_endian_32(bytes, kPngWidthOffset);
    const std::uint32_t height = big_endian_32(bytes, kPngWidthOffset + 4);
    if (width == 0 || height == 0 || width > kPngMaxDimension || height > kPngMaxDimension)
        return std::nullopt;
    return ImageHeader{ImageFormat::Png, static_cast<int>(width), static_cast<int>(height)};
}

// A WebP file is a RIFF container of form "WEBP"; libwebp reads the size
// from whichever of its three headers the file has, exactly as its decoder
// will (it would also take a bare bitstream, which no file of ours is).
constexpr std::string_view kRiffTag = "RIFF";
constexpr std::string_view kWebpForm = "WEBP";
constexpr std::size_t kRiffFormOffset = 8;

std::optional<ImageHeader> read_webp_header(std::string_view bytes)
{
    if (bytes.size() < kRiffFormOffset + kWebpForm.size() || !bytes.starts_with(kRiffTag) ||
        bytes.substr(kRiffFormOffset, kWebpForm.size()) != kWebpForm)
        return std::nullopt;
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width, &height) ||
        width <= 0 || height <= 0)
        return std::nullopt;
    return ImageHeader{ImageFormat::Webp, width, height};
}

// SDL_image's own detection would hand bytes that also look like another
// format (an SVG tag inside, say) to that format's decoder: the decoder of
// the format the header names is called directly.
SDL_Surface* decode_as(ImageFormat format, SDL_RWops* source)
{
    return format == ImageFormat::Png ? IMG_LoadPNG_RW(source) : IMG_LoadWEBP_RW(source);
}

// The cells [first, end) of the `length` from `start` that lie in
// [0, limit); wide enough that no offset overflows.
struct Span {
    int first;
    int end;
    bool empty() const { return first >= end; }
};
// Both ends are clamped, and the end never falls before the start, so a negative length gives an
// empty span. With limit 5, start -3 and length 10 give [0, 5), while start 8 and length 4 give
// the empty [5, 5).
Span clip(long long start, long long length, int limit)
{
    const long long first = std::clamp(start, 0LL, static_cast<long long>(limit));
    const long long end = std::clamp(start + length, first, static_cast<long long>(limit));
    return {static_cast<int>(first), static_cast<int>(end)};
}

// Straight-alpha "over": `over` drawn on top of `under`.
Color4 blend_over(Color4 over, Color4 under)
{
    // The lower pixel counts only as far as the upper one lets it through. Over alpha 128 on under
    // alpha 255 gives a weight of 127 and a result alpha of 255; channels 200 over 100 then become
    // (200 * 128 + 100 * 127) / 255 = 150. The two alphas must not both be 0, or the division by
    // alpha fails; blend_from skips clear source pixels before calling.
    const int underWeight = under.a * (255 - over.a) / 255;
    const int alpha = over.a + underWeight;
    auto channel = [&](std::uint8_t top, std::uint8_t bottom) {
        return static_cast<std::uint8_t>((top * over.a + bottom * underWeight) / alpha);
    };
    return {channel(over.r, under.r), channel(over.g, under.g), channel(over.b, under.b),
            static_cast<std::uint8_t>(alpha)};
}

}  // namespace

Image::Image(int width, int height, Color4 fill)
    : m_nWidth(std::max(width, 0)), m_nHeight(std::max(height, 0)),
      m_vBytes(static_cast<std::size_t>(m_nWidth) * m_nHeight * 4)
{
    // The bytes start as transparent black: only another fill needs a pass.
    if (fill != Color4{0, 0, 0, 0})
        fill_rect(0, 0, m_nWidth, m_nHeight, fill);
}

std::optional<ImageHeader> read_image_header(std::string_view bytes)
{
    if (std::optional<ImageHeader> png = read_png_header(bytes))
        return png;
    return read_webp_header(bytes);
}

std::optional<Image> Image::decode(std::string_view bytes, ImageLimits limits)
{
    const std::optional<ImageHeader> header = read_image_header(bytes);
    if (!header || !limits.admits(*header))
        return std::nullopt;
    init_image_formats();
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return std::nullopt;
    SurfacePtr loaded(decode_as(header->format, source));
    SDL_RWclose(source);
    // The decoder's size is the header's; anything else is not this file.
    if (!loaded || loaded->w != header->width || loaded->h != header->height)
        return std::nullopt;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba)
        return std::nullopt;
    loaded.reset();
    Image image(rgba->w, rgba->h);
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.m_vBytes.data() + y * rowBytes, static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    rowBytes);
    SDL_UnlockSurface(rgba.get());
    return image;
}

std::optional<Image> Image::load(const std::string& fullPath, ImageLimits limits)
{
    const std::optional<std::string> bytes = read_file(fullPath, kMaxImageFileBytes + 1);
    if (!bytes || bytes->size() > kMaxImageFileBytes)
        return std::nullopt;
    return decode(*bytes, limits);
}

bool Image::save_png(const std::string& fullPath) const
{
    if (is_empty())
        return false;
    init_image_formats();
    // The surface borrows m_vBytes instead of copying it, and freeing the surface leaves those
    // bytes alone. The cast is needed because SDL takes a non-const pointer.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(m_vBytes.data()), m_nWidth,
                                                          m_nHeight, 32, m_nWidth * 4, SDL_PIXELFORMAT_RGBA32));
    return surface && IMG_SavePNG(surface.get(), fullPath.c_str()) == 0;
}

Color4 Image::pixel(int x, int y) const
{
    if (!contains(x, y))
        return {0, 0, 0, 0};
    const std::uint8_t* p = m_vBytes.data() + offset(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, Color4 color)
{
    if (!contains(x, y))
        return;
    std::uint8_t* p = m_vBytes.data() + offset(x, y);
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void Image::fill_rect(int x, int y, int width, int height, Color4 color)
{
    const Span columns = clip(x, width, m_nWidth);
    const Span rows = clip(y, height, m_nHeight);
    if (columns.empty() || rows.empty())
        return;
    const std::uint8_t pattern[4] = {color.r, color.g, color.b, color.a};
    // The first row is written pixel by pixel and then copied whole to the rows below. Pixels are
    // replaced, alpha included, not blended.
    std::uint8_t* pFirstRow = m_vBytes.data() + offset(columns.first, rows.first);
    const std::size_t rowBytes = static_cast<std::size_t>(columns.end - columns.first) * 4;
    for (std::size_t i = 0; i < rowBytes; i += 4)
        std::memcpy(pFirstRow + i, pattern, 4);
    for (int row = rows.first + 1; row < rows.end; ++row)
        std::memcpy(m_vBytes.data() + offset(columns.first, row), pFirstRow, rowBytes);
}

bool Image::is_opaque() const
{
    for (std::size_t i = 3; i < m_vBytes.size(); i += 4) {
        if (m_vBytes[i] != 255)
            return false;
    }
    return true;
}

Image Image::greyscale() const
{
    Image grey = *this;
    for (std::size_t i = 0; i + 3 < grey.m_vBytes.size(); i += 4) {
        std::uint8_t* p = grey.m_vBytes.data() + i;
        // The weights add up to 1000, so white stays 255; pure red becomes 299 * 255 / 1000 = 76.
        const auto luma = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        p[0] = p[1] = p[2] = luma;
    }
    return grey;
}

void Image::blend_from(const Image& source, int x, int y)
{
    // Only the overlap is visited; text and icons are mostly fully clear or
    // fully covering, which need no arithmetic.
    const Span columns = clip(x, source.m_nWidth, m_nWidth);
    const Span rows = clip(y, source.m_nHeight, m_nHeight);
    if (columns.empty() || rows.empty())
        return;
    for (int row = rows.first; row < rows.end; ++row) {
        // Subtracting the position turns target coordinates into source ones: with x = -3 the
        // first visible column is 0, which reads source column 3.
        const std::uint8_t* pOver = source.m_vBytes.data() + source.offset(columns.first - x, row - y);
        std::uint8_t* pUnder = m_vBytes.data() + offset(columns.first, row);
        for (int column = columns.first; column < columns.end; ++column, pOver += 4, pUnder += 4) {
            if (pOver[3] == 0)
                continue;
            // In both cases the lower pixel would have weight 0 in blend_over, so copying the
            // source pixel gives the same result.
            if (pOver[3] == 255 || pUnder[3] == 0) {
                std::memcpy(pUnder, pOver, 4);
                continue;
            }
            const Color4 blended = blend_over({pOver[0], pOver[1], pOver[2], pOver[3]},
                                              {pUnder[0], pUnder[1], pUnder[2], pUnder[3]});
            pUnder[0] = blended.r;
            pUnder[1] = blended.g;
            pUnder[2] = blended.b;
            pUnder[3] = blended.a;
        }
    }
}

}  // namespace engine
