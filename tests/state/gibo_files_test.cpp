/*
 * Pins down how recorded games are kept: a table of 50 ten-character names with a mark for the
 * newest slot, one record file per slot, and the packed form of a ply inside a record. Most file
 * tests call the function under test, then compare its result with the raw bytes on disk or with
 * the shared arrays ex_cGiboName and ex_ucGibo, which hold the name table and the current record
 * in memory. The encoding tests need no files. The last tests feed in bad slots and damaged bytes
 * to fix the limits the readers must enforce.
 */
#include "state_fixture.h"

#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tm structure counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
// Fields not set here stay zero, so the weekday and day of the year are not valid.
std::tm local_time(int year, int month, int day, int hour, int minute)
{
    std::tm time {};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    return time;
}

// Names are fixed ten-byte fields with no terminator, so slot 12 begins 120 bytes after the first
// name. The file must be long enough to hold the slot, since the iterators are not checked.
std::string name_bytes_in_file(const Bytes& file, int slot)
{
    const auto begin = file.begin() + GIBO_NAMES_OFFSET + GIBO_NAME_LENGTH * slot;
    return std::string(begin, begin + GIBO_NAME_LENGTH);
}

using GiboNameTest = SaveDirTest;

TEST_F(GiboNameTest, NameIsTheLocalTimeWithoutTheCentury)
{
    struct Case {
        int slot;
        std::tm time;
        const char* name;
    };
    // The name is two digits each of year, month, day, hour and minute: 5 March 2024, 14:07
    // becomes 2403051407. The year is cut to its last two digits, so 2100 gives 00. Slots 0 and 49
    // are the two ends of the table.
    const Case cases[] = {
        {12, local_time(2024, 3, 5, 14, 7), "2403051407"},
        {0, local_time(2009, 12, 31, 23, 59), "0912312359"},
        {49, local_time(2100, 1, 1, 0, 0), "0001010000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(giboNameWrite(c.slot, c.time));
        const Bytes file = file_bytes(GIBO_NAME_FILE_NAME);
        // 501 is one mark byte plus 50 names of 10 bytes.
        ASSERT_EQ(file.size(), 501u);
        // The mark is stored as slot + 1, which leaves 0 free to mean that there is no newest
        // record: slot 0 is stored as 1 and slot 49 as 50.
        EXPECT_EQ(file[0], c.slot + 1);
        EXPECT_EQ(name_bytes_in_file(file, c.slot), c.name);
        EXPECT_EQ(giboSlotName(c.slot), c.name);
        // The second case is dated 2009, earlier than the first, and still becomes the newest: the
        // mark follows the order of writing, not the date in the name.
        EXPECT_EQ(newestGiboSlot(), c.slot);
    }
    EXPECT_EQ(usedGiboSlotCount(), 3);
}

TEST_F(GiboNameTest, CurrentTimeNameIsTenDigits)
{
    // With no time given the name comes from the clock, so just its shape can be checked.
    ASSERT_TRUE(giboNameWrite(4));
    const std::string name = giboSlotName(4);
    ASSERT_EQ(name.size(), 10u);
    EXPECT_TRUE(std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) << name;
}

TEST_F(GiboNameTest, SeeingAndDeletingTheNewestRecord)
{
    ASSERT_TRUE(giboNameWrite(2, local_time(2024, 1, 1, 1, 1)));
    ASSERT_TRUE(giboNameWrite(5, local_time(2024, 1, 2, 1, 1)));

    // Deleting another slot keeps the newest mark.
    ASSERT_TRUE(giboNameDelete(2));
    EXPECT_EQ(newestGiboSlot(), 5);
    EXPECT_FALSE(isGiboSlotUsed(2));
    // Deleting a name zeroes its ten bytes in place, and the other slots keep their positions.
    EXPECT_EQ(name_bytes_in_file(file_bytes(GIBO_NAME_FILE_NAME), 2), std::string(10, '\0'));

    // This removes the mark alone. The record in slot 5 stays in use, it is just no longer pointed
    // out as new.
    ASSERT_TRUE(giboNewDelete());
    EXPECT_EQ(newestGiboSlot(), -1);
    EXPECT_EQ(file_bytes(GIBO_NAME_FILE_NAME)[0], 0);
    EXPECT_TRUE(isGiboSlotUsed(5));

    ASSERT_TRUE(giboNameWrite(5, local_time(2024, 1, 3, 1, 1)));
    // Writing slot 5 again has set the mark again, and deleting the marked slot takes the mark
    // with it.
    ASSERT_TRUE(giboNameDelete(5));
    EXPECT_EQ(newestGiboSlot(), -1);
    EXPECT_EQ(usedGiboSlotCount(), 0);
}

TEST_F(GiboNameTest, MissingNameFileLeavesTheTableAlone)
{
    ex_cGiboName[GIBO_NAMES_OFFSET] = '2';
    EXPECT_FALSE(giboNameRead());
    EXPECT_EQ(ex_cGiboName[GIBO_NAMES_OFFSET], '2');
}

TEST_F(GiboNameTest, NamesSurviveARereading)
{
    ASSERT_TRUE(giboNameWrite(30, local_time(2031, 7, 8, 9, 10)));
    // The memory copy is wiped, so both the name and the mark must come back from the file.
    std::ranges::fill(ex_cGiboName, 0);
    ASSERT_TRUE(giboNameRead());
    EXPECT_EQ(giboSlotName(30), "3107080910");
    EXPECT_EQ(newestGiboSlot(), 30);
}

TEST_F(GiboNameTest, DamagedNewestMarkMeansNone)
{
    // Valid marks run from 1 to 50. 51 would mean slot 50, one past the table, and the negative
    // values are what a damaged byte becomes when read as signed.
    const std::int8_t marks[] = {0, 51, 127, -1, -128};
    for (const std::int8_t mark : marks) {
        SCOPED_TRACE(static_cast<int>(mark));
        ex_cGiboName[GIBO_NEWEST_BYTE] = mark;
        EXPECT_EQ(newestGiboSlot(), -1);
    }
}

TEST(GiboPlyEncoding, EntriesAreToTimesTenPlusFrom)
{
    // e2-e4 with white at the bottom: (6, 4) to (4, 4).
    const GiboEntries entries = encodeGiboMove({6, 4, 4, 4});
    // Columns: to 4, from 4, so 4 * 10 + 4 = 44. Rows: to 4, from 6, so 4 * 10 + 6 = 46.
    EXPECT_EQ(entries.column, 44);
    EXPECT_EQ(entries.row, 46);
    // A knight from (7, 6) to (5, 5).
    EXPECT_EQ(encodeGiboMove({7, 6, 5, 5}).column, 56);
    EXPECT_EQ(encodeGiboMove({7, 6, 5, 5}).row, 57);

    // Covers all 64 * 64 pairs of squares, with a square number split into row and column by 8: 52
    // is row 6, column 4.
    for (int from = 0; from < 64; ++from) {
        for (int to = 0; to < 64; ++to) {
            const GiboMove move{from / 8, from % 8, to / 8, to % 8};
            const GiboEntries encoded = encodeGiboMove(move);
            ASSERT_TRUE(isGiboSquareEntry(encoded.column) && isGiboSquareEntry(encoded.row));
            const GiboMove decoded = decodeGiboMove(encoded.column, encoded.row);
            ASSERT_EQ(std::tie(decoded.fromRow, decoded.fromCol, decoded.toRow, decoded.toCol),
                      std::tie(move.fromRow, move.fromCol, move.toRow, move.toCol));
        }
    }
    // Both decimal digits must lie between 0 and 7. 78 fails on its last digit, 80 on its first,
    // and 121 and 122 are the time-out values, which must not pass for squares.
    for (const int entry : {-1, 8, 80, 78, 121, 122, 255})
        EXPECT_FALSE(isGiboSquareEntry(entry)) << entry;
}

TEST(GiboPlyEncoding, APromotionNamesItsPieceInEitherColour)
{
    struct Case {
        int entry;
        int kind;
    };
    // The two colours use codes six apart, and the result drops the colour: 7 - 6 = 1 and 10 - 6 =
    // 4. Anything that is not one of the four promotion pieces gives 0.
    const Case cases[] = {
        {1, 1}, {4, 4}, {7, 1}, {10, 4}, {8, 2},                   // a piece of either colour
        {0, 0}, {5, 0}, {6, 0}, {11, 0},                            // kings and pawns are no promotion
        {GIBO_KIND_MOVE, 0}, {GIBO_KIND_CASTLING, 0}, {-1, 0}, {200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(giboPromotionKind(c.entry), c.kind);
    }
}

TEST(GiboPlyEncoding, RepetitionIsAFourPlyCycleThreeTimes)
{
    // Knights out and back: g1-f3, g8-f6, f3-g1, f6-g8 with white at the bottom.
    const std::uint8_t cycleColumns[] = {56, 56, 65, 65};
    // A move back is the move out with its digits swapped: row entry 57 goes from 7 to 5 and 75
    // returns, and likewise 20 and 2, the latter being to 0 from 2.
    const std::uint8_t cycleRows[] = {57, 20, 75, 2};
    std::vector<std::uint8_t> columns, rows;
    // Continues the cycle from the current length, so play(11) followed by play(1) gives twelve
    // unbroken plies.
    const auto play = [&](int plies) {
        for (int i = 0; i < plies; ++i) {
            columns.push_back(cycleColumns[columns.size() % 4]);
            rows.push_back(cycleRows[rows.size() % 4]);
        }
    };
    play(11);
    EXPECT_FALSE(isGiboRepetition(columns, rows, 11)) << "eleven plies never repeat";
    play(1);
    EXPECT_TRUE(isGiboRepetition(columns, rows, 12));
    EXPECT_FALSE(isGiboRepetition(columns, rows, 13)) << "past the entries";
    rows[4] = 21;
    EXPECT_FALSE(isGiboRepetition(columns, rows, 12)) << "one ply differs";
    // An unrelated ply in front moves the altered one to index 5. It is still among the last
    // twelve, so the cycle remains broken.
    columns.insert(columns.begin(), 44);
    rows.insert(rows.begin(), 46);
    EXPECT_FALSE(isGiboRepetition(columns, rows, 13));
}

using GiboRecordTest = SaveDirTest;

TEST_F(GiboRecordTest, RecordRoundTripUsesTheSlotFileName)
{
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so
    // shifted or swapped bytes would show.
    for (int i = 0; i < GIBO_RECORD_SIZE; ++i)
        ex_ucGibo[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(giboWrite(7));
    // The shared string holds just the common start of the path; the slot number and extension are
    // added for the file itself.
    EXPECT_EQ(g_strChessGibo, path_of("tmarkgibo_"));
    const Bytes file = file_bytes("tmarkgibo_7.dat");
    ASSERT_EQ(file.size(), 612u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), ex_ucGibo));

    std::ranges::fill(ex_ucGibo, 0xAA);
    ASSERT_TRUE(giboRead(7));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), ex_ucGibo));
}

