#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Node;

// Something a node does over time. Stepping (seconds per frame) is kept apart
// from showing a point of the run (normalised progress 0..1), so sequences and
// repeats are built from any finite action.
class Action {
public:
    virtual ~Action() = default;

    // Binds the action to `target` and rewinds it. Node::run_action calls it.
    virtual void start(Node& target);
    // Advances the action by `dt` seconds of game time.
    virtual void step(float dt) = 0;
    virtual bool is_done() const = 0;

    Node* target() const { return m_pTarget; }
    // Stops the action where it stands; it is dropped at the next sweep.
    void stop() { m_bStopped = true; }
    bool is_stopped() const { return m_bStopped; }

protected:
    // True when this action or one enclosing it was stopped, or the target
    // left the running screen: a composite stops running its parts then.
    bool is_halted() const;
    // Makes `part` a part of this action, halted together with it.
    void enclose(Action& part) { part.m_pEnclosing = this; }

private:
    Node* m_pTarget = nullptr;
    Action* m_pEnclosing = nullptr;
    bool m_bStopped = false;
};

// An action with a duration, shown by its progress.
class FiniteAction : public Action {
public:
    explicit FiniteAction(float durationSeconds) : m_fDuration(durationSeconds > 0 ? durationSeconds : 0) {}

    float duration() const { return m_fDuration; }
    void start(Node& target) override;
    void step(float dt) override;
    bool is_done() const override { return m_bFinished; }
    // Shows the action at `progress` of its run: 0 at the start, 1 at the
    // end. start() has been called first.
    virtual void update(float progress) = 0;

private:
    float m_fDuration;
    double m_dElapsed = 0;
    bool m_bFinished = false;
};

using FiniteActionPtr = std::unique_ptr<FiniteAction>;

// Movement, fading and scaling, from wherever the node is when the action starts
FiniteActionPtr move_to(float durationSeconds, Vec2 destination);
FiniteActionPtr move_by(float durationSeconds, Vec2 offset);
FiniteActionPtr fade_to(float durationSeconds, std::uint8_t opacity);
FiniteActionPtr fade_in(float durationSeconds);
FiniteActionPtr fade_out(float durationSeconds);
FiniteActionPtr scale_to(float durationSeconds, float scale);
FiniteActionPtr scale_to(float durationSeconds, float scaleX, float scaleY);

// Timing and instant steps
FiniteActionPtr delay(float durationSeconds);
FiniteActionPtr call_func(std::function<void()> function);
// Removes the node from its parent (it is destroyed at the end of the frame).
FiniteActionPtr remove_self();

// Composition
// Runs the actions one after the other; each starts when the one before ends.
FiniteActionPtr sequence(std::vector<FiniteActionPtr> actions);
template <typename... Actions>
FiniteActionPtr sequence(FiniteActionPtr first, Actions&&... rest)
{
    std::vector<FiniteActionPtr> actions;
    actions.push_back(std::move(first));
    (actions.push_back(std::forward<Actions>(rest)), ...);
    return sequence(std::move(actions));
}
// Runs `action` again each time it ends, for as long as the node runs.
std::unique_ptr<Action> repeat_forever(FiniteActionPtr action);

}  // namespace engine
