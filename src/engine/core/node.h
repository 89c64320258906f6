#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/input.h"

namespace engine {

class Action;
class DrawContext;
enum class TimerKind : std::uint8_t;

using TimerId = std::uint64_t;
using TimerCallback = std::function<void(float dt)>;

// A node of a screen's tree. The parent owns its children; screens keep plain
// pointers to the nodes they built. A node removed from its parent is
// destroyed only at the end of the frame, so one removed during its own
// callback stays alive until the callback returns. Actions and timers run only
// while the node is on the running screen and stop for good when it leaves.
class Node {
public:
    static constexpr int kNoTag = -1;

    static std::unique_ptr<Node> create();

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // What the node is, for the tree dump and tests
    virtual std::string_view kind() const { return "Node"; }
    // One line: kind, name, tag, position, size and the kind's own details.
    virtual std::string describe() const;

    // Geometry (parent space for the position, own space for the rest)
    void set_position(Vec2 position) { m_Position = position; }
    void set_position(float x, float y) { m_Position = {x, y}; }
    Vec2 position() const { return m_Position; }
    // The point of the content box, from (0, 0) bottom-left to (1, 1)
    // top-right, that sits on the position and around which the node scales.
    void set_anchor_point(Vec2 anchor) { m_AnchorPoint = anchor; }
    Vec2 anchor_point() const { return m_AnchorPoint; }
    void set_content_size(Size size);
    Size content_size() const { return m_ContentSize; }
    void set_scale(float scale) { m_fScaleX = m_fScaleY = scale; }
    void set_scale(float scaleX, float scaleY);
    float scale_x() const { return m_fScaleX; }
    float scale_y() const { return m_fScaleY; }

    // Coordinate conversion
    Transform node_to_parent() const;
    Transform node_to_world() const;
    Vec2 convert_to_node_space(Vec2 world) const { return node_to_world().apply_inverse(world); }
    Vec2 convert_to_world_space(Vec2 local) const { return node_to_world().apply(local); }
    // The content box in the parent's space.
    Rect bounding_box() const { return node_to_parent().apply(Rect{{}, m_ContentSize}); }
    // Whether `world` falls on the content box (edges included; an empty box
    // is never hit) and inside every clipping ancestor, i.e. whether a finger
    // there touches the node.
    bool hit_test(Vec2 world) const;

    // Appearance
    // Opacity multiplies down the tree: a node shows at its own opacity
    // times its parent's displayed one.
    void set_opacity(std::uint8_t opacity) { m_cOpacity = opacity; }
    std::uint8_t opacity() const { return m_cOpacity; }
    // A tint multiplied into the node's own pixels (not its children's).
    void set_color(Color3 color) { m_Color = color; }
    Color3 color() const { return m_Color; }
    void set_visible(bool bVisible) { m_bVisible = bVisible; }
    bool is_visible() const { return m_bVisible; }
    // Visible itself and through every ancestor.
    bool is_visible_in_tree() const;

    // Identity
    void set_tag(int tag) { m_nTag = tag; }
    int tag() const { return m_nTag; }
    void set_name(std::string name) { m_strName = std::move(name); }
    const std::string& name() const { return m_strName; }

    // The tree
    // Adds `child` at `zOrder` (higher is drawn later, i.e. on top; equal
    // z-orders keep the order of adding) and returns it.
    template <std::derived_from<Node> T>
    T* add_child(std::unique_ptr<T> child, int zOrder = 0)
    {
        T* pChild = child.get();
        adopt(std::unique_ptr<Node>(std::move(child)), zOrder);
        return pChild;
    }
    Node* parent() const { return m_pParent; }
    // In drawing order.
    const std::vector<std::unique_ptr<Node>>& children() const { return m_vChildren; }
    void set_z_order(int zOrder);
    int z_order() const { return m_nZOrder; }
    Node* child_by_tag(int tag) const;
    Node* child_by_name(std::string_view name) const;
    // Depth-first search of every descendant (not the node itself).
    Node* find_by_tag(int tag) const;
    Node* find_by_name(std::string_view name) const;
    // Takes the node out of its parent now and destroys it at the end of the
    // frame. Does nothing for a node without a parent.
    void remove_from_parent();
    void remove_child(Node* pChild);
    // Removes the first child with `tag`; false when there is none.
    bool remove_child_by_tag(int tag);
    void remove_all_children();
    // Takes the node out of its parent and hands it over (to move it
    // elsewhere). Its actions and timers stop as for any node leaving.
    std::unique_ptr<Node> detach_from_parent();
    // Part of the screen the director runs.
    bool is_running() const { return m_bRunning; }

