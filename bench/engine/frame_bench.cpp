// CPU cost of one frame (update and draw) of a busy game screen on the
// offscreen software renderer at the default window size: board, 32 pieces,
// captured-count labels, a blinking marker, a running time bar, and a popup
// with its dimmer, panel, message and buttons on top. The dimmer is one
// colour (drawn as a fill) or, to see the cost of the general path, speckled.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/action.h"
#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/render/label.h"
#include "engine/render/nine_slice.h"
#include "engine/render/sprite.h"
#include "engine/services/files.h"

namespace {

using namespace engine;

// Eight squares of 90 make up the 720 of the design width.
constexpr float kSquare = 90;
constexpr Vec2 kBoardCentre{360, 685};

struct GeneratedImage {
    const char* path;
    int width;
    int height;
    Color4 color;
    // Pieces have a transparent margin, as real piece images do.
    int margin;
};

constexpr GeneratedImage kImages[] = {
    {"bg.png", 720, 1280, {40, 60, 90, 255}, 0},         {"board.png", 720, 740, {200, 170, 120, 255}, 0},
    {"piece_w.png", 80, 80, {250, 250, 250, 255}, 10},   {"piece_b.png", 80, 80, {20, 20, 20, 255}, 10},
    {"marker.png", 90, 90, {60, 200, 60, 160}, 0},       {"timebar.png", 720, 13, {40, 200, 40, 255}, 0},
    {"pop_back.png", 32, 32, {0, 0, 0, 255}, 0},         {"pop_back_speckled.png", 32, 32, {0, 0, 0, 255}, 0},
    {"popup_9patch.png", 90, 90, {240, 230, 210, 255}, 0},
    {"bt_yes.png", 200, 80, {80, 160, 240, 255}, 4},     {"bt_no.png", 200, 80, {240, 120, 80, 255}, 4},
};

// Writes the images to a temporary directory, replacing those of an earlier run, and returns its
// path for the asset search.
std::string write_images()
{
    const auto directory = std::filesystem::temp_directory_path() / "tidemark_frame_bench";
    std::filesystem::create_directories(directory);
    for (const GeneratedImage& generated : kImages) {
        Image image(generated.width, generated.height);
        const int margin = generated.margin;
        // The margin is left unpainted on all four sides: an 80 by 80 piece with margin 10 gets a
        // 60 by 60 block from (10, 10).
        image.fill_rect(margin, margin, generated.width - 2 * margin, generated.height - 2 * margin, generated.color);
        // One pixel of a slightly different colour is enough to keep the image from being a single
        // colour.
        if (std::string_view(generated.path).find("speckled") != std::string_view::npos)
            image.set_pixel(0, 0, {8, 8, 8, 255});
        image.save_png((directory / generated.path).string());
    }
    return directory.string();
}

// Row 0 has the greatest y: row 0, column 0 lies at (45, 1000) and row 7, column 7 at (675, 370).
Vec2 square_centre(int row, int column)
{
    return {kBoardCentre.x + (column - 3.5f) * kSquare, kBoardCentre.y + (3.5f - row) * kSquare};
}

// The numbers given to add_child stack the screen: background, board at 1, pieces, labels and bar
// at 2, marker at 3. The popup comes in at 20, above them all.
void add_game(Scene& scene)
{
    scene.add_child(Sprite::create("bg.png"))->set_position(360, 640);
    scene.add_child(Sprite::create("board.png"), 1)->set_position(kBoardCentre);
    // Four rows of eight make the 32 pieces.
    for (int row : {0, 1, 6, 7}) {
        for (int column = 0; column < 8; ++column)
            scene.add_child(Sprite::create(row < 2 ? "piece_b.png" : "piece_w.png"), 2)
                ->set_position(square_centre(row, column));
    }
    // Two lines of five labels: k = 7 is the third of the second line, at (440, 1165).
    for (int k = 0; k < 10; ++k) {
        Label* pCount = scene.add_child(Label::create("0", "Arial", 28), 2);
        pCount->set_color(colors::kBlack);
        pCount->set_position(300 + 70.0f * (k % 5), k < 5 ? 135 : 1165);
    }
    Sprite* pMarker = scene.add_child(Sprite::create("marker.png"), 3);
    pMarker->set_position(square_centre(5, 4));
    pMarker->run_action(repeat_forever(sequence(fade_out(0.5f), fade_in(0.5f))));

    Sprite* pBar = scene.add_child(Sprite::create("timebar.png"), 2);
    // Anchored at its left edge, so the bar stays in place there and gets shorter from the right.
    pBar->set_anchor_point({0, 0.5f});
    pBar->set_position(0, 314);
    float moveTime = 0;
    // The lambda keeps its own moveTime, hence `mutable`. It holds pBar as a plain pointer, so the
    // bar has to stay in the scene as long as the update runs.
    scene.schedule_update([pBar, moveTime](float dt) mutable {
        moveTime = moveTime + dt < 30 ? moveTime + dt : 0;
        // After 10 of the 30 seconds the bar is 480 of 720 wide. The width follows dt, so the bar
        // changes from frame to frame and starts again at full width after 30 seconds.
        pBar->set_texture_rect({{0, 0}, {(30 - moveTime) / 30 * 720, 13}});
    });
}

void add_popup(Scene& scene, const char* dimmerImage)
{
    Node* pPopup = scene.add_child(Layer::create(), 20);
    Sprite* pDimmer = pPopup->add_child(Sprite::create(dimmerImage));
    pDimmer->set_position(360, 640);
    // Half opaque, so the game beneath shows through and has to be blended with it.
    pDimmer->set_opacity(128);
    // 32 by 32 pixels become 720 by 1280, the whole design area.
    pDimmer->set_scale(22.5f, 40);
    NineSlicePanel* pPanel = pPopup->add_child(NineSlicePanel::create("popup_9patch.png", {640, 500}), 1);
    pPanel->set_position(360, 640);
    Label* pMessage = pPanel->add_child(Label::create("Do you want to forfeit\nand restart the game?", "Arial", 34));
    pMessage->set_color(colors::kBlack);
    // Positions in the panel count from the panel's own corner: x = 320 is the middle of its 640,
    // and the buttons stand 150 to either side of it.
    pMessage->set_position(320, 340);
    ButtonGroup* pButtons = pPanel->add_child(ButtonGroup::create(), 1);
    for (const auto& [image, x] : {std::pair{"bt_yes.png", 470.0f}, std::pair{"bt_no.png", 170.0f}}) {
        Button* pButton = pButtons->add_child(Button::create(image));
        pButton->set_anchor_point({0.5f, 0});
        pButton->set_position(x, 40);
    }
}

void BM_BusyGameFrameWithPopup(benchmark::State& state)
{
    // Has to come before the sprites are created, since they name their images without a
    // directory.
    set_asset_search_path({write_images()});
    auto view = View::create_offscreen();
    view->set_design_resolution(View::kDefaultDesignSize, ResolutionPolicy::Stretch);
    Director director(std::move(view));
    auto scene = Scene::create("Bench");
    add_game(*scene);
    // Argument 0 takes the dimmer of one colour, 1 the speckled one.
    add_popup(*scene, state.range(0) == 0 ? "pop_back.png" : "pop_back_speckled.png");
    director.run_with_scene(std::move(scene));
    // Textures are uploaded on first use; measure the frames after.
    director.step_frame();
    director.draw_frame();
    for (auto _ : state) {
        director.step_frame();
        director.draw_frame();
    }
}
BENCHMARK(BM_BusyGameFrameWithPopup)->ArgName("speckled_dimmer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
