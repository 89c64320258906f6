#include "online/handshake.h"

#include "bridge/message_queue.h"
#include "state/shared_state.h"

void Handshake::reset(Draws mine)
{
    *this = Handshake();
    m_cMyDraw1 = mine.first;
    m_cMyDraw2 = mine.second;
}

Handshake::Draws Handshake::infoToSend(std::int8_t freshSecondDraw)
{
    m_cMyDraw2 = freshSecondDraw;
    return {m_cMyDraw1, m_cMyDraw2};
}

void Handshake::infoSent()
{
    m_cHandshake = HANDSHAKE_INFO;
    m_bMySent = true;
}

bool Handshake::infoReceived(Draws theirs)
{
    // m_bOppRecv catches a repeated info before settle clears the flag, and the phase catches one
    // after it.
    if (isGameSettled() || m_bOppRecv)
        return false;
    m_cHandshake = HANDSHAKE_INFO;
    m_cOppDraw1 = theirs.first;
    m_cOppDraw2 = theirs.second;
    m_bOppRecv = true;
    return true;
}

void Handshake::rematchSent()
{
    m_cHandshake = HANDSHAKE_REMATCH;
    m_bMySent = true;
    m_bGameRunning = false;
}

bool Handshake::rematchReceived(std::int8_t opponentClass)
{
    // Asked for during the game or before one was agreed, it would start a
    // game the opponent never accepted.
    const bool bAfterGame = m_cHandshake >= HANDSHAKE_REMATCH && !m_bGameRunning;
    if (!bAfterGame)
        return false;
    m_cHandshake = HANDSHAKE_REMATCH;
    m_bOppRecv = true;
    m_cOppClass = opponentClass;
    return true;
}

void Handshake::gameEnded()
{
    m_bGameRunning = false;
}

void Handshake::moveSent()
{
    ++m_nMovesSent;
}

bool Handshake::moveReceived()
{
    // Whoever has white, the opponent is never more than one move ahead.
    if (!m_bGameRunning || m_nMovesReceived > m_nMovesSent)
        return false;
    ++m_nMovesReceived;
    m_nPromotionsAllowed = 1;
    return true;
}

bool Handshake::promotionReceived()
{
    if (!m_bGameRunning || m_nPromotionsAllowed == 0)
        return false;
    --m_nPromotionsAllowed;
    return true;
}

std::optional<Handshake::Settled> Handshake::settle(bool bMaster)
{
    const bool bBoth = m_bMySent && m_bOppRecv;
    if (!bBoth || (m_cHandshake != HANDSHAKE_REMATCH && m_cHandshake != HANDSHAKE_INFO))
        return std::nullopt;
    const std::int8_t settledPhase = m_cHandshake;
    m_bMySent = m_bOppRecv = false;
    m_cHandshake = HANDSHAKE_SETTLED;
    m_bGameRunning = true;
    m_nMovesSent = m_nMovesReceived = m_nPromotionsAllowed = 0;
    if (settledPhase == HANDSHAKE_REMATCH)
        return Settled{MSG_REMATCH, m_cOppClass};
    return Settled{MSG_COLOR, isColourWhite(bMaster) ? COLOR_WHITE : COLOR_BLACK};
}

// Draws of 5, 9 against 5, 3 tie on the first and give white here, black over there.
bool Handshake::isColourWhite(bool bMaster) const
{
    // Both sides compare the same draws from opposite ends; only one of them
    // is the master client, so the colours always differ.
    if (m_cMyDraw1 != m_cOppDraw1)
        return m_cMyDraw1 > m_cOppDraw1;
    if (m_cMyDraw2 != m_cOppDraw2)
        return m_cMyDraw2 > m_cOppDraw2;
    return bMaster;
}
