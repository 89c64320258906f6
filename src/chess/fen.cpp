/*
 * Converts between FEN text and the position held in g_pan and an MChess. set_fen parses the
 * fields into local variables, checks them against each other, and writes the position only once
 * all have passed; get_fen goes the other way. In between, a Board is indexed by rank and file
 * from White's side, whichever colour is at the bottom, while g_pan and MChess use screen rows and
 * columns. square_of, file_of and rank_of are the bridge between the two.
 */
#include "chess/fen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace chess {
namespace {

constexpr int kLastIndex = kBoardSize - 1;
constexpr int kFileA = 0;
constexpr int kFileE = 4;
constexpr int kFileH = 7;
constexpr int kMaxPiecesPerSide = 16;
constexpr int kPawnsPerSide = 8;
// A letter's index here is its piece kind, and a piece type is colour plus kind: 'n' is at 4, so a
// white knight is 4 and a black one 10. kStartingCount follows the same order, so the two must
// change together.
constexpr std::string_view kPieceLetters = "kqrbnp";
// A side's pieces besides its king in the initial set-up, by kind.
constexpr int kStartingCount[] = {1, 1, 2, 2, 2, 8};

using Board = std::array<std::array<int, kBoardSize>, kBoardSize>;

struct CastlingRight {
    char m_cLetter;
    int m_nColor;
    int m_nRookFile;
};
// get_fen writes the rights in this order, which gives the usual KQkq.
constexpr CastlingRight kCastlingRights[] = {
    {'K', kWhite, kFileH}, {'Q', kWhite, kFileA}, {'k', kBlack, kFileH}, {'q', kBlack, kFileA}};

FenSetup refuse(std::string_view why)
{
    FenSetup setup;
    setup.m_strError = why;
    return setup;
}

// Runs of blanks count as one separator, and leading or trailing ones yield no empty field. The
// fields are views into text, which must outlive them.
std::vector<std::string_view> split_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        // The last field has no blank after it; min turns the resulting npos into the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        fields.push_back(text.substr(start, end - start));
        pos = end;
    }
    return fields;
}

int type_of_letter(char letter)
{
    const bool white = letter >= 'A' && letter <= 'Z';
    const char lower = white ? static_cast<char>(letter - 'A' + 'a') : letter;
    const std::size_t kind = kPieceLetters.find(lower);
    if (kind == std::string_view::npos)
        return -1;
    return (white ? kWhite : kBlack) + static_cast<int>(kind);
}

// The inverse of type_of_letter, for real pieces only: an empty square's type would also produce a
// letter, so callers must filter it out first.
char letter_of_type(int type)
{
    const char lower = kPieceLetters[static_cast<std::size_t>(type % 6)];
    return type < kBlack ? static_cast<char>(lower - 'a' + 'A') : lower;
}

// Reads the piece placement into board[rank][file]; empty text on success.
std::string_view read_placement(std::string_view text, Board& board)
{
    for (auto& rank : board)
        rank.fill(kEmpty);
    // FEN lists the eighth rank first, so reading starts at index 7 and moves down.
    int rank = kLastIndex;
    int file = 0;
    for (const char letter : text) {
        if (letter == '/') {
            // A slash is accepted only after a full rank and never after the last one, which keeps
            // rank from going below 0.
            if (file != kBoardSize || rank == 0)
                return "a rank of the board does not have 8 squares";
            --rank;
            file = 0;
            continue;
        }
        // A digit skips that many empty squares: "4P3" takes file to 4, then 5, then 8.
        if (letter >= '1' && letter <= '8') {
            file += letter - '0';
            if (file > kBoardSize)
                return "a rank of the board does not have 8 squares";
            continue;
        }
        const int type = type_of_letter(letter);
        if (type < 0)
            return "unknown piece letter";
        // Without this check a ninth piece, as in "8P", would be written past the end of the row.
        if (file >= kBoardSize)
            return "a rank of the board does not have 8 squares";
        board[rank][file++] = type;
    }
    // Catches text that ends early, with too few ranks or a short last one.
    if (rank != 0 || file != kBoardSize)
        return "the board does not have 8 ranks of 8 squares";
    return {};
}

