#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "chess/mchess.h"
#include "engine/core/button.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/label.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite.h"
#include "game/gimul_sprite.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/anchors.h"
#include "ui/popup_routes.h"

class BasePopup;

// Sizes of the screen's tables
constexpr int GAME_PIECES_PER_SIDE = 16;
constexpr int GAME_MOVE_POINT_COUNT = 27;
constexpr int GAME_SPECIAL_COUNT = 2;
constexpr int GAME_CATCHED_LABEL_COUNT = 10;
constexpr int GAME_PIECE_TYPE_COUNT = 12;

// m_cMoveState: what of the last move is still pending
constexpr std::int8_t MOVE_STATE_IDLE = 12;
constexpr std::int8_t MOVE_STATE_EN_PASSANT = 13;
constexpr std::int8_t MOVE_STATE_CASTLING_ROOK = 14;
constexpr std::int8_t MOVE_STATE_PROMOTION = 15;

// m_cResult
constexpr std::uint8_t RESULT_NONE = 0;
constexpr std::uint8_t RESULT_WIN = 1;
constexpr std::uint8_t RESULT_LOSE = 2;
constexpr std::uint8_t RESULT_DRAW = 3;
constexpr std::uint8_t RESULT_TIME_WIN = 121;
constexpr std::uint8_t RESULT_TIME_LOSE = 122;

// m_cSpineStatus: the text animation
constexpr std::int8_t SPINE_IDLE = 0;
constexpr std::int8_t SPINE_PLAYING = 1;
constexpr std::int8_t SPINE_FINISHED = 2;

// m_cAiState: the handshake with the computer's worker.
//   IDLE -> WAITING     main thread, ai_proc(): the computer is to move; the
//                       two-second pause starts.
//   WAITING -> SEARCH   main thread, update_ai_proc(), once the pause is over;
//                       the worker is woken.
//   SEARCH -> MOVE_READY  worker, after MChess::play_ai has made its move on
//                       the engine's board.
//   MOVE_READY -> IDLE  main thread, take_ai_move(), which animates that move.
//   any -> IDLE         main thread, cancel_ai_move(), before the board is
//                       reset (retry, undo): it calls a running search off.
// From the worker's claim of a SEARCH request (m_bAiSearching, under
// m_AiWakeLock) until MOVE_READY the worker owns m_pChess and g_pan: the main
// thread reads and writes neither; a reset calls the search off and waits the
// few milliseconds it takes to give up, leaving the board as it found it.
constexpr std::int8_t AI_STATE_IDLE = 0;
constexpr std::int8_t AI_STATE_WAITING = 1;
constexpr std::int8_t AI_STATE_SEARCH = 2;
constexpr std::int8_t AI_STATE_MOVE_READY = 3;

// m_cAiThread: the worker's life. STOPPED until the worker starts, RUNNING
// while it polls, STOP_REQUESTED from the main thread (leaving, destructor);
// the worker sets STOPPED again on its way out.
constexpr std::int8_t AI_THREAD_STOPPED = 0;
constexpr std::int8_t AI_THREAD_RUNNING = 1;
constexpr std::int8_t AI_THREAD_STOP_REQUESTED = 2;

// Clock
constexpr float MOVE_SECONDS = 30.0f;
constexpr float WARN_SECONDS = 20.0f;
// An opponent whose own device judges its clock is held just short of the end.
constexpr float HELD_OPPONENT_SECONDS = 29.9f;
constexpr float PROMOTION_BONUS_SECONDS = 10.0f;
constexpr float AI_DELAY_SECONDS = 2.0f;
constexpr float GIBO_STEP_SECONDS = 2.0f;
constexpr float SPINE_WATCHDOG_SECONDS = 2.5f;

// Class badges: player 1's at this height, the opponent's this far below the top.
constexpr float GAME_MY_BADGE_Y = 235.0f;
constexpr float GAME_OPP_BADGE_FROM_TOP = 145.0f;

// The game-play screen and the controller of one game at a time, for every
// play type (ex_cPlayType 1 computer, 2 two players, 3 online, 4 replay). It
// owns the rules engine and, against the computer, one worker thread.
//
// Members are public in the order of the game's description, because the
// popups' results and the tests read the game's state as it is.
class GameScene : public engine::Layer {
public:
    static constexpr const char* SCENE_NAME = "GameScene";