TEST_F(GiboRecordTest, ReadingAMissingRecordLeavesItCleared)
{
    std::ranges::fill(ex_ucGibo, 0xAA);
    // Unlike the name table, which a failed read leaves alone, the record buffer is emptied, so an
    // earlier game cannot be taken for the missing one.
    EXPECT_FALSE(giboRead(3));
    EXPECT_TRUE(std::ranges::all_of(ex_ucGibo, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(GiboRecordTest, DeletingIsTrueWhetherOrNotTheFileExists)
{
    ASSERT_TRUE(giboWrite(9));
    ASSERT_TRUE(file_exists("tmarkgibo_9.dat"));
    EXPECT_TRUE(giboDelete(9));
    EXPECT_FALSE(file_exists("tmarkgibo_9.dat"));
    // The second call finds no file and still succeeds, because the wanted result is already
    // there.
    EXPECT_TRUE(giboDelete(9));
}

// A record file that refuses to go is reported, so the caller keeps the
// slot's name and the record stays listed instead of vanishing while its
// file remains.
TEST_F(GiboRecordTest, DeletingReportsAFileThatCannotBeRemoved)
{
    // A directory with something in it stands where the file would be. A plain remove fails on it,
    // whatever the permissions of the user running the test.
    std::filesystem::create_directories(path_of("tmarkgibo_4.dat") + "/inside");
    EXPECT_FALSE(giboDelete(4));
    EXPECT_TRUE(file_exists("tmarkgibo_4.dat"));
}

TEST_F(GiboRecordTest, SlotsOutsideTheTableAreRefused)
{
    // The calls are wrapped to one signature so they can share the loop; giboNameWrite needs a
    // lambda to supply its time.
    const std::pair<const char*, std::function<bool(int)>> calls[] = {
        {"giboNameWrite", [](int slot) { return giboNameWrite(slot, local_time(2024, 1, 1, 1, 1)); }},
        {"giboNameDelete", giboNameDelete},
        {"giboRead", giboRead},
        {"giboWrite", giboWrite},
        {"giboDelete", giboDelete},
    };
    const std::vector<std::int8_t> before(ex_cGiboName, ex_cGiboName + GIBO_NAME_RECORD_SIZE);
    // -1 and 50 lie just outside the slots 0 to 49, and 127 and -128 are the limits of a signed
    // byte.
    for (const int slot : {-1, 50, 127, -128}) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(slot));
            EXPECT_FALSE(call(slot));
        }
        EXPECT_FALSE(isGiboSlotUsed(slot));
        EXPECT_EQ(giboSlotName(slot), "");
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ex_cGiboName));
    EXPECT_TRUE(file_names().empty());
}

