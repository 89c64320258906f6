#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/services/files.h"

namespace engine::testing {

// The small images, atlas and animation files under tests/engine/fixtures.
inline std::string fixtures_directory()
{
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();
}

// Remembers every draw instead of drawing, so tests can look at geometry.
class RecordingRenderer : public Renderer {
public:
    struct Fill {
        PixelRect rect;
        Color4 color;
    };

    RecordingRenderer(int width, int height) : m_nWidth(width), m_nHeight(height) {}

    int output_width() const override { return m_nWidth; }
    int output_height() const override { return m_nHeight; }
    bool resize(int width, int height) override
    {
        m_nWidth = width;
        m_nHeight = height;
        return true;
    }
    void begin_frame(Color4) override
    {
        vDraws.clear();
        vFills.clear();
        vClips.clear();
    }
    void set_clip(const std::optional<PixelRect>& clip) override { vClips.push_back(clip); }
    void draw_texture(const TextureDraw& draw) override { vDraws.push_back(draw); }
    void fill_rect(const PixelRect& rect, Color4 color) override { vFills.push_back({rect, color}); }
    void end_frame() override {}
    bool save_screenshot(const std::string&) override { return false; }

    std::vector<TextureDraw> vDraws;
    std::vector<Fill> vFills;
    std::vector<std::optional<PixelRect>> vClips;

private:
    int m_nWidth;
    int m_nHeight;
};

// A headless director running one empty screen, with the fixtures as the
// asset directory.
class DirectorTest : public ::testing::Test {
protected:
    explicit DirectorTest(std::unique_ptr<View> view = nullptr) : m_Director(std::move(view))
    {
        set_asset_search_path({fixtures_directory()});
        auto scene = Scene::create("TestScene");
        m_pScene = scene.get();
        m_Director.run_with_scene(std::move(scene));
    }

    Director& director() { return m_Director; }
    Scene& scene() { return *m_pScene; }

private:
    Director m_Director;
    Scene* m_pScene = nullptr;
};

// A director drawing on a recording renderer of `width` x `height` pixels,
// with the 720 x 1280 design area stretched onto it.
class RecordingDirectorTest : public DirectorTest {
protected:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 640;

    RecordingDirectorTest() : DirectorTest(make_view()) {}

    RecordingRenderer& recorder() { return static_cast<RecordingRenderer&>(director().view()->renderer()); }

private:
    static std::unique_ptr<View> make_view()
    {
        auto view = std::make_unique<View>(std::make_unique<RecordingRenderer>(kWidth, kHeight));
        view->set_design_resolution(View::kDefaultDesignSize, ResolutionPolicy::Stretch);
        return view;
    }
};

}  // namespace engine::testing
