#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

// What the first bytes of an image file say, read without decoding.
enum class ImageFormat { Png, Webp };
struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    int width = 0;
    int height = 0;
};
// The format and size of PNG or WebP bytes (the whole file, or at least its
// first few dozen bytes); nullopt for any other format or a damaged header.
std::optional<ImageHeader> read_image_header(std::string_view bytes);

// The largest image that is decoded. Decoding takes four bytes a pixel, so
// a small file that claims a huge size (a decompression bomb) is refused on
// its header alone.
struct ImageLimits {
    int nMaxSide = 4096;
    std::int64_t nMaxPixels = std::int64_t{4096} * 4096;

    bool admits(const ImageHeader& header) const
    {
        return header.width <= nMaxSide && header.height <= nMaxSide &&
               std::int64_t{header.width} * header.height <= nMaxPixels;
    }
};

// Pixels in memory: RGBA, 8 bits per channel, rows from the top.
class Image {
public:
    Image() = default;
    Image(int width, int height, Color4 fill = {0, 0, 0, 0});

    // Decodes PNG or WebP bytes whose header is within `limits`; nullopt for
    // damaged bytes, any other format, or a size over the limits (refused
    // before a pixel is decoded).
    static std::optional<Image> decode(std::string_view bytes, ImageLimits limits = {});
    // Decodes a regular file as decode() does; nullopt also when the file is
    // missing or not a regular file.
    static std::optional<Image> load(const std::string& fullPath, ImageLimits limits = {});
    bool save_png(const std::string& fullPath) const;

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    bool is_empty() const { return m_nWidth == 0 || m_nHeight == 0; }
    const std::vector<std::uint8_t>& bytes() const { return m_vBytes; }
    std::vector<std::uint8_t>& bytes() { return m_vBytes; }
    // Out-of-range coordinates read as transparent black and write nothing.
    Color4 pixel(int x, int y) const;
    void set_pixel(int x, int y, Color4 color);
    void fill_rect(int x, int y, int width, int height, Color4 color);
    // Whether every pixel has full alpha (drawn without blending).
    bool is_opaque() const;
    // The same image in shades of grey (luma), alpha kept.
    Image greyscale() const;
    // Draws `source` over this image with its top-left corner at (x, y),
    // blending by the source's alpha.
    void blend_from(const Image& source, int x, int y);

private:
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }
    std::size_t offset(int x, int y) const { return (static_cast<std::size_t>(y) * m_nWidth + x) * 4; }

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_vBytes;
};

}  // namespace engine
