#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/host/recording_host_bridge.h"
#include "bridge/online_session.h"
#include "engine/services/audio.h"
#include "game/game_scene.h"

namespace game_testing {

inline constexpr int FRAMES_PER_SECOND = static_cast<int>(1 / engine::Director::kFrameSeconds + 0.5f);

struct Move {
    int fromRow;
    int fromCol;
    int toRow;
    int toCol;
};

// The online manager's part, recorded.
class RecordingSession : public OnlineSession {
public:
    void connect(const char*, const char*, int) override {}
    void disconnect() override { ++nEnds; }
    void set_delay_end() override {}
    void send_rematch() override { ++nRematches; }
    void send_move(std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) override
    {
        vMoves.push_back({a, b, c, d});
    }
    void send_promotion(std::int8_t piece) override { vPromotions.push_back(piece); }

    std::vector<Move> vMoves;
    std::vector<int> vPromotions;
    int nRematches = 0;
    int nEnds = 0;
};

// A game screen on the offscreen engine, with recording sound and host, the
// game's real assets, fresh shared state and save files in a temporary
// directory, and a stand-in for the main menu.
class GameSceneTest : public ::testing::Test {
protected:
    static constexpr const char* MENU_STAND_IN = "MenuStandIn";

    GameSceneTest();
    ~GameSceneTest() override;

    // Opens the game screen for the play type with player 1 on `player1`.
    GameScene& start(std::int8_t playType, std::int8_t player1 = 0);
    GameScene& game() { return *m_pGame; }
    engine::Director& director() { return m_Director; }

    // Input at design coordinates
    engine::Vec2 square_point(int row, int col) const;
    void tap_square(int row, int col);
    // Taps the from- and to-squares and lets the move and its effects finish.
    void play(const Move& move);
    void play_all(std::initializer_list<Move> moves);
    // Taps the centre of the button with `tag`: on the top popup when one is
    // open, else among the screen's buttons. False when there is none.
    bool tap_button(int tag);

    // Time
    void step_frames(int frames);
    void step_seconds(float seconds);
    // Steps until no move, announcement or continuation is pending (at most 10 s).
    void settle();
    // True from the frame that asks the computer to search until the frame
    // that takes its move: a quick search can be over before the asking frame
    // returns.
    bool search_asked() const;
    // Steps until the computer has been asked to search, waits for the worker
    // in real time and then lets its move finish.
    void let_computer_move();

    // What was heard and called
    std::vector<std::string> sounds() const { return m_pAudio->played_effects(); }
    int count_sound(const std::string& path) const;
    void clear_records();
    std::vector<engine::RecordingHostBridge::Call> host_calls(const char* method) const
    {
        return m_pHost->calls_of(method);
    }
    bool on_menu() const;
    // Queues an online message as the service thread would.
    void post_message(std::initializer_list<int> bytes);

    // The board as the screen shows it
    const GimulSprite* sprite_at(int row, int col) const;
    int visible_piece_count() const;

    std::filesystem::path m_Directory;
    RecordingSession m_Session;

private:
    engine::Director m_Director;
    engine::RecordingAudio* m_pAudio = nullptr;
    engine::RecordingHostBridge* m_pHost = nullptr;
    GameScene* m_pGame = nullptr;
};

}  // namespace game_testing
