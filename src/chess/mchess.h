#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

// Board, moves and the rules engine with its computer opponent.
//
// Squares are (row, column), 0-7 each; row 0 is the top of the screen and the
// side given first to init_ready (the bottom side) starts on rows 6 and 7.
// A colour is 0 (white), 6 (black) or 12 (none); a piece type is its colour
// plus its kind (0 king ... 5 pawn), 12 marks an empty square.

namespace chess {

inline constexpr int kBoardSize = 8;

inline constexpr int kWhite = 0;
inline constexpr int kBlack = 6;
inline constexpr int kNoColor = 12;

// Kinds; a piece type is colour + kind.
inline constexpr int kKing = 0;
inline constexpr int kQueen = 1;
inline constexpr int kRook = 2;
inline constexpr int kBishop = 3;
inline constexpr int kKnight = 4;
inline constexpr int kPawn = 5;
inline constexpr int kEmpty = 12;

// Take codes beyond the captured types 0-11.
inline constexpr int kTakeNone = 12;
inline constexpr int kTakeEnPassant = 13;
inline constexpr int kTakeCastle = 14;
inline constexpr int kTakeCodeCount = 15;

// Codes of MChess::result_turn, for the side that did not just move.
inline constexpr int kResultPlaying = 0;
inline constexpr int kResultCheck = 1;
inline constexpr int kResultMate = 2;
inline constexpr int kResultStalemate = 3;

inline constexpr int kSaveSlotCount = 8;
inline constexpr int kMaxPieceMoves = 27;
inline constexpr int kMaxListMoves = 256;
inline constexpr int kAiLevelCount = 5;
inline constexpr int kMaxSearchThreads = 4;

// Castling flags (m_cRcast): three per side, its king, its column-0 rook and
// its column-7 rook; white's first, then black's.
inline constexpr int kCastleFlagCount = 6;
inline constexpr int kWhiteFlags = 0;
inline constexpr int kBlackFlags = 3;
inline constexpr int kKingFlag = 0;
inline constexpr int kRookCol0Flag = 1;
inline constexpr int kRookCol7Flag = 2;

// Search values, indexed by a piece type or a take code.
inline constexpr int kPieceValue[kTakeCodeCount] = {
    99999, 1800, 1000, 610, 590, 200,  // white king ... pawn
    99999, 1800, 1000, 610, 590, 200,  // black king ... pawn
    0,                                 // no capture
    200,                               // en passant
    150,                               // castling
};

// The side that is not color (white for anything but white).
constexpr int other_color(int color) { return color == kWhite ? kBlack : kWhite; }

// Whether (row, col) is a square of the board.
constexpr bool on_board(int row, int col)
{
    return static_cast<unsigned>(row) < kBoardSize && static_cast<unsigned>(col) < kBoardSize;
}

}  // namespace chess

// The content of one square. Plain data: no virtual destructor, since
// nothing derives from it and boards are arrays copied square by square.
class MStone {
public:
    MStone() = default;
    MStone(int type, int color) : m_nType(type), m_nColor(color) {}

    void set(int type, int color)
    {
        m_nType = type;
        m_nColor = color;
    }

    std::int32_t m_nType = chess::kEmpty;
    std::int32_t m_nColor = chess::kNoColor;
};

// The rules board. Only the engine writes it; one engine is in use at a time.
extern MStone g_pan[chess::kBoardSize][chess::kBoardSize];

// One move. Stored column before row, but always passed as (row, column).
// Plain data, like MStone: move lists are written at every level of the search.
class MMove {
public:
    MMove() = default;
    // Takes the take code from what stands on the landing square of g_pan.
    MMove(int fromRow, int fromCol, int toRow, int toCol);
    MMove(int fromRow, int fromCol, int toRow, int toCol, int take)
        : m_nFromCol(fromCol), m_nFromRow(fromRow), m_nToCol(toCol), m_nToRow(toRow), m_nTake(take)
    {
    }

    void set(int fromRow, int fromCol, int toRow, int toCol);
    void set(int fromRow, int fromCol, int toRow, int toCol, int take)
    {
        m_nFromCol = fromCol;
        m_nFromRow = fromRow;
        m_nToCol = toCol;
        m_nToRow = toRow;
        m_nTake = take;
    }
    void set(const MMove& other) { set(other.m_nFromRow, other.m_nFromCol, other.m_nToRow, other.m_nToCol, other.m_nTake); }

