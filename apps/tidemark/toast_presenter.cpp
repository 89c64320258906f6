#include "toast_presenter.h"

#include <algorithm>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/label.h"
#include "engine/services/event_log.h"

namespace tidemark {
namespace {

constexpr const char* kToastFont = "fonts/arial.ttf";
constexpr float kTextSize = 30.0f;
constexpr float kPadding = 24.0f;             // design units around the text
constexpr float kHeightAboveBottom = 0.12f;   // of the visible height
constexpr float kMaxWidthShare = 0.8f;        // of the visible width
constexpr engine::Color4 kBoxColor{40, 40, 40, 220};

}  // namespace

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
    const float maxTextWidth = visible.width * kMaxWidthShare - 2 * kPadding;
    if (label->content_size().width > maxTextWidth) {
        label->set_dimensions({maxTextWidth, 0});
        label->set_alignment(engine::TextAlign::Center);
    }
    const engine::Size textSize = label->content_size();
    auto box = engine::ColorLayer::create(kBoxColor, {textSize.width + 2 * kPadding, textSize.height + 2 * kPadding});
    box->set_anchor_point({0.5f, 0.5f});
    box->set_position(visible.width / 2, visible.height * kHeightAboveBottom);
    label->set_anchor_point({0.5f, 0.5f});
    label->set_position(box->content_size().width / 2, box->content_size().height / 2);
    box->add_child(std::move(label));
    box->run_action(engine::sequence(engine::delay(kShowSeconds), engine::fade_out(kFadeSeconds), engine::remove_self()));
    m_pShowing = overlay.add_child(std::move(box));
}

}  // namespace tidemark
