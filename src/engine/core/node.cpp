/*
 * Implements the scene tree: parents own their children in a list sorted by z-order, and drawing
 * and listener collection follow that order. Running state spreads down through enter and exit,
 * and timers and actions are stepped only while their node runs. Stopping or cancelling just marks
 * an entry, and sweep_finished erases it later, so a callback can cancel itself. Removed nodes,
 * and the timers and actions of an exiting node, wait in a shared list until release_deferred,
 * which must run when none of them is executing.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/action.h"
#include "engine/core/time_step.h"
#include "engine/render/draw_context.h"

namespace engine {

// EveryFrame timers are called by step_updates and ignore the interval; step_timers counts time
// for the other two.
enum class TimerKind : std::uint8_t { EveryFrame, Once, Repeat };

struct Node::Timer {
    TimerId id = 0;
    TimerCallback callback;
    float interval = 0;
    TimerKind kind = TimerKind::Once;
    // Time counted towards the next call; a repeating timer carries its overshoot here.
    double elapsed = 0;
    // Time since the last call, passed to the callback. It restarts from zero, without the
    // overshoot.
    double sinceFire = 0;
    bool bCancelled = false;
};

namespace {

std::uint64_t g_nNextArrival = 0;
// Shared by all nodes, so an id from one node matches no timer on another. The first id issued is
// 1.
TimerId g_nNextTimerId = 0;
// A shared_ptr<void> remembers how to destroy what it holds, so nodes and whole vectors of timers
// or actions fit in one list.
std::vector<std::shared_ptr<void>> g_vDeferred;

// What a repeating timer keeps towards its next call: the overshoot, never a
// whole interval (it fires at most once per frame) and never below zero (it
// may have fired within the slack).
double leftover_after_firing(double elapsed, float interval)
{
    // A zero interval fires on every step, so there is nothing to carry, and fmod by zero would
    // give NaN.
    if (interval <= 0)
        return 0;
    const double leftover = std::max(0.0, elapsed - interval);
    // With interval 0.5 and elapsed 1.7 the overshoot is 1.2, and fmod reduces it to 0.2: the
    // missed calls are dropped, not caught up.
    return leftover >= interval ? std::fmod(leftover, interval) : leftover;
}

// Hands the whole vector to the deferred list, so an element that is executing stays alive at its
// address. The vector is left empty, which ends a stepping loop that is still walking it.
template <typename T>
void defer_all(std::vector<T>& vItems)
{
    if (vItems.empty())
        return;
    defer_release(std::make_shared<std::vector<T>>(std::move(vItems)));
    vItems.clear();
}

// Snapshot of the children, for walks that call out to code that may change
// the list; a child that left meanwhile is skipped by the caller.
std::vector<Node*> child_snapshot(const std::vector<std::unique_ptr<Node>>& vChildren)
{
    std::vector<Node*> vSnapshot;
    vSnapshot.reserve(vChildren.size());
    for (const auto& child : vChildren)
        vSnapshot.push_back(child.get());
    return vSnapshot;
}

}  // namespace

// The owner is null once the listener was removed or its node destroyed, so it is tested before
// anything is asked of it.
bool Listener::is_live() const
{
    return m_pOwner && m_bEnabled && m_pOwner->is_running() && m_pOwner->is_visible_in_tree();
}

std::unique_ptr<Node> Node::create()
{
    return std::make_unique<Node>();
}

Node::Node() = default;

// Input dispatch may still hold shared pointers from collect_listeners. Clearing the owner makes
// is_live return false for them instead of following a dangling pointer.
Node::~Node()
{
    for (auto& listener : m_vListeners)
        listener->m_pOwner = nullptr;
}

std::string Node::describe() const
{
    std::ostringstream out;
    out << kind();
    if (!m_strName.empty())
        out << " name=" << m_strName;
    if (m_nTag != kNoTag)
        out << " tag=" << m_nTag;
    out << " pos=(" << m_Position.x << "," << m_Position.y << ") size=(" << m_ContentSize.width << ","
        << m_ContentSize.height << ") z=" << m_nZOrder;
    // The conversion to int prints a number; the stream would write an 8-bit value as a character.
    if (m_cOpacity != 255)
        out << " opacity=" << int{m_cOpacity};
    if (!m_bVisible)
        out << " hidden";
    return out.str();
}

// The hook runs after the size is stored, and also when the new size equals the old one.
void Node::set_content_size(Size size)
{
    m_ContentSize = size;
    on_content_size_changed();
}

void Node::set_scale(float scaleX, float scaleY)
{
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
}

// With position (100, 50), scale 2, anchor 0.5 and size 40 x 20, the offset is (60, 30), so the
// local centre (20, 10) lands back on (100, 50).
Transform Node::node_to_parent() const
{
    // Local p lands at position + scale * (p - anchor * size).
    return {m_fScaleX, m_fScaleY, m_Position.x - m_fScaleX * m_AnchorPoint.x * m_ContentSize.width,
            m_Position.y - m_fScaleY * m_AnchorPoint.y * m_ContentSize.height};
}

Transform Node::node_to_world() const
{
    Transform toWorld = node_to_parent();
    // Goes from the inside out, because each parent's scale must also apply to the offsets
    // gathered below it.
    for (const Node* pAncestor = m_pParent; pAncestor; pAncestor = pAncestor->m_pParent)
        toWorld = toWorld.then(pAncestor->node_to_parent());
    return toWorld;
}

// The point must lie in this node's box and in every clip rectangle from this node up to the root.
// Each clip is in its own node's space, so the world point is converted again at each level.
// Visibility is not considered.
bool Node::hit_test(Vec2 world) const
{
    const Rect box{{}, m_ContentSize};
    if (box.is_empty() || !box.contains(convert_to_node_space(world)))
        return false;
    for (const Node* pNode = this; pNode; pNode = pNode->m_pParent) {
        const auto clip = pNode->clip_rect();
        if (clip && !clip->contains(pNode->convert_to_node_space(world)))
            return false;
    }
    return true;
}

bool Node::is_visible_in_tree() const
{
    for (const Node* pNode = this; pNode; pNode = pNode->m_pParent) {
        if (!pNode->m_bVisible)
            return false;
    }
    return true;
}

// The tree

void Node::adopt(std::unique_ptr<Node> child, int zOrder)
{
    if (!child)
        return;
    Node* pChild = child.get();
    // Parent, z-order and place in the list are all settled before enter, so on_enter sees the
    // node where it belongs.
    pChild->m_pParent = this;
    pChild->m_nZOrder = zOrder;
    m_vChildren.push_back(std::move(child));
    sort_into_place(pChild);
    if (m_bRunning)
        pChild->enter();
}

// Expects pChild to be in m_vChildren already and its siblings to be sorted. It goes after
// siblings of equal z-order: for orders 0, 0, 1 a child of order 0 is inserted at index 2.
void Node::sort_into_place(Node* pChild)
{
    auto current = std::find_if(m_vChildren.begin(), m_vChildren.end(),
                                [pChild](const auto& child) { return child.get() == pChild; });
    // Ownership is taken out first, since erasing the filled slot would destroy the node.
    std::unique_ptr<Node> moving = std::move(*current);
    m_vChildren.erase(current);
    pChild->m_nArrival = ++g_nNextArrival;
    auto place = std::upper_bound(m_vChildren.begin(), m_vChildren.end(), pChild->m_nZOrder,
                                  [](int zOrder, const auto& child) { return zOrder < child->m_nZOrder; });
    m_vChildren.insert(place, std::move(moving));
}

// Even an unchanged value moves the node behind its equals in the list, and so draws it above
// them. Without a parent the value is just stored.
void Node::set_z_order(int zOrder)
{
    m_nZOrder = zOrder;
    if (m_pParent)
        m_pParent->sort_into_place(this);
}

Node* Node::child_by_tag(int tag) const
{
    for (const auto& child : m_vChildren) {
        if (child->m_nTag == tag)
            return child.get();
    }
    return nullptr;
}

Node* Node::child_by_name(std::string_view name) const
{
    for (const auto& child : m_vChildren) {
        if (child->m_strName == name)
            return child.get();
    }
    return nullptr;
}

// Searches depth first, without testing this node itself. A match deep inside an earlier child
// wins over a later direct child.
Node* Node::find_by_tag(int tag) const
{
    for (const auto& child : m_vChildren) {
        if (child->m_nTag == tag)
            return child.get();
        if (Node* pFound = child->find_by_tag(tag))
            return pFound;
    }
    return nullptr;
}

Node* Node::find_by_name(std::string_view name) const
{
    for (const auto& child : m_vChildren) {
        if (child->m_strName == name)
            return child.get();
        if (Node* pFound = child->find_by_name(name))
            return pFound;
    }
    return nullptr;
}

// Gives ownership to the caller, or null when pChild is not a child here. The parent link is
// cleared before exit, so on_exit already sees a detached node.
std::unique_ptr<Node> Node::release_child(Node* pChild)
{
    auto found = std::find_if(m_vChildren.begin(), m_vChildren.end(),
                              [pChild](const auto& child) { return child.get() == pChild; });
    if (found == m_vChildren.end())
        return nullptr;
    std::unique_ptr<Node> child = std::move(*found);
    m_vChildren.erase(found);
    child->m_pParent = nullptr;
    if (child->m_bRunning)
        child->exit();
    return child;
}

// The node lives on until release_deferred, so it can remove itself from its own timer, action or
// handler.
void Node::remove_from_parent()
{
    if (m_pParent)
        defer_release(m_pParent->release_child(this));
}

// The parent check ignores null, another node's child, and a child that was already removed.
void Node::remove_child(Node* pChild)
{
    if (pChild && pChild->m_pParent == this)
        pChild->remove_from_parent();
}

bool Node::remove_child_by_tag(int tag)
{
    Node* pChild = child_by_tag(tag);
    if (!pChild)
        return false;
    pChild->remove_from_parent();
    return true;
}

void Node::remove_all_children()
{
    // Removed children are only deferred, so the snapshot's pointers stay valid when one child's
    // on_exit removes a sibling.
    for (Node* pChild : child_snapshot(m_vChildren))
        remove_child(pChild);
}

// Unlike removal, nothing is deferred: the caller owns the node at once. A running node loses its
// timers and actions on exit but keeps its listeners.
std::unique_ptr<Node> Node::detach_from_parent()
{
    return m_pParent ? m_pParent->release_child(this) : nullptr;
}

void Node::enter()
{
    if (m_bRunning)
        return;
    // Set before on_enter, so a child added there enters immediately; the loop below then reaches
    // it again and its enter returns early.
    m_bRunning = true;
    on_enter();
    for (Node* pChild : child_snapshot(m_vChildren)) {
        // An earlier sibling's on_enter may have moved this child elsewhere.
        if (pChild->m_pParent == this)
            pChild->enter();
    }
}

// Children leave before their parent, the reverse of enter.
void Node::exit()
{
    if (!m_bRunning)
        return;
    for (Node* pChild : child_snapshot(m_vChildren)) {
        if (pChild->m_pParent == this)
            pChild->exit();
    }
    // Also ends any stepping loop in progress on this node.
    m_bRunning = false;
    // What is running right now (a remove-self action, a timer callback that
    // removed its own node) must outlive this call.
    for (auto& action : m_vActions)
        action->stop();
    for (auto& timer : m_vTimers)
        timer->bCancelled = true;
    defer_all(m_vActions);
    defer_all(m_vTimers);
    on_exit();
}

// Actions

Action* Node::run_action(std::unique_ptr<Action> action)
{
    if (!action)
        return nullptr;
    Action* pAction = action.get();
    m_vActions.push_back(std::move(action));
    pAction->start(*this);
    // The node keeps ownership; the pointer is good until the finished or stopped action is swept
    // or released.
    return pAction;
}

void Node::stop_action(Action* pAction)
{
    for (auto& action : m_vActions) {
        if (action.get() == pAction)
            action->stop();
    }
}

void Node::stop_all_actions()
{
    for (auto& action : m_vActions)
        action->stop();
}

// Leaves out stopped and finished actions that are still waiting for the sweep.
std::size_t Node::running_action_count() const
{
    return std::count_if(m_vActions.begin(), m_vActions.end(),
                         [](const auto& action) { return !action->is_stopped() && !action->is_done(); });
}

// Timers

TimerId Node::add_timer(TimerCallback callback, float interval, TimerKind kind)
{
    auto timer = std::make_unique<Timer>();
    timer->id = ++g_nNextTimerId;
    timer->callback = std::move(callback);
    // A negative delay counts as zero, so the timer fires the next time step_timers reaches it.
    timer->interval = std::max(interval, 0.0f);
    timer->kind = kind;
    m_vTimers.push_back(std::move(timer));
    return g_nNextTimerId;
}

TimerId Node::schedule_update(TimerCallback callback)
{
    return add_timer(std::move(callback), 0, TimerKind::EveryFrame);
}

TimerId Node::schedule_once(TimerCallback callback, float delaySeconds)
{
    return add_timer(std::move(callback), delaySeconds, TimerKind::Once);
}

TimerId Node::schedule_repeat(TimerCallback callback, float intervalSeconds)
{
    return add_timer(std::move(callback), intervalSeconds, TimerKind::Repeat);
}

// Marks instead of erasing, because the timer's callback may be the very code that is calling.
void Node::cancel_timer(TimerId id)
{
    for (auto& timer : m_vTimers) {
        if (timer->id == id)
            timer->bCancelled = true;
    }
}

void Node::cancel_all_timers()
{
    for (auto& timer : m_vTimers)
        timer->bCancelled = true;
}

// A one-shot timer is marked before its callback runs, so it already reports inactive inside it.
bool Node::is_timer_active(TimerId id) const
{
    return std::any_of(m_vTimers.begin(), m_vTimers.end(),
                       [id](const auto& timer) { return timer->id == id && !timer->bCancelled; });
}

// Input

TouchListener* Node::add_touch_listener()
{
    // Node reaches this constructor as a friend, which std::make_shared could not do.
    auto listener = std::shared_ptr<TouchListener>(new TouchListener(this));
    m_vListeners.push_back(listener);
    return listener.get();
}

BackKeyListener* Node::add_back_key_listener(BackKeyListener::Handler handler)
{
    auto listener = std::shared_ptr<BackKeyListener>(new BackKeyListener(this));
    listener->set_handler(std::move(handler));
    m_vListeners.push_back(listener);
    return listener.get();
}

// A dispatch in progress may still hold the listener, so its owner is cleared to silence it there
// too.
void Node::remove_listener(const Listener* pListener)
{
    auto found = std::find_if(m_vListeners.begin(), m_vListeners.end(),
                              [pListener](const auto& listener) { return listener.get() == pListener; });
    if (found == m_vListeners.end())
        return;
    (*found)->m_pOwner = nullptr;
    m_vListeners.erase(found);
}

void Node::remove_all_listeners()
{
    for (auto& listener : m_vListeners)
        listener->m_pOwner = nullptr;
    m_vListeners.clear();
}

void Node::remove_all_listeners_in_tree()
{
    remove_all_listeners();
    for (auto& child : m_vChildren)
        child->remove_all_listeners_in_tree();
}

// Drawing

void Node::visit(DrawContext& context, const Transform& parentToWorld, float parentOpacity) const
{
    if (!m_bVisible)
        return;
    const Transform toWorld = node_to_parent().then(parentToWorld);
    // Opacity multiplies down the tree: 128 inside a parent of 128 draws at about 0.25.
    const float displayedOpacity = parentOpacity * m_cOpacity / 255.0f;
    const auto clip = clip_rect();
    // Pushed before the first child and popped after the last, so the clip covers the whole
    // subtree and this node's own drawing.
    if (clip)
        context.push_clip(toWorld.apply(*clip));
    // Relies on the sorted list: children with a negative z-order are drawn behind this node, the
    // rest in front.
    auto child = m_vChildren.begin();
    for (; child != m_vChildren.end() && (*child)->m_nZOrder < 0; ++child)
        (*child)->visit(context, toWorld, displayedOpacity);
    draw(context, toWorld, displayedOpacity);
    for (; child != m_vChildren.end(); ++child)
        (*child)->visit(context, toWorld, displayedOpacity);
    if (clip)
        context.pop_clip();
}

// Frame stepping

void Node::collect_running(std::vector<Node*>& vNodes)
{
    // Hidden nodes are collected too, unlike in collect_listeners.
    vNodes.push_back(this);
    for (auto& child : m_vChildren)
        child->collect_running(vNodes);
}

// Follows the order of visit, so the last entry is top-most. The shared pointers keep a listener
// alive if a handler removes it.
void Node::collect_listeners(std::vector<std::shared_ptr<Listener>>& vListeners)
{
    if (!m_bVisible)
        return;
    auto child = m_vChildren.begin();
    for (; child != m_vChildren.end() && (*child)->m_nZOrder < 0; ++child)
        (*child)->collect_listeners(vListeners);
    vListeners.insert(vListeners.end(), m_vListeners.begin(), m_vListeners.end());
    for (; child != m_vChildren.end(); ++child)
        (*child)->collect_listeners(vListeners);
}

void Node::step_updates(float dt)
{
    // Timers added by a callback lie beyond this count and wait for the next pass.
    const std::size_t count = m_vTimers.size();
    for (std::size_t i = 0; i < count && i < m_vTimers.size() && m_bRunning; ++i) {
        // The timer itself does not move when the vector grows or is deferred, so this pointer
        // holds throughout the callback.
        Timer* pTimer = m_vTimers[i].get();
        if (pTimer->kind == TimerKind::EveryFrame && !pTimer->bCancelled)
            pTimer->callback(dt);
    }
}

void Node::step_timers(float dt)
{
    const std::size_t count = m_vTimers.size();
    for (std::size_t i = 0; i < count && i < m_vTimers.size() && m_bRunning; ++i) {
        Timer* pTimer = m_vTimers[i].get();
        if (pTimer->kind == TimerKind::EveryFrame || pTimer->bCancelled)
            continue;
        pTimer->elapsed += dt;
        pTimer->sinceFire += dt;
        // Summed steps can fall a hair short: six of 1/60 s may not quite reach 0.1. The slack
        // keeps such a timer from firing a frame late.
        if (pTimer->elapsed + kTimeSlack < pTimer->interval)
            continue;
        if (pTimer->kind == TimerKind::Once)
            pTimer->bCancelled = true;
        else
            pTimer->elapsed = leftover_after_firing(pTimer->elapsed, pTimer->interval);
        // The callback gets the real gap: after one step of 1.7 s on a 0.5 s interval it receives
        // 1.7, while elapsed keeps 0.2.
        const auto since = static_cast<float>(pTimer->sinceFire);
        pTimer->sinceFire = 0;
        // All bookkeeping is finished by now, since the callback may cancel the timer or take the
        // node off the screen.
        pTimer->callback(since);
    }
}

void Node::step_actions(float dt)
{
    // An action started by another action's step waits for the next pass.
    const std::size_t count = m_vActions.size();
    for (std::size_t i = 0; i < count && i < m_vActions.size() && m_bRunning; ++i) {
        Action* pAction = m_vActions[i].get();
        if (!pAction->is_stopped() && !pAction->is_done())
            pAction->step(dt);
    }
}

// Destroys entries at once and shifts the others, so it must not run inside a stepping loop.
void Node::sweep_finished()
{
    std::erase_if(m_vActions, [](const auto& action) { return action->is_stopped() || action->is_done(); });
    std::erase_if(m_vTimers, [](const auto& timer) { return timer->bCancelled; });
}

// Deferred release

void defer_release(std::shared_ptr<void> object)
{
    // Accepting null lets remove_from_parent pass on the result of release_child unchecked.
    if (object)
        g_vDeferred.push_back(std::move(object));
}

void release_deferred()
{
    // Destructors may defer more objects, so batches are swapped out and destroyed at the end of
    // each turn until none remain.
    while (!g_vDeferred.empty()) {
        std::vector<std::shared_ptr<void>> vReleasing;
        vReleasing.swap(g_vDeferred);
    }
}

}  // namespace engine
