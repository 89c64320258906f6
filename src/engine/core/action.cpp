/*
 * Implements actions that change a node over time: moves, fades, scales, waits, callbacks,
 * removal, and the sequence and endless repeat that combine them. The factory functions at the end
 * build them; start() binds an action to a node and reads its starting values, then step() adds
 * time and turns it into a progress that update() shows. Composites do not step their parts but
 * drive them through start() and update(). They also link each part to themselves, so is_halted()
 * notices a stop anywhere up the chain.
 */
#include "engine/core/action.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time_step.h"

namespace engine {
namespace {

float lerp(float from, float to, float progress)
{
    return from + (to - from) * progress;
}

class MoveAction : public FiniteAction {
public:
    MoveAction(float duration, Vec2 value, bool bRelative)
        : FiniteAction(duration), m_Value(value), m_bRelative(bRelative)
    {
    }

    // The end point is settled here, not at construction, so a relative move is measured from
    // where the node stands when its turn comes. From (100, 50) with an offset of (20, -10), m_To
    // becomes (120, 40) and progress 0.5 shows (110, 45).
    void start(Node& target) override
    {
        FiniteAction::start(target);
        m_From = target.position();
        m_To = m_bRelative ? m_From + m_Value : m_Value;
    }
    void update(float progress) override
    {
        target()->set_position(lerp(m_From.x, m_To.x, progress), lerp(m_From.y, m_To.y, progress));
    }

private:
    Vec2 m_Value;
    bool m_bRelative;
    Vec2 m_From;
    Vec2 m_To;
};

class FadeAction : public FiniteAction {
public:
    FadeAction(float duration, std::uint8_t opacity) : FiniteAction(duration), m_cTo(opacity) {}

    void start(Node& target) override
    {
        FiniteAction::start(target);
        m_cFrom = target.opacity();
    }
    void update(float progress) override
    {
        // Rounded rather than cut: halfway from 255 to 0 the value is 127.5, which lround() makes
        // 128.
        target()->set_opacity(static_cast<std::uint8_t>(std::lround(lerp(m_cFrom, m_cTo, progress))));
    }

private:
    std::uint8_t m_cTo;
    std::uint8_t m_cFrom = 0;
};

class ScaleAction : public FiniteAction {
public:
    ScaleAction(float duration, float scaleX, float scaleY)
        : FiniteAction(duration), m_fToX(scaleX), m_fToY(scaleY)
    {
    }

    void start(Node& target) override
    {
        FiniteAction::start(target);
        m_fFromX = target.scale_x();
        m_fFromY = target.scale_y();
    }
    void update(float progress) override
    {
        target()->set_scale(lerp(m_fFromX, m_fToX, progress), lerp(m_fFromY, m_fToY, progress));
    }

private:
    float m_fToX;
    float m_fToY;
    float m_fFromX = 1;
    float m_fFromY = 1;
};

class DelayAction : public FiniteAction {
public:
    using FiniteAction::FiniteAction;
    // There is nothing to show; the wait comes from the duration that the base class or an
    // enclosing sequence counts.
    void update(float) override {}
};

// Does its work once, when its progress first reaches the end.
class InstantAction : public FiniteAction {
public:
    InstantAction() : FiniteAction(0) {}

    void start(Node& target) override
    {
        FiniteAction::start(target);
        // Cleared on each start, so an instant step inside a repeated sequence runs again in every
        // round.
        m_bDone = false;
    }
    void update(float progress) override
    {
        if (m_bDone || progress < 1)
            return;
        // Marked before the work runs, so an update() reached from inside execute() cannot run it
        // twice.
        m_bDone = true;
        execute();
    }

protected:
    virtual void execute() = 0;

private:
    bool m_bDone = false;
};

class CallFunction : public InstantAction {
public:
    explicit CallFunction(std::function<void()> function) : m_fnCall(std::move(function)) {}

protected:
    void execute() override
    {
        if (m_fnCall)
            m_fnCall();
    }

private:
    std::function<void()> m_fnCall;
};

class RemoveSelf : public InstantAction {
protected:
    // Once the node has left the running screen, is_halted() is true, so a sequence does not go on
    // to the parts after this one.
    void execute() override { target()->remove_from_parent(); }
};

class Sequence : public FiniteAction {
public:
    Sequence(std::vector<FiniteActionPtr> vParts, float duration)
        : FiniteAction(duration), m_vParts(std::move(vParts))
    {
        // The parts keep a raw pointer to this sequence. It owns them, so the pointer stays valid
        // as long as they live.
        for (auto& part : m_vParts)
            enclose(*part);
    }

    void start(Node& target) override
    {
        FiniteAction::start(target);
        m_nCurrent = 0;
        m_bCurrentStarted = false;
    }