// Checks that the pieces could stand in a game: one king each, pawns off the
// first and last ranks, no more pieces than promotions allow.
std::string_view check_material(const Board& board)
{
    for (const int color : {kWhite, kBlack}) {
        int counts[6] = {};
        for (int rank = 0; rank < kBoardSize; ++rank) {
            for (const int type : board[rank]) {
                if (type == kEmpty || (type < kBlack) != (color == kWhite))
                    continue;
                ++counts[type % 6];
                if (type % 6 == kPawn && (rank == 0 || rank == kLastIndex))
                    return "a pawn stands on the first or last rank";
            }
        }
        if (counts[kKing] != 1)
            return "each side needs exactly one king";
        int promoted = 0;
        int total = 0;
        for (int kind = 0; kind < 6; ++kind) {
            total += counts[kind];
            // Pieces beyond the starting number must be promoted pawns, and each uses up one of
            // the eight. Three queens and two knights too many make promoted 4, so at most 4 pawns
            // may remain. With nine pawns the allowance is -1, which refuses even a side without
            // promotions.
            if (kind != kPawn && counts[kind] > kStartingCount[kind])
                promoted += counts[kind] - kStartingCount[kind];
        }
        if (total > kMaxPiecesPerSide || promoted > kPawnsPerSide - counts[kPawn])
            return "more pieces than a side can have";
    }
    return {};
}

// The whole text must be the number: from_chars stops at the first other character, so "12x" fails
// the end test, and an overflow reports an error. value may already be overwritten when the
// minimum refuses it.
bool parse_number(std::string_view text, int minimum, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= minimum;
}

int flag_of_rook(int color, int rookFile, int bottomColor)
{
    // Rook flags go by screen column, not by file. The h-file rook is in column 7 with White at
    // the bottom but in column 0 with Black there, so the same letter can map to either flag. The
    // rank passed does not affect the column.
    const int col = square_of(rookFile, 0, bottomColor).m_nCol;
    return (color == kWhite ? kWhiteFlags : kBlackFlags) + (col == 0 ? kRookCol0Flag : kRookCol7Flag);
}

int type_at(const Board& board, int file, int rank) { return board[rank][file]; }

bool castling_pieces_home(const Board& board, const CastlingRight& right)
{
    const int homeRank = right.m_nColor == kWhite ? 0 : kLastIndex;
    return type_at(board, kFileE, homeRank) == right.m_nColor + kKing
        && type_at(board, right.m_nRookFile, homeRank) == right.m_nColor + kRook;
}

// Reads the castling field into the six castling flags: a right that is not
// given sets the flag of its rook, and a side with neither right its king's.
std::string_view read_castling(std::string_view text, const Board& board, int bottomColor, std::uint8_t (&flags)[6])
{
    for (auto& flag : flags)
        flag = 0;
    bool given[4] = {};
    if (text != "-") {
        for (const char letter : text) {
            int index = 0;
            while (index < 4 && kCastlingRights[index].m_cLetter != letter)
                ++index;
            // An unknown letter runs the search to 4; a repeated one is found already given. Both
            // are refused.
            if (index == 4 || given[index])
                return "bad castling field";
            if (!castling_pieces_home(board, kCastlingRights[index]))
                return "castling right without its king and rook";
            given[index] = true;
        }
    }
    // Flags mean the opposite of letters: 1 is a lost right. With White at the bottom, "Kq" sets
    // White's column 0 flag and Black's column 7 flag, and neither king's flag.
    for (int index = 0; index < 4; ++index) {
        const CastlingRight& right = kCastlingRights[index];
        if (!given[index])
            flags[flag_of_rook(right.m_nColor, right.m_nRookFile, bottomColor)] = 1;
    }
    for (const int base : {kWhiteFlags, kBlackFlags})
        if (flags[base + kRookCol0Flag] && flags[base + kRookCol7Flag])
            flags[base] = 1;
    return {};
}