    std::int32_t m_nFromCol = 0;
    std::int32_t m_nFromRow = 0;
    std::int32_t m_nToCol = 0;
    std::int32_t m_nToRow = 0;
    std::int32_t m_nTake = chess::kTakeNone;
};

// One scored root move of the computer's search.
struct MScore {
    MMove m_move;
    std::int32_t m_nScore = 0;
};

// The rules engine: display board, game bookkeeping, move lists and search.
// Every field is public because the game screen reads and clears the move and
// result flags itself.
class MChess {
public:
    // Starts no thread: the search threads (see set_search_threads) start with the first play_ai that needs them.
    MChess();
    ~MChess();
    MChess(const MChess&) = delete;
    MChess& operator=(const MChess&) = delete;

    // Starting a game
    // Starts a new game with the given colours at the bottom and the top.
    void init_ready(int bottomColor, int topColor);
    // Sets up the initial position on g_pan and copies it into m_pan.
    void set_pojin();

    // Display board; squares off the board read as empty.
    int get_color(int row, int col) const;
    int get_type(int row, int col) const;

    // Making and taking back moves
    // Applies move to pan, which must hold the position before it; with
    // bUpdate the en-passant square and castling state follow the move.
    void do_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, bool bUpdate);
    // Takes move back on pan, which must hold the position right after it,
    // and restores the en-passant square and castling state from slot.
    void undo_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, int slot);
    // Updates the en-passant square and castling state for move, just applied to pan.
    void update_passrcast(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move);
    // Save and restore the en-passant square and castling state (slots 0-7).
    void s_passrcast(int slot);
    void o_passrcast(int slot);

    // Playing a move chosen on the screen
    // Completes the move that is_move has just made on g_pan.
    void set_move(int fromRow, int fromCol, int toRow, int toCol);
    // Per-move bookkeeping for move, already standing on g_pan; ends with set_result.
    void set_put(const MMove& move);
    // Turns the pawn on the last landing square into kind (1-4) and judges again.
    void after_promotion(int kind);

    // Move rules and legality
    // Appends the candidates of the piece on (row, col) of g_pan to list from
    // start, which needs room for 27 more; returns the new count.
    int find_move(MMove* list, int start, int row, int col);
    // Fills m_candMove and the landing rows and columns (room for 27 each) with
    // the candidates of (row, col); writes the indexes of en-passant and
    // castling candidates into special, at most maxSpecial; returns the count.
    int find_all_move(int* rows, int* cols, int row, int col, int* special, int maxSpecial);
    // True when the last find_all_move's candidate landing on the to-square
    // keeps the mover's king safe; leaves the position unchanged.
    bool is_move_check(int fromRow, int fromCol, int toRow, int toCol);
    // Plays that candidate on g_pan and keeps it when it is legal.
    bool is_move(int fromRow, int fromCol, int toRow, int toCol);
    // True when a piece of color attacks the other colour's king on g_pan.
    bool is_check(int color);

    // Game end
    // Judges g_pan for the side that did not just move (see chess::kResult*);
    // the position is unchanged, lists and save slots 0 and 1 are overwritten.
    int result_turn(int color);
    // Sets the four result flags for the position after the last move played.
    void set_result();

    // Whole-side move lists
    // Appends every candidate of color to list from start (a list of 256),
    // sorts the whole list stably by take code and returns the new count.
    int find_allmove(MMove* list, int start, int color);

    // Computer opponent
    // Searches, chooses and plays the move of the top side (m_nTopColor) at
    // level 0-4, as is_move and set_move would; to have the side to move
    // searched, set it up at the top. Does nothing when that side has no move.
    void play_ai(int level);
    // Asks a running play_ai, from any thread, to give up: it returns within a
    // millisecond or two having played nothing and changed no field and no
    // square. The request stands, and every later play_ai returns at once,
    // until clear_stop. perft stops early on it too.
    void stop_search() { m_bStopSearch.store(true, std::memory_order_relaxed); }
    void clear_stop() { m_bStopSearch.store(false, std::memory_order_relaxed); }
    bool stop_requested() const { return m_bStopSearch.load(std::memory_order_relaxed); }
    // The root moves and their replies are shared among count threads (1 to
    // kMaxSearchThreads), the calling one included, when the search is deep
    // enough to gain from it; every count gives the same scores and move.
    // Starts with the machine's cores, at most kMaxSearchThreads. Never while
    // play_ai runs.
    void set_search_threads(int count);
    int search_threads() const;
    // Search values for black (max) and white (min) to move at a ply number.
    int get_max(int ply, int alpha, int beta, int score);
    int get_min(int ply, int alpha, int beta, int score);
    // Positional score of move, just made on g_pan.
    int evaluate(const MMove& move);

    // The steps of play_ai that tests drive on their own
    // Sets m_nLeafPly for level from the capture counts of the game.
    void set_horizon(int level);
    // Picks the move to play from the m_nScoredCount entries of m_scored,
    // which it sorts best first; chosen is the best move of the root loop.
    MMove choose_scored_move(const MMove& chosen);

    MStone m_pan[chess::kBoardSize][chess::kBoardSize];
    std::int32_t m_nLeafPly = 0;
    std::int32_t m_nLastToCol = -1;
    std::int32_t m_nLastToRow = -1;
    std::int32_t m_nLastFromCol = -1;
    std::int32_t m_nLastFromRow = -1;
    std::int32_t m_nTopTakes = 0;
    std::int32_t m_nBottomTakes = 0;
    std::int32_t m_nTakenCol = -1;
    std::int32_t m_nTakenRow = -1;
    std::int32_t m_nPassCol = -1;
    std::int32_t m_nPassRow = -1;
    std::int32_t m_nSavePassCol[chess::kSaveSlotCount] = {};
    std::int32_t m_nSavePassRow[chess::kSaveSlotCount] = {};
    std::uint8_t m_cRcast[chess::kCastleFlagCount] = {};
    std::uint8_t m_cSaveRcast[chess::kCastleFlagCount][chess::kSaveSlotCount] = {};
    MMove m_curMove;
    MMove m_candMove[chess::kMaxPieceMoves];
    MMove m_plyMove[chess::kSaveSlotCount][chess::kMaxListMoves];
    std::int32_t m_nPlyCount[chess::kSaveSlotCount] = {};
    MScore m_scored[chess::kMaxListMoves];
    std::uint8_t m_bTake = 0;
    std::uint8_t m_bPassTake = 0;
    std::uint8_t m_bCastle = 0;
    std::uint8_t m_bPromote = 0;
    std::uint8_t m_bCheck = 0;
    std::uint8_t m_bMate = 0;
    std::uint8_t m_bStalemate = 0;
    std::uint8_t m_bDrawMaterial = 0;
    std::int32_t m_nTakenType = chess::kEmpty;
    std::int32_t m_nBottomColor = chess::kWhite;
    std::int32_t m_nTopColor = chess::kBlack;

    // Beyond the game's own fields.
    // Seconds that seed each of the computer's random draws; tests fix it.
    std::time_t (*m_pSeedClock)() = default_seed_clock;
    // Number of root moves in m_scored after the last play_ai.
    std::int32_t m_nScoredCount = 0;
    // Number of candidates in m_candMove from the last find_all_move.
    std::int32_t m_nCandCount = 0;
    // Plies the computer looks at whatever the level and the captures (2 to
    // 8; tidemark-uci's go depth), or 0: set_horizon decides.
    std::int32_t m_nFixedPlies = 0;
    // Levels of the search the last play_ai visited, root moves included.
    std::int64_t m_nSearchNodes = 0;
    // Every root move and reply searched under no bound from the others, as
    // a thread could find them when the others are slow: the same scores
    // and move, found slowly. For tests of that.
    bool m_bUnboundedSearch = false;

    static std::time_t default_seed_clock() { return std::time(nullptr); }

