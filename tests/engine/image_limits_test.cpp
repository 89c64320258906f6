/*
 * Checks that images are judged by their header before they are decoded: the format must be PNG or
 * WebP, and the size must lie within the given limits. The inputs are byte strings made to claim
 * chosen sizes, small files written on the spot, and a FIFO in place of a file. Image::decode
 * takes bytes and limits, while Image::load takes a path and must also refuse other formats and
 * missing files.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/render/image.h"
#include "engine/services/files.h"
#include "fifo_in_place.h"
#include "image_bombs.h"
#include "scratch_directory.h"

namespace {

using test_support::png_bomb;
using test_support::webp_bomb;

// save_png writes to a path, so the bytes go through a scratch file and are read back before it
// disappears. If that fails the result is empty, and the first header case then fails.
std::string small_png()
{
    test_support::ScratchDirectory scratch;
    engine::Image(6, 3, {10, 200, 30, 255}).save_png(scratch.file("small.png"));
    return engine::read_file(scratch.file("small.png")).value_or("");
}

TEST(ImageHeader, GivesTheFormatAndSizeWithoutDecoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<engine::ImageHeader> header;
    };
    const std::string png = small_png();
    // The two cuts fall at exact places. A PNG has 8 signature bytes, 8 of chunk length and type,
    // then 4 of width, so 20 bytes end just before the height. In a WebP file, 12 bytes of RIFF
    // header and 8 of chunk header come before the bitstream.
    const Case cases[] = {
        {"a small PNG", png, engine::ImageHeader{engine::ImageFormat::Png, 6, 3}},
        {"a PNG bomb", png_bomb(20000, 20000), engine::ImageHeader{engine::ImageFormat::Png, 20000, 20000}},
        {"a WebP bomb", webp_bomb(16383, 16000), engine::ImageHeader{engine::ImageFormat::Webp, 16383, 16000}},
        {"a PNG cut inside its header", png.substr(0, 20), std::nullopt},
        {"a bare WebP bitstream, outside its container", webp_bomb(8, 8).substr(20), std::nullopt},
        {"a PNG claiming no width", png_bomb(0, 5), std::nullopt},
        {"a GIF", "GIF89a\x10\x00\x10\x00", std::nullopt},
        {"a BMP", std::string("BM\x36\x00\x00\x00\x00\x00", 8) + std::string(60, '\0'), std::nullopt},
        {"a RIFF tag alone", "RIFF", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<engine::ImageHeader> header = engine::read_image_header(c.bytes);
        ASSERT_EQ(header.has_value(), c.header.has_value());
        if (!header)
            continue;
        EXPECT_EQ(header->format, c.header->format);
        EXPECT_EQ(header->width, c.header->width);
        EXPECT_EQ(header->height, c.header->height);
    }
}

// A bomb is refused on its header: were it decoded, the PNG would take
// 1.6 GB and the WebP 1 GB for a file of kilobytes.
TEST(ImageLimits, ABombIsRefusedBeforeAPixelIsDecoded)
{
    struct Case {
        const char* name;
        std::string bytes;
        engine::ImageLimits limits;
        bool decoded;
    };
    // The first limit is for a side, the second for the pixel count, here 3686400. 3000 x 100 has
    // few pixels but too long a side; 2000 x 2000 fits by side but has 4000000 pixels; 1440 x 2560
    // meets both limits exactly and passes.
    const engine::ImageLimits screen{2560, std::int64_t{2560} * 1440};
    const Case cases[] = {
        {"a 20000 x 20000 PNG", png_bomb(20000, 20000), {}, false},
        {"a 16383 x 16383 WebP", webp_bomb(16383, 16383), {}, false},
        {"a 3000 x 100 PNG, wider than the screen needs", png_bomb(3000, 100), screen, false},
        {"a 2000 x 2000 WebP, more pixels than the screen needs", webp_bomb(2000, 2000), screen, false},
        {"a 1440 x 2560 PNG, the largest the screen needs", png_bomb(1440, 2560), screen, true},
        {"a 64 x 64 WebP", webp_bomb(64, 64), screen, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<engine::Image> image = engine::Image::decode(c.bytes, c.limits);
        EXPECT_EQ(image.has_value(), c.decoded);
        const std::optional<engine::ImageHeader> header = engine::read_image_header(c.bytes);
        // For the images that are decoded, the size the header promised must be the size that
        // comes out, or the limits would have been applied to the wrong numbers.
        if (image && header) {
            EXPECT_EQ(image->width(), header->width);
            EXPECT_EQ(image->height(), header->height);
        }
    }
}

TEST(ImageLimits, OnlyPngAndWebpFilesAreDecoded)
{
    test_support::ScratchDirectory scratch;
    const std::string png = scratch.file("small.png");
    ASSERT_TRUE(engine::Image(5, 5, {1, 2, 3, 255}).save_png(png));
    // A PNG from the same directory loads, so the refusal of the BMP below is not due to the path.
    ASSERT_TRUE(engine::Image::load(png));
    // SDL_image would read a BMP; nothing we draw is one.
    const std::string bmp = scratch.file("small.bmp");
    const std::string bmpBytes = std::string("BM") + std::string(4, '\0') + std::string(4, '\0') +
                                 std::string("\x1a\x00\x00\x00\x0c\x00\x00\x00\x01\x00\x01\x00\x01\x00\x18\x00", 16) +
                                 std::string("\x00\x00\xff\x00", 4);
    ASSERT_TRUE(engine::write_file_atomically(bmp, bmpBytes));
    EXPECT_FALSE(engine::Image::load(bmp));
    EXPECT_FALSE(engine::Image::load(scratch.file("missing.png")));
}

TEST(ImageLimits, AFifoInPlaceOfAnImageIsNotWaitedOn)
{
    test_support::ScratchDirectory scratch;
    const test_support::FifosInPlace fifos({scratch.file("icon.png")});
    // Starts as true, so the false checked at the end can only come from a load that ran and
    // returned no image.
    bool bLoaded = true;
    ASSERT_TRUE(fifos.finishes_within([&] { bLoaded = engine::Image::load(scratch.file("icon.png")).has_value(); },
                                      std::chrono::seconds(10)));
    EXPECT_FALSE(bLoaded);
}

}  // namespace