// The en-passant square must be the one a pawn of the side not to move has just skipped.
std::string_view read_en_passant(std::string_view text, const Board& board, int sideToMove, Square& square,
                                 int bottomColor)
{
    // -1, -1 stands for no square; square_name turns it into an empty name, which get_fen writes
    // as "-".
    square = {-1, -1};
    if (text == "-")
        return {};
    if (!parse_square(text, bottomColor, square))
        return "bad en-passant square";
    const bool whiteMoved = sideToMove == kBlack;
    // Ranks count from 0. After e2-e4 Black is to move, the skipped square e3 has rank 2 and the
    // pawn stands on rank 3; after e7-e5 they are 5 and 4.
    const int skippedRank = whiteMoved ? 2 : 5;
    const int pawnRank = whiteMoved ? 3 : 4;
    const int file = file_of(square.m_nCol, bottomColor);
    const int pawn = (whiteMoved ? kWhite : kBlack) + kPawn;
    if (rank_of(square.m_nRow, bottomColor) != skippedRank || type_at(board, file, pawnRank) != pawn
        || type_at(board, file, skippedRank) != kEmpty)
        return "en-passant square without the pawn that skipped it";
    return {};
}

int count_pieces(const Board& board, int color)
{
    int count = 0;
    for (const auto& rank : board)
        for (const int type : rank)
            if (type != kEmpty && (type < kBlack) == (color == kWhite))
                ++count;
    return count;
}

}  // namespace

// Row 0 is the top of the screen, and turning the board mirrors both axes. The square e2, file 4
// and rank 1, is row 6, column 4 with White at the bottom, and row 1, column 3 with Black there.
// file_of and rank_of must stay its exact inverses.
Square square_of(int file, int rank, int bottomColor)
{
    if (bottomColor == kBlack)
        return {rank, kLastIndex - file};
    return {kLastIndex - rank, file};
}

int file_of(int col, int bottomColor) { return bottomColor == kBlack ? kLastIndex - col : col; }

int rank_of(int row, int bottomColor) { return bottomColor == kBlack ? row : kLastIndex - row; }

// Only lower-case names are accepted, and square is left untouched on failure.
bool parse_square(std::string_view name, int bottomColor, Square& square)
{
    if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8')
        return false;
    square = square_of(name[0] - 'a', name[1] - '1', bottomColor);
    return true;
}

std::string square_name(int row, int col, int bottomColor)
{
    if (row < 0 || row > kLastIndex || col < 0 || col > kLastIndex)
        return {};
    return {static_cast<char>('a' + file_of(col, bottomColor)), static_cast<char>('1' + rank_of(row, bottomColor))};
}

