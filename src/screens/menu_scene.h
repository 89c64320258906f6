#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/button.h"
#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "ui/base_popup.h"
#include "ui/layout.h"
#include "ui/popup_routes.h"

// The hub of the game: every run reaches it after the logo and every game
// returns to it. It starts games of every kind, owns the menu popups and,
// while shown, drains the common message queue one message per 0.1 s.
class MenuScene : public engine::Layer {
public:
    static constexpr const char* SCENE_NAME = "MenuScene";

    // The screen's button tags
    static constexpr int TAG_GAME_SERVICES = 0;
    static constexpr int TAG_ACHIEVEMENTS = 1;
    static constexpr int TAG_LEADERBOARDS = 2;
    static constexpr int TAG_SHARE = 3;
    static constexpr int TAG_MORE = 4;
    static constexpr int TAG_OPTIONS = 5;
    static constexpr int TAG_EXIT = 6;
    static constexpr int TAG_ONLINE = 7;
    static constexpr int TAG_ONE_PLAYER = 8;
    static constexpr int TAG_TWO_PLAYERS = 9;
    static constexpr int TAG_RECORDS = 10;
    static constexpr int BUTTON_COUNT = 11;

    // Where a touch opens the class help: this point of the visible area,
    // give or take CLASS_INFO_REACH on both axes.
    static constexpr ScreenPoint CLASS_INFO_POINT{1, 0.5f, -57, 390};
    static constexpr float CLASS_INFO_REACH = 45;
    static constexpr float MENU_TIMER_SECONDS = 0.1f;
    static constexpr float EXIT_SECONDS = 0.3f;
    static constexpr float REPLAY_AD_SECONDS = 0.3f;

    // A new screen whose only content is a MenuScene.
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<MenuScene> create();

    std::string_view kind() const override { return SCENE_NAME; }

    // Popups
    // Opens a popup of `kind` over the menu and whatever popup is open; kinds
    // the menu does not own open nothing.
    void create_popup(std::int8_t kind);
    void close_popup();
    // The listener of every popup the menu opens.
    void cb_popupbtn_touched(engine::Button& button);

    // The screen's buttons and timers
    void cb_menubtn_touched(engine::Button& button);
    // Handles one queued message, if any.
    void cb_menuTimer(float dt);
    void cb_exitTimer(float dt);
    void cb_replaceGiboTimer(float dt);

    // Leaving
    // Stops the music and the timer, forgets the popups and silences every
    // button and listener: the next screen or the end follows.
    void pre_replaceScene();
    // Abandons online waiting: closes the top popup, ends the connection and
    // returns to the menu's own play type.
    void exception_proc();

    // Draws the player's class, record and progress on the class panel.
    void set_myclassinfo();

    engine::Sprite* class_panel() const { return m_pMyClassBack; }
    engine::ButtonGroup* menu() const { return m_pMenu; }

private:
    using Action = void (MenuScene::*)();
    // A button of the screen: image, place and what it does.
    struct ButtonSpec;
    static const ButtonSpec BUTTONS[BUTTON_COUNT];
    // What the popups' buttons do, by tag and the kind of the top popup.
    static const PopupRoute<MenuScene> POPUP_ROUTES[];

    MenuScene() = default;
    void init();
    void build_layout();
    void build_buttons();
    void register_listeners();
    // Opens the class choice or draws the class, then the review prompt.
    void show_first_popups();
    void show_review_prompt();
    PopupOwner popup_owner();

    // Input
    bool onTouchBegan(engine::Vec2 location);
    bool is_in_class_info_area(engine::Vec2 location) const;
    void onBackKey();

    // Messages of the queue
    void on_match_ready(std::int8_t colour);
    void on_connection_failed();
    void on_sign_in_state(std::int8_t state);
    void on_searching();

    // What the buttons do
    void open_game_services();
    void open_achievements();
    void open_leaderboards();
    void open_share();
    void open_more_or_homepage();
    void open_options();
    void open_exit();
    void open_record_init();
    void open_gdpr_agree();
    void open_gdpr_notice();
    void show_gdpr_detail();
    void open_records();
    void start_online();
    void start_one_player();
    void start_two_players();
    void sign_in();
    void sign_out();
    void choose_class_18();
    void choose_class_10();
    void choose_starting_class(int playerClass);
    void accept_review();
    void reset_online_record();
    void withdraw_consent_and_leave();
    void leave_application();
    void replay_selected_record();
    void delete_selected_record();
    // The record list's selected slot, or -1 when the list is not on top or
    // nothing is selected.
    static int selected_record_slot();


    VisibleArea area() const { return {m_VisibleOrigin, m_VisibleSize}; }

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    engine::Sprite* m_pMyClassBack = nullptr;
    engine::ButtonGroup* m_pMenu = nullptr;
    engine::TouchListener* m_pTouchListener = nullptr;
    engine::BackKeyListener* m_pKeyListener = nullptr;
    engine::TimerId m_MenuTimer = 0;
};
