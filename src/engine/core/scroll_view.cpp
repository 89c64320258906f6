#include "engine/core/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/director.h"

namespace engine {

std::unique_ptr<ScrollView> ScrollView::create(Size viewSize, Size innerSize)
{
    auto view = std::make_unique<ScrollView>();
    view->set_content_size(viewSize);
    view->set_inner_size(innerSize);
    return view;
}

ScrollView::ScrollView()
{
    m_pContainer = add_child(Node::create());
    m_pListener = add_touch_listener();
    m_pListener->set_swallow(true);
    m_pListener->set_began_handler([this](Vec2 location) { return touch_began(location); });
    m_pListener->set_moved_handler([this](Vec2 location) { touch_moved(location); });
    m_pListener->set_ended_handler([this](Vec2) { m_bDragging = false; });
    m_pListener->set_cancelled_handler([this] { m_bDragging = false; });
    m_pListener->set_scroll_handler([this](Vec2 location, float notches) { return wheel_turned(location, notches); });
}

std::string ScrollView::describe() const
{
    return Node::describe() + " offset=" + std::to_string(static_cast<int>(std::lround(m_fOffset)));
}

void ScrollView::set_inner_size(Size innerSize)
{
    m_pContainer->set_content_size(innerSize);
    // Clamps again, because a shorter inner area may put the old offset past the new end.
    set_offset(m_fOffset);
}

float ScrollView::max_offset() const
{
    return std::max(0.0f, inner_size().height - content_size().height);
}

void ScrollView::set_offset(float offset)
{
    // With a view 300 high and an inner area of 1000, the offset runs 0 to 700 and the container's
    // y from -700 to 0.
    m_fOffset = std::clamp(offset, 0.0f, max_offset());
    // At offset 0 the inner area's top lines up with the view's top.
    m_pContainer->set_position(0, content_size().height - inner_size().height + m_fOffset);
}

bool ScrollView::touch_began(Vec2 location)
{
    if (!hit_test(location))
        return false;
    m_bDragging = false;
    m_fTouchStartY = convert_to_node_space(location).y;
    m_fOffsetAtTouch = m_fOffset;
    return true;
}

void ScrollView::touch_moved(Vec2 location)
{
    // Measured in the view's own space, not the container's, which moves while scrolling and would
    // feed back into the distance.
    const float dragged = convert_to_node_space(location).y - m_fTouchStartY;
    if (!m_bDragging && std::abs(dragged) < kDragThreshold)
        return;
    if (!m_bDragging) {
        m_bDragging = true;
        director().take_over_touch(m_pListener);
    }
    // Dragging up moves the inner area up.
    set_offset(m_fOffsetAtTouch + dragged);
}

bool ScrollView::wheel_turned(Vec2 location, float notches)
{
    if (!hit_test(location))
        return false;
    // Turning the wheel towards the user reads on down the list, as dragging it up does.
    set_offset(m_fOffset - notches * m_fWheelStep);
    return true;
}

}  // namespace engine
