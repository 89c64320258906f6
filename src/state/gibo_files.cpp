/*
 * Keeps game records in two images in memory, a table of slot names with a newest mark and the
 * plies of one loaded record, and moves them to and from disk. The name functions change the table
 * and then write it whole. giboRead and giboWrite share the single record image, so reading a slot
 * replaces the record loaded before. Writing or deleting a record file leaves the name table
 * alone, so a caller that wants both to agree must call the matching name function too.
 */
#include "state/gibo_files.h"

#include "state/save_files.h"
#include "state/save_writes.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstdio>
#include <span>

std::string g_strGiboName;
std::string g_strChessGibo;

namespace {

constexpr int BOARD_SIZE = 8;
constexpr int ENTRY_BASE = 10;
constexpr int PIECE_TYPE_COUNT = 12;
constexpr int PROMOTION_QUEEN = 1;
constexpr int PROMOTION_KNIGHT = 4;
constexpr int REPETITION_CYCLE = 4;  // plies
constexpr int REPETITION_PLIES = 3 * REPETITION_CYCLE;
// "%.4d%.2d%.2d%.2d%.2d" gives twelve digits for years below 10000; the name
// drops the century.
constexpr int CENTURY_DIGITS = 2;

std::span<std::int8_t, GIBO_NAME_LENGTH> slot_name(int slot)
{
    // Slot 0 starts at byte 1 and slot 49 ends at byte 500, the last of the table. Nothing is
    // checked here, so callers test the slot first.
    return std::span(ex_cGiboName).subspan(GIBO_NAMES_OFFSET + GIBO_NAME_LENGTH * slot).first<GIBO_NAME_LENGTH>();
}

bool fill_name_path()
{
    return fillSavePath(g_strGiboName, GIBO_NAME_FILE_NAME);
}

bool write_names()
{
    return fill_name_path() && writeSaveFile(g_strGiboName, std::as_bytes(std::span(ex_cGiboName)));
}

// The record file of `slot`, or empty when the path cannot be made.
std::string record_path(int slot)
{
    // The empty result carries the failure onward: readSaveFile and writeSaveFile both refuse an
    // empty path.
    if (!isGiboSlot(slot) || !fillSavePath(g_strChessGibo, GIBO_FILE_PREFIX))
        return {};
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s%d.dat", g_strChessGibo.c_str(), slot);
    if (length < 0 || length >= static_cast<int>(sizeof path))
        return {};
    return path;
}

bool is_known_kind(int kind)
{
    // Of the piece types 0 to 11, this leaves out 0, 5, 6 and 11, which a pawn cannot become.
    const bool promoted = (kind >= 1 && kind <= 4) || (kind >= 7 && kind <= 10);
    return promoted || kind == GIBO_KIND_MOVE || kind == GIBO_KIND_EN_PASSANT || kind == GIBO_KIND_CASTLING;
}

}  // namespace

GiboEntries encodeGiboMove(const GiboMove& move)
{
    // A move from column 4 to column 6 gives 6 * 10 + 4 = 64. The largest entry, 77, still fits a
    // signed byte.
    return {static_cast<std::int8_t>(move.toCol * ENTRY_BASE + move.fromCol),
            static_cast<std::int8_t>(move.toRow * ENTRY_BASE + move.fromRow)};
}

GiboMove decodeGiboMove(int columnEntry, int rowEntry)
{
    return {rowEntry % ENTRY_BASE, columnEntry % ENTRY_BASE, rowEntry / ENTRY_BASE, columnEntry / ENTRY_BASE};
}

int giboPromotionKind(int kindEntry)
{
    if (kindEntry < 0 || kindEntry >= PIECE_TYPE_COUNT)
        return 0;
    // Black's types lie 6 above white's, so 2 and 8 both give 2, a rook.
    const int kind = kindEntry % COLOR_BLACK;
    return kind >= PROMOTION_QUEEN && kind <= PROMOTION_KNIGHT ? kind : 0;
}

bool isGiboSquareEntry(int entry)
{
    // The sign test is needed because division truncates toward zero: -5 would otherwise pass both
    // digit tests.
    return entry >= 0 && entry / ENTRY_BASE < BOARD_SIZE && entry % ENTRY_BASE < BOARD_SIZE;
}

bool isGiboRepetition(std::span<const std::uint8_t> columns, std::span<const std::uint8_t> rows, int count)
{
    const auto size = static_cast<int>(std::min(columns.size(), rows.size()));
    if (count < REPETITION_PLIES || count > size)
        return false;
    // With count 14, first is 2: plies 2 to 5 are each compared with the plies 4 and 8 later, up
    // to ply 13.
    const int first = count - REPETITION_PLIES;
    for (int ply = first; ply < first + REPETITION_CYCLE; ++ply) {
        for (int later = ply + REPETITION_CYCLE; later < count; later += REPETITION_CYCLE) {
            if (columns[ply] != columns[later] || rows[ply] != rows[later])
                return false;
        }
    }
    return true;
}

