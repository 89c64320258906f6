// GameScene: touches, piece selection, target markers and the start of a move.
#include "game/game_scene.h"

#include <cassert>
#include <cmath>

#include "bridge/online_session.h"
#include "bridge/sound_helpers.h"
#include "engine/core/action.h"
#include "game/board_layout.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"
#include "ui/base_popup.h"

namespace {

// Turns touches on the board into moves. A tap on a piece of the side to move selects it and fills
// the list of target squares, which view_move_point shows as coloured markers; a second tap on a
// listed square hands the move to the rules engine, writes it to the record and starts the
// sprite's slide. An online move is also sent to the opponent. The target list, the special
// indices and the selected square are the state shared between the two taps. Input goes off as
// soon as a move is accepted, and cb_gimul_move_done takes over when the slide ends.
constexpr float SECONDS_PER_SQUARE = 0.05f;
constexpr float SELECTED_SCALE = 1.2f;
constexpr int LAST_ROW = chess::kBoardSize - 1;
// Subtracting an index from this turns the board by half a turn: on eight squares, row 6 column 4
// becomes row 1 column 3.
constexpr int MIRROR = chess::kBoardSize - 1;

// The pause corner at the top right of the visible area.
constexpr float PAUSE_LEFT_FROM_RIGHT = 79.0f;
constexpr float PAUSE_RIGHT_FROM_RIGHT = 19.0f;
constexpr float PAUSE_BOTTOM_FROM_TOP = 66.0f;
constexpr float PAUSE_TOP_FROM_TOP = 6.0f;

constexpr engine::Color3 POINT_PLAIN{0, 0, 0};
constexpr engine::Color3 POINT_CAPTURE{208, 0, 0};
constexpr engine::Color3 POINT_CASTLING{0, 186, 255};
constexpr engine::Color3 POINT_EN_PASSANT{255, 204, 0};

// White piece codes lie below kBlack, black ones from kBlack up to kEmpty. An empty square or a
// negative code belongs to neither side and gives false.
bool is_other_side_piece(int type, int turn)
{
    if (type < 0 || type >= chess::kEmpty)
        return false;
    return turn == chess::kBlack ? type < chess::kBlack : type >= chess::kBlack;
}

}  // namespace

void GameScene::cb_menubtn_touched(engine::Button& button)
{
    playEffect(CLICK_SOUND);
    const int tag = button.tag();
    if (tag == TAG_PAUSE) {
        create_popup(POPUP_KIND_PAUSE);
        return;
    }
    if (tag == TAG_LEAVE) {
        pre_replaceScene();
        return;
    }
    if (tag == TAG_UNDO) {
        press_undo();
        return;
    }
    // The replay buttons are recognised by range, so their tags must stay consecutive from
    // TAG_TO_START to TAG_TO_END.
    if (tag >= TAG_TO_START && tag <= TAG_TO_END)
        replay_control(tag);
}

bool GameScene::onTouchBegan(engine::Vec2)
{
    // A decided online game takes no more moves, whatever the turn.
    if (ex_cPlayType == PLAY_TYPE_ONLINE && m_cResult != RESULT_NONE)
        return false;
    // With two players on one device either side may touch; in the other modes touches count only
    // on ex_cPlayer1's turn.
    return ex_cPlayType == PLAY_TYPE_TWO_PLAYERS || m_cTurn == ex_cPlayer1;
}

bool GameScene::takes_player_move() const
{
    const bool bBoardOpen = m_pTouchListener && m_pTouchListener->is_enabled() && BasePopup::getPopupCount() == 0;
    return bBoardOpen && !m_bBusy && m_cResult == RESULT_NONE && m_cTurn == ex_cPlayer1;
}

// Also true when the game is decided or a popup is open, because the player has to act then too.
// Waiting for a rematch is the exception: there the answer must come from the opponent.
bool GameScene::awaits_player() const
{
    if (takes_player_move())
        return true;
    const bool bStopped = m_cResult != RESULT_NONE || BasePopup::getPopupCount() > 0;
    return bStopped && !is_waiting_for_rematch();
}

