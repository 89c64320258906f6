/*
 * Checks that saved game records come out of the records program as a correct listing and correct
 * PGN. A test first builds a record ply by ply on a real chess board, which fills the global
 * record buffer, then writes that buffer and its name to a slot and runs the program in the same
 * process. The exported moves are compared with a hand-made table, replayed from their SAN to
 * compare positions, and read by pgn-extract. The buffer, the name table and the save directory
 * are globals shared with the program, so a record must be written before the next one is begun.
 */
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/fen.h"
#include "fifo_in_place.h"
#include "chess/mchess.h"
#include "pgn.h"
#include "record_replay.h"
#include "records_program.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

// These go into the header of each record made here and come back as the tag texts "12" and "9"
// and as "Class 9," in the listing.
constexpr int kPlayerClass = 12;
constexpr int kOpponentClass = 9;
constexpr int kMaxSpecial = 2;

// The placement, side to move, castling and en-passant fields of the position
// on g_pan: what a replay must reproduce.
std::string position(const MChess& chess, int sideToMove)
{
    // The loop stops on the fourth space, so in "... w KQkq - 0 1" the cut falls after the "-" and
    // the two move counters are dropped. With no fourth space, find gives npos and substr keeps
    // the whole text.
    const std::string fen = chess::get_fen(chess, sideToMove);
    std::size_t end = 0;
    for (int field = 0; field < 4; ++field)
        end = fen.find(' ', end + 1);
    return fen.substr(0, end);
}

// The same name lies on a different row and column depending on which colour is at the bottom, so
// callers must pass the orientation of the board they index. A name that does not parse fails the
// test but does not stop the caller.
chess::Square square(std::string_view name, int bottomColor)
{
    chess::Square at;
    EXPECT_TRUE(chess::parse_square(name, bottomColor, at)) << name;
    return at;
}

// Fills rows and cols and returns how many entries are used; both arrays need room for
// kMaxPieceMoves. The entries are only candidates: callers that want legal moves filter them
// through is_move_check. The special entries are asked for because find_all_move takes them, and
// are dropped here.
int find_candidates(MChess& chess, int row, int col, int* rows, int* cols)
{
    int special[kMaxSpecial] = {-1, -1};
    return chess.find_all_move(rows, cols, row, col, special, kMaxSpecial);
}

// Writes a record as the game screen keeps one. Plies are written in the
// recording player's orientation:
//   "e2e4", "a7b8q"      a legal move, played on the board (promotion piece last)
//   "a7b8q:12"           the same, with this kind entry stored instead
//   "time-out own"       the recording player's clock ran out (122)
//   "time-out opponent"  the opponent's clock ran out (121)
//   "!e1e3:12"           the squares and kind entry stored as they are, unplayed
//   "#99,99,12"          the three entries stored as they are
// positions() gives the position after each ply played before the first
// one stored unplayed.
class RecordMaker {
public:
    // Starts a new record by wiping the global buffer, so a second maker destroys the first one's
    // record unless giboWrite has already saved it. The player's colour sits at the bottom of the
    // board, which is the orientation the plies are written in.
    explicit RecordMaker(int playerColor) : m_nColor(playerColor)
    {
        std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
        ex_ucGibo[GIBO_COLOR_BYTE] = static_cast<std::uint8_t>(playerColor);
        ex_ucGibo[GIBO_CLASS_BYTE] = kPlayerClass;
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = 'K';
        ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET + 1] = 'R';
        ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = kOpponentClass;
        m_chess->init_ready(playerColor, chess::other_color(playerColor));
    }

    // The first character picks the path: '#' and '!' store entries without touching the board,
    // anything else except a time-out must be a legal move and is played.
    void add(const std::string& ply)
    {
        // A time-out has no squares, so its code fills both the column and the row entry, with
        // kind 0: "time-out own" is stored as 122, 122, 0. The board and the side to move stay as
        // they were.
        if (ply == "time-out own" || ply == "time-out opponent")
            return store(ply == "time-out own" ? GIBO_TIME_OUT_LOSE : GIBO_TIME_OUT_WIN,
                         ply == "time-out own" ? GIBO_TIME_OUT_LOSE : GIBO_TIME_OUT_WIN, 0);
        // Once set, the flag stays set. In e2e4, e7e5, "!e1e3:12", d2d4 the last ply is still
        // played on the board, but only the first two positions are kept, as a reader has to stop
        // at the illegal ply.
        m_bStored |= ply[0] == '#' || ply[0] == '!';
        if (ply[0] == '#') {
            int column = 0, row = 0, kind = 0;
            ASSERT_EQ(std::sscanf(ply.c_str(), "#%d,%d,%d", &column, &row, &kind), 3) << ply;
            return store(column, row, kind);
        }
        if (ply[0] == '!') {
            // In "!e1e3:12" characters 1 to 4 are the squares, 5 is the colon and the kind starts
            // at 6. Going through encode() alone skips the legality check in play().
            const GiboEntries entries = encode(ply.substr(1, 4));
            return store(entries.column, entries.row, std::stoi(ply.substr(6)));
        }
        play(ply);
    }

    // The reference lives only as long as the maker; the fixture's store() returns a copy for that
    // reason.
    const std::vector<std::string>& positions() const { return m_positions; }

    // The legal moves of the side to move in the form add() takes, each
    // promotion once per piece.
    std::vector<std::string> legal_moves()
    {
        // Moves come out in board order, square by square. The random games pick from this list by
        // index, so a change of order changes every game they play.
        std::vector<std::string> moves;
        for (int row = 0; row < chess::kBoardSize; ++row) {
            for (int col = 0; col < chess::kBoardSize; ++col) {
                if (m_chess->get_color(row, col) != m_nToMove)
                    continue;
                int rows[chess::kMaxPieceMoves];
                int cols[chess::kMaxPieceMoves];
                const int count = find_candidates(*m_chess, row, col, rows, cols);
                // A piece type is its colour plus its kind, so the remainder by kBlack leaves the
                // kind whatever the side.
                const bool pawn = m_chess->get_type(row, col) % chess::kBlack == chess::kPawn;
                for (int i = 0; i < count; ++i) {
                    // Drops the candidates that the core does not accept as legal, so an empty
                    // result means the side to move has no move at all.
                    if (!m_chess->is_move_check(row, col, rows[i], cols[i]))
                        continue;
                    const std::string move =
                        chess::square_name(row, col, m_nColor) + chess::square_name(rows[i], cols[i], m_nColor);
                    // Which edge a pawn promotes on depends on the colour at the bottom. Testing
                    // both is enough, as a pawn never moves back to its own first rank.
                    const bool promotes = pawn && (rows[i] == 0 || rows[i] == chess::kBoardSize - 1);
                    // The one-character string holding '\0' makes the loop run once and add the
                    // bare move; an empty string would add nothing. A promotion on b8 from a7
                    // gives a7b8q, a7b8r, a7b8b and a7b8n.
                    for (const char piece : promotes ? std::string("qrbn") : std::string(1, '\0'))
                        moves.push_back(piece ? move + piece : move);
                }
            }
        }
        return moves;
    }

    // Whether the last move ended the game on the board or by repetition.
    bool ended() const
    {
        // Mate, stalemate and lack of material are read from the board flags, but repetition is
        // judged from the stored column and row entries, of which the first m_nCount are in use.
        const std::span<const std::uint8_t> record(ex_ucGibo);
        return m_chess->m_bMate || m_chess->m_bStalemate || m_chess->m_bDrawMaterial
            || isGiboRepetition(record.subspan(GIBO_COLUMN_OFFSET, GIBO_MAX_PLIES),
                                record.subspan(GIBO_ROW_OFFSET, GIBO_MAX_PLIES), m_nCount);
    }

