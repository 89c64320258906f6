/*
 * Replays the record held in the shared ex_ucGibo buffer through the chess engine and collects the
 * moves in SAN, the result and notes. Construction reads the header and sets up the board; run
 * then takes plies in order until one is damaged, the game ends or the record runs out. A ply goes
 * through play, and judge_end or time_out fills the termination text, which is what tells run to
 * stop. The buffer must be loaded beforehand and stay unchanged during the replay.
 */
#include "record_replay.h"

#include <cctype>
#include <memory>
#include <span>

#include "san.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"

namespace records {
namespace {

constexpr int kMaxSpecial = 2;

const char* color_name(int color)
{
    return color == chess::kBlack ? "Black" : "White";
}

// The opponent's country as stored (two ASCII letters), or empty.
std::string stored_country()
{
    std::string country;
    for (int i = 0; i < 2; ++i) {
        // One byte that is no letter makes the whole country empty, so half a code is never
        // reported.
        const unsigned char letter = ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + i];
        if (!std::isalpha(letter))
            return {};
        country += static_cast<char>(std::toupper(letter));
    }
    return country;
}

std::string plies_text(int count)
{
    return std::to_string(count) + (count == 1 ? " ply" : " plies");
}

// Replays the loaded record ply by ply into a ReplayedRecord.
class Replay {
public:
    Replay() : m_chess(std::make_unique<MChess>())
    {
        m_record.m_nPlayerColor = giboRecordedColor();
        m_record.m_nPlayerClass = ex_ucGibo[GIBO_CLASS_BYTE];
        m_record.m_nOpponentClass = ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE];
        m_record.m_strOpponentCountry = stored_country();
        m_chess->init_ready(m_record.m_nPlayerColor, chess::other_color(m_record.m_nPlayerColor));
    }

    // Moves m_record out on return, so a Replay is good for one run.
    ReplayedRecord run()
    {
        note_damaged_header();
        const int count = giboPlyCount();
        for (int ply = 0; ply < count; ++ply) {
            if (!play(ply))
                return std::move(m_record);
            if (!m_record.m_strTermination.empty()) {
                // With 40 plies stored and the game over at index 29, 40 - 29 - 1 = 10 plies are
                // left out.
                if (ply + 1 < count)
                    note("The record goes on after the game ended; " + plies_text(count - ply - 1) + " left out.");
                return std::move(m_record);
            }
        }
        // Running out of plies is no ending: the result stays "*" and the termination empty.
        return std::move(m_record);
    }

private:
    void note(std::string text) { m_record.m_notes.push_back(std::move(text)); }

    void note_damaged_header()
    {
        const int stored = ex_ucGibo[GIBO_COLOR_BYTE];
        if (stored != chess::kWhite && stored != chess::kBlack)
            note("The player's colour is damaged (" + std::to_string(stored) + "); read as white.");
        if (ex_ucGibo[GIBO_PLY_COUNT_BYTE] > GIBO_MAX_PLIES)
            note("The record claims " + plies_text(ex_ucGibo[GIBO_PLY_COUNT_BYTE]) + "; only "
                 + std::to_string(GIBO_MAX_PLIES) + " fit.");
    }

