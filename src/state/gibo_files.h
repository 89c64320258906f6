#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

// Game records: the record-name file (image ex_cGiboName) and one record
// file per used slot (image ex_ucGibo).

constexpr const char* GIBO_NAME_FILE_NAME = "tmarkgiboname.dat";
constexpr const char* GIBO_FILE_PREFIX = "tmarkgibo_";
constexpr int GIBO_SLOT_COUNT = 50;
constexpr int GIBO_NAME_LENGTH = 10;
constexpr int GIBO_MAX_PLIES = 202;
constexpr int GIBO_TIME_OUT_WIN = 121;
constexpr int GIBO_TIME_OUT_LOSE = 122;

// Layout of ex_cGiboName
constexpr int GIBO_NEWEST_BYTE = 0;
constexpr int GIBO_NAMES_OFFSET = 1;

// Layout of ex_ucGibo
constexpr int GIBO_PLY_COUNT_BYTE = 0;
constexpr int GIBO_COLOR_BYTE = 1;
constexpr int GIBO_CLASS_BYTE = 2;
constexpr int GIBO_OPPONENT_FLAG_OFFSET = 3;
constexpr int GIBO_OPPONENT_CLASS_BYTE = 5;
constexpr int GIBO_COLUMN_OFFSET = 6;
constexpr int GIBO_ROW_OFFSET = GIBO_COLUMN_OFFSET + GIBO_MAX_PLIES;
constexpr int GIBO_KIND_OFFSET = GIBO_ROW_OFFSET + GIBO_MAX_PLIES;

// Kinds of a ply besides the promoted piece type
constexpr int GIBO_KIND_MOVE = 12;
constexpr int GIBO_KIND_EN_PASSANT = 13;
constexpr int GIBO_KIND_CASTLING = 14;

// The piece kind (1 queen, 2 rook, 3 bishop, 4 knight) that the kind entry of
// a promotion ply names, read from a piece type of either colour; 0 when it
// names none, as in a damaged record.
int giboPromotionKind(int kindEntry);

// The ply encoding of the column and row entries (also the game screen's
// move record): to-coordinate × 10 + from-coordinate, in the orientation of
// the recording player, who sits at the bottom (row 7).
struct GiboMove {
    int fromRow = 0;
    int fromCol = 0;
    int toRow = 0;
    int toCol = 0;
};
struct GiboEntries {
    std::int8_t column = 0;
    std::int8_t row = 0;
};
// The entries of a move; its squares must lie on the board.
GiboEntries encodeGiboMove(const GiboMove& move);
// The squares named by a column and a row entry. Only entries that
// isGiboSquareEntry accepts give squares on the board.
GiboMove decodeGiboMove(int columnEntry, int rowEntry);
// True when both digits of the entry name a coordinate 0-7.
bool isGiboSquareEntry(int entry);
// The draw by repetition as the game judges it after a ply: the last twelve
// of the first `count` plies of the column and row entries are one four-ply
// sequence played three times.
bool isGiboRepetition(std::span<const std::uint8_t> columns, std::span<const std::uint8_t> rows, int count);

// Record-name file path, and record file path without "<slot>.dat"; both
// empty until a record function has run once.
extern std::string g_strGiboName;
extern std::string g_strChessGibo;

// Reading and writing. Every function fills its path string first; a slot
// outside 0–49 makes any of them do nothing and return false.

// Reads the record-name file into ex_cGiboName; false when it does not exist.
bool giboNameRead();
// Names `slot` after the current local time (YYMMDDhhmm), makes it the newest
// record and writes the record-name file.
bool giboNameWrite(int slot);
// As above with the given local time.
bool giboNameWrite(int slot, const std::tm& localTime);
// Marks the newest record as seen and writes the record-name file.
bool giboNewDelete();
// Empties the name of `slot` (and the newest mark if it is that slot) and
// writes the record-name file.
bool giboNameDelete(int slot);
// Clears ex_ucGibo and reads the record file of `slot` into it; false when it
// does not exist.
bool giboRead(int slot);
// Writes ex_ucGibo to the record file of `slot`.
bool giboWrite(int slot);
// Deletes the record file of `slot`; true also when there was none.
bool giboDelete(int slot);

// Bounded reads of the record-name table

bool isGiboSlot(int slot);
// True when the slot's name is set (its first byte is not 0).
bool isGiboSlotUsed(int slot);
int usedGiboSlotCount();
// The slot of the newest unseen record, or -1 when there is none or the mark
// is damaged.
int newestGiboSlot();
// The ten characters of the slot's name; empty for an empty or unknown slot.
std::string giboSlotName(int slot);

// Bounded reads of the loaded record

// Plies recorded, at most 202 whatever byte 0 holds.
int giboPlyCount();
// The recording player's colour: 6 (black) when byte 1 is 6, white otherwise.
int giboRecordedColor();
// True when `entry` of the column or row array marks a time-out ply.
bool isGiboTimeOutEntry(int entry);
// The three entries of ply `ply` (0 up to giboPlyCount()); zeros past the
// plies recorded.
struct GiboPly {
    int column = 0;
    int row = 0;
    int kind = 0;
};
GiboPly giboPly(int ply);
// True when ply `ply` (0 up to giboPlyCount()) is a time-out ply or a move
// whose squares lie on the board with a known kind; a damaged record fails.
bool isValidGiboPly(int ply);