TEST_F(GiboRecordTest, WithoutADirectoryNothingIsWritten)
{
    setSaveDirectory("");
    EXPECT_FALSE(giboNameWrite(1, local_time(2024, 1, 1, 1, 1)));
    EXPECT_FALSE(giboWrite(1));
    EXPECT_FALSE(giboDelete(1));
}

// A damaged record file is bounded where it is read: the ply count never
// exceeds the arrays and a ply must be a time-out or lie on the board.
TEST_F(GiboRecordTest, DamagedRecordsAreBounded)
{
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 250;
    EXPECT_EQ(giboPlyCount(), GIBO_MAX_PLIES);
    ex_ucGibo[GIBO_COLOR_BYTE] = 99;
    EXPECT_EQ(giboRecordedColor(), COLOR_WHITE);
    ex_ucGibo[GIBO_COLOR_BYTE] = COLOR_BLACK;
    EXPECT_EQ(giboRecordedColor(), COLOR_BLACK);

    struct Case {
        const char* what;
        std::uint8_t column, row, kind;
        bool valid;
    };
    // Entries are to * 10 + from. Castling moves the king from column 4 to 6 (64) within row 7
    // (77). The promotion goes from row 6 to row 7 (76) with kind 7, a promotion piece. A time-out
    // repeats its value in both entries, and its kind 0 is accepted although the same kind is
    // refused for an ordinary move.
    const Case cases[] = {
        {"ordinary move", 44, 64, GIBO_KIND_MOVE, true},
        {"castling", 64, 77, GIBO_KIND_CASTLING, true},
        {"promotion to a black queen", 11, 76, 7, true},
        {"time-out", 121, 121, 0, true},
        {"own time-out", 122, 122, 0, true},
        {"row off the board", 44, 84, GIBO_KIND_MOVE, false},
        {"column digit off the board", 48, 64, GIBO_KIND_MOVE, false},
        {"promotion to a king", 11, 76, 0, false},
        {"promotion to a pawn", 11, 76, 5, false},
        {"unknown kind", 44, 64, 200, false},
    };
    // With a count of 1, index 0 is the one ply that can be valid, which the two checks after the
    // loop rely on.
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ex_ucGibo[GIBO_COLUMN_OFFSET] = c.column;
        ex_ucGibo[GIBO_ROW_OFFSET] = c.row;
        ex_ucGibo[GIBO_KIND_OFFSET] = c.kind;
        EXPECT_EQ(isValidGiboPly(0), c.valid);
    }
    EXPECT_FALSE(isValidGiboPly(1)) << "past the ply count";
    EXPECT_FALSE(isValidGiboPly(-1));
}

}  // namespace
