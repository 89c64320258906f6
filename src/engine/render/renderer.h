#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/geometry.h"

namespace engine {

class Texture;

// A rectangle of the output in pixels: origin top-left, y down.
struct PixelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// One textured rectangle to draw.
struct TextureDraw {
    const Texture* pTexture = nullptr;
    // Texels of the texture, origin top-left.
    Rect source;
    PixelRect destination;
    // Tint (rgb) and opacity (a) multiplied into the texels.
    Color4 modulate;
    // Degrees, clockwise on the output, about the destination's centre.
    float rotation = 0;
    bool bFlipX = false;
    bool bFlipY = false;
};

// What the window and the host's OS report, already in pixels of the output.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void pointer_down(float x, float y) = 0;
    virtual void pointer_moved(float x, float y) = 0;
    virtual void pointer_up(float x, float y) = 0;
    // The mouse wheel turned `notches` (positive away from the user) over (x, y).
    virtual void wheel_turned(float x, float y, float notches) = 0;
    virtual void back_key_released() = 0;
    virtual void went_to_background() = 0;
    virtual void came_to_foreground() = 0;
    virtual void output_resized(int width, int height) = 0;
    // What was shown may be lost (a covered window uncovered): show it again.
    virtual void output_exposed() {}
    virtual void quit_requested() = 0;
};

// The drawing seam: the tree is drawn through this and nothing else.
class Renderer {
public:
    virtual ~Renderer() = default;

    // The output
    virtual int output_width() const = 0;
    virtual int output_height() const = 0;
    // Changes the output size; false when it cannot (the old size stays).
    virtual bool resize(int width, int height) = 0;

    // One frame: begin, draws, end (which shows it, for a window).
    virtual void begin_frame(Color4 clearColor) = 0;
    // Restricts the following draws; nullopt draws everywhere.
    virtual void set_clip(const std::optional<PixelRect>& clip) = 0;
    virtual void draw_texture(const TextureDraw& draw) = 0;
    virtual void fill_rect(const PixelRect& rect, Color4 color) = 0;
    virtual void end_frame() = 0;

    // Writes the last frame drawn as a PNG file; false on failure.
    virtual bool save_screenshot(const std::string& fullPath) = 0;
    // Hands pending events to `sink`: a window's input and life, and for
    // any output a quit asked by the system (SIGINT, SIGTERM).
    virtual void poll_events(InputSink&) {}
    // Whether finished frames are shown to someone (a window); an offscreen
    // output is only ever read through screenshots.
    virtual bool presents() const { return false; }
};

// A resizable window (SDL_Renderer); null when no display can be opened.
std::unique_ptr<Renderer> create_window_renderer(std::string_view title, int width, int height);
// A software surface in memory, no display needed; null only when out of memory.
std::unique_ptr<Renderer> create_offscreen_renderer(int width, int height);

}  // namespace engine