private:
    // Reads only the first four characters, so a promotion letter or a ":12" after them does no
    // harm and play() can pass its whole text.
    GiboEntries encode(const std::string& squares) const
    {
        const chess::Square from = square(squares.substr(0, 2), m_nColor);
        const chess::Square to = square(squares.substr(2, 2), m_nColor);
        return encodeGiboMove({from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol});
    }

    // Column, row and kind are three parallel arrays sharing one index. The count byte is updated
    // with each ply, so the buffer is a complete record after every add(). Callers must stay
    // within GIBO_MAX_PLIES, as the index is not checked here.
    void store(int column, int row, int kind)
    {
        ex_ucGibo[GIBO_COLUMN_OFFSET + m_nCount] = static_cast<std::uint8_t>(column);
        ex_ucGibo[GIBO_ROW_OFFSET + m_nCount] = static_cast<std::uint8_t>(row);
        ex_ucGibo[GIBO_KIND_OFFSET + m_nCount] = static_cast<std::uint8_t>(kind);
        ex_ucGibo[GIBO_PLY_COUNT_BYTE] = static_cast<std::uint8_t>(++m_nCount);
    }

    // As the game screen records a move: castling and en passant by kind,
    // a promotion by the type of the new piece.
    void play(const std::string& move)
    {
        const chess::Square from = square(move.substr(0, 2), m_nColor);
        const chess::Square to = square(move.substr(2, 2), m_nColor);
        int rows[chess::kMaxPieceMoves];
        int cols[chess::kMaxPieceMoves];
        // The lists are not used here. The call prepares the piece in the same order as
        // SanReader::play_one: candidates first, then is_move, then set_move.
        find_candidates(*m_chess, from.m_nRow, from.m_nCol, rows, cols);
        // A failed assertion leaves play() before anything is stored, so neither the record nor
        // the side to move advances.
        ASSERT_TRUE(m_chess->is_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol)) << move;
        m_chess->set_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol);
        // The flags tested below describe the move set_move has just made, so they can be read
        // only after it. A plain move or capture keeps the default kind.
        int kind = GIBO_KIND_MOVE;
        if (m_chess->m_bPassTake)
            kind = GIBO_KIND_EN_PASSANT;
        else if (m_chess->m_bCastle)
            kind = GIBO_KIND_CASTLING;
        if (m_chess->m_bPromote) {
            // The leading '?' shifts the letters so that q, r, b, n give 1, 2, 3, 4. A promoting
            // move must carry its letter, because at(4) throws without one.
            const int promoted = static_cast<int>(std::string_view("?qrbn").find(move.at(4)));
            m_chess->after_promotion(promoted);
            // Uses the colour of the side that moved, so it has to come before m_nToMove is
            // switched below.
            kind = m_nToMove + promoted;
        }
        const std::size_t colon = move.find(':');
        // Replaces only the stored entry. For "a7b8q:12" the board really has a queen on b8 while
        // the record says 12, so positions() shows what a replay should arrive at.
        if (colon != std::string::npos)
            kind = std::stoi(move.substr(colon + 1));
        const GiboEntries entries = encode(move);
        store(entries.column, entries.row, kind);
        m_nToMove = chess::other_color(m_nToMove);
        // The position is taken after the switch, since its FEN names the side that moves next.
        if (!m_bStored)
            m_positions.push_back(position(*m_chess, m_nToMove));
    }

    // The recording player's colour, which is also the colour at the bottom of m_chess.
    int m_nColor;
    bool m_bStored = false;  // a ply was stored unplayed: the positions stop before it
    // Plies stored so far, and so the index of the next free entry.
    int m_nCount = 0;
    int m_nToMove = chess::kWhite;
    std::unique_ptr<MChess> m_chess = std::make_unique<MChess>();
    std::vector<std::string> m_positions;
};