    // A new screen holding one GameScene for ex_cPlayType, scaled by the
    // screen scale; the game starts at once (the computer moves first when it
    // has white).
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<GameScene> create();

    // Calls off a running search and waits for the worker to stop before the
    // engine goes.
    ~GameScene() override;
    std::string_view kind() const override { return SCENE_NAME; }

    // Input and selection
    // Takes a touch only when the side whose input counts is to move.
    bool onTouchBegan(engine::Vec2 location);
    // True when a tap on the board now moves a piece of the player's side:
    // its turn, no move still showing, the board taking touches, no popup.
    bool takes_player_move() const;
    // True when the player's side is to act: its move is taken, or the game
    // has stopped (decided, or a popup over it) other than to await a rematch.
    bool awaits_player() const;
    // A touch on a piece of the side to move selects it; on a target of the
    // selected piece makes that move; the pause corner opens the pause popup.
    void onTouchEnded(engine::Vec2 location);
    // Shows the markers of the selected piece's legal targets (captures red,
    // castling blue, en passant yellow) and hides the rest.
    void view_move_point();
    // The sprite of the side to move on (row, col), or nullptr.
    GimulSprite* getSelectSprite(int row, int col);
    // Records the ply (its kind follows with the promotion choice); a full
    // record of 202 plies keeps the game going unrecorded.
    void save_gimul_move(int fromRow, int fromCol, int toRow, int toCol);
    // Animates the move the engine has just made, from the side to move's
    // sprite on (fromRow, fromCol); sets m_bBusy until the move is judged.
    void gimul_move_begin(int fromRow, int fromCol, int toRow, int toCol);
    // Animates `pSprite` to (toRow, toCol), leaving the selection and m_bBusy alone.
    void gimul_move_begin(GimulSprite* pSprite, int toRow, int toCol);
    // The rook that castles with the king now on column `kingCol`, or nullptr.
    GimulSprite* getRCastling(int kingCol);

    // After a move
    // The landing of an animated piece: runs castling, captures, en passant
    // and promotion, then has the move judged.
    void cb_gimul_move_done(GimulSprite* pSprite);
    // Hides the captured piece and counts it in the tally.
    void gimul_moved_catched_proc();
    // Shows the tally of captured pieces of `type` (0-11) in its label.
    void view_catched_num(int type);
    // Plays the capture animation beside the tally label of `type`.
    void ani_catched_num(int type);
    // Announces check, mate, stalemate or a draw (setting m_cResult), or
    // passes the turn when there is nothing to announce.
    void move_after_check_proc();
    // Replaces the promoted pawn by a piece of `type` (colour included),
    // records it and has the move judged.
    void promotion_proc(int type);
    // Gives the other side the move with a fresh clock, enabling the input
    // its play type allows, and arms the computer when it is to move.
    void turn_change_proc();

    // Frame step, clocks, computer and online messages
    // One frame: the host's flags, the continuation after an announcement,
    // one online message, and, unless m_bBusy, the clock, the computer and
    // the replay.
    void update(float dt);
    // The return from the background: pauses an offline game, loses an
    // online one.
    void update_excall_proc();
    // Handles at most one queued message of the online game.
    void update_msg_proc();
    // Advances the running clock by dt: red bar from 20 s, time-out at 30 s.
    void update_time_gauge(float dt);
    // A fresh, full green bar and clock for the side of `color`.
    void init_time_gauge(int color);
    // Arms the computer's move: it searches after a two-second pause.
    void ai_proc();
    // Counts down the computer's pause and takes its move once found.
    void update_ai_proc(float dt);
    // Whether the worker has taken a search request and is playing on the board.
    bool is_ai_searching();
    // The continuation after a text animation: the promotion choice, the
    // judgement after en passant or castling, the result or the turn change.
    void update_spine_proc();
    // Plays the text animation `name` over the board; update_spine_proc follows.
    void spine_animation(const char* name);
    // The online game's end timer: leaves the screen.
    void cb_multi_time_out();

    // Set-up and presentation
    // Resets the engine, the clocks, the tallies and the turn to a new game.
    void chess_init();
    // Rebuilds every piece sprite from the engine's board.
    void draw_gimul();
    // Player 1's and the opponent's class badge (1-18) at height y.
    void init_my_class(int classNumber, float y);
    void init_opp_class(int classNumber, float y);
    // The screen's own buttons: pause, leave, undo and the replay controls.
    void cb_menubtn_touched(engine::Button& button);

