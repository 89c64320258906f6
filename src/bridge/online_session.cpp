/*
 * Forwards online-play calls to the one installed session through with_session, which skips the
 * call when there is none. The pointer is not owned, so a session must be uninstalled before it is
 * destroyed, or later calls would reach a dead object.
 */
#include "bridge/online_session.h"

#include "state/shared_state.h"

#include <utility>

namespace {

OnlineSession* g_pOnlineSession = nullptr;

template <typename Call>
void with_session(Call call)
{
    if (g_pOnlineSession)
        call(*g_pOnlineSession);
}

}  // namespace

OnlineSession* setOnlineSession(OnlineSession* session)
{
    // Handing back the old pointer lets the caller reinstall it later.
    return std::exchange(g_pOnlineSession, session);
}

const char* onlineAppId()
{
    return TIDEMARK_ONLINE_APP_ID;
}

void doMultiQuickStart()
{
    with_session([](OnlineSession& session) {
        // The class is read from the shared state at this moment, so it must be set before the
        // call.
        session.connect(onlineAppId(), ONLINE_APP_VERSION, ex_cGameInfo[GAME_INFO_CLASS_BYTE]);
    });
}

void doMultiPlayEnd()
{
    with_session([](OnlineSession& session) { session.disconnect(); });
}

void doMultiPlayDelayEnd()
{
    with_session([](OnlineSession& session) { session.set_delay_end(); });
}

void doRematchRequest()
{
    with_session([](OnlineSession& session) { session.send_rematch(); });
}

void doPieceMove(std::int8_t fromRow, std::int8_t fromColumn, std::int8_t toRow, std::int8_t toColumn)
{
    with_session([=](OnlineSession& session) { session.send_move(fromRow, fromColumn, toRow, toColumn); });
}

void doPromotion(std::int8_t piece)
{
    with_session([=](OnlineSession& session) { session.send_promotion(piece); });
}

void doMultiGameOver()
{
    with_session([](OnlineSession& session) { session.game_over(); });
}
