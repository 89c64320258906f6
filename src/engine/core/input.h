#pragma once

#include <functional>
#include <utility>

#include "engine/core/geometry.h"

// Listeners for the one finger and the back key. A listener is attached to a
// node and belongs to it: it hears nothing while the node is outside the
// running screen or hidden, and it goes when the node goes.
namespace engine {

class Node;

class Listener {
public:
    virtual ~Listener() = default;

    void set_enabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool is_enabled() const { return m_bEnabled; }
    Node* owner() const { return m_pOwner; }
    // Whether the listener can hear anything now: attached, enabled, and its
    // node is on the running screen and visible.
    bool is_live() const;

protected:
    explicit Listener(Node* pOwner) : m_pOwner(pOwner) {}

private:
    friend class Node;
    Node* m_pOwner = nullptr;
    bool m_bEnabled = true;
};

// One finger. Locations are design units of the screen (world space).
// Listeners are asked top-most first (z-order, then tree order of their
// nodes); one that claims the touch in `began` hears its moves and its end.
// A swallowing listener that claims hides the touch from those below it.
class TouchListener : public Listener {
public:
    using BeganHandler = std::function<bool(Vec2 location)>;
    using LocationHandler = std::function<void(Vec2 location)>;
    using CancelHandler = std::function<void()>;
    using ScrollHandler = std::function<bool(Vec2 location, float notches)>;

    void set_began_handler(BeganHandler handler) { m_fnBegan = std::move(handler); }
    void set_moved_handler(LocationHandler handler) { m_fnMoved = std::move(handler); }
    void set_ended_handler(LocationHandler handler) { m_fnEnded = std::move(handler); }
    // Called instead of `ended` when another listener takes the touch over
    // (a scroll view that starts dragging).
    void set_cancelled_handler(CancelHandler handler) { m_fnCancelled = std::move(handler); }
    // The mouse wheel over the listener's node: true when it scrolled.
    void set_scroll_handler(ScrollHandler handler) { m_fnScrolled = std::move(handler); }
    bool scrolls() const { return static_cast<bool>(m_fnScrolled); }
    bool scrolled(Vec2 location, float notches) const { return m_fnScrolled && m_fnScrolled(location, notches); }
    void set_swallow(bool bSwallow) { m_bSwallow = bSwallow; }
    bool swallows() const { return m_bSwallow; }

    bool began(Vec2 location) const { return m_fnBegan && m_fnBegan(location); }
    void moved(Vec2 location) const { call(m_fnMoved, location); }
    void ended(Vec2 location) const { call(m_fnEnded, location); }
    void cancelled() const
    {
        if (m_fnCancelled)
            m_fnCancelled();
    }

private:
    friend class Node;
    using Listener::Listener;

    static void call(const LocationHandler& handler, Vec2 location)
    {
        if (handler)
            handler(location);
    }

    BeganHandler m_fnBegan;
    LocationHandler m_fnMoved;
    LocationHandler m_fnEnded;
    CancelHandler m_fnCancelled;
    ScrollHandler m_fnScrolled;
    bool m_bSwallow = false;
};

// The phone's back key, reported when it is released. Every live back-key
// listener hears it, top-most first.
class BackKeyListener : public Listener {
public:
    using Handler = std::function<void()>;

    void set_handler(Handler handler) { m_fnReleased = std::move(handler); }
    void released() const
    {
        if (m_fnReleased)
            m_fnReleased();
    }

private:
    friend class Node;
    using Listener::Listener;

    Handler m_fnReleased;
};

}  // namespace engine