    // Undo and replay
    // Rebuilds the game from the start through ply n of the record (plies
    // the rules refuse end it early); the side to move may play again.
    void undo_proc(int n);
    // Shows the undo count, or the advert sign with none left.
    void view_undo_btn();
    // Plays ply i of the replayed record on the board, animated.
    void gibo_play_proc(int i);
    // Plays the next ply every two seconds while the replay runs.
    void update_gibo_proc(float dt);
    // Saves the finished online game as the record of `slot` (0-49).
    void gibo_save_proc(int slot);
    // Books as a loss an online game that the last run left unbooked (the
    // program ended mid-game); called once at start-up.
    static void book_unfinished_online_game();

    // Results, popups and leaving
    // Books a decided game (statistics, score, class) and opens its result popup.
    void result_proc();
    // Opens the popup of `kind` over the screen (m_bBusy until all are closed).
    void create_popup(int kind);
    // Closes the top popup; closing the last clears m_bBusy.
    void close_popup();
    // The listener of every popup this screen opens.
    void cb_popupbtn_touched(engine::Button& button);
    // The back key: pause or leave on the bare board, close or leave a popup.
    void onBackKey();
    // Ends the game and silences the screen; the menu follows after a short
    // delay. A second call does nothing.
    void pre_replaceScene();
    void cb_replaceTimer(float dt);
    // Reports the play count to the host's analytics at 1, 3, 5, 10 and 20 plays.
    void make_firebase_analytics();

    // The visible area and the engine
    // Engine, pieces and markers: sprites mirror m_pChess's board; a piece's
    // sprite sits in its colour's array until the end of the game (captured
    // ones hidden).
    // Input: m_pMenu (buttons), m_pTouchListener (board) and m_pKeyListener
    // (back key) are enabled and disabled separately; a popup disables the
    // first two for as long as it is open.
    // Turn and result: m_cTurn is the colour to move; m_cResult is RESULT_NONE
    // while the game runs and is set once, by the move that ends it, a
    // time-out or an online notice.
    // m_cMoveState: what of the last move is still pending (MOVE_STATE_*),
    // set when a move lands and cleared by its continuation.
    // m_bBusy: true while a move is animated and judged, while any popup is
    // open, and once the game has ended; it pauses the clock, the computer's
    // pause and the replay. Set by gimul_move_begin, create_popup and the
    // time-out; cleared by turn_change_proc (when no popup is open), by the
    // last close_popup and by the promotion choice, which runs on the clock.
    float m_fVisibleWidth = 0;
    float m_fVisibleHeight = 0;
    float m_fOriginX = 0;
    float m_fOriginY = 0;
    std::unique_ptr<MChess> m_pChess;
    GimulSprite* m_pWhiteGimul[GAME_PIECES_PER_SIDE] = {};
    GimulSprite* m_pBlackGimul[GAME_PIECES_PER_SIDE] = {};
    engine::Sprite* m_pMovePoint[GAME_MOVE_POINT_COUNT] = {};
    GimulSprite* m_pSelectGimul = nullptr;
    engine::Sprite* m_pMoveMark = nullptr;
    engine::Label* m_pUndoNumLabel = nullptr;
    engine::Sprite* m_pUndoAdSprite = nullptr;
    engine::Button* m_pUndoBtn = nullptr;
    engine::ButtonGroup* m_pMenu = nullptr;
    engine::Sprite* m_pMyClass = nullptr;
    engine::Sprite* m_pMyClassText = nullptr;
    engine::Sprite* m_pOppClass = nullptr;
    engine::Sprite* m_pOppClassText = nullptr;
    engine::Sprite* m_pWaitBack = nullptr;
    engine::Label* m_pWaitLabel = nullptr;
    engine::Button* m_pGiboPlayBtn = nullptr;
    engine::Button* m_pGiboPauseBtn = nullptr;
    engine::TouchListener* m_pTouchListener = nullptr;
    engine::BackKeyListener* m_pKeyListener = nullptr;
    std::int8_t m_cTurn = chess::kWhite;
    std::int8_t m_cMoveState = MOVE_STATE_IDLE;
    engine::Sprite* m_pMyTimeGauge = nullptr;
    engine::Sprite* m_pOppTimeGauge = nullptr;
    float m_fMoveTime = 0;
    bool m_bTimeWarn = false;
    std::int8_t m_cTimeBlink = 0;
    bool m_bBusy = false;
    bool m_bOnlinePlaying = false;
    std::uint8_t m_cResult = RESULT_NONE;
    bool m_bClassUp = false;
    std::uint8_t m_cSelectCol = NO_SELECTION;
    std::uint8_t m_cSelectRow = NO_SELECTION;
    std::int32_t m_nPointCount = 0;
    std::int32_t m_nPointCol[GAME_MOVE_POINT_COUNT] = {};
    std::int32_t m_nPointRow[GAME_MOVE_POINT_COUNT] = {};
    std::int32_t m_nSpecialIdx[GAME_SPECIAL_COUNT] = {-1, -1};
    engine::Label* m_pCatchedLabel[GAME_CATCHED_LABEL_COUNT] = {};
    std::int8_t m_cCatchedNum[GAME_PIECE_TYPE_COUNT] = {};
    std::atomic<std::int8_t> m_cAiThread{AI_THREAD_STOPPED};
    float m_fAiDelay = 0;
    std::atomic<std::int8_t> m_cAiState{AI_STATE_IDLE};
    std::int8_t m_cGiboCol[GIBO_MAX_PLIES] = {};
    std::int8_t m_cGiboRow[GIBO_MAX_PLIES] = {};
    std::int8_t m_cGiboKind[GIBO_MAX_PLIES] = {};
    std::uint8_t m_cGiboCount = 0;
    float m_fGiboTime = 0;
    bool m_bEffectStopped = false;
    float m_fSpineTime = 0;
    std::int16_t m_nBoardOffset = 0;