void GameScene::onTouchEnded(engine::Vec2 location)
{
    const float bottom = board_bottom();
    // The upper limits are exclusive: a touch exactly on the right or top edge would otherwise
    // give an index one past the board.
    const bool bOnBoard = location.x >= m_fOriginX && location.x < m_fOriginX + BOARD_SIZE && location.y >= bottom &&
                          location.y < bottom + BOARD_SIZE;
    if (bOnBoard) {
        const int col = static_cast<int>(std::floor((location.x - m_fOriginX) / SQUARE_SIZE));
        // Screen y grows upwards while row 0 is at the top, so the count of squares from the
        // bottom is flipped: the lowest strip gives 0 and becomes LAST_ROW.
        const int row = LAST_ROW - static_cast<int>(std::floor((location.y - bottom) / SQUARE_SIZE));
        // Own pieces are tested first, so tapping another of them changes the selection instead of
        // trying a move.
        if (m_pChess->get_color(row, col) == m_cTurn)
            select_gimul(row, col);
        else if (m_cSelectCol != NO_SELECTION)
            make_touched_move(row, col);
    }
    // A move made just above has switched the menu off, so the same tap cannot also open the pause
    // popup.
    const bool bPauseAllowed = isOfflinePlay();
    if (bPauseAllowed && m_pMenu && m_pMenu->is_enabled() && is_pause_corner(location))
        create_popup(POPUP_KIND_PAUSE);
}

// The limits are offsets from the right and top edges and enclose 60 by 60 units. With the right
// edge at 720, x must lie between 641 and 701.
bool GameScene::is_pause_corner(engine::Vec2 location) const
{
    const float right = m_fOriginX + m_fVisibleWidth;
    const float top = m_fOriginY + m_fVisibleHeight;
    return location.x > right - PAUSE_LEFT_FROM_RIGHT && location.x < right - PAUSE_RIGHT_FROM_RIGHT &&
           location.y > top - PAUSE_BOTTOM_FROM_TOP && location.y < top - PAUSE_TOP_FROM_TOP;
}

void GameScene::select_gimul(int row, int col)
{
    m_nSpecialIdx[0] = m_nSpecialIdx[1] = -1;
    m_nPointCount = m_pChess->find_all_move(m_nPointRow, m_nPointCol, row, col, m_nSpecialIdx, GAME_SPECIAL_COUNT);
    m_cSelectRow = static_cast<std::uint8_t>(row);
    m_cSelectCol = static_cast<std::uint8_t>(col);
    for (int i = 0; i < m_nPointCount; ++i) {
        // Squares that fail the check are overwritten with -1 rather than removed, because
        // m_nSpecialIdx holds positions in this same list and removal would shift them.
        if (!m_pChess->is_move_check(row, col, m_nPointRow[i], m_nPointCol[i]))
            m_nPointRow[i] = m_nPointCol[i] = -1;
    }
    view_move_point();
    // The old sprite shrinks before the new one grows. In the other order, tapping the selected
    // piece again would leave it at normal size.
    if (m_pSelectGimul)
        m_pSelectGimul->set_scale(1.0f);
    m_pSelectGimul = getSelectSprite(row, col);
    if (m_pSelectGimul)
        m_pSelectGimul->set_scale(SELECTED_SCALE);
    playEffect(SELECT_SOUND);
}