// One record and what its export must say. The text in `what` is also the key for record_case(),
// which returns the first match, so it must be unique.
struct RecordCase {
    const char* what;
    int playerColor;
    // In the form RecordMaker::add() takes, seen from playerColor's side.
    std::vector<std::string> plies;
    // Only the moves the export can give: shorter than plies when the record has a time-out, a ply
    // that cannot be played or plies after the end.
    std::vector<std::string> san;
    const char* result;
    const char* termination;  // empty when the record does not say how the game ended
    const char* note;         // part of a comment the PGN must carry, or empty
};

// The static table is built once and lives to the end of the run, so references into it stay
// valid. The first case also serves tests that call front(); one of them expects its 12 plies in
// the PlyCount tag and the player as White.
const std::vector<RecordCase>& record_cases()
{
    // Results are by colour, not by player: when black records "time-out opponent", it is White's
    // clock that ran out, so the result is 0-1. The repetition case needs 12 plies, the same four
    // knight moves three times.
    static const std::vector<RecordCase> cases = {
        {"castling on both sides",
         chess::kWhite,
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "d7d6", "e1g1", "c8e6", "d2d3", "d8d7", "b1c3", "e8c8"},
         {"e4", "e5", "Nf3", "Nc6", "Bc4", "d6", "O-O", "Be6", "d3", "Qd7", "Nc3", "O-O-O"},
         "*", "", ""},
        {"castling on both sides, recorded by black",
         chess::kBlack,
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "d7d6", "e1g1", "c8e6", "d2d3", "d8d7", "b1c3", "e8c8"},
         {"e4", "e5", "Nf3", "Nc6", "Bc4", "d6", "O-O", "Be6", "d3", "Qd7", "Nc3", "O-O-O"},
         "*", "", ""},
        {"queen-side for white, king-side for black",
         chess::kBlack,
         {"d2d4", "g8f6", "b1c3", "g7g6", "c1f4", "f8g7", "d1d2", "e8g8", "e1c1"},
         {"d4", "Nf6", "Nc3", "g6", "Bf4", "Bg7", "Qd2", "O-O", "O-O-O"},
         "*", "", ""},
        {"en passant by either side",
         chess::kBlack,
         {"e2e4", "b7b5", "e4e5", "b5b4", "c2c4", "b4c3", "g1f3", "d7d5", "e5d6"},
         {"e4", "b5", "e5", "b4", "c4", "bxc3", "Nf3", "d5", "exd6"},
         "*", "", ""},
        {"promotion with a capture",
         chess::kWhite,
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "b8c6", "a6a7", "a8b8", "a7b8q", "c6d4"},
         {"a4", "b5", "axb5", "a6", "bxa6", "Nc6", "a7", "Rb8", "axb8=Q", "Nd4"},
         "*", "", ""},
        {"under-promotions by either side",
         chess::kBlack,
         {"h2h4", "a7a5", "h4h5", "a5a4", "h5h6", "a4a3", "h6g7", "a3b2", "g7h8n", "b2c1r", "d1c1"},
         {"h4", "a5", "h5", "a4", "h6", "a3", "hxg7", "axb2", "gxh8=N", "bxc1=R", "Qxc1"},
         "*", "", ""},
        {"two knights that reach the same square",
         chess::kBlack,
         {"g1f3", "g8f6", "d2d3", "d7d6", "b1d2", "b8d7", "d2b3", "d7b6", "b3d2"},
         {"Nf3", "Nf6", "d3", "d6", "Nbd2", "Nbd7", "Nb3", "Nb6", "Nbd2"},
         "*", "", ""},
        {"rooks told apart by rank",
         chess::kWhite,
         {"h2h4", "a7a6", "a2a4", "b7b6", "a1a3", "c7c6", "a3h3", "d7d6", "h1h2", "e7e6"},
         {"h4", "a6", "a4", "b6", "Ra3", "c6", "Rah3", "d6", "R1h2", "e6"},
         "*", "", ""},
        {"check", chess::kWhite, {"e2e4", "f7f6", "d1h5"}, {"e4", "f6", "Qh5+"}, "*", "", ""},
        {"fool's mate, recorded by black",
         chess::kBlack,
         {"f2f3", "e7e5", "g2g4", "d8h4"},
         {"f3", "e5", "g4", "Qh4#"},
         "0-1", "normal", ""},
        {"scholar's mate",
         chess::kWhite,
         {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"},
         {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"},
         "1-0", "normal", ""},
        {"a draw by repetition",
         chess::kBlack,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
         "1/2-1/2", "normal", "The same four plies were played three times."},
        {"the player's clock ran out",
         chess::kWhite,
         {"e2e4", "e7e5", "time-out own"},
         {"e4", "e5"},
         "0-1", "time forfeit", "White's clock ran out."},
        {"the opponent's clock ran out",
         chess::kBlack,
         {"e2e4", "e7e5", "time-out opponent"},
         {"e4", "e5"},
         "0-1", "time forfeit", "White's clock ran out."},
        {"an illegal ply",
         chess::kWhite,
         {"e2e4", "e7e5", "!e1e3:12", "d2d4"},
         {"e4", "e5"},
         "*", "", "ply 3 is not a legal move"},
        {"a ply off the board",
         chess::kWhite,
         {"e2e4", "#99,99,12"},
         {"e4"},
         "*", "", "ply 2 holds entries that name no move"},
        {"a ply of the side not to move",
         chess::kWhite,
         {"e2e4", "!d2d4:12"},
         {"e4"},
         "*", "", "ply 2 moves no piece of the side to move"},
        {"a promotion that names no piece is a queen, as the game replays it",
         chess::kWhite,
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "b8c6", "a6a7", "a8b8", "a7b8q:12", "c6d4"},
         {"a4", "b5", "axb5", "a6", "bxa6", "Nc6", "a7", "Rb8", "axb8=Q", "Nd4"},
         "*", "", "ply 9 names no piece for its promotion; read as a queen"},
        {"a promotion recorded in the other side's colour",
         chess::kWhite,
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "b8c6", "a6a7", "a8b8", "a7b8n:10"},
         {"a4", "b5", "axb5", "a6", "bxa6", "Nc6", "a7", "Rb8", "axb8=N"},
         "*", "", ""},
        {"plies after the mate",
         chess::kWhite,
         {"f2f3", "e7e5", "g2g4", "d8h4", "!a2a3:12"},
         {"f3", "e5", "g4", "Qh4#"},
         "0-1", "normal", "after the game ended"},
    };
    return cases;
}