    static std::int8_t m_cSpineStatus;
    static bool m_bReplaceGameScene;

    // Our additions
    static constexpr std::uint8_t NO_SELECTION = 255;
    // The text animation now playing; a late report of a replaced one is ignored.
    engine::SkeletonAnimation* m_pSpineText = nullptr;
    // Parts of a castling (rook landing, castling text) still to finish
    // before the castling move is judged.
    std::int8_t m_cCastlingWait = 0;
    // Plies of the replayed record that can be played (a damaged tail is cut).
    std::uint8_t m_cGiboLength = 0;
    // An opponent's move that arrived before this side had finished its own
    // move; it is played as soon as the opponent is to move.
    bool m_bHeldMove = false;
    std::int8_t m_cHeldMove[4] = {};
    // The opponent's promotion choice, kept until its promotion popup is open.
    static constexpr std::int8_t NO_HELD_PROMOTION = -1;
    std::int8_t m_cHeldPromotion = NO_HELD_PROMOTION;
    // Set while the leave delay runs, so a second leave does nothing.
    bool m_bLeaving = false;
    // A notice that ends the online game (the opponent left or timed out, the
    // connection failed), kept while a move is still being shown: the move
    // that came first decides first. 0 when none.
    std::int8_t m_cHeldNotice[MESSAGE_SIZE] = {};
    // The manager has been told that this game has a result.
    bool m_bGameOverSent = false;

private:
    GameScene() = default;
    void init();

    // Set-up steps (game_scene_setup.cpp)
    void build_fixed_elements();
    void build_mode_title();
    void build_player_tags();
    // Both players' flags and class badges (online and replay).
    void build_badges(int myClass, const char* oppFlagCode, int oppClass);
    void build_menu_buttons();
    void build_replay_buttons();
    void build_undo_button();
    void build_marks();
    void build_wait_elements();
    void build_listeners();
    void copy_gibo_record();
    engine::Button* add_menu_button(const char* imagePath, int tag, engine::Vec2 position,
                                    engine::Vec2 anchor = ANCHOR_CENTRE);
    void set_class_badge(engine::Sprite*& pBadge, engine::Sprite*& pName, int classNumber, float y);

    // Geometry
    float board_bottom() const;
    engine::Vec2 square_centre(int row, int col) const;
    engine::Vec2 visible_centre() const;

    // Input helpers (game_scene_input.cpp)
    void select_gimul(int row, int col);
    void make_touched_move(int row, int col);
    void hide_move_points();
    bool is_pause_corner(engine::Vec2 location) const;
    // Enables or disables the screen's buttons, the board and the back key.
    void set_input_enabled(bool bMenu, bool bTouch, bool bKey);
    void set_menu_enabled(bool bEnabled);
    void set_touch_enabled(bool bEnabled);
    void set_key_enabled(bool bEnabled);
    GimulSprite** side_sprites(int color);
    GimulSprite* find_sprite(int color, int row, int col);