    // False when the ply is damaged and the game stops before it.
    bool play(int ply)
    {
        const GiboPly entries = giboPly(ply);
        if (!isValidGiboPly(ply))
            return damaged(ply, "holds entries that name no move");
        // A time-out entry has no squares to decode, so it is handled before decodeGiboMove and
        // adds no move.
        if (isGiboTimeOutEntry(entries.column)) {
            time_out(entries.column);
            return true;
        }
        const GiboMove squares = decodeGiboMove(entries.column, entries.row);
        if (m_chess->get_color(squares.fromRow, squares.fromCol) != m_nToMove)
            return damaged(ply, "moves no piece of the side to move");
        SanMove move{squares.fromRow, squares.fromCol, squares.toRow, squares.toCol};
        // The prefix needs the board before the move, and working it out overwrites the engine's
        // candidate list. find_all_move must therefore run after it, for this piece, before
        // is_move is asked.
        const std::string prefix = san_prefix(*m_chess, move);
        int rows[chess::kMaxPieceMoves];
        int cols[chess::kMaxPieceMoves];
        int special[kMaxSpecial] = {-1, -1};
        m_chess->find_all_move(rows, cols, move.m_nFromRow, move.m_nFromCol, special, kMaxSpecial);
        if (!m_chess->is_move(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol))
            return damaged(ply, "is not a legal move");
        move.m_nTake = m_chess->m_curMove.m_nTake;
        m_chess->set_move(move.m_nFromRow, move.m_nFromCol, move.m_nToRow, move.m_nToCol);
        if (m_chess->m_bPromote) {
            // As the game's replay does, a promotion whose entry names no
            // piece becomes a queen and the game goes on.
            move.m_nPromotedKind = giboPromotionKind(entries.kind);
            if (move.m_nPromotedKind == 0) {
                note("The record is damaged: ply " + std::to_string(ply + 1)
                     + " names no piece for its promotion; read as a queen.");
                move.m_nPromotedKind = chess::kQueen;
            }
            m_chess->after_promotion(move.m_nPromotedKind);
        }
        // From here m_nToMove is the side that must answer, which judge_end takes as the mated
        // side.
        m_nToMove = chess::other_color(m_nToMove);
        // Only now, with the move and any promotion done, do the engine's check and mate flags
        // describe the position that the SAN mark is about.
        m_record.m_moves.push_back(san_text(*m_chess, move, prefix));
        judge_end(ply + 1);
        return true;
    }

    bool damaged(int ply, const std::string& why)
    {
        note("The record is damaged: ply " + std::to_string(ply + 1) + " " + why + "; the game stops here.");
        return false;
    }

    // A time-out entry names whose clock ran out: 122 the recording player's,
    // 121 the opponent's.
    void time_out(int entry)
    {
        // If the recording player is black, entry 122 makes black the loser and the result "1-0";
        // entry 121 makes white the loser, giving "0-1".
        const int loser = entry == GIBO_TIME_OUT_LOSE ? m_record.m_nPlayerColor : chess::other_color(m_record.m_nPlayerColor);
        m_record.m_strResult = loser == chess::kWhite ? "0-1" : "1-0";
        m_record.m_strTermination = "time forfeit";
        note(std::string(color_name(loser)) + "'s clock ran out.");
    }

    // The endings the game judges after a ply: the engine's, then the
    // repetition of the plies recorded so far.
    void judge_end(int plies)
    {
        // Mate comes first and returns, so a mating ply that also completes a repetition is still
        // a win.
        if (m_chess->m_bMate) {
            m_record.m_strResult = m_nToMove == chess::kWhite ? "0-1" : "1-0";
            m_record.m_strTermination = "normal";
            return;
        }
        const std::span<const std::uint8_t> record(ex_ucGibo);
        // The repetition test is given the stored column and row bytes, not the board.
        const bool repeated = isGiboRepetition(record.subspan(GIBO_COLUMN_OFFSET, GIBO_MAX_PLIES),
                                               record.subspan(GIBO_ROW_OFFSET, GIBO_MAX_PLIES), plies);
        if (!m_chess->m_bStalemate && !m_chess->m_bDrawMaterial && !repeated)
            return;
        m_record.m_strResult = "1/2-1/2";
        m_record.m_strTermination = "normal";
        // Several draws can hold at once; the note names only the first that matches in this
        // order.
        if (m_chess->m_bStalemate)
            note("Stalemate.");
        else if (m_chess->m_bDrawMaterial)
            note("Neither side can mate.");
        else
            note("The same four plies were played three times.");
    }

    std::unique_ptr<MChess> m_chess;
    ReplayedRecord m_record;
    int m_nToMove = chess::kWhite;
};

}  // namespace

ReplayedRecord replay_loaded_record()
{
    return Replay().run();
}

}  // namespace records
