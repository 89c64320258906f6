#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/scene.h"
#include "engine/render/view.h"

namespace engine {

class FrameRecord;

// The program the engine drives (the game's application object). The engine
// calls it at start-up, on going to the background, on coming back and when
// the screen size changes.
class Application {
public:
    virtual ~Application() = default;

    // Sets up the design area and runs the first screen; false ends the run.
    virtual bool on_launched() = 0;
    // Expected to stop the frame loop (Director::stop_animation) and pause sound.
    virtual void on_background() = 0;
    // Expected to restart the frame loop and resume sound.
    virtual void on_foreground() = 0;
    // By default applies the view's screen-size rule.
    virtual void on_screen_size_changed(int width, int height);
};

// Runs the screens: one fixed step of 1/60 s per frame drives updates, timers
// and actions; input is handed to the running screen's listeners; changes
// asked for while something walks the tree are applied at defined points of
// the frame. One director exists at a time and is reachable through
// Director::current() (and engine::director()).
//
// A frame (step_frame), in order: main-thread tasks (also run while the
// frame loop is stopped), a pending screen
// switch, per-frame updates, timers, actions, then removed nodes and stopped
// actions are destroyed. Drawing (draw_frame) is separate and changes nothing.
class Director {
public:
    static constexpr float kFrameSeconds = 1.0f / 60;

    // With no view the director runs headless: everything but drawing.
    explicit Director(std::unique_ptr<View> view = nullptr);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    static Director* current();
    // The visible size of the current director, or the default design size
    // when there is none.
    static Size current_visible_size();

    // The application and its life
    void set_application(Application* pApplication) { m_pApplication = pApplication; }
    // Calls the application's start-up; false when it failed (the run ends).
    bool launch();
    void enter_background();
    void enter_foreground();
    bool is_in_background() const { return m_bInBackground; }
    // Hands a new output size to the application (or the view's rule).
    void screen_size_changed(int width, int height);
    // The view's screen-size rule; ignored while there is no view.
    bool apply_screen_size_change(int width, int height);
    // Stops and restarts the frame loop: while stopped, nothing steps or draws
    // and only main-thread tasks run.
    void stop_animation() { m_bAnimating = false; }
    void start_animation() { m_bAnimating = true; }
    bool is_animating() const { return m_bAnimating; }
    // Ends the application: no further frames run and run() returns.
    void end() { m_bEnded = true; }
    bool has_ended() const { return m_bEnded; }

    // The view and the design area
    View* view() const { return m_pView.get(); }
    void set_view(std::unique_ptr<View> view) { m_pView = std::move(view); }
    Size visible_size() const;
    Vec2 visible_origin() const;

    // Screens
    // Runs the first screen at once; later calls act as replace_scene.
    void run_with_scene(std::unique_ptr<Scene> scene);
    // Switches screens at the start of the next frame, without transition.
    // The last request of a frame wins.
    void replace_scene(std::unique_ptr<Scene> scene);
    Scene* running_scene() const { return m_pRunningScene.get(); }
    // Drawn above every screen and never replaced (toasts); it takes no touches.
    Node& overlay() { return *m_pOverlay; }

    // Frames
    void step_frame();
    // Runs the frames of `seconds` of game time (rounded to whole frames).
    void step_seconds(float seconds);
    std::uint64_t frame_count() const { return m_nFrameCount; }
    // Draws the running screen and the overlay and shows the frame.
    void draw_frame();
    // Draws and shows the frame when someone sees it (a window) and it would
    // look different from the one on screen: a still screen costs a walk of
    // the tree per frame, nothing more.
    void present_frame();
    // How many frames present_frame and draw_frame have drawn and shown.
    std::uint64_t shown_frame_count() const { return m_nShownFrameCount; }
    // Hands the output's pending events (touches, back key, background and
    // foreground, size changes, a quit asked by the system) to the director.
    void poll_events();
    // One turn of a live loop as scripts run it: events, then one frame,
    // then the frame shown. Does nothing once the application has ended.
    void live_frame();
    // Draws a frame and writes it as a PNG file; false without a view or on
    // failure.
    bool save_screenshot(const std::string& fullPath);
    // The window's loop: events, frames at 60 per second of real time,
    // drawing; returns when the application ends.
    int run();
    // One turn of that loop without its wait: events, the frames real time
    // has made due since the last turn, drawing. A browser, which must not
    // be blocked, calls it once per animation frame.
    void run_turn();

    // Input, in design units
    // Offers a new touch to the listeners; true when one claimed it.
    bool touch_began(Vec2 location);
    void touch_moved(Vec2 location);
    void touch_ended(Vec2 location);
    // A touch that begins and ends at `location`; true when it was claimed.
    bool tap(Vec2 location);
    // The mouse wheel turned `notches` over `location`: the top-most scroll
    // view there scrolls, unless something that takes touches covers it.
    // True when one scrolled.
    bool wheel(Vec2 location, float notches);
    void back_key();
    // Leaves the current touch to `pListener` alone: every other listener
    // that claimed it is told it was cancelled.
    void take_over_touch(const TouchListener* pListener);

    // Reading the tree of the running screen
    // The name "--log" reports for it ("MenuScene"); empty before the first.
    std::string running_screen_name() const;
    Node* find_node_by_tag(int tag) const;
    Node* find_node_by_name(std::string_view name) const;
    // One line per node (Node::describe), indented by depth.
    std::string dump_tree() const;

private:
    class WindowEvents;

    void apply_pending_scene();
    void start_scene(std::unique_ptr<Scene> scene);
    void render_tree(Renderer& renderer);
    void show(std::unique_ptr<FrameRecord> frame);
    std::unique_ptr<FrameRecord> record_frame();
    std::vector<std::shared_ptr<Listener>> listeners_top_first() const;

    std::unique_ptr<View> m_pView;
    Application* m_pApplication = nullptr;
    std::unique_ptr<Scene> m_pRunningScene;
    std::unique_ptr<Scene> m_pPendingScene;
    std::unique_ptr<Node> m_pOverlay;
    std::vector<std::shared_ptr<TouchListener>> m_vTouchClaims;
    std::vector<Node*> m_vFrameNodes;
    std::uint64_t m_nFrameCount = 0;
    // Where run_turn left real time: its last call, and the part of a frame
    // not yet stepped.
    std::chrono::steady_clock::time_point m_LastTurn;
    std::chrono::duration<double> m_Lag{0};
    // What is on screen, to tell whether a new frame would change anything;
    // null when that is not known (a window uncovered, a screenshot taken).
    std::unique_ptr<FrameRecord> m_pShownFrame;
    std::uint64_t m_nShownFrameCount = 0;
    bool m_bAnimating = true;
    bool m_bInBackground = false;
    bool m_bEnded = false;
};

// The current director; one must exist.
Director& director();

}  // namespace engine
