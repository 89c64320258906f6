#include "toast_presenter.h"

#include <algorithm>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/button.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/render/color_layer.h"
#include "engine/render/label.h"
#include "engine/services/event_log.h"

namespace tidemark {
namespace {

constexpr const char* kToastFont = "fonts/arial.ttf";
constexpr float kTextSize = 30.0f;
constexpr float kPadding = 24.0f;             // design units around the text
constexpr float kHeightAboveBottom = 0.12f;   // of the visible height, where a phone shows it
constexpr float kMaxWidthShare = 0.8f;        // of the visible width
constexpr float kClearance = 8.0f;            // design units kept free around the buttons
constexpr float kSearchStep = 8.0f;           // design units between the heights tried
constexpr float kEdgeMargin = 24.0f;          // design units kept from the screen's top and bottom
// Opaque, so that whatever lies beneath cannot pale it: white on this grey
// reads at about 15:1.
constexpr engine::Color4 kBoxColor{40, 40, 40, 255};
constexpr engine::Color3 kTextColor{255, 255, 255};

bool overlaps(const engine::Rect& a, const engine::Rect& b)
{
    return a.min_x() < b.max_x() && b.min_x() < a.max_x() && a.min_y() < b.max_y() && b.min_y() < a.max_y();
}

// Where the buttons of `node` and its descendants are that a player may want
// to press (visible, in no disabled group: those under a popup are not), in
// design units, each with the clearance around it. A button disabled only
// while the host answers it still counts.
void collect_buttons(const engine::Node& node, std::vector<engine::Rect>& areas)
{
    if (!node.is_visible())
        return;
    if (const auto* pGroup = dynamic_cast<const engine::ButtonGroup*>(&node); pGroup && !pGroup->is_enabled())
        return;
    if (dynamic_cast<const engine::Button*>(&node)) {
        const engine::Rect area = node.node_to_world().apply(engine::Rect{{}, node.content_size()});
        areas.push_back({{area.min_x() - kClearance, area.min_y() - kClearance},
                         {area.size.width + 2 * kClearance, area.size.height + 2 * kClearance}});
    }
    for (const auto& child : node.children())
        collect_buttons(*child, areas);
}

}  // namespace

float notice_height(engine::Size box, engine::Size visible, const std::vector<engine::Rect>& buttons)
{
    const auto is_clear = [&](float centreY) {
        const engine::Rect area{{(visible.width - box.width) / 2, centreY - box.height / 2}, box};
        return std::none_of(buttons.begin(), buttons.end(), [&](const engine::Rect& b) { return overlaps(area, b); });
    };
    const float preferred = visible.height * kHeightAboveBottom;
    if (is_clear(preferred))
        return preferred;
    const float lowest = kEdgeMargin + box.height / 2;
    for (float centreY = visible.height - lowest; centreY >= lowest; centreY -= kSearchStep) {
        if (is_clear(centreY))
            return centreY;
    }
    return preferred;
}

void ToastPresenter::show(const std::string& text)
{
    engine::log_event("toast " + text);
    engine::Node& overlay = m_Director.overlay();
    // The previous box may have removed itself already: look for it.
    const auto& children = overlay.children();
    const bool bStillShowing = std::any_of(children.begin(), children.end(), [this](const auto& child) { return child.get() == m_pShowing; });
    if (bStillShowing)
        m_pShowing->remove_from_parent();

    const engine::Size visible = m_Director.visible_size();
    std::unique_ptr<engine::Label> label = engine::Label::create(text, kToastFont, kTextSize);
    label->set_color(kTextColor);
    const float maxTextWidth = visible.width * kMaxWidthShare - 2 * kPadding;
    if (label->content_size().width > maxTextWidth) {
        label->set_dimensions({maxTextWidth, 0});
        label->set_alignment(engine::TextAlign::Center);
    }
    const engine::Size textSize = label->content_size();
    auto box = engine::ColorLayer::create(kBoxColor, {textSize.width + 2 * kPadding, textSize.height + 2 * kPadding});
    std::vector<engine::Rect> buttons;
    if (const engine::Scene* pScene = m_Director.running_scene())
        collect_buttons(*pScene, buttons);
    box->set_anchor_point({0.5f, 0.5f});
    box->set_position(visible.width / 2, notice_height(box->content_size(), visible, buttons));
    label->set_anchor_point({0.5f, 0.5f});
    label->set_position(box->content_size().width / 2, box->content_size().height / 2);
    box->add_child(std::move(label));
    box->run_action(engine::sequence(engine::delay(kShowSeconds), engine::fade_out(kFadeSeconds), engine::remove_self()));
    m_pShowing = overlay.add_child(std::move(box));
}

}  // namespace tidemark
