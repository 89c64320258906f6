#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {
class Director;
class Node;
}

namespace tidemark {

// Where a notice of `box` (design units) goes on a screen of `visible` whose
// buttons cover `buttons`: the centre height of a box centred across the
// screen, near the bottom as on a phone when that is clear of every button,
// else the highest clear place (the bottom place when there is none).
float notice_height(engine::Size box, engine::Size visible, const std::vector<engine::Rect>& buttons);

// Shows the host's short notices as a phone does: an opaque dark box of white
// text, above every screen and clear of its buttons, gone after a moment. A
// new notice replaces the one showing. Each is reported to the event log as
// "toast TEXT".
class ToastPresenter {
public:
    static constexpr float kShowSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.3f;

    explicit ToastPresenter(engine::Director& director) : m_Director(director) {}

    void show(const std::string& text);

private:
    engine::Director& m_Director;
    engine::Node* m_pShowing = nullptr;
};

}  // namespace tidemark