void GameScene::view_move_point()
{
    const int count = std::min<int>(m_nPointCount, GAME_MOVE_POINT_COUNT);
    for (int i = 0; i < count; ++i) {
        if (m_nPointCol[i] == -1 || m_nPointRow[i] == -1)
            continue;
        engine::Sprite* pPoint = m_pMovePoint[i];
        pPoint->set_visible(true);
        const int target = m_pChess->get_type(m_nPointRow[i], m_nPointCol[i]);
        pPoint->set_color(is_other_side_piece(target, m_cTurn) ? POINT_CAPTURE : POINT_PLAIN);
        pPoint->set_position(square_centre(m_nPointRow[i], m_nPointCol[i]));
    }
    for (int i = count; i < GAME_MOVE_POINT_COUNT; ++i)
        m_pMovePoint[i]->set_visible(false);

    const int selected = m_pChess->get_type(m_cSelectRow, m_cSelectCol);
    // The special indices do not say which move they mean; the kind of the selected piece does:
    // castling for a king, en passant for a pawn. This tint comes after the loop above, which has
    // already coloured those markers.
    const bool bKing = selected == chess::kWhite + chess::kKing || selected == chess::kBlack + chess::kKing;
    const bool bPawn = selected == chess::kWhite + chess::kPawn || selected == chess::kBlack + chess::kPawn;
    if (m_nSpecialIdx[0] >= 0 && m_nSpecialIdx[0] < count && (bKing || bPawn)) {
        const engine::Color3 tint = bKing ? POINT_CASTLING : POINT_EN_PASSANT;
        m_pMovePoint[m_nSpecialIdx[0]]->set_color(tint);
        if (m_nSpecialIdx[1] >= 0 && m_nSpecialIdx[1] < count)
            m_pMovePoint[m_nSpecialIdx[1]]->set_color(tint);
    }
    // Blanked entries were skipped above, so their markers may still be visible from the previous
    // selection. With rows 5, -1, 4 the markers 0 and 2 stay and marker 1 is hidden here.
    for (int i = 0; i < count; ++i) {
        if (m_nPointCol[i] == -1 || m_nPointRow[i] == -1)
            m_pMovePoint[i]->set_visible(false);
    }
}

void GameScene::hide_move_points()
{
    for (engine::Sprite* pPoint : m_pMovePoint)
        pPoint->set_visible(false);
}

// A tap on a square outside the list changes nothing: the selection and its markers stay. Blanked
// entries cannot match, as a touched row or column is never negative.
void GameScene::make_touched_move(int row, int col)
{
    for (int i = 0; i < m_nPointCount; ++i) {
        if (m_nPointCol[i] != col || m_nPointRow[i] != row)
            continue;
        if (!m_pChess->is_move(m_cSelectRow, m_cSelectCol, row, col))
            continue;
        const int fromRow = m_cSelectRow;
        const int fromCol = m_cSelectCol;
        set_input_enabled(false, false, false);
        hide_move_points();
        m_cMoveState = MOVE_STATE_IDLE;
        // The engine moves first, because save_gimul_move reads its promotion, en passant and
        // castling flags for this move. The sprite is then looked up by m_cTurn, which must still
        // be the moving side.
        m_pChess->set_move(fromRow, fromCol, row, col);
        save_gimul_move(fromRow, fromCol, row, col);
        gimul_move_begin(fromRow, fromCol, row, col);
        if (ex_cPlayType == PLAY_TYPE_ONLINE) {
            // The opponent keeps its own side at the bottom: every coordinate is mirrored.
            doPieceMove(static_cast<std::int8_t>(MIRROR - fromRow), static_cast<std::int8_t>(MIRROR - fromCol),
                        static_cast<std::int8_t>(MIRROR - row), static_cast<std::int8_t>(MIRROR - col));
        }
        m_cSelectCol = m_cSelectRow = NO_SELECTION;
        m_nPointCount = 0;
        return;
    }
}

GimulSprite** GameScene::side_sprites(int color)
{
    return color == chess::kWhite ? m_pWhiteGimul : m_pBlackGimul;
}

GimulSprite* GameScene::find_sprite(int color, int row, int col)
{
    GimulSprite** ppSide = side_sprites(color);
    for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
        if (ppSide[i] && ppSide[i]->isOnSquare(row, col))
            return ppSide[i];
    }
    return nullptr;
}

GimulSprite* GameScene::getSelectSprite(int row, int col)
{
    return find_sprite(m_cTurn == chess::kWhite ? chess::kWhite : chess::kBlack, row, col);
}