const RecordCase& record_case(std::string_view what)
{
    for (const RecordCase& c : record_cases()) {
        if (c.what == what)
            return c;
    }
    // The unknown name fails the test, and the first case is returned so that the caller still has
    // a valid reference.
    ADD_FAILURE() << "no case " << what;
    return record_cases().front();
}

// The SAN moves of a PGN game's movetext: no move numbers, comments or result.
std::vector<std::string> movetext_moves(const std::string& pgn)
{
    std::vector<std::string> moves;
    std::istringstream lines(pgn);
    std::string line;
    // Kept across lines, as a long comment may be wrapped over several of them.
    bool inComment = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '[')
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word[0] == '{')
                inComment = true;
            // The test sits between the opening and the closing of a comment, so its first and
            // last words are skipped too, even when they are one word. "1. e4 {a note} e5 *" gives
            // e4 and e5. Move numbers must be words of their own, as "1.e4" would be taken for a
            // move.
            const bool skip = inComment || word.back() == '.' || word == "*" || word == "1-0" || word == "0-1"
                || word == "1/2-1/2";
            if (word.back() == '}')
                inComment = false;
            if (!skip)
                moves.push_back(word);
        }
    }
    return moves;
}

std::string tag_value(const std::string& pgn, const std::string& name)
{
    // The space and quote are part of the search, so asking for "Time" does not find "TimeNote".
    const std::string start = "[" + name + " \"";
    const std::size_t at = pgn.find(start);
    // A missing tag reads as an empty value, which is how cases without a Termination expect "".
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + start.size();
    return pgn.substr(begin, pgn.find("\"]", begin) - begin);
}

// Plays SAN moves from the initial position (white at the bottom) through our
// chess core, reading each one independently of the writer: its piece letter,
// landing square, hints of the starting file or rank and promotion piece
// must pick exactly one legal move. Returns the position after each move.
class SanReader {
public:
    // White is at the bottom here even for records made by black. The results can still be
    // compared, because position() gives FEN text, which does not depend on the orientation.
    SanReader() { m_chess->init_ready(chess::kWhite, chess::kBlack); }

    // Stops at the first move that cannot be read, so the result is then shorter than expected and
    // the comparison fails. The board is not reset between calls: use a new reader for each game.
    std::vector<std::string> play(const std::vector<std::string>& moves)
    {
        std::vector<std::string> positions;
        for (const std::string& move : moves) {
            if (!play_one(move))
                break;
            positions.push_back(position(*m_chess, m_nToMove));
        }
        return positions;
    }

private:
    // What one SAN move says. The target is two characters, or one for castling, and a file or
    // rank of 0 means no hint was given.
    struct Reading {
        int kind = chess::kPawn;
        std::string target;
        char file = 0;
        char rank = 0;
        // Place of the piece in "KQRBN", so 1 to 4 for Q, R, B, N as after_promotion takes it, and
        // 0 for no promotion.
        int promoted = 0;
    };