bool giboNameRead()
{
    return fill_name_path() && readSaveFile(g_strGiboName, std::as_writable_bytes(std::span(ex_cGiboName)));
}

bool giboNameWrite(int slot)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local))
        return false;
    return giboNameWrite(slot, local);
}

bool giboNameWrite(int slot, const std::tm& localTime)
{
    if (!isGiboSlot(slot))
        return false;
    char digits[64];
    const int length = std::snprintf(digits, sizeof digits, "%.4d%.2d%.2d%.2d%.2d", localTime.tm_year + 1900,
                                     localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min);
    // Also catches a negative length from a failed snprintf, so the copy below stays within the
    // digits written.
    if (length < CENTURY_DIGITS + GIBO_NAME_LENGTH)
        return false;
    std::copy_n(digits + CENTURY_DIGITS, GIBO_NAME_LENGTH, slot_name(slot).begin());
    // Stored as slot + 1 so that 0 can mean no new record; slot 0 is kept as 1.
    ex_cGiboName[GIBO_NEWEST_BYTE] = static_cast<std::int8_t>(slot + 1);
    return write_names();
}

bool giboNewDelete()
{
    ex_cGiboName[GIBO_NEWEST_BYTE] = 0;
    return write_names();
}

bool giboNameDelete(int slot)
{
    if (!isGiboSlot(slot))
        return false;
    if (ex_cGiboName[GIBO_NEWEST_BYTE] == slot + 1)
        ex_cGiboName[GIBO_NEWEST_BYTE] = 0;
    const auto name = slot_name(slot);
    std::fill(name.begin(), name.end(), 0);
    return write_names();
}

bool giboRead(int slot)
{
    // Cleared first so that a failed or short read leaves zeros, not plies of the record loaded
    // before.
    std::fill(std::begin(ex_ucGibo), std::end(ex_ucGibo), 0);
    const std::string path = record_path(slot);
    return readSaveFile(path, std::as_writable_bytes(std::span(ex_ucGibo)));
}

bool giboWrite(int slot)
{
    const std::string path = record_path(slot);
    return writeSaveFile(path, std::as_bytes(std::span(ex_ucGibo)));
}

bool giboDelete(int slot)
{
    const std::string path = record_path(slot);
    // The path is tested here because removeSaveFile would report success for an empty one: unlink
    // then fails with ENOENT, which it takes as already gone.
    return !path.empty() && removeSaveFile(path);
}

bool isGiboSlot(int slot)
{
    return slot >= 0 && slot < GIBO_SLOT_COUNT;
}

bool isGiboSlotUsed(int slot)
{
    return isGiboSlot(slot) && slot_name(slot)[0] != 0;
}

int usedGiboSlotCount()
{
    int count = 0;
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot)
        count += isGiboSlotUsed(slot) ? 1 : 0;
    return count;
}

int newestGiboSlot()
{
    const int slot = ex_cGiboName[GIBO_NEWEST_BYTE] - 1;
    return isGiboSlot(slot) ? slot : -1;
}

std::string giboSlotName(int slot)
{
    if (!isGiboSlotUsed(slot))
        return {};
    const auto name = slot_name(slot);
    return std::string(name.begin(), name.end());
}

int giboPlyCount()
{
    // The byte can hold up to 255; without the limit, a ply index past 201 would run from the
    // columns into the rows.
    return std::min<int>(ex_ucGibo[GIBO_PLY_COUNT_BYTE], GIBO_MAX_PLIES);
}

int giboRecordedColor()
{
    return ex_ucGibo[GIBO_COLOR_BYTE] == COLOR_BLACK ? COLOR_BLACK : COLOR_WHITE;
}

bool isGiboTimeOutEntry(int entry)
{
    return entry == GIBO_TIME_OUT_WIN || entry == GIBO_TIME_OUT_LOSE;
}

GiboPly giboPly(int ply)
{
    if (ply < 0 || ply >= giboPlyCount())
        return {};
    return {ex_ucGibo[GIBO_COLUMN_OFFSET + ply], ex_ucGibo[GIBO_ROW_OFFSET + ply], ex_ucGibo[GIBO_KIND_OFFSET + ply]};
}

bool isValidGiboPly(int ply)
{
    if (ply < 0 || ply >= giboPlyCount())
        return false;
    const GiboPly entries = giboPly(ply);
    // Must come before the square test, which a time-out entry fails: 121 / 10 is 12, off the
    // board. The row and kind of such a ply are not checked.
    if (isGiboTimeOutEntry(entries.column))
        return true;
    return isGiboSquareEntry(entries.column) && isGiboSquareEntry(entries.row) && is_known_kind(entries.kind);
}
