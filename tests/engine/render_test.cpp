/*
 * Checks drawing at several levels: the geometry of nine-slice pieces, the draw calls a recording
 * renderer receives, images loaded and blended in memory, and pixels read back from screenshots.
 * The recording tests put nodes under scene(), draw one frame and compare recorder()'s lists; the
 * pixel tests save a screenshot, load it and delete the file. Design coordinates run upwards while
 * images and output pixels run downwards, so many expected values are subtracted from the output
 * height. The asset search path and the variant folder are process-wide, so tests that build no
 * fixture set them before they load anything.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/button.h"
#include "engine/core/clipping_node.h"
#include "engine/core/scroll_view.h"
#include "engine/render/color_layer.h"
#include "engine/render/label.h"
#include "engine/render/nine_slice.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite.h"
#include "engine_fixture.h"
#include "scratch_directory.h"

namespace engine {
namespace {

// ctest runs tests of this suite in parallel processes: each writes its own file.
std::string screenshot_path(const std::string& stem)
{
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".png")).string();
}

constexpr const char* kBlock = "img/block.png";  // 64 x 32, opaque red
constexpr const char* kPanel = "img/panel.png";  // 30 x 30, nine 10 x 10 cells

// Destinations come out of float transforms, hence the tolerance; source rectangles are compared
// exactly by the tests themselves.
void expect_rect_near(const PixelRect& actual, const PixelRect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f);
    EXPECT_NEAR(actual.y, expected.y, 0.01f);
    EXPECT_NEAR(actual.width, expected.width, 0.01f);
    EXPECT_NEAR(actual.height, expected.height, 0.01f);
}

TEST(NineSlice, CornersKeepTheirSizeAndTheRestStretches)
{
    // Borders of 10 leave a 10 x 10 centre in the image and, in a 100 x 50 panel, a centre of 100
    // - 20 = 80 by 50 - 20 = 30.
    const auto pieces = nine_slice_pieces({30, 30}, {10, 10, 10, 10}, {100, 50});
    ASSERT_EQ(pieces.size(), 9u);
    struct Case {
        const char* name;
        Rect source;
        Rect local;
    };
    // Source rectangles count y from the image's top, local ones from the panel's bottom. So the
    // image's top row, at source y 0, lands at local y 50 - 10 = 40.
    const std::vector<Case> cases{
        {"top-left corner: image top, panel top", {{0, 0}, {10, 10}}, {{0, 40}, {10, 10}}},
        {"top edge", {{10, 0}, {10, 10}}, {{10, 40}, {80, 10}}},
        {"top-right corner", {{20, 0}, {10, 10}}, {{90, 40}, {10, 10}}},
        {"centre", {{10, 10}, {10, 10}}, {{10, 10}, {80, 30}}},
        {"bottom-left corner: image bottom, panel bottom", {{0, 20}, {10, 10}}, {{0, 0}, {10, 10}}},
        {"bottom-right corner", {{20, 20}, {10, 10}}, {{90, 0}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pieces are searched rather than indexed, so this test does not depend on their
        // order.
        const bool bFound = std::any_of(pieces.begin(), pieces.end(), [&](const NinePiece& piece) {
            return piece.source == c.source && piece.local == c.local;
        });
        EXPECT_TRUE(bFound);
    }
}

TEST(NineSlice, PanelSmallerThanItsBordersShrinksThemInProportion)
{
    struct Case {
        const char* name;
        Size content;
        std::size_t pieceCount;
        Rect bottomLeftLocal;
    };
    // The borders need 20 in each direction. A width of 10 halves them to 5, and a direction with
    // nothing left between its borders has no middle pieces: 2 x 2 gives 4 pieces. The tall panel
    // keeps a middle of 40 - 20 = 20 in height only, so 2 columns x 3 rows give 6.
    const std::vector<Case> cases{
        {"exactly the borders", {20, 20}, 4, {{0, 0}, {10, 10}}},
        {"half the borders", {10, 10}, 4, {{0, 0}, {5, 5}}},
        {"narrow but tall", {10, 40}, 6, {{0, 0}, {5, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = nine_slice_pieces({30, 30}, {10, 10, 10, 10}, c.content);
        EXPECT_EQ(pieces.size(), c.pieceCount);
        ASSERT_FALSE(pieces.empty());
        float covered = 0;
        for (const NinePiece& piece : pieces)
            covered += piece.local.size.width * piece.local.size.height;
        // The areas must add up to the panel's own: for the 10 x 10 panel, four pieces of 5 x 5
        // make 100.
        EXPECT_FLOAT_EQ(covered, c.content.width * c.content.height);
        const bool bFound = std::any_of(pieces.begin(), pieces.end(),
                                        [&](const NinePiece& piece) { return piece.local == c.bottomLeftLocal; });
        EXPECT_TRUE(bFound);
    }
}

// Drawing through a renderer that records instead of drawing; 360 x 640
// pixels, so one design unit is half a pixel.
using DrawTest = testing::RecordingDirectorTest;

TEST_F(DrawTest, NineSlicePanelDrawsNinePiecesAtTheirPixels)
{
    NineSlicePanel* pPanel = scene().add_child(NineSlicePanel::create(kPanel, {200, 100}));
    // The position now names the bottom-left corner, so the panel spans x 100..300 and y 100..200.
    pPanel->set_anchor_point({0, 0});
    pPanel->set_position(100, 100);
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 9u);
    // The first piece is the image's top-left corner at the panel's top-left.
    const TextureDraw& topLeft = recorder().vDraws.front();
    EXPECT_EQ(topLeft.source, (Rect{{0, 0}, {10, 10}}));
    // The panel's top, at design y 200, is 100 pixels above the bottom edge of the output, and a
    // corner of 10 units is 5 pixels wide.
    expect_rect_near(topLeft.destination, {50, 640 - 100, 5, 5});
}

TEST_F(DrawTest, ClippingCropsWhatShowsAndDropsWhatDoesNot)
{
    // The window spans x 100..132 and y 84..116, exactly the height of the first sprite, so that
    // one is cropped in x only.
    ClippingNode* pClip = scene().add_child(ClippingNode::create(Rect{{100, 84}, {32, 32}}));
    Sprite* pHalfIn = pClip->add_child(Sprite::create(kBlock));
    pHalfIn->set_position(100, 100);  // spans x 68..132: its right half is inside
    Sprite* pOutside = pClip->add_child(Sprite::create(kBlock));
    pOutside->set_position(400, 400);
    director().draw_frame();

    ASSERT_EQ(recorder().vDraws.size(), 1u);
    const TextureDraw& draw = recorder().vDraws.front();
    // The sprite starts at x 68, so the window's left edge falls on texel 100 - 68 = 32. Its top,
    // at y 116, is 58 pixels from the bottom, and 32 units make 16 pixels.
    EXPECT_EQ(draw.source, (Rect{{32, 0}, {32, 32}}));
    expect_rect_near(draw.destination, {50, 640 - 58, 16, 16});
    // One clip is set on entering the node and cleared on leaving it; without the second, nodes
    // drawn later would be cropped too.
    ASSERT_EQ(recorder().vClips.size(), 2u);
    ASSERT_TRUE(recorder().vClips[0].has_value());
    expect_rect_near(*recorder().vClips[0], {50, 640 - 58, 16, 16});
    EXPECT_FALSE(recorder().vClips[1].has_value());
}

TEST_F(DrawTest, FlippedSpriteIsCroppedOnTheMirroredSide)
{
    ClippingNode* pClip = scene().add_child(ClippingNode::create(Rect{{100, 84}, {32, 32}}));
    Sprite* pSprite = pClip->add_child(Sprite::create(kBlock));
    pSprite->set_position(100, 100);
    // Mirroring around the centre keeps the span at 68..132, but the half inside the window now
    // shows the image's left half, so the source starts at 0 and not at 32.
    pSprite->set_scale(-1, 1);
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 1u);
    EXPECT_TRUE(recorder().vDraws.front().bFlipX);
    EXPECT_EQ(recorder().vDraws.front().source, (Rect{{0, 0}, {32, 32}}));
}

TEST_F(DrawTest, DrawOrderFollowsZOrderAndOpacityMultipliesDown)
{
    Node* pGroup = scene().add_child(Node::create());
    pGroup->set_opacity(128);
    // The top sprite is added first on purpose: drawing in the order of insertion would fail the
    // checks below.
    Sprite* pTop = pGroup->add_child(Sprite::create(kBlock), 5);
    Sprite* pBottom = pGroup->add_child(Sprite::create(kPanel), -1);
    pTop->set_position(200, 200);
    pBottom->set_position(200, 200);
    pTop->set_color({0, 255, 0});
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 2u);
    EXPECT_EQ(recorder().vDraws[0].pTexture, pBottom->texture().get());
    EXPECT_EQ(recorder().vDraws[1].pTexture, pTop->texture().get());
    // The group's 128 reaches the child as alpha, 255 * 128 / 255 = 128, while the tint stays the
    // child's own.
    EXPECT_EQ(recorder().vDraws[1].modulate, (Color4{0, 255, 0, 128}));
}

TEST_F(DrawTest, HiddenAndTransparentNodesDrawNothing)
{
    Sprite* pHidden = scene().add_child(Sprite::create(kBlock));
    pHidden->set_position(200, 200);
    pHidden->set_visible(false);
    Sprite* pTransparent = scene().add_child(Sprite::create(kBlock));
    pTransparent->set_position(200, 200);
    pTransparent->set_opacity(0);
    director().draw_frame();
    // Such nodes must issue no draw call at all, not one with alpha 0.
    EXPECT_TRUE(recorder().vDraws.empty());
}

TEST_F(DrawTest, TextureRectShowsPartOfTheImageAnchoredAtItsLeft)
{
    // A time bar: anchored at its left middle, shortened from the right.
    Sprite* pBar = scene().add_child(Sprite::create(kBlock));
    pBar->set_anchor_point({0, 0.5f});
    pBar->set_position(0, 300);
    pBar->set_texture_rect({{0, 0}, {48, 13}});
    EXPECT_EQ(pBar->content_size(), (Size{48, 13}));
    director().draw_frame();
    ASSERT_EQ(recorder().vDraws.size(), 1u);
    EXPECT_EQ(recorder().vDraws[0].source, (Rect{{0, 0}, {48, 13}}));
    // The bar is centred on y 300, so its top is at 300 + 6.5 = 306.5 units, or 153.25 pixels from
    // the bottom; 48 x 13 units make 24 x 6.5 pixels.
    expect_rect_near(recorder().vDraws[0].destination, {0, 640 - 153.25f, 24, 6.5f});

    // The rectangle is cut to the 64 texels the image has, and a negative width becomes 0.
    pBar->set_texture_rect({{0, 0}, {500, 13}});
    EXPECT_EQ(pBar->content_size(), (Size{64, 13}));
    pBar->set_texture_rect({{0, 0}, {-5, 13}});
    EXPECT_EQ(pBar->content_size(), (Size{0, 13}));
}

TEST_F(DrawTest, DimmerLayerFillsItsBoxWithItsColourAndOpacity)
{
    // Without a size the layer covers the whole design area, which is 360 x 640 pixels here.
    scene().add_child(ColorLayer::create({0, 0, 0, 128}));
    director().draw_frame();
    ASSERT_EQ(recorder().vFills.size(), 1u);
    expect_rect_near(recorder().vFills[0].rect, {0, 0, 360, 640});
    EXPECT_EQ(recorder().vFills[0].color, (Color4{0, 0, 0, 128}));
}

TEST(SpriteImages, MissingOrDamagedImagesGiveAnEmptySprite)
{
    set_asset_search_path({testing::fixtures_directory()});
    for (const char* path : {"img/missing.png", "img/broken.png", ""}) {
        SCOPED_TRACE(path);
        auto sprite = Sprite::create(path);
        EXPECT_FALSE(sprite->has_image());
        EXPECT_EQ(sprite->content_size(), (Size{0, 0}));
    }
    auto sprite = Sprite::create(kBlock);
    // A failed load must leave the old image and its path in place.
    EXPECT_FALSE(sprite->set_image("img/broken.png"));
    EXPECT_EQ(sprite->image_path(), kBlock);
    EXPECT_TRUE(sprite->set_image("img/panel.webp"));
    EXPECT_EQ(sprite->content_size(), (Size{30, 30}));
}

// A language's copy of an image, in a second search directory, replaces the
// image itself; without a copy, or with variants off, the image is its own.
TEST(SpriteImages, AVariantFolderReplacesOnlyTheImagesItHolds)
{
    const test_support::ScratchDirectory copies;
    std::filesystem::create_directories(copies.file("lang/xx/img"));
    // A 16 x 16 image stored under the block's name, so the size alone tells the copy from the 64
    // x 32 original.
    std::filesystem::copy_file(testing::fixtures_directory() + "/img/glass.png", copies.file("lang/xx/img/block.png"));
    set_asset_search_path({copies.path(), testing::fixtures_directory()});
    struct Case {
        const char* szFolder;
        const char* szImage;
        const char* szLoaded;
        Size size;
    };
    // A trailing slash makes no difference. An image without a copy, or a folder that does not
    // exist, falls back to the plain path.
    const Case cases[] = {
        {"lang/xx", kBlock, "lang/xx/img/block.png", {16, 16}},
        {"lang/xx/", kBlock, "lang/xx/img/block.png", {16, 16}},
        {"lang/xx", "img/panel.png", "img/panel.png", {30, 30}},
        {"lang/yy", kBlock, kBlock, {64, 32}},
        {"", kBlock, kBlock, {64, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.szFolder) + " " + c.szImage);
        set_asset_variant_folder(c.szFolder);
        EXPECT_EQ(asset_variant_of(c.szImage), c.szLoaded);
        auto sprite = Sprite::create(c.szImage);
        ASSERT_TRUE(sprite->has_image());
        EXPECT_EQ(sprite->texture()->source(), c.szLoaded);
        EXPECT_EQ(sprite->content_size(), c.size);
    }
    // The setting outlives the test, so it is put back for whatever runs next in this process.
    set_asset_variant_folder("");
}

TEST(SpriteImages, GreyRenderingShowsAGreyscaleCopy)
{
    set_asset_search_path({testing::fixtures_directory()});
    auto sprite = Sprite::create(kBlock);
    sprite->set_grey(true);
    auto greyOf = [](const Sprite& s) { return TextureCache::shared().greyscale_of(s.texture()); };
    // Equal channels mean grey. The sprite's own texture keeps its red, which the last comparison
    // of the pixel relies on.
    const Color4 grey = greyOf(*sprite)->image().pixel(10, 10);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_NE(grey.r, sprite->texture()->image().pixel(10, 10).r);
    // The copy is made once per texture.
    EXPECT_EQ(greyOf(*sprite), greyOf(*sprite));
}

// Drawing one image over another: only the overlap changes, whatever the
// offset, and a partly clear pixel over a partly clear one blends.
TEST(ImageBlending, BlendingClipsToTheTargetAndMixesPartialAlpha)
{
    constexpr Color4 kClear{0, 0, 0, 0};
    constexpr Color4 kBlue{0, 0, 255, 255};
    constexpr Color4 kHalfRed{255, 0, 0, 128};
    struct Case {
        int x, y;
    };
    constexpr int kFar = std::numeric_limits<int>::max();
    // Inside, hanging over the top left, hanging over the right edge, and wholly outside; {4, 5}
    // and {-3, 4} only just miss the target. The extreme values would overflow an int if the blend
    // simply added the source's size to the offset.
    const Case offsets[] = {{0, 0}, {-2, -1}, {3, 2}, {-9, 0}, {4, 5}, {-3, 4}, {-kFar - 1, 0}, {kFar, kFar}, {1, -kFar - 1}};
    for (const Case offset : offsets) {
        SCOPED_TRACE(::testing::Message() << offset.x << "," << offset.y);
        Image target(4, 5, kBlue);
        target.fill_rect(0, 0, 2, 5, kClear);  // left half clear, right half blue
        Image source(3, 2, kHalfRed);
        target.blend_from(source, offset.x, offset.y);
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                // Written as x - 3 < offset and not x < offset + 3, and in 64 bits, so that the
                // check itself does not overflow at kFar.
                const bool bCovered = x >= offset.x && x - 3LL < offset.x && y >= offset.y && y - 2LL < offset.y;
                // Over clear pixels the half red must arrive unchanged, with alpha 128, and not be
                // darkened by the black beneath.
                const Color4 under = x < 2 ? kClear : kBlue;
                // Half red over blue: alpha 128 + 255 * 127 / 255 = 255, red
                // 255 * 128 / 255 = 128, blue 255 * 127 / 255 = 127.
                const Color4 expected = !bCovered ? under : x < 2 ? kHalfRed : Color4{128, 0, 127, 255};
                EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(ImageBlending, FillingClipsToTheImage)
{
    Image image(3, 3);
    // Columns -5 up to 2 leave 0 and 1 inside, and rows 1 up to 10 leave 1 and 2.
    image.fill_rect(-5, 1, 7, 9, Color4{1, 2, 3, 4});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), (y >= 1 && x < 2 ? Color4{1, 2, 3, 4} : Color4{0, 0, 0, 0})) << x << "," << y;
    }
    // Wholly outside, a negative width, and a start plus width beyond the range of int: each has
    // to clip to nothing.
    image.fill_rect(5, 5, 2, 2, Color4{});
    image.fill_rect(0, 0, -1, 3, Color4{});
    image.fill_rect(std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::max(), 3, Color4{});
    EXPECT_EQ(image.pixel(2, 2), (Color4{0, 0, 0, 0}));
}

// The scroll view's offset: 0 shows the top of the inner area.
TEST(ScrollOffsets, OffsetIsClampedAndMovesTheInnerArea)
{
    auto view = ScrollView::create({620, 750}, {620, 6000});
    struct Case {
        const char* name;
        float requested;
        float offset;
    };
    // The largest offset is the inner height less the window's, 6000 - 750 = 5250, so 10000 ends
    // there and -50 ends at 0.
    const std::vector<Case> cases{
        {"top", 0, 0},
        {"slot 12 in view", 120 * 12 - 10, 1430},
        {"past the bottom", 10000, 5250},
        {"above the top", -50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->set_offset(c.requested);
        EXPECT_FLOAT_EQ(view->offset(), c.offset);
        // The inner area's top (y 6000) shows at the window's top (750)
        // shifted up by the offset.
        EXPECT_FLOAT_EQ(view->container()->position().y + 6000, 750 + c.offset);
    }
    // At the largest offset the container sits at 750 + 5250 - 6000 = 0, with its bottom on the
    // window's bottom.
    view->scroll_to_bottom();
    EXPECT_FLOAT_EQ(view->container()->position().y, 0);
    // An inner area shorter than the window has nothing to scroll: the limit is 0, not -250, and
    // the area stays at the top, at y 750 - 500 = 250.
    view->set_inner_size({620, 500});
    EXPECT_FLOAT_EQ(view->max_offset(), 0);
    EXPECT_FLOAT_EQ(view->container()->position().y, 250);
}

// Pixels of real frames, from both SDL backends.
class ScreenshotTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenshotTest, SmallSceneShowsItsColoursInTheScreenshot)
{
    set_asset_search_path({testing::fixtures_directory()});
    const bool bWindow = std::string_view(GetParam()) == "window";
    auto view = bWindow ? View::create_window("Tidemark test") : View::create_offscreen();
    // A machine without a display may give no window, which skips this case instead of failing it.
    if (!view)
        GTEST_SKIP() << "no " << GetParam() << " output here";
    view->set_design_resolution({720, 1280}, ResolutionPolicy::Stretch);
    Director director(std::move(view));
    auto scene = Scene::create("Shot");
    scene->add_child(ColorLayer::create({0, 0, 255, 255}));
    Sprite* pSprite = scene->add_child(Sprite::create(kBlock));
    pSprite->set_position(360, 640);
    pSprite->set_scale(4);
    Label* pLabel = scene->add_child(Label::create("Tidemark", "Arial", 60));
    pLabel->set_position(360, 1000);
    scene->add_child(ColorLayer::create({0, 0, 0, 128}, {720, 200}));
    director.run_with_scene(std::move(scene));

    const std::string path =
        screenshot_path(std::string("tidemark_shot_") + GetParam());
    ASSERT_TRUE(director.save_screenshot(path));
    const auto shot = Image::load(path);
    // Removed before the checks that can end the test, so a failure leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(shot.has_value());
    // 405 x 720 has the proportions of 720 x 1280, so each design unit is 0.5625 pixels both ways.
    // The sprite's centre at (360, 640) falls on about (202, 360).
    ASSERT_EQ(shot->width(), 405);
    ASSERT_EQ(shot->height(), 720);

    // Both backends share these expectations, so each channel may be off by 2; alpha is not
    // compared.
    auto near = [](Color4 actual, Color4 expected) {
        return std::abs(actual.r - expected.r) <= 2 && std::abs(actual.g - expected.g) <= 2 &&
               std::abs(actual.b - expected.b) <= 2;
    };
    EXPECT_TRUE(near(shot->pixel(202, 360), {220, 40, 40, 255}));  // the sprite
    EXPECT_TRUE(near(shot->pixel(20, 300), {0, 0, 255, 255}));     // the background
    // The dimmer covers design y 0..200, the rows from about 608 down. Black at alpha 128 leaves
    // 255 * 127 / 255 = 127 of the blue.
    EXPECT_TRUE(near(shot->pixel(20, 700), {0, 0, 127, 255}));     // dimmed at the bottom
    // The label put light pixels on the blue in its row band.
    int lightPixels = 0;
    // The label's centre, at design y 1000, is 280 units below the top, near row 157. The blue
    // behind it has no red, so a high red value can only come from the text.
    for (int y = 140; y < 170; ++y) {
        for (int x = 100; x < 305; ++x)
            lightPixels += shot->pixel(x, y).r > 128 ? 1 : 0;
    }
    EXPECT_GT(lightPixels, 100);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreenshotTest, ::testing::Values("offscreen", "window"));

// What the offscreen rasteriser puts where, read back from its screenshot.
class OffscreenPixels : public ::testing::Test {
protected:
    OffscreenPixels() : m_Director(make_view())
    {
        set_asset_search_path({testing::fixtures_directory()});
        auto scene = Scene::create("Pixels");
        // Taken before the scene moves into the director; the pointer does not own it and serves
        // to add nodes later.
        m_pScene = scene.get();
        // Opaque black behind everything, so a pixel nothing covers reads as exactly {0, 0, 0,
        // 255}.
        m_pScene->add_child(ColorLayer::create({0, 0, 0, 255}));
        m_Director.run_with_scene(std::move(scene));
    }

    // One design unit is one pixel here.
    static std::unique_ptr<View> make_view()
    {
        auto view = View::create_offscreen(720, 1280);
        view->set_design_resolution({720, 1280}, ResolutionPolicy::Stretch);
        return view;
    }

    Image shoot()
    {
        const std::string path = screenshot_path("tidemark_pixels");
        EXPECT_TRUE(m_Director.save_screenshot(path));
        auto shot = Image::load(path);
        std::filesystem::remove(path);
        return shot ? *shot : Image();
    }

    // The pixel under design point (x, y).
    static Color4 at(const Image& shot, float x, float y)
    {
        // Design y runs up and image rows run down, so y 1150 is row 130.
        return shot.pixel(static_cast<int>(x), static_cast<int>(1280 - y));
    }

    Director m_Director;
    Scene* m_pScene = nullptr;
};

TEST_F(OffscreenPixels, FlipTintAndTextureRectLandWhereExpected)
{
    // The panel's cells: red top-left, blue top-right, navy bottom-right.
    Sprite* pFlipped = m_pScene->add_child(Sprite::create(kPanel));
    pFlipped->set_position(100, 1100);
    // 30 texels at scale 4 cover 120 pixels, x 40..160 and y 1040..1160, with cells of 40. The
    // point (50, 1150) is therefore in the top-left cell, which shows the image's top-right one
    // once mirrored.
    pFlipped->set_scale(-4, 4);
    Sprite* pTinted = m_pScene->add_child(Sprite::create(kPanel));
    pTinted->set_position(300, 1100);
    pTinted->set_scale(4);
    // The tint multiplies each channel: blue 255 becomes 255 * 128 / 255 = 128, and red times 0
    // disappears.
    pTinted->set_color({0, 0, 128});
    Sprite* pCut = m_pScene->add_child(Sprite::create(kPanel));
    // The cut piece is 10 x 10 texels, 40 pixels wide at this scale, so it spans x 480..520 and
    // the point at 530 sees the background.
    pCut->set_texture_rect({{20, 20}, {10, 10}});
    pCut->set_position(500, 1100);
    pCut->set_scale(4);
    const Image shot = shoot();

    struct Case {
        const char* name;
        Vec2 point;
        Color4 color;
    };
    const std::vector<Case> cases{
        {"flipped: blue cell now top-left", {50, 1150}, {0, 0, 255, 255}},
        {"flipped: red cell now top-right", {150, 1150}, {255, 0, 0, 255}},
        {"tinted: blue cell at half blue", {350, 1150}, {0, 0, 128, 255}},
        {"tinted: red cell gone dark", {250, 1150}, {0, 0, 0, 255}},
        {"texture rect: only the navy cell", {500, 1100}, {0, 0, 128, 255}},
        {"texture rect: nothing beyond it", {530, 1100}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(at(shot, c.point.x, c.point.y), c.color);
    }
}

TEST_F(OffscreenPixels, TurnedBoneStandsUpright)
{
    // The fixture's bar bone (32 x 8 texels) is turned by 90 degrees.
    SkeletonAnimation* pPlayer = m_pScene->add_child(SkeletonAnimation::create("ani/skel.json", "ani/skel.atlas", 4));
    pPlayer->set_position(360, 640);
    ASSERT_TRUE(pPlayer->set_animation(0, "pulse", false));
    const Image shot = shoot();
    const Color4 bar = at(shot, 360, 640);
    // The bar's exact colour does not matter, only that it differs from the background. A bar
    // lying flat would swap the next two results: background above the centre and bar beside it.
    EXPECT_NE(bar, (Color4{0, 0, 0, 255}));
    EXPECT_EQ(at(shot, 360, 640 + 50), bar);
    EXPECT_EQ(at(shot, 360 + 50, 640), (Color4{0, 0, 0, 255}));
}


TEST_F(DrawTest, ButtonsShowTheirPressedAndDisabledTints)
{
    struct Case {
        const char* name;
        std::optional<Color3> pressedTint;
        std::optional<Color3> disabledTint;
        bool bPressed;
        bool bEnabled;
        Color3 shown;
        bool bNormalImage;  // rather than a greyscale copy
    };
    // A disabled button without a tint of its own swaps its texture for the grey copy and stays
    // untinted; with one it keeps the normal texture. The last case sets both tints and must show
    // neither.
    const Case cases[] = {
        {"pressed, standard grey", std::nullopt, std::nullopt, true, true, colors::kGrey, true},
        {"pressed, its own tint", Color3{125, 147, 185}, std::nullopt, true, true, {125, 147, 185}, true},
        {"disabled, greyscale copy", std::nullopt, std::nullopt, false, false, colors::kWhite, false},
        {"disabled, its own tint", std::nullopt, Color3{120, 120, 120}, false, false, {120, 120, 120}, true},
        {"neither", Color3{125, 147, 185}, Color3{120, 120, 120}, false, true, colors::kWhite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* pButton = scene().add_child(Button::create(kBlock));
        pButton->set_position(100, 100);
        if (c.pressedTint)
            pButton->set_pressed_tint(*c.pressedTint);
        if (c.disabledTint)
            pButton->set_disabled_tint(*c.disabledTint);
        pButton->set_enabled(c.bEnabled);
        if (c.bPressed)
            director().touch_began({100, 100});
        // Drops what earlier frames recorded, so that the single draw counted below is this
        // button's.
        recorder().vDraws.clear();
        director().draw_frame();
        ASSERT_EQ(recorder().vDraws.size(), 1u);
        const TextureDraw& draw = recorder().vDraws.front();
        EXPECT_EQ((Color3{draw.modulate.r, draw.modulate.g, draw.modulate.b}), c.shown);
        // The greyscale copy is a separate texture object, so comparing pointers tells which of
        // the two was drawn.
        EXPECT_EQ(draw.pTexture == pButton->texture().get(), c.bNormalImage);
        // Lets go far from the button, so that no touch stays down when the next case begins.
        director().touch_ended({700, 1200});
        pButton->remove_from_parent();
        director().step_frame();
    }
}

}  // namespace
}  // namespace engine