    static Reading read(std::string text)
    {
        // Must come first: a trailing '+' would spoil both the comparison with "O-O" and the
        // target taken from the last two characters.
        while (!text.empty() && (text.back() == '+' || text.back() == '#'))
            text.pop_back();
        Reading reading;
        // Castling is read as a king move to the g or c file. The rank depends on the side to
        // move, so matches() adds it.
        if (text == "O-O" || text == "O-O-O") {
            reading.kind = chess::kKing;
            reading.target = text == "O-O" ? (std::string(1, 'g')) : std::string(1, 'c');
            return reading;
        }
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            reading.promoted = static_cast<int>(std::string_view("KQRBN").find(text[equals + 1]));
            // With "=Q" cut off, "axb8=Q" ends in its landing square like any other move.
            text = text.substr(0, equals);
        }
        // Piece letters are capitals, so the b of "bxc3" is not taken for a bishop and the kind
        // stays a pawn. The place in "KQRBN" is used directly as the core's kind, so the two
        // orders must agree.
        const std::size_t letter = std::string_view("KQRBN").find(text[0]);
        if (letter != std::string_view::npos) {
            reading.kind = static_cast<int>(letter);
            text = text.substr(1);
        }
        reading.target = text.substr(text.size() - 2);
        // What is left before the target holds the hints: "R1h2" leaves rank 1, "axb8" leaves file
        // a. The 'x' fits neither range and is passed over.
        for (const char c : text.substr(0, text.size() - 2)) {
            if (c >= 'a' && c <= 'h')
                reading.file = c;
            else if (c >= '1' && c <= '8')
                reading.rank = c;
        }
        return reading;
    }

    bool matches(const Reading& reading, int row, int col, int toRow, int toCol) const
    {
        const std::string from = chess::square_name(row, col, chess::kWhite);
        const std::string to = chess::square_name(toRow, toCol, chess::kWhite);
        const bool castling = reading.target.size() == 1;
        if (castling) {
            // White's king must go from e1 to g1 or c1, black's from e8 to g8 or c8. Checking the
            // start as well keeps an ordinary king move from passing as castling.
            const char homeRank = m_nToMove == chess::kWhite ? '1' : '8';
            return from == std::string("e") + homeRank && to == reading.target + homeRank;
        }
        return to == reading.target && (!reading.file || from[0] == reading.file)
            && (!reading.rank || from[1] == reading.rank);
    }

    // Searches all pieces of the right colour and kind and counts every fit instead of stopping at
    // the first, so a missing hint in the SAN shows up as two or more moves.
    bool play_one(const std::string& text)
    {
        const Reading reading = read(text);
        int found = 0;
        chess::Square from, to;
        for (int row = 0; row < chess::kBoardSize; ++row) {
            for (int col = 0; col < chess::kBoardSize; ++col) {
                if (m_chess->get_type(row, col) != m_nToMove + reading.kind)
                    continue;
                int rows[chess::kMaxPieceMoves];
                int cols[chess::kMaxPieceMoves];
                const int count = find_candidates(*m_chess, row, col, rows, cols);
                for (int i = 0; i < count; ++i) {
                    // Legality counts, not just reach: when two knights could go to a square but
                    // one may not leave its place, SAN gives no hint, and only the other knight
                    // must be counted.
                    if (!matches(reading, row, col, rows[i], cols[i]) ||
                        !m_chess->is_move_check(row, col, rows[i], cols[i]))
                        continue;
                    ++found;
                    from = {row, col};
                    to = {rows[i], cols[i]};
                }
            }
        }
        // EXPECT and a return stand in for ASSERT, which cannot be used in a function returning
        // bool.
        EXPECT_EQ(found, 1) << text << " picks " << found << " legal moves";
        if (found != 1)
            return false;
        int rows[chess::kMaxPieceMoves];
        int cols[chess::kMaxPieceMoves];
        // The search went on through other pieces after finding this one, so the candidates are
        // worked out again for the chosen piece before is_move.
        find_candidates(*m_chess, from.m_nRow, from.m_nCol, rows, cols);
        EXPECT_TRUE(m_chess->is_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol));
        m_chess->set_move(from.m_nRow, from.m_nCol, to.m_nRow, to.m_nCol);
        // The SAN must name a new piece exactly when the core promotes: a missing "=Q" and a
        // needless one both fail.
        EXPECT_EQ(m_chess->m_bPromote != 0, reading.promoted > 0) << text;
        if (m_chess->m_bPromote)
            m_chess->after_promotion(reading.promoted);
        m_nToMove = chess::other_color(m_nToMove);
        return true;
    }

    std::unique_ptr<MChess> m_chess = std::make_unique<MChess>();
    int m_nToMove = chess::kWhite;
};

// A file that cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Result of one run of the program; the exit code is -1 until a run sets it.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class RecordsTest : public SaveDirTest {
protected:
    std::tm saved_time(int day) const
    {
        std::tm time{};
        // std::tm counts years from 1900 and months from 0, so 2 is March.
        time.tm_year = 2024 - 1900;
        time.tm_mon = 2;
        time.tm_mday = day;
        time.tm_hour = 14;
        time.tm_min = 7;
        return time;
    }

    // Stores the case's record in `slot` (0-49), named after 5 March 2024 14:07.
    std::vector<std::string> store(const RecordCase& c, int slot)
    {
        // Slots count from 0 here but from 1 on the command line: slot 6 is "export 7". The record
        // stays in ex_ucGibo afterwards, so a test can alter a few bytes and write it again.
        RecordMaker maker(c.playerColor);
        for (const std::string& ply : c.plies)
            maker.add(ply);
        EXPECT_TRUE(giboWrite(slot));
        EXPECT_TRUE(giboNameWrite(slot, saved_time(5)));
        return maker.positions();
    }

    Outcome run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"tidemark-records", "--data-dir", m_dir.string()});
        // Holds pointers into args, so args must not change from here until the program returns.
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::ostringstream out, err;
        // Answers every lookup with nothing, so the settings of the machine running the tests
        // cannot affect the result.
        const auto noEnvironment = [](std::string_view) { return std::optional<std::string>(); };
        Outcome outcome;
        outcome.exitCode =
            records::run_records_program(static_cast<int>(argv.size()), argv.data(), noEnvironment, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        // The program only reads; the test goes on writing as the game does.
        setSaveDirectory(m_dir.string());
        return outcome;
    }

    // pgn-extract's reading of the games: its diagnostics (empty when every
    // game was read without fault) and its own SAN for the moves of each game.
    struct Extracted {
        std::string diagnostics;
        std::string games;
    };
    Extracted pgn_extract(const std::string& pgn) const
    {
        // The files have fixed names in the test's own directory, and each call replaces the input
        // of the last.
        const std::filesystem::path input = m_dir / "games.pgn";
        const std::filesystem::path output = m_dir / "extracted.pgn";
        const std::filesystem::path log = m_dir / "extract.log";
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before pgn-extract starts.
        std::ofstream(input) << pgn;
        // Silent mode keeps progress reports out of the log, which the tests expect to be empty
        // for faultless games. The paths are not quoted, so the directory name must hold no
        // spaces.
        const std::string command = std::string(PGN_EXTRACT) + " -s --fixresulttags -C --nomovenumbers -w 1000 -l "
            + log.string() + " -o " + output.string() + " " + input.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return {read_text(log), read_text(output)};
    }
};

