/*
 * Keeps the running scene, steps it at a fixed rate, draws it and routes window input to its
 * listeners. Window events enter through poll_events, become design-unit calls in WindowEvents and
 * reach listeners from the top of the drawing order down. A requested scene waits in a pending
 * slot until step_frame swaps it in, and nodes let go during a frame are freed at its end, so the
 * raw node pointers gathered for the frame stay valid. Drawing goes into a FrameRecord first,
 * which is compared with the last one shown to skip frames that look the same.
 */
#include "engine/core/director.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/render/draw_context.h"
#include "engine/render/frame_record.h"
#include "engine/services/event_log.h"

namespace engine {
namespace {

// Not owning: the constructor sets it and the destructor clears it.
Director* g_pCurrentDirector = nullptr;

// After a stall the window loop catches up at most this many frames, then
// lets game time slip rather than freeze drawing.
constexpr int kMaxCatchUpFrames = 5;
constexpr Color4 kClearColor{0, 0, 0, 255};

// Falls back from the scene's own name to its first child's name, then to its kind, so the result
// is usable even when nobody named the scene.
std::string screen_name(const Scene& scene)
{
    if (!scene.name().empty())
        return scene.name();
    if (!scene.children().empty() && !scene.children().front()->name().empty())
        return scene.children().front()->name();
    return std::string(scene.kind());
}

void describe_subtree(const Node& node, int depth, std::ostringstream& out)
{
    // Two spaces per level: a grandchild of the root, at depth 2, is indented by four.
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.describe() << '\n';
    for (const auto& child : node.children())
        describe_subtree(*child, depth + 1, out);
}

}  // namespace

void Application::on_screen_size_changed(int width, int height)
{
    director().apply_screen_size_change(width, height);
}

// Window events, turned into the director's calls in design units.
class Director::WindowEvents : public InputSink {
public:
    explicit WindowEvents(Director& director) : m_Director(director) {}

    void pointer_down(float x, float y) override { m_Director.touch_began(to_world(x, y)); }
    void pointer_moved(float x, float y) override { m_Director.touch_moved(to_world(x, y)); }
    void pointer_up(float x, float y) override { m_Director.touch_ended(to_world(x, y)); }
    void wheel_turned(float x, float y, float notches) override { m_Director.wheel(to_world(x, y), notches); }
    void back_key_released() override { m_Director.back_key(); }
    void went_to_background() override { m_Director.enter_background(); }
    void came_to_foreground() override { m_Director.enter_foreground(); }
    void output_resized(int width, int height) override { m_Director.screen_size_changed(width, height); }
    // Forgetting the shown frame makes the next present_frame draw even if nothing in the tree has
    // changed.
    void output_exposed() override { m_Director.m_pShownFrame.reset(); }
    void quit_requested() override { m_Director.end(); }

private:
    // Needs a view. That holds because poll_events creates this sink only after checking for one.
    Vec2 to_world(float x, float y) const { return m_Director.m_pView->pixel_to_world({x, y}); }