    // Each part is started when its turn comes, so a move reads the
    // position the parts before it left; parts passed over in one frame are
    // still run to their end, in order.
    void update(float progress) override
    {
        // Progress is turned back into seconds to find the part it falls in. With parts of 0.2 s
        // and 0.3 s, progress 0.6 means 0.3 s: the first part gets update(1), and the second,
        // which begins at 0.2 s, gets about 0.33.
        const double now = progress * duration();
        double partStart = start_of(m_nCurrent);
        while (m_nCurrent < m_vParts.size() && now + kTimeSlack >= partStart) {
            FiniteAction& part = *m_vParts[m_nCurrent];
            if (!m_bCurrentStarted) {
                part.start(*target());
                m_bCurrentStarted = true;
            }
            const double partEnd = partStart + part.duration();
            // A part of zero length ends as soon as it is reached, because its start and end are
            // equal. The division below therefore runs only for a positive duration.
            const bool bPartEnds = now + kTimeSlack >= partEnd;
            part.update(bPartEnds ? 1 : static_cast<float>((now - partStart) / part.duration()));
            // Checked after each part, because its update() may have run a callback that stopped
            // the action or took the node off the screen.
            if (is_halted() || !bPartEnds)
                return;
            ++m_nCurrent;
            m_bCurrentStarted = false;
            partStart = partEnd;
        }
    }

private:
    double start_of(std::size_t index) const
    {
        double start = 0;
        for (std::size_t i = 0; i < index && i < m_vParts.size(); ++i)
            start += m_vParts[i]->duration();
        return start;
    }

    std::vector<FiniteActionPtr> m_vParts;
    std::size_t m_nCurrent = 0;
    bool m_bCurrentStarted = false;
};

class RepeatForever : public Action {
public:
    explicit RepeatForever(FiniteActionPtr action) : m_pInner(std::move(action)) { enclose(*m_pInner); }

    void start(Node& target) override
    {
        Action::start(target);
        m_pInner->start(target);
        m_dElapsed = 0;
    }

    // An instant inner action runs once per frame rather than forever within
    // one frame.
    void step(float dt) override
    {
        const double duration = m_pInner->duration();
        m_dElapsed += dt;
        while (m_dElapsed + kTimeSlack >= duration) {
            m_pInner->update(1);
            if (is_halted())
                return;
            // Time beyond the end is carried into the next round, so the loop does not drift. With
            // rounds of 0.5 s and 0.53 s elapsed, the inner action is finished, restarted and then
            // shown at 0.03 / 0.5 = 0.06. The bound of 0 covers a round that ended slightly early
            // within kTimeSlack.
            m_dElapsed = duration > 0 ? std::max(0.0, m_dElapsed - duration) : 0;
            m_pInner->start(*target());
            if (duration <= 0)
                return;
        }
        // An inner action of zero length has already returned inside the loop, so this does not
        // divide by zero.
        m_pInner->update(static_cast<float>(m_dElapsed / duration));
    }
    bool is_done() const override { return false; }

private:
    FiniteActionPtr m_pInner;
    double m_dElapsed = 0;
};

}  // namespace

void Action::start(Node& target)
{
    // Starting again leaves m_bStopped as it is: a stopped action stays stopped.
    m_pTarget = &target;
}

bool Action::is_halted() const
{
    // The walk goes outwards, so stopping a repeat also halts the sequence inside it and that
    // sequence's parts. An action that was never started has no target and counts as halted.
    for (const Action* pAction = this; pAction; pAction = pAction->m_pEnclosing) {
        if (pAction->m_bStopped)
            return true;
    }
    return !m_pTarget || !m_pTarget->is_running();
}

void FiniteAction::start(Node& target)
{
    Action::start(target);
    m_dElapsed = 0;
    m_bFinished = false;
}

void FiniteAction::step(float dt)
{
    m_dElapsed += dt;
    // A zero duration is finished on the first step, which keeps the division below from seeing 0.
    // The last update gets exactly 1, so a frame that overshoots still lands on the end value.
    m_bFinished = m_dElapsed + kTimeSlack >= m_fDuration;
    update(m_bFinished ? 1 : static_cast<float>(m_dElapsed / m_fDuration));
}

FiniteActionPtr move_to(float durationSeconds, Vec2 destination)
{
    return std::make_unique<MoveAction>(durationSeconds, destination, false);
}

FiniteActionPtr move_by(float durationSeconds, Vec2 offset)
{
    return std::make_unique<MoveAction>(durationSeconds, offset, true);
}

FiniteActionPtr fade_to(float durationSeconds, std::uint8_t opacity)
{
    return std::make_unique<FadeAction>(durationSeconds, opacity);
}

FiniteActionPtr fade_in(float durationSeconds)
{
    return fade_to(durationSeconds, 255);
}

FiniteActionPtr fade_out(float durationSeconds)
{
    return fade_to(durationSeconds, 0);
}

FiniteActionPtr scale_to(float durationSeconds, float scale)
{
    return scale_to(durationSeconds, scale, scale);
}

FiniteActionPtr scale_to(float durationSeconds, float scaleX, float scaleY)
{
    return std::make_unique<ScaleAction>(durationSeconds, scaleX, scaleY);
}

FiniteActionPtr delay(float durationSeconds)
{
    return std::make_unique<DelayAction>(durationSeconds);
}

FiniteActionPtr call_func(std::function<void()> function)
{
    return std::make_unique<CallFunction>(std::move(function));
}

FiniteActionPtr remove_self()
{
    return std::make_unique<RemoveSelf>();
}

FiniteActionPtr sequence(std::vector<FiniteActionPtr> actions)
{
    // Null entries go first, because the sum below and the Sequence constructor dereference each
    // one. An empty list gives a sequence of zero length that does nothing.
    std::erase(actions, nullptr);
    float duration = 0;
    for (const auto& action : actions)
        duration += action->duration();
    return std::make_unique<Sequence>(std::move(actions), duration);
}

std::unique_ptr<Action> repeat_forever(FiniteActionPtr action)
{
    // RepeatForever dereferences its inner action at once, so null is answered with null here.
    if (!action)
        return nullptr;
    return std::make_unique<RepeatForever>(std::move(action));
}

}  // namespace engine