TEST_F(RecordsTest, ExportsEachRecordAsPgnThatOtherProgramsRead)
{
    for (const RecordCase& c : record_cases()) {
        SCOPED_TRACE(c.what);
        // Each case starts from the globals as they were at load. The save directory is set again
        // after that and before store() writes into it.
        restoreLoadTimeState();
        setSaveDirectory(m_dir.string());
        const std::vector<std::string> positions = store(c, 6);
        const Outcome exported = run({"export", "7"});
        ASSERT_EQ(exported.exitCode, records::kExitOk) << exported.err;
        const std::string& pgn = exported.out;

        EXPECT_EQ(movetext_moves(pgn), c.san) << pgn;
        EXPECT_EQ(tag_value(pgn, "Result"), c.result);
        EXPECT_EQ(tag_value(pgn, "Termination"), c.termination);
        // A comment must be there when the case has a note or ends in a draw, and must be absent
        // otherwise, so an unexpected remark fails too.
        EXPECT_EQ(pgn.find(std::string("{")) != std::string::npos, *c.note != '\0' || c.result == std::string("1/2-1/2"));
        std::string oneLine = pgn;
        // A note may be wrapped in the PGN, so line ends become spaces before the search. An empty
        // note is always found; the brace check above covers that case.
        std::ranges::replace(oneLine, '\n', ' ');
        EXPECT_NE(oneLine.find(c.note), std::string::npos) << pgn;
        // Two forms, because wrapping may leave the result alone on the last line. The blank line
        // after it separates games when several are exported together.
        EXPECT_TRUE(pgn.ends_with(" " + std::string(c.result) + "\n\n") || pgn.ends_with("\n" + std::string(c.result) + "\n\n"))
            << "the movetext ends in the result";
        EXPECT_EQ(tag_value(pgn, "PlayerColor"), c.playerColor == chess::kBlack ? "black" : "white");
        EXPECT_EQ(tag_value(pgn, c.playerColor == chess::kBlack ? "Black" : "White"), "Player");
        EXPECT_EQ(tag_value(pgn, c.playerColor == chess::kBlack ? "White" : "Black"), "Opponent (KR)");

        // Round trip: the SAN read back from the start gives the record's positions.
        EXPECT_EQ(SanReader().play(movetext_moves(pgn)), positions);

        // pgn-extract plays the moves itself and writes its own SAN, check
        // marks included, and corrects a Result that the moves contradict.
        const Extracted extracted = pgn_extract(pgn);
        EXPECT_EQ(extracted.diagnostics, "");
        EXPECT_EQ(movetext_moves(extracted.games), c.san) << extracted.games;
        EXPECT_EQ(tag_value(extracted.games, "Result"), c.result);
    }
}

// Seeded random games reach positions no hand-made table does: crowded
// disambiguations, discovered checks, promotions of every kind. Each is read
// back by our chess core and by pgn-extract, which must write the same SAN.
TEST_F(RecordsTest, RandomGamesSurviveTheRoundTrip)
{
    constexpr int kGames = 40;
    constexpr int kMaxPlies = 160;
    // A fixed seed makes the same games come up on every run with the same standard library, so a
    // failing game number can be run again.
    std::mt19937 random(20241224);
    std::string allGames;
    std::vector<std::string> allMoves;
    for (int game = 0; game < kGames; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        const int slot = game % GIBO_SLOT_COUNT;
        // Takes turns between the two orientations, so both are tested equally.
        RecordMaker maker(game % 2 == 0 ? chess::kWhite : chess::kBlack);
        for (int ply = 0; ply < kMaxPlies; ++ply) {
            const std::vector<std::string> moves = maker.legal_moves();
            if (moves.empty())
                break;
            // The list is not empty here, so size() - 1 cannot wrap around.
            maker.add(moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)]);
            if (maker.ended())
                break;
        }
        ASSERT_TRUE(giboWrite(slot));
        // The day runs from 1 to 28 and starts again: game 27 gives 28 and game 28 gives 1.
        ASSERT_TRUE(giboNameWrite(slot, saved_time(1 + game % 28)));
        const Outcome exported = run({"export", std::to_string(slot + 1)});
        ASSERT_EQ(exported.exitCode, records::kExitOk);
        const std::vector<std::string> moves = movetext_moves(exported.out);
        // Every ply here was played, so there is one position per move. A lost or extra move stops
        // the test here, before the positions are compared.
        ASSERT_EQ(moves.size(), maker.positions().size()) << exported.out;
        EXPECT_EQ(SanReader().play(moves), maker.positions()) << exported.out;
        allGames += exported.out;
        allMoves.insert(allMoves.end(), moves.begin(), moves.end());
    }
    // All games go through pgn-extract in one call, which saves a process per game and checks that
    // the exports can be joined.
    const Extracted extracted = pgn_extract(allGames);
    EXPECT_EQ(extracted.diagnostics, "");
    EXPECT_EQ(movetext_moves(extracted.games), allMoves);
}

