#pragma once

#include <memory>
#include <string_view>

#include "engine/core/geometry.h"
#include "engine/render/renderer.h"

namespace engine {

// How the design area is fitted to the frame.
enum class ResolutionPolicy {
    // Nothing chosen yet; maps as Stretch does.
    Unset,
    // Independent horizontal and vertical factors: all of the design area is
    // visible and may be distorted.
    Stretch,
    // One factor for both axes, the design area centred with bars around it.
    ShowAll,
};

// The window size nearest `resized` with the proportions of `shape`, after a
// window of `before` was resized by hand: the side that was dragged further
// (relative to the shape) leads, the other follows.
Size shaped_window_size(Size before, Size resized, Size shape);

// `size` (in the proportions of `shape`) made to fit inside `area`, the
// room a window has on its display: unchanged when it fits, else the side
// that would overflow takes the area's length and the other follows.
Size window_size_within(Size size, Size shape, Size area);

// The size a window dragged by hand from `before` to `resized` takes: the
// shape of `shape` (shaped_window_size), inside `area` (window_size_within).
Size fitted_window_size(Size before, Size resized, Size shape, Size area);

// The rendering view: an output (window or offscreen surface), its frame size
// in pixels, and the design area mapped onto it.
class View {
public:
    static constexpr int kDefaultWidth = 405;
    static constexpr int kDefaultHeight = 720;
    static constexpr Size kDefaultDesignSize{720, 1280};

    explicit View(std::unique_ptr<Renderer> renderer);

    // Null when the output cannot be made (no display for a window).
    static std::unique_ptr<View> create_window(std::string_view title, int width = kDefaultWidth,
                                               int height = kDefaultHeight);
    static std::unique_ptr<View> create_offscreen(int width = kDefaultWidth, int height = kDefaultHeight);

    Renderer& renderer() { return *m_pRenderer; }

    // The frame, in pixels
    Size frame_size() const { return m_FrameSize; }
    // Resizes the output and refits the design area; false when the output
    // refuses (nothing changes then).
    bool set_frame_size(Size size);
    // The screen-size rule: ignored unless both sides are positive and differ
    // from the current frame; otherwise the frame takes the new size and the
    // design area is set again with the current policy (an unset policy
    // becoming Stretch). Returns whether anything changed.
    bool handle_screen_size_change(int width, int height);

    // The design area
    void set_design_resolution(Size designSize, ResolutionPolicy policy);
    Size design_size() const { return m_DesignSize; }
    ResolutionPolicy policy() const { return m_ePolicy; }
    // Pixels per design unit.
    float scale_x() const { return m_fScaleX; }
    float scale_y() const { return m_fScaleY; }
    Size visible_size() const { return m_DesignSize; }
    Vec2 visible_origin() const { return {}; }

    // Mapping between design units (y up) and output pixels (y down)
    Vec2 pixel_to_world(Vec2 pixel) const;
    PixelRect world_to_pixels(const Rect& world) const;

private:
    void fit_design_area();

    std::unique_ptr<Renderer> m_pRenderer;
    Size m_FrameSize;
    Size m_DesignSize = kDefaultDesignSize;
    ResolutionPolicy m_ePolicy = ResolutionPolicy::Unset;
    float m_fScaleX = 1;
    float m_fScaleY = 1;
    // Where the design area's bottom-left corner sits, in pixels from the
    // frame's bottom-left.
    float m_fOffsetX = 0;
    float m_fOffsetY = 0;
};

}  // namespace engine