private:
    // do_move, undo_move, update_passrcast and evaluate for moves known to be well formed.
    void make_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, bool bUpdate);
    void take_back(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, int slot);
    void follow_passrcast(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move);
    int made_move_score(const MMove& move) const;
    // The same for a move not made yet.
    int unmade_move_score(const MMove& move) const;
    // s_passrcast and o_passrcast for a slot known to be 0-7.
    void save_passrcast(int slot);
    void restore_passrcast(int slot);
    // is_check within a search, where the side squares are known.
    bool king_in_reach(int color);
    // find_allmove without the sort: the candidates in generation order, each
    // also passed to note(index, take, from-square, to-square).
    template <class Note>
    int append_moves(MMove* list, int start, int color, Note&& note);
    // Square index (row * 8 + column) of color's king on g_pan, or -1.
    int find_king(int color);
    // Keeps the side squares and the kings' squares in step with a move made
    // or taken back on pan, when pan is g_pan.
    void note_move(MStone pan[chess::kBoardSize][chess::kBoardSize], const MMove& move, bool bUndone);
    void note_square(int square);
    // Reads the side squares afresh from g_pan, which others may have set up.
    void sync_side_squares();
    // Calls each(square) for the squares of color's pieces, row 0 first, until it returns true.
    template <class Each>
    bool for_each_piece(int color, Each&& each) const;
    static int side_index(int color) { return color == chess::kWhite ? 0 : 1; }
    // One level of the search for black (kBlack) or white to move.
    template <bool kBlackToMove>
    int search_ply(int ply, int alpha, int beta, int score);
    // Lists mover's moves in list ply as a level takes them: by take code,
    // with the killers first among the quiet moves; writes that order and
    // returns the count.
    int list_moves(int ply, int mover, const std::int32_t (&killers)[2], std::uint8_t* order);
    // The same in two stages, for a level that may be cut off by a capture
    // before its other moves are needed: first only the captures, from
    // index 0 of the list and the order; then the other moves after them.
    // Each returns the list's count so far.
    int list_captures(int ply, int mover, std::uint8_t* order);
    // With bPawnsAndKing, only the moves of mover's pawns and king.
    int list_other_moves(int ply, int mover, int start, const std::int32_t (&killers)[2], std::uint8_t* order,
                         bool bPawnsAndKing = false);
    // Makes code (see killer_code) the first of killers, the old first the second.
    static void push_killer(std::int32_t (&killers)[2], int code);
    static constexpr int killer_code(int fromSquare, int toSquare) { return fromSquare << 6 | toSquare; }
    static int killer_code(const MMove& move)
    {
        return killer_code(move.m_nFromRow * chess::kBoardSize + move.m_nFromCol, move.m_nToRow * chess::kBoardSize + move.m_nToCol);
    }
    // A leaf level: the best score of the side's moves without searching replies.
    template <bool kBlackToMove>
    int leaf_ply(int ply, int alpha, int beta, int score);
    // The same, scoring every move.
    template <bool kBlackToMove>
    int scored_leaf_ply(int ply, int alpha, int beta, int score);
    // Whether color has any candidate move on g_pan.
    bool has_candidate(int color);
    // Whether color's king has a step to a square without a piece of its own.
    bool king_can_step(int color);
    // Whether no move of color adds more than gain at a leaf level.
    bool gains_at_most(int color, int gain) const;
    // Whether a piece of color attacks a queen, rook, bishop or knight dearer than itself.
    bool cheaper_piece_attacks(int color) const;
    // The candidate of the last find_all_move from the from-square to the to-square, or null.
    const MMove* find_candidate(int fromRow, int fromCol, int toRow, int toCol) const;
    // Plays the candidate on g_pan; takes it back and answers false when it
    // leaves the mover in check.
    bool try_candidate(int fromRow, int fromCol, int toRow, int toCol);
    // The threads and their engines behind play_ai (search_pool.cpp).
    struct SearchPool;
    // A search helper of owner: no threads of its own, its own board, the owner's stop request.
    struct HelperTag {};
    MChess(HelperTag, const MChess& owner, MStone (*board)[chess::kBoardSize]);
    // Takes the owner's position and game state, ready to search root moves.
    void copy_position(const MChess& owner);
    // How the search of one root move, or of one reply below it, goes, as
    // the engine that makes it finds out.
    enum class RootKind : std::uint8_t {
        kSkipped,   // it stalemates late in the game: not scored
        kFinal,     // the other side has no move, or one takes the king: its value is known
        kWhole,     // the level below it is a leaf level: searched as one piece
        kReplies,   // each move of the level below is searched on its own
    };
    struct RootEntry {
        RootKind m_eKind = RootKind::kSkipped;
        std::int32_t m_nValue = 0;  // kFinal: the value; kReplies: the bound before any reply
        std::int32_t m_nReplyCount = 0;  // kReplies: the moves of the level below
    };
    // Makes the root move on this engine's board, with its horizon for the
    // replies, and says how it is searched; leave_root_move takes it back.
    // The replies stand in list 6, taken in order when it is given, else in
    // take-code order with killers first among the quiet ones; m_cReplyOrder
    // holds the order either way.
    RootEntry enter_root_move(const MMove& move, int level, const std::int32_t (&killers)[2], const std::uint8_t* order);
    void leave_root_move(const MMove& move);
    // The entered move searched as one piece with the root's best so far taken
    // as bound; final when the human has no reply, so the value stands whatever the bound.
    int search_whole_root(int bound, bool& bFinal);
    // The value of reply number index of list 6 after the entered move, with
    // the root's best so far as one bound and the best of the other replies as the other.
    int search_reply(int index, int rootBound, int replyBound);
    // Whether the computer's level below a reply of the entered move, and
    // the human's below that, both search further: worth sharing move by move.
    bool replies_split() const;
    // Makes reply number index of the entered move and lists the computer's
    // answers in list 5 as enter_root_move lists the replies, in
    // m_cAnswerOrder; leave_reply takes it back.
    RootEntry enter_reply(int index, const std::uint8_t* order);
    void leave_reply();
    // The value of answer number index to the entered reply under alpha and beta.
    int search_answer(int index, int alpha, int beta);
    // killer_code of reply number index when it is a quiet move, else -1.
    int quiet_reply_code(int index) const;
    // One root move's share of a search, as the threads fill it in.
    struct RootWork {
        RootEntry m_entry;
        bool m_bOpened = false;
        bool m_bFinished = false;
        // The replies so far show the move does not beat an earlier one: it
        // scores the first level's sentinel.
        bool m_bCut = false;
        // kWhole: the human had no reply.
        bool m_bFinal = false;
        std::int32_t m_nNextReply = 0;
        std::int32_t m_nRepliesDone = 0;
        // kWhole: its value; kReplies: the best value of the replies so far.
        std::int32_t m_nValue = 0;
        // kReplies: the order every engine takes the replies in, the opener's.
        std::uint8_t m_cReplyOrder[chess::kMaxListMoves];
    };
    // The best value among the finished root moves before index that is
    // known to be no better than the plain root loop's best before it.
    int root_bound(const RootWork* roots, int index) const;
    // The bound for the next reply of root from the replies done.
    int reply_bound(const RootWork& root) const;
    // Notes the value of one reply of root; true when root is then known
    // not to beat the root moves before it, whose bound is rootBound.
    bool note_reply(RootWork& root, int value, int rootBound) const;
    // Whether the replies of root done so far already show it does not beat rootBound.
    bool cut_by(const RootWork& root, int rootBound) const;
    // What the plain root loop scores root with best as its best so far.
    int plain_root_value(const RootWork& root, int best) const;
    // The root loop of play_ai: scores the top side's moves on the threads,
    // fills list 7 and m_scored as the plain loop does and sets chosen to the
    // loop's best; returns the number of root moves, or -1 when stopped, with
    // nothing changed.
    int score_root_moves(int level, MMove& chosen);
    // The owner's request, or for a helper also that its work is no longer wanted.
    bool search_stopped() const
    {
        return m_pStopSearch->load(std::memory_order_relaxed) || m_bStopSearch.load(std::memory_order_relaxed);
    }
    // The first random number after seeding the C library's generator from m_pSeedClock.
    int draw_random();

    // Where each side's king was last seen; checked before it is trusted.
    int m_nKingSquare[2] = {-1, -1};
    // The squares of each side's pieces on g_pan, one bit per square, kept by
    // do_move and undo_move during a search and read afresh when one starts.
    std::uint64_t m_nSideSquares[2] = {0, 0};
    // A helper's count of the levels it has visited since copy_position.
    std::int64_t m_nNodes = 0;
    // The root move entered by enter_root_move: its score, the horizon before it, the order of its replies.
    std::int32_t m_nRootStart = 0;
    std::int32_t m_nRootHorizon = 0;
    std::uint8_t m_cReplyOrder[chess::kMaxListMoves] = {};
    // The reply entered by enter_reply: its list index, its score, the order of the answers to it.
    std::int32_t m_nReplyIndex = -1;
    std::int32_t m_nReplyScore = 0;
    std::uint8_t m_cAnswerOrder[chess::kMaxListMoves] = {};
    // Per ply number, the last two quiet moves that cut a level off (killer_code), or -1.
    static constexpr int kKillerCount = 2;
    std::int32_t m_nKiller[chess::kSaveSlotCount][kKillerCount] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                                                   {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    // The board the rules and the search work on: g_pan, or a helper's own.
    MStone (*m_pBoard)[chess::kBoardSize] = g_pan;
    std::atomic<bool> m_bStopSearch{false};
    // This engine's request, or a helper's owner's.
    const std::atomic<bool>* m_pStopSearch = &m_bStopSearch;
    // Threads play_ai searches on; the pool starts with the first search that shares.
    std::int32_t m_nSearchThreads = 1;
    std::unique_ptr<SearchPool> m_pSearchPool;
};
