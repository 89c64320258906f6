#pragma once

#include <string>

namespace engine {
class Director;
class Node;
}

namespace tidemark {

// Shows the host's short notices as a phone does: a dark box of text near
// the bottom, above every screen, gone after a moment. A new notice replaces
// the one showing. Each is reported to the event log as "toast TEXT".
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