void GameScene::save_gimul_move(int fromRow, int fromCol, int toRow, int toCol)
{
    if (m_cGiboCount >= GIBO_MAX_PLIES)
        return;
    const GiboEntries entries = encodeGiboMove({fromRow, fromCol, toRow, toCol});
    m_cGiboCol[m_cGiboCount] = entries.column;
    m_cGiboRow[m_cGiboCount] = entries.row;
    // A promotion leaves its squares in the slot without a kind and without raising the count,
    // since the new piece is not chosen yet.
    if (m_pChess->m_bPromote)
        return;
    std::int8_t kind = GIBO_KIND_MOVE;
    if (m_pChess->m_bPassTake)
        kind = GIBO_KIND_EN_PASSANT;
    else if (m_pChess->m_bCastle)
        kind = GIBO_KIND_CASTLING;
    m_cGiboKind[m_cGiboCount] = kind;
    ++m_cGiboCount;
}

void GameScene::gimul_move_begin(int fromRow, int fromCol, int toRow, int toCol)
{
    m_pSelectGimul = nullptr;
    GimulSprite* pSprite = getSelectSprite(fromRow, fromCol);
    // The sprites mirror the engine's board: a move the engine accepted starts
    // from a square that holds a sprite of the side to move. Input is already
    // off, so carrying on without one would freeze the screen.
    assert(pSprite && "a legal move starts from a square with a sprite of the side to move");
    m_bBusy = true;
    gimul_move_begin(pSprite, toRow, toCol);
}

void GameScene::gimul_move_begin(GimulSprite* pSprite, int toRow, int toCol)
{
    // The sprite takes its new square before the slide starts, so find_sprite already finds it at
    // the destination while it is still on its way.
    pSprite->m_cRow = static_cast<std::int8_t>(toRow);
    pSprite->m_cCol = static_cast<std::int8_t>(toCol);
    pSprite->set_scale(1.0f);
    pSprite->set_z_order(Z_MARK);
    const engine::Vec2 destination = square_centre(toRow, toCol);
    const engine::Vec2 from = pSprite->position();
    const float distance = std::hypot(destination.x - from.x, destination.y - from.y);
    // The time grows with the distance: four squares straight take 0.2 seconds, one square
    // diagonally about 0.07.
    const float seconds = distance / SQUARE_SIZE * SECONDS_PER_SQUARE;
    pSprite->run_action(engine::sequence(engine::move_to(seconds, destination),
                                         engine::call_func([this, pSprite] { cb_gimul_move_done(pSprite); })));
}

// Finds the rook by its corner: a king column of 6 gives the last column, 2 gives column 0.
// ex_cPlayer1 sits at the bottom, hence the row. It has to run while m_cTurn is the castling side
// and the rook is still in its corner.
GimulSprite* GameScene::getRCastling(int kingCol)
{
    const int rookCol = kingCol > 3 ? LAST_ROW : 0;
    const int rookRow = m_cTurn == ex_cPlayer1 ? LAST_ROW : 0;
    GimulSprite** ppSide = side_sprites(m_cTurn == chess::kWhite ? chess::kWhite : chess::kBlack);
    for (int i = 0; i < GAME_PIECES_PER_SIDE; ++i) {
        GimulSprite* pSprite = ppSide[i];
        if (pSprite && pSprite->is_visible() && pSprite->isOnSquare(rookRow, rookCol))
            return pSprite;
    }
    return nullptr;
}

void GameScene::set_input_enabled(bool bMenu, bool bTouch, bool bKey)
{
    set_menu_enabled(bMenu);
    set_touch_enabled(bTouch);
    set_key_enabled(bKey);
}

void GameScene::set_menu_enabled(bool bEnabled)
{
    if (m_pMenu)
        m_pMenu->set_enabled(bEnabled);
}

// pre_replaceScene sets both listener pointers to null, so calls after leaving has begun do
// nothing.
void GameScene::set_touch_enabled(bool bEnabled)
{
    if (m_pTouchListener)
        m_pTouchListener->set_enabled(bEnabled);
}

void GameScene::set_key_enabled(bool bEnabled)
{
    if (m_pKeyListener)
        m_pKeyListener->set_enabled(bEnabled);
}