    Director& m_Director;
};

Director::Director(std::unique_ptr<View> view) : m_pView(std::move(view))
{
    assert(!g_pCurrentDirector && "one director at a time");
    // Set before the overlay is built and entered, so code reached from there can already find the
    // director.
    g_pCurrentDirector = this;
    m_pOverlay = Node::create();
    m_pOverlay->set_content_size(visible_size());
    // The overlay belongs to no scene, so it has to be entered here by hand to count as running.
    m_pOverlay->enter();
}

// Teardown runs while this director is still the current one, so exit hooks and node destructors
// can reach it. The global pointer is cleared only after the deferred objects are gone. Touch
// claims are dropped without a cancelled call.
Director::~Director()
{
    m_vTouchClaims.clear();
    if (m_pRunningScene)
        m_pRunningScene->exit();
    m_pOverlay->exit();
    m_pRunningScene.reset();
    m_pPendingScene.reset();
    m_pOverlay.reset();
    release_deferred();
    g_pCurrentDirector = nullptr;
}

Director* Director::current()
{
    return g_pCurrentDirector;
}

Size Director::current_visible_size()
{
    return g_pCurrentDirector ? g_pCurrentDirector->visible_size() : View::kDefaultDesignSize;
}

Director& director()
{
    assert(g_pCurrentDirector && "no director");
    return *g_pCurrentDirector;
}

// The application and its life

bool Director::launch()
{
    // With no application set there is nothing to start, and that counts as success.
    if (!m_pApplication || m_pApplication->on_launched())
        return true;
    end();
    return false;
}

void Director::enter_background()
{
    // A repeated event is ignored, so the application hears one call per change of state.
    if (m_bInBackground)
        return;
    m_bInBackground = true;
    log_event("background");
    if (m_pApplication)
        m_pApplication->on_background();
    else
        stop_animation();
}

void Director::enter_foreground()
{
    if (!m_bInBackground)
        return;
    m_bInBackground = false;
    log_event("foreground");
    // The output may have lost its picture meanwhile, so the first frame after the return is drawn
    // whatever it looks like.
    m_pShownFrame.reset();
    if (m_pApplication)
        m_pApplication->on_foreground();
    else
        start_animation();
}

void Director::screen_size_changed(int width, int height)
{
    if (m_pApplication)
        m_pApplication->on_screen_size_changed(width, height);
    else
        apply_screen_size_change(width, height);
}

bool Director::apply_screen_size_change(int width, int height)
{
    return m_pView && m_pView->handle_screen_size_change(width, height);
}

Size Director::visible_size() const
{
    return m_pView ? m_pView->visible_size() : View::kDefaultDesignSize;
}

Vec2 Director::visible_origin() const
{
    return m_pView ? m_pView->visible_origin() : Vec2{};
}

// Screens

void Director::run_with_scene(std::unique_ptr<Scene> scene)
{
    if (m_pRunningScene) {
        replace_scene(std::move(scene));
        return;
    }
    start_scene(std::move(scene));
}

void Director::replace_scene(std::unique_ptr<Scene> scene)
{
    if (!scene)
        return;
    // An earlier request that never ran is displaced here. It is released at the end of the frame
    // rather than now, since the caller may still be using it.
    defer_release(std::move(m_pPendingScene));
    m_pPendingScene = std::move(scene);
}

void Director::apply_pending_scene()
{
    if (!m_pPendingScene)
        return;
    // Claims are cancelled before the old scene exits, while its nodes are still in place for the
    // handlers.
    for (auto& claim : m_vTouchClaims)
        claim->cancelled();
    m_vTouchClaims.clear();
    if (m_pRunningScene) {
        m_pRunningScene->exit();
        // The old scene outlives this step: release_deferred at the end of step_frame frees it,
        // after the new scene has entered and had its first step.
        defer_release(std::move(m_pRunningScene));
    }
    start_scene(std::move(m_pPendingScene));
}

void Director::start_scene(std::unique_ptr<Scene> scene)
{
    if (!scene)
        return;
    // Stored before enter(), so on_enter hooks already see it as the running scene. A
    // replace_scene call from such a hook fills the pending slot, which is empty by now, and takes
    // effect in the next frame.
    m_pRunningScene = std::move(scene);
    log_event("screen " + screen_name(*m_pRunningScene));
    m_pRunningScene->enter();
}

// Frames

void Director::step_frame()
{
    if (m_bEnded)
        return;
    // Paused in the background: no game time passes, but what other threads
    // handed over (the host's reports above all) is applied now, since the
    // system may end a background app without warning.
    drain_main_thread_tasks();
    if (!m_bAnimating)
        return;
    ++m_nFrameCount;
    apply_pending_scene();
    // Nodes added during this frame first step in the next one; nodes that
    // leave during it are skipped from then on (they live until the end).
    m_vFrameNodes.clear();
    // A flat snapshot of the tree lets callbacks add and remove nodes without disturbing the loops
    // below. The overlay comes last.
    if (m_pRunningScene)
        m_pRunningScene->collect_running(m_vFrameNodes);
    m_pOverlay->collect_running(m_vFrameNodes);
    // Each phase finishes for all nodes before the next begins, so a timer sees the updates of the
    // whole tree, not just of the nodes before it.
    for (Node* pNode : m_vFrameNodes)
        pNode->step_updates(kFrameSeconds);
    for (Node* pNode : m_vFrameNodes)
        pNode->step_timers(kFrameSeconds);
    for (Node* pNode : m_vFrameNodes)
        pNode->step_actions(kFrameSeconds);
    for (Node* pNode : m_vFrameNodes)
        pNode->sweep_finished();
    // The raw pointers go first, because release_deferred may destroy the nodes they point to.
    m_vFrameNodes.clear();
    release_deferred();
}

void Director::step_seconds(float seconds)
{
    // Rounds to the nearest frame: 0.02 s is 1.2 frames and runs one, 0.005 s is 0.3 and runs
    // none.
    const auto frames = std::lround(seconds / kFrameSeconds);
    for (long i = 0; i < frames; ++i)
        step_frame();
}

void Director::render_tree(Renderer& renderer)
{
    renderer.begin_frame(kClearColor);
    DrawContext context(renderer, *m_pView);
    if (m_pRunningScene)
        m_pRunningScene->visit(context, Transform{}, 1);
    // Visited after the scene so that it lands on top, with its own identity transform and full
    // opacity.
    m_pOverlay->visit(context, Transform{}, 1);
}

std::unique_ptr<FrameRecord> Director::record_frame()
{
    auto frame = std::make_unique<FrameRecord>(m_pView->renderer());
    render_tree(*frame);
    return frame;
}

void Director::show(std::unique_ptr<FrameRecord> frame)
{
    frame->replay(m_pView->renderer());
    // Kept as the reference that present_frame compares the next recording with.
    m_pShownFrame = std::move(frame);
    ++m_nShownFrameCount;
}

void Director::draw_frame()
{
    if (!m_pView || !m_bAnimating)
        return;
    show(record_frame());
}

void Director::present_frame()
{
    if (!m_pView || !m_bAnimating || !m_pView->renderer().presents())
        return;
    std::unique_ptr<FrameRecord> frame = record_frame();
    // With no reference frame the comparison is skipped and the frame is shown.
    if (m_pShownFrame && m_pShownFrame->looks_like(*frame))
        return;
    show(std::move(frame));
}

void Director::poll_events()
{
    if (!m_pView)
        return;
    WindowEvents events(*this);
    m_pView->renderer().poll_events(events);
}

void Director::live_frame()
{
    poll_events();
    if (m_bEnded)
        return;
    step_frame();
    present_frame();
}

bool Director::save_screenshot(const std::string& fullPath)
{
    if (!m_pView)
        return false;
    // Draws straight to the real renderer, not through a FrameRecord. The file is written between
    // drawing and end_frame, while the frame is still open.
    render_tree(m_pView->renderer());
    const bool bSaved = m_pView->renderer().save_screenshot(fullPath);
    m_pView->renderer().end_frame();
    m_pShownFrame.reset();
    return bSaved;
}

// Turns elapsed real time into whole fixed steps and carries the rest in m_Lag. If 40 ms have
// passed, two steps of about 16.7 ms run and about 6.7 ms stay for the next turn.
void Director::run_turn()
{
    using Clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration<double>(kFrameSeconds);
    poll_events();
    const auto now = Clock::now();
    // A default time point marks the first turn, which then measures no elapsed time instead of
    // the clock's whole reading.
    if (m_LastTurn == Clock::time_point{})
        m_LastTurn = now;
    m_Lag += now - m_LastTurn;
    m_LastTurn = now;
    int frames = 0;
    // The flags are tested before each step because a step may itself stop the animation or end
    // the run.
    for (; m_Lag >= frameLength && frames < kMaxCatchUpFrames && m_bAnimating && !m_bEnded; ++frames) {
        step_frame();
        m_Lag -= frameLength;
    }
    // At the cap the remaining debt is dropped: after a 200 ms stall, 12 frames are due, 5 run and
    // the other 117 ms or so are forgotten. Clearing it while stopped keeps the pause from being
    // replayed on return.
    if (frames == kMaxCatchUpFrames || !m_bAnimating)
        m_Lag = std::chrono::duration<double>(0);
    // Paused in the background, a turn still takes the host's reports.
    if (!m_bAnimating)
        step_frame();
    present_frame();
}

int Director::run()
{
    if (!m_pView)
        return 1;
    const auto frameLength = std::chrono::duration<double>(kFrameSeconds);
    while (!m_bEnded) {
        run_turn();
        // Sleeps only until the next step is due: with 6.7 ms carried over, about 10 ms.
        // Oversleeping does no lasting harm, since the next turn measures the time that really
        // passed.
        std::this_thread::sleep_for(frameLength - m_Lag);
    }
    return 0;
}

// Input

std::vector<std::shared_ptr<Listener>> Director::listeners_top_first() const
{
    std::vector<std::shared_ptr<Listener>> vListeners;
    if (m_pRunningScene)
        m_pRunningScene->collect_listeners(vListeners);
    // Collected in drawing order, so reversing puts the top-most first. The shared pointers keep a
    // listener alive even if a handler removes it during the walk.
    return {vListeners.rbegin(), vListeners.rend()};
}

bool Director::touch_began(Vec2 location)
{
    if (!m_bAnimating || m_bEnded)
        return false;
    // One finger: a new touch cancels one that never ended.
    for (auto& claim : std::exchange(m_vTouchClaims, {}))
        claim->cancelled();
    // Several listeners can claim one touch, as the walk goes on past a claimer that does not
    // swallow. Liveness is checked at each turn, since an earlier handler may have changed the
    // tree.
    for (auto& listener : listeners_top_first()) {
        auto touch = std::dynamic_pointer_cast<TouchListener>(listener);
        if (!touch || !touch->is_live() || !touch->began(location))
            continue;
        m_vTouchClaims.push_back(touch);
        if (touch->swallows())
            break;
    }
    return !m_vTouchClaims.empty();
}

void Director::touch_moved(Vec2 location)
{
    // Walks a copy, because a moved handler may call take_over_touch, which replaces
    // m_vTouchClaims.
    for (auto& claim : std::vector(m_vTouchClaims)) {
        if (claim->is_live())
            claim->moved(location);
    }
}

void Director::touch_ended(Vec2 location)
{
    // The list is emptied before any handler runs, so a handler finds no touch in progress. A
    // claimer that is no longer live gets no ended call.
    for (auto& claim : std::exchange(m_vTouchClaims, {})) {
        if (claim->is_live())
            claim->ended(location);
    }
}

bool Director::wheel(Vec2 location, float notches)
{
    if (!m_bAnimating || m_bEnded)
        return false;
    // A node counts as inside itself.
    const auto is_inside = [](const Node* pNode, const Node* pAncestor) {
        for (; pNode; pNode = pNode->parent()) {
            if (pNode == pAncestor)
                return true;
        }
        return false;
    };
    // What takes touches above the point (a popup over a list) keeps the
    // wheel from what lies below, unless it is inside the scrolling view (its
    // own buttons).
    std::vector<const Node*> vCovers;
    for (auto& listener : listeners_top_first()) {
        auto touch = std::dynamic_pointer_cast<TouchListener>(listener);
        if (!touch || !touch->is_live())
            continue;
        const Node* pOwner = touch->owner();
        // The first scrolling listener under the point settles the matter, and nothing below it is
        // tried. A swallowing popup met earlier blocks it, while a swallowing button whose parents
        // lead up to the scrolling node does not.
        if (touch->scrolls() && pOwner->hit_test(location)) {
            const bool bCovered = std::any_of(vCovers.begin(), vCovers.end(), [&](const Node* pCover) { return !is_inside(pCover, pOwner); });
            return !bCovered && touch->scrolled(location, notches);
        }
        if (touch->swallows() && pOwner->hit_test(location))
            vCovers.push_back(pOwner);
    }
    return false;
}

bool Director::tap(Vec2 location)
{
    const bool bClaimed = touch_began(location);
    touch_ended(location);
    return bClaimed;
}

void Director::back_key()
{
    if (!m_bAnimating || m_bEnded)
        return;
    for (auto& listener : listeners_top_first()) {
        auto key = std::dynamic_pointer_cast<BackKeyListener>(listener);
        // Checked just before each call, since an earlier handler may have hidden or removed this
        // listener's node.
        if (key && key->is_live())
            key->released();
    }
}

void Director::take_over_touch(const TouchListener* pListener)
{
    std::vector<std::shared_ptr<TouchListener>> vKept;
    for (auto& claim : std::exchange(m_vTouchClaims, {})) {
        if (claim.get() == pListener)
            vKept.push_back(claim);
        else
            claim->cancelled();
    }
    // Restored only after the cancelled handlers have run, so they see an empty list. If pListener
    // held no claim, the touch ends up with no listener.
    m_vTouchClaims = std::move(vKept);
}

// Reading the tree

std::string Director::running_screen_name() const
{
    return m_pRunningScene ? screen_name(*m_pRunningScene) : std::string();
}

Node* Director::find_node_by_tag(int tag) const
{
    if (!m_pRunningScene)
        return nullptr;
    // find_by_tag looks at descendants only, so the scene itself is tested first.
    return m_pRunningScene->tag() == tag ? m_pRunningScene.get() : m_pRunningScene->find_by_tag(tag);
}

Node* Director::find_node_by_name(std::string_view name) const
{
    if (!m_pRunningScene)
        return nullptr;
    return m_pRunningScene->name() == name ? m_pRunningScene.get() : m_pRunningScene->find_by_name(name);
}

std::string Director::dump_tree() const
{
    std::ostringstream out;
    if (m_pRunningScene)
        describe_subtree(*m_pRunningScene, 0, out);
    return out.str();
}

}  // namespace engine
