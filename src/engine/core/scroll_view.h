#pragma once

#include <memory>

#include "engine/core/clipping_node.h"

namespace engine {

// A vertical scroll view: a window (its content size, clipped) onto a taller
// inner area (the container) that a finger drags up and down. The offset is
// how far the inner area has moved up from showing its top: 0 shows the top,
// max_offset() the bottom.
class ScrollView : public ClippingNode {
public:
    // A finger must move this far (design units) before the view drags;
    // shorter moves leave a tap to the buttons inside.
    static constexpr float kDragThreshold = 10;
    // One notch of the mouse wheel scrolls this far (design units), unless
    // set_wheel_step says otherwise.
    static constexpr float kWheelStep = 60;

    static std::unique_ptr<ScrollView> create(Size viewSize, Size innerSize);

    ScrollView();
    std::string_view kind() const override { return "ScrollView"; }
    std::string describe() const override;

    // Children meant to scroll go into the container, positioned from the
    // inner area's bottom-left corner.
    Node* container() const { return m_pContainer; }
    void set_inner_size(Size innerSize);
    Size inner_size() const { return m_pContainer->content_size(); }

    float offset() const { return m_fOffset; }
    float max_offset() const;
    // Clamped to 0..max_offset().
    void set_offset(float offset);
    void scroll_to_top() { set_offset(0); }
    void scroll_to_bottom() { set_offset(max_offset()); }
    bool is_dragging() const { return m_bDragging; }
    // A list of rows scrolls one row per notch.
    void set_wheel_step(float step) { m_fWheelStep = step; }

protected:
    void on_content_size_changed() override { set_offset(m_fOffset); }

private:
    bool touch_began(Vec2 location);
    void touch_moved(Vec2 location);
    bool wheel_turned(Vec2 location, float notches);

    Node* m_pContainer = nullptr;
    TouchListener* m_pListener = nullptr;
    float m_fOffset = 0;
    float m_fWheelStep = kWheelStep;
    bool m_bDragging = false;
    float m_fTouchStartY = 0;
    float m_fOffsetAtTouch = 0;
};

}  // namespace engine