TEST_F(RecordsTest, TheTagsCarryTheSavedTimeAndTheClasses)
{
    store(record_cases().front(), 0);
    const std::string pgn = run({"export", "1"}).out;
    // Compared with the very start of the text, so these seven tags must come first and in this
    // order.
    const std::string roster = "[Event \"Tidemark online game\"]\n[Site \"Tidemark\"]\n[Date \"2024.03.05\"]\n"
                               "[Round \"-\"]\n[White \"Player\"]\n[Black \"Opponent (KR)\"]\n[Result \"*\"]\n";
    EXPECT_EQ(pgn.substr(0, roster.size()), roster);
    // The record keeps the minute it was saved in, no seconds.
    EXPECT_EQ(tag_value(pgn, "Time"), "14:07:??");
    EXPECT_EQ(tag_value(pgn, "TimeNote"), "local time the record was saved, to the minute");
    EXPECT_EQ(tag_value(pgn, "PlayerClass"), "12");
    EXPECT_EQ(tag_value(pgn, "OpponentClass"), "9");
    EXPECT_EQ(tag_value(pgn, "OpponentCountry"), "KR");
    EXPECT_EQ(tag_value(pgn, "PlyCount"), "12");

    // Damaged header bytes give unknown values, never a wrong one.
    ex_ucGibo[GIBO_CLASS_BYTE] = 0;
    // 200 is no class and 3 below is neither colour. The changes are made in the buffer store()
    // left and written over the same slot; the name, and so the saved time, is untouched.
    ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = 200;
    ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = 0;
    ex_ucGibo[GIBO_COLOR_BYTE] = 3;
    ASSERT_TRUE(giboWrite(0));
    const std::string damaged = run({"export", "1"}).out;
    EXPECT_EQ(tag_value(damaged, "PlayerClass"), "?");
    EXPECT_EQ(tag_value(damaged, "OpponentClass"), "?");
    EXPECT_EQ(tag_value(damaged, "OpponentCountry"), "");
    // Without a country the brackets go as well. The damaged colour is reported in a comment, and
    // the opponent still stands as Black.
    EXPECT_EQ(tag_value(damaged, "Black"), "Opponent");
    EXPECT_NE(damaged.find("colour is damaged"), std::string::npos);
}

TEST(SavedAt, TheNameIsTheLocalTimeWithoutTheCentury)
{
    // A name is ten digits, year, month, day, hour and minute, with 20 put before the year:
    // "0912312359" is 2009-12-31 23:59. The names read as "?" have month 13, day 00, hour 24, too
    // few digits, a letter O among the digits, or nothing at all.
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"2403051407", "2024-03-05 14:07"}, {"0912312359", "2009-12-31 23:59"}, {"2413051407", "?"},
        {"2403001407", "?"},                {"2403052407", "?"},                {"24030514", "?"},
        {"24O3051407", "?"},                {"", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records::saved_at_text(records::saved_at(c.name)), c.text);
    }
}

TEST_F(RecordsTest, ListsEveryUsedSlot)
{
    store(record_case("fool's mate, recorded by black"), 2);
    store(record_case("a draw by repetition"), 9);
    // No class and no country stored for this opponent.
    ex_ucGibo[GIBO_OPPONENT_CLASS_BYTE] = 200;
    ex_ucGibo[GIBO_OPPONENT_FLAG_OFFSET] = 0;
    ASSERT_TRUE(giboWrite(9));
    store(record_case("the player's clock ran out"), 40);
    store(record_case("castling on both sides"), 44);
    // Deletes only the record; the name stays, so the slot must still be listed, with its time and
    // a remark.
    ASSERT_TRUE(giboDelete(44));  // a name whose record file is gone
    store(record_case("check"), 49);
    // Overwrites the third character of the last slot's name, the first digit of its month, so the
    // time must show as "?" while the rest of the row is read from the record.
    ex_cGiboName[GIBO_NAMES_OFFSET + GIBO_NAME_LENGTH * 49 + 2] = '\n';  // a damaged name
    ASSERT_TRUE(giboNewDelete());
    const Outcome listed = run({"list"});
    ASSERT_EQ(listed.exitCode, records::kExitOk) << listed.err;
    std::istringstream lines(listed.out);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        // Splitting at white space leaves column widths out of the comparison, so the expected
        // rows hold "Class", "9," and "KR" as separate words.
        rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    // Moves are full moves, rounded up: three plies give 2 and twelve give 6. The time-out in slot
    // 41 is not counted, so its two plies give 1. Won and lost are from the recording player's
    // side.
    const std::vector<std::vector<std::string>> expected = {
        {"slot", "saved", "colour", "opponent", "result", "moves"},
        {"3", "2024-03-05", "14:07", "black", "Class", "9,", "KR", "won", "2"},
        {"10", "2024-03-05", "14:07", "black", "Class", "?", "drawn", "6"},
        {"41", "2024-03-05", "14:07", "white", "Class", "9,", "KR", "lost", "1"},
        {"45", "2024-03-05", "14:07", "-", "(the", "record", "file", "is", "missing)", "-", "-"},
        {"50", "?", "white", "Class", "9,", "KR", "unfinished", "2"},
    };
    EXPECT_EQ(rows, expected) << listed.out;
}