    // After-move helpers (game_scene_after_move.cpp)
    void open_promotion_choice();
    // The piece a recorded promotion turns into: the recorded kind (1-4,
    // a queen for an entry that names no promotion piece), and that kind in
    // the mover's colour. Every replay and rebuild of a record goes through it.
    int recorded_promotion_type(int kindEntry) const;
    static int recorded_promotion_kind(int kindEntry);
    void finish_castling_part();
    bool is_repetition() const;
    int catched_label_index(int type) const;
    void on_spine_finished(engine::SkeletonAnimation* pPlayer);

    // Clock helpers (game_scene_update.cpp)
    engine::Sprite*& running_gauge();
    engine::Sprite*& gauge_of(int color);
    void rebuild_gauge(engine::Sprite*& pGauge, const char* imagePath, float y);
    void cut_gauge(engine::Sprite* pGauge, float moveTime);
    void on_move_time_up();
    void announce_time_out();

    // Worker helpers (game_scene_computer.cpp)
    void start_ai_worker();
    static void ai_worker_loop(GameScene* pScene);
    void wake_ai_worker();
    void set_ai_state(std::int8_t state);
    // Stops the computer's move for a board about to be reset: calls off a
    // running search, waits the few milliseconds it takes to give up, and
    // throws its result away.
    void cancel_ai_move();
    // Asks the worker to end and its search to give up, without waiting: the
    // screen is being left.
    void end_ai_worker();
    void take_ai_move();

    // Online message helpers (game_scene_online.cpp)
    bool is_opponent_to_move() const;
    // A move, this side's or the opponent's, is still being shown and judged.
    bool is_move_in_flight() const;
    static bool is_game_ending_notice(const std::int8_t* pMessage);
    void handle_message(const std::int8_t* pMessage);
    void report_game_over();
    // Records a time-out ply (GIBO_TIME_OUT_WIN or _LOSE) after every played
    // one, the pawn move of an open promotion choice included.
    void record_time_out(int entry);
    // The online game starts, or ends (booked, or cut off by an error).
    void begin_online_game();
    void end_online_game();
    // This side asked for a rematch and waits for the opponent's answer.
    bool is_waiting_for_rematch() const;
    void handle_move_message(const std::int8_t* pMessage);
    void play_opponent_move(int fromRow, int fromCol, int toRow, int toCol);
    void try_held_move();
    void try_held_promotion();
    void handle_promotion_message(int type);
    void handle_rematch_message(int opponentClass);
    void handle_connection_lost();
    void handle_opponent_left();
    void end_top_popup_for_notice();

    // Undo and replay helpers (game_scene_undo.cpp)
    void press_undo();
    void replay_control(int tag);
    void set_auto_play(bool bOn);
    void advance_gibo_count();

    // Result helpers (game_scene_result.cpp)
    void restart_game();
    void book_online_result();
    void book_online_result_silently(std::uint8_t result);
    // Books an online result that was decided but not yet booked (its
    // announcement still running) before the game ends another way.
    void book_decided_result();
    // The opponent's move now shown, or held for its turn, promotes a pawn.
    bool is_opponent_promotion_pending() const;
    void add_ai_score();
    void count_local_game();
    std::unique_ptr<BasePopup> make_popup(int kind);
    void on_all_popups_closed();
    void request_rematch();
    void choose_promotion(int kind);
    // Closes the promotion popup once the piece is placed.
    void close_promotion_choice();
    void give_promotion_time(BasePopup& popup);
    // What the popups' buttons do, by tag and the kind of the top popup.
    static const PopupRoute<GameScene> POPUP_ROUTES[];
    void popup_button_by_kind(int tag, std::int8_t topKind);
    void retry_confirmed();
    void close_notice();
    void ask_exit();
    void ask_retry();
    void rematch();
    // The online result popup's save: the finished game into its free record slot.
    void save_record();

    std::thread m_AiWorker;
    std::mutex m_AiWakeLock;
    std::condition_variable m_AiWake;
    // The worker has taken a search request and is playing on the board;
    // guarded by m_AiWakeLock.
    bool m_bAiSearching = false;
    // This screen has announced a search to the engine's background-work count.
    bool m_bAiWorkCounted = false;
};