FenSetup set_fen(MChess& chess, std::string_view fen, int bottomColor)
{
    if (bottomColor != kWhite && bottomColor != kBlack)
        return refuse("the bottom colour must be white (0) or black (6)");
    const int topColor = other_color(bottomColor);
    // This runs before the text is examined, so a refused FEN leaves the game as init_ready set
    // it, not as it was before the call.
    chess.init_ready(bottomColor, topColor);
    const std::vector<std::string_view> fields = split_fields(fen);
    // The two counters may be left out, in which case setup keeps its default values for them.
    if (fields.size() < 4 || fields.size() > 6)
        return refuse("a FEN has 4 to 6 fields");
    Board board{};
    if (const std::string_view error = read_placement(fields[0], board); !error.empty())
        return refuse(error);
    if (const std::string_view error = check_material(board); !error.empty())
        return refuse(error);
    FenSetup setup;
    if (fields[1] != "w" && fields[1] != "b")
        return refuse("the side to move must be w or b");
    setup.m_nSideToMove = fields[1] == "w" ? kWhite : kBlack;
    std::uint8_t flags[kCastleFlagCount];
    if (const std::string_view error = read_castling(fields[2], board, bottomColor, flags); !error.empty())
        return refuse(error);
    Square passSquare;
    if (const std::string_view error = read_en_passant(fields[3], board, setup.m_nSideToMove, passSquare, bottomColor);
        !error.empty())
        return refuse(error);
    if (fields.size() > 4 && !parse_number(fields[4], 0, setup.m_nHalfmoveClock))
        return refuse("bad halfmove clock");
    if (fields.size() > 5 && !parse_number(fields[5], 1, setup.m_nFullmoveNumber))
        return refuse("bad fullmove number");

    // Nothing can fail from here on. Both boards get the same pieces and must agree; get_fen reads
    // only g_pan.
    for (int rank = 0; rank < kBoardSize; ++rank) {
        for (int file = 0; file < kBoardSize; ++file) {
            const Square square = square_of(file, rank, bottomColor);
            const int type = board[rank][file];
            const int color = type == kEmpty ? kNoColor : (type < kBlack ? kWhite : kBlack);
            g_pan[square.m_nRow][square.m_nCol].set(type, color);
            chess.m_pan[square.m_nRow][square.m_nCol].set(type, color);
        }
    }
    for (int flag = 0; flag < kCastleFlagCount; ++flag)
        chess.m_cRcast[flag] = flags[flag];
    chess.m_nPassRow = passSquare.m_nRow;
    chess.m_nPassCol = passSquare.m_nCol;
    // Each side's captures are the pieces its opponent lacks: if the bottom side has 14 left, the
    // top side has taken 2. A promotion replaces a pawn, so it does not disturb the count.
    chess.m_nTopTakes = std::max(0, kMaxPiecesPerSide - count_pieces(board, bottomColor));
    chess.m_nBottomTakes = std::max(0, kMaxPiecesPerSide - count_pieces(board, topColor));
    setup.m_bOk = true;
    return setup;
}

// The pieces come from g_pan, but the castling flags, en-passant square and orientation come from
// chess, so both must describe the same game. The side to move and the counters are the caller's
// to supply.
std::string get_fen(const MChess& chess, int sideToMove, int halfmoveClock, int fullmoveNumber)
{
    const int bottom = chess.m_nBottomColor;
    Board board{};
    std::string fen;
    for (int rank = kLastIndex; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < kBoardSize; ++file) {
            const Square square = square_of(file, rank, bottom);
            const int type = g_pan[square.m_nRow][square.m_nCol].m_nType;
            board[rank][file] = type;
            // Any value outside the piece types counts as empty, which keeps letter_of_type and
            // the castling test below within range.
            if (type < 0 || type >= kEmpty) {
                board[rank][file] = kEmpty;
                ++gap;
                continue;
            }
            // The count of empty squares is written before the next piece and again at the end of
            // the rank, so a lone white pawn on the e-file gives "4P3".
            if (gap > 0)
                fen += static_cast<char>('0' + gap);
            gap = 0;
            fen += letter_of_type(type);
        }
        if (gap > 0)
            fen += static_cast<char>('0' + gap);
        if (rank > 0)
            fen += '/';
    }
    fen += sideToMove == kBlack ? " b " : " w ";
    std::string castling;
    for (const CastlingRight& right : kCastlingRights) {
        const int kingFlag = right.m_nColor == kWhite ? kWhiteFlags : kBlackFlags;
        // Clear flags alone are not enough: the king and rook must also stand at home, because
        // read_castling refuses a right without them.
        if (!chess.m_cRcast[kingFlag] && !chess.m_cRcast[flag_of_rook(right.m_nColor, right.m_nRookFile, bottom)]
            && castling_pieces_home(board, right))
            castling += right.m_cLetter;
    }
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    const std::string passName = square_name(chess.m_nPassRow, chess.m_nPassCol, bottom);
    fen += passName.empty() ? "-" : passName;
    fen += ' ' + std::to_string(halfmoveClock) + ' ' + std::to_string(fullmoveNumber);
    return fen;
}

}  // namespace chess