// FIFOs in place of the record-name file or of a record hold nothing up:
// they read as no file, and stay as they were.
TEST_F(RecordsTest, AFifoInPlaceOfAFileNeverBlocks)
{
    store(record_case("check"), 3);
    {
        // The inner block ends the first replacement before the second begins, so each run meets
        // one FIFO only.
        const test_support::FifosInPlace fifos({path_of("tmarkgibo_3.dat")});
        Outcome listed;
        // Opening a FIFO to read can wait for ever for a writer; the limit turns such a hang into
        // a failed test.
        ASSERT_TRUE(fifos.finishes_within([&] { listed = run({"list"}); }, std::chrono::seconds(10)));
        EXPECT_NE(listed.out.find("(the record file is missing)"), std::string::npos) << listed.out;
        EXPECT_TRUE(test_support::FifosInPlace::is_fifo(path_of("tmarkgibo_3.dat")));
    }
    const test_support::FifosInPlace fifos({path_of(GIBO_NAME_FILE_NAME)});
    // The program shares this process's name table, so without clearing it the names from store()
    // could still be listed though their file cannot be read.
    std::ranges::fill(ex_cGiboName, 0);  // as a fresh process starts
    Outcome listed;
    ASSERT_TRUE(fifos.finishes_within([&] { listed = run({"list"}); }, std::chrono::seconds(10)));
    EXPECT_EQ(listed.exitCode, records::kExitOk);
    EXPECT_NE(listed.out.find("No saved game records"), std::string::npos) << listed.out;
}

TEST_F(RecordsTest, ExportsAllRecordsOrTheSlotsAskedFor)
{
    store(record_case("fool's mate, recorded by black"), 2);
    store(record_case("scholar's mate"), 7);
    const Outcome all = run({"export"});
    ASSERT_EQ(all.exitCode, records::kExitOk);
    const std::string fool = run({"export", "3"}).out;
    const std::string scholar = run({"export", "8"}).out;
    // Without slot numbers the records come in slot order; with them, in the order asked for, as
    // the next check shows.
    EXPECT_EQ(all.out, fool + scholar);
    EXPECT_EQ(run({"export", "8", "3"}).out, scholar + fool);
    EXPECT_EQ(pgn_extract(all.out).diagnostics, "");

    // One empty slot does not hold back the others: slot 3 is still written, while the exit code
    // and the error text report slot 4.
    const Outcome missing = run({"export", "3", "4"});
    EXPECT_EQ(missing.exitCode, records::kExitFailure);
    EXPECT_EQ(missing.out, fool);
    EXPECT_NE(missing.err.find("slot 4 holds no record"), std::string::npos) << missing.err;
}

TEST_F(RecordsTest, AnEmptyDataDirectoryHasNothingToExport)
{
    // The listing says in words that there is nothing, but the export writes nothing at all, as
    // its output has to remain valid PGN.
    EXPECT_NE(run({"list"}).out.find("No saved game records"), std::string::npos);
    const Outcome exported = run({"export"});
    EXPECT_EQ(exported.exitCode, records::kExitOk);
    EXPECT_EQ(exported.out, "");
}

TEST_F(RecordsTest, RefusesCommandLinesItCannotUse)
{
    // Slots run from 1 to 50, so 0 and 51 are the nearest numbers outside. run() puts --data-dir
    // in front, so the empty case is a command line with an option and no command.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"frobnicate"}, {"export", "0"}, {"export", "51"}, {"export", "x"}, {"list", "3"}, {"--colour"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode, records::kExitUsage);
        // Errors go to the error stream alone, so a redirected export never holds a usage message.
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err, "");
    }
}

TEST_F(RecordsTest, TheDataDirectoryDefaultsAsTheGames)
{
    store(record_cases().front(), 0);
    // Copies the record and its name to a tidemark directory below the data home, the place the
    // program must find by itself.
    const std::filesystem::path data = m_dir / "data";
    std::filesystem::create_directories(data / "tidemark");
    std::filesystem::copy(m_dir / "tmarkgiboname.dat", data / "tidemark");
    std::filesystem::copy(m_dir / "tmarkgibo_0.dat", data / "tidemark");
    restoreLoadTimeState();
    // Only XDG_DATA_HOME has a value, so the records can be found through that variable alone.
    const auto environment = [&data](std::string_view name) {
        return name == "XDG_DATA_HOME" ? std::optional<std::string>(data.string()) : std::nullopt;
    };
    // Calls the program directly, because run() would add --data-dir and the default would not be
    // tested.
    const char* argv[] = {"tidemark-records", "list"};
    std::ostringstream out, err;
    EXPECT_EQ(records::run_records_program(2, argv, environment, out, err), records::kExitOk);
    EXPECT_NE(out.str().find("2024-03-05 14:07"), std::string::npos) << out.str() << err.str();

    // --data-dir may also follow the command.
    const std::string dir = (data / "tidemark").string();
    const char* after[] = {"tidemark-records", "export", "--data-dir", dir.c_str(), "1"};
    std::ostringstream pgn, errors;
    EXPECT_EQ(records::run_records_program(5, after, environment, pgn, errors), records::kExitOk) << errors.str();
    EXPECT_NE(pgn.str().find("[Date \"2024.03.05\"]"), std::string::npos) << pgn.str();
}

// The built program writes the PGN to standard output.
TEST_F(RecordsTest, TheProgramWritesPgnToStandardOutput)
{
    const RecordCase& scholar = record_case("scholar's mate");
    store(scholar, 0);
    const std::filesystem::path output = m_dir / "out.pgn";
    // The other tests call the program's function in this process; this one starts the built
    // program through the shell, so its real exit code and standard output are tested.
    const std::string command = std::string(TIDEMARK_RECORDS_PROGRAM) + " --data-dir " + m_dir.string()
        + " export > " + output.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string pgn = read_text(output);
    EXPECT_EQ(movetext_moves(pgn), scholar.san);
    EXPECT_EQ(pgn_extract(pgn).diagnostics, "");
}

}  // namespace