    // Actions
    // Starts `action` on this node and returns it; it runs while the node is
    // on the running screen and is dropped when it finishes.
    Action* run_action(std::unique_ptr<Action> action);
    void stop_action(Action* pAction);
    void stop_all_actions();
    // Actions started and not yet finished or stopped.
    std::size_t running_action_count() const;

    // Timers (one fixed step of game time per frame)
    // Calls `callback` once every frame with the frame's seconds.
    TimerId schedule_update(TimerCallback callback);
    // Calls `callback` once, `delaySeconds` from now.
    TimerId schedule_once(TimerCallback callback, float delaySeconds);
    // Calls `callback` every `intervalSeconds` (at most once per frame) with
    // the seconds since its previous call.
    TimerId schedule_repeat(TimerCallback callback, float intervalSeconds);
    // Cancels one timer of this node; unknown ids are ignored.
    void cancel_timer(TimerId id);
    void cancel_all_timers();
    bool is_timer_active(TimerId id) const;

    // Input
    TouchListener* add_touch_listener();
    BackKeyListener* add_back_key_listener(BackKeyListener::Handler handler);
    void remove_listener(const Listener* pListener);
    void remove_all_listeners();
    // Removes the listeners of this node and of all its descendants.
    void remove_all_listeners_in_tree();

    // Drawing: draws the node and its subtree; never changes anything.
    void visit(DrawContext& context, const Transform& parentToWorld, float parentOpacity) const;

protected:
    // Draws the node itself; `nodeToWorld` maps its own space to the world.
    virtual void draw(DrawContext&, const Transform& /*nodeToWorld*/, float /*displayedOpacity*/) const {}
    // A rectangle in the node's own space that clips its drawing and its
    // children's drawing and touches.
    virtual std::optional<Rect> clip_rect() const { return std::nullopt; }
    // Called after the node (and before its children) joins the running screen.
    virtual void on_enter() {}
    // Called after the node (and its children) left the running screen.
    virtual void on_exit() {}
    virtual void on_content_size_changed() {}

private:
    friend class Director;
    struct Timer;

    void adopt(std::unique_ptr<Node> child, int zOrder);
    std::unique_ptr<Node> release_child(Node* pChild);
    void sort_into_place(Node* pChild);
    void enter();
    void exit();
    TimerId add_timer(TimerCallback callback, float interval, TimerKind kind);

    // Frame stepping, driven by the director over the running screen
    void collect_running(std::vector<Node*>& vNodes);
    void collect_listeners(std::vector<std::shared_ptr<Listener>>& vListeners);
    void step_updates(float dt);
    void step_timers(float dt);
    void step_actions(float dt);
    void sweep_finished();

    Vec2 m_Position;
    Vec2 m_AnchorPoint;
    Size m_ContentSize;
    float m_fScaleX = 1;
    float m_fScaleY = 1;
    std::uint8_t m_cOpacity = 255;
    Color3 m_Color = colors::kWhite;
    bool m_bVisible = true;
    int m_nTag = kNoTag;
    std::string m_strName;
    int m_nZOrder = 0;
    std::uint64_t m_nArrival = 0;
    bool m_bRunning = false;
    Node* m_pParent = nullptr;
    std::vector<std::unique_ptr<Node>> m_vChildren;
    std::vector<std::unique_ptr<Action>> m_vActions;
    std::vector<std::unique_ptr<Timer>> m_vTimers;
    std::vector<std::shared_ptr<Listener>> m_vListeners;
};

// Keeps `object` alive until the end of the current frame. Used for whatever
// may still be running when it is let go (removed nodes, stopped actions).
void defer_release(std::shared_ptr<void> object);
// Destroys everything deferred so far; the director calls it at the end of
// each frame.
void release_deferred();

}  // namespace engine
