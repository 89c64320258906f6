#pragma once

#include <cstdint>

#include "state/gibo_files.h"

// The bridge functions that steer online play. They stay inside the core and
// forward to the online manager, which implements OnlineSession and installs
// itself; until one is installed they do nothing.

constexpr const char* ONLINE_APP_VERSION = "1.0.0";

class OnlineSession {
public:
    virtual ~OnlineSession() = default;

    virtual void connect(const char* appId, const char* appVersion, int playerClass) = 0;
    virtual void disconnect() = 0;
    // Ends the game once the service thread next runs (going to the background).
    virtual void set_delay_end() = 0;
    virtual void send_rematch() = 0;
    virtual void send_move(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn) = 0;
    virtual void send_promotion(std::int8_t piece) = 0;
    // This side's online game has a result.
    virtual void game_over() {}
};

// Installs `session` (not owned; nullptr uninstalls) and returns the previous
// one. Main thread only.
OnlineSession* setOnlineSession(OnlineSession* session);
// The online service's application identifier, a build setting.
const char* onlineAppId();

void doMultiQuickStart();
void doMultiPlayEnd();
void doMultiPlayDelayEnd();
void doRematchRequest();
// The move message's four squares when the sender ran out of time.
constexpr std::int8_t MOVE_TIME_OUT = static_cast<std::int8_t>(GIBO_TIME_OUT_LOSE);

// Sends a move as the caller gives it (the game screen mirrors the squares
// for the opponent), or MOVE_TIME_OUT four times.
void doPieceMove(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn);
void doPromotion(std::int8_t piece);
// The online game on the screen has been decided: the opponent's rematch
// requests count from now on.
void doMultiGameOver();
