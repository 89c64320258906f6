#pragma once

#include <cstdint>
#include <optional>

// m_cHandshake
constexpr std::int8_t HANDSHAKE_NONE = 0;
constexpr std::int8_t HANDSHAKE_INFO = 1;     // colours being settled
constexpr std::int8_t HANDSHAKE_REMATCH = 2;
constexpr std::int8_t HANDSHAKE_SETTLED = 3;

// The two handshakes of a room, with no thread or client in it: the info
// exchange that settles the colours when two players meet, and the rematch
// exchange after a game. Each settles once this side's message has gone out
// and the other side's has come in, in either order.
//
// It also keeps the other side to what an honest opponent can send: moves
// only during a settled game and at most one ahead of this side's, one
// promotion per move, and a rematch request only once this side's game has
// ended. Anything else is dropped, so a hasty or hostile opponent can neither
// start a game only this side knows about nor pile up moves.
class Handshake {
public:
    // The two random draws, 0–127, that decide the colours.
    struct Draws {
        std::int8_t first;
        std::int8_t second;
    };
    // What a settled handshake posts: MSG_COLOR with this side's colour, or
    // MSG_REMATCH with the opponent's class.
    struct Settled {
        std::int8_t kind = 0;
        std::int8_t value = 0;
    };

    // A new connection, or the other player left before a game was settled.
    void reset(Draws mine = {0, 0});
    // This side's info carries these draws; the second is drawn afresh.
    Draws infoToSend(std::int8_t freshSecondDraw);
    void infoSent();
    // False, changing nothing, when colours were already settled or are
    // being settled with this opponent.
    bool infoReceived(Draws theirs);
    void rematchSent();
    // False, changing nothing, unless this side's game has ended.
    bool rematchReceived(std::int8_t opponentClass);
    // This side's game is over (its result is booked).
    void gameEnded();
    // Counts a move this side sent.
    void moveSent();
    // Whether a received move, or promotion, can be the opponent's next
    // message; counts it if so.
    bool moveReceived();
    bool promotionReceived();
    // The settled outcome, once; `bMaster` breaks a tie of both draws.
    std::optional<Settled> settle(bool bMaster);

    std::int8_t phase() const { return m_cHandshake; }
    // A game has been agreed (or a rematch is being asked for).
    bool isGameSettled() const { return m_cHandshake >= HANDSHAKE_REMATCH; }

private:
    bool isColourWhite(bool bMaster) const;

    std::int8_t m_cMyDraw1 = 0;
    std::int8_t m_cMyDraw2 = 0;
    std::int8_t m_cOppDraw1 = 0;
    std::int8_t m_cOppDraw2 = 0;
    bool m_bMySent = false;
    bool m_bOppRecv = false;
    std::int8_t m_cHandshake = HANDSHAKE_NONE;
    std::int8_t m_cOppClass = 0;
    // From a settled handshake until this side's result.
    bool m_bGameRunning = false;
    // Moves of the current game, each side's, and the promotions the
    // opponent's moves still allow.
    int m_nMovesSent = 0;
    int m_nMovesReceived = 0;
    int m_nPromotionsAllowed = 0;
};
