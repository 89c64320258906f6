/*
 * Checks the ladder rule that books an online game's result: how the class byte and the five
 * result slots of ex_cGameInfo change, how the win, loss and draw counters grow, and what is then
 * saved and uploaded. Tests put a ladder into the shared record with setLadder, call a booking
 * function with a result code, and read the record, the counters, the save file or the recorded
 * host calls. bookClassResult works in memory only; bookAndSaveClassResult also writes the file
 * and calls the host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ladder/class_ladder.h"
#include "recording_host.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "state_fixture.h"

namespace {

// Result codes as they enter the slots; a slot of 0 is empty.
constexpr int WIN = 1;
constexpr int LOSS = 2;
constexpr int DRAW = 3;
constexpr int WIN_ON_TIME = 121;
constexpr int LOSS_ON_TIME = 122;

using Slots = std::array<std::int8_t, GAME_INFO_RESULT_COUNT>;

// Puts a ladder straight into the shared record and leaves its other bytes alone. In Class 1 the
// first slot holds the win points instead of a result.
void setLadder(int classNumber, const Slots& slots)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = static_cast<std::int8_t>(classNumber);
    std::ranges::copy(slots, ex_cGameInfo + GAME_INFO_RESULT_BYTE);
}

Slots slotsNow()
{
    Slots slots{};
    std::copy_n(ex_cGameInfo + GAME_INFO_RESULT_BYTE, GAME_INFO_RESULT_COUNT, slots.begin());
    return slots;
}

const char* changeName(ClassChange change)
{
    switch (change) {
    case ClassChange::None:
        return "none";
    case ClassChange::Up:
        return "up";
    case ClassChange::Down:
        return "down";
    }
    return "?";
}

using BookClassResultTest = SaveDirTest;

TEST_F(BookClassResultTest, AppliesTheLadderRule)
{
    struct Case {
        const char* szName;
        int classBefore;
        Slots slotsBefore;
        int code;
        int classAfter;
        Slots slotsAfter;
        ClassChange change;
    };
    // A result enters at the front and the last slot drops out before the count is taken. {1, 2,
    // 1, 0, 0} and a win become {1, 1, 2, 1, 0}: three wins, so Class 2 turns into Class 1, the
    // slots are emptied and the first takes 3 points. With {1, 2, 3, 3, 1} the win at the end
    // drops out, which leaves two and no change. The change returned tells which side filled up,
    // not that the class moved: Class 18 with a third loss stays 18 and still gives Down.
    const Case cases[] = {
        // Classes 2–18: the slots shift, newest first, and three of a kind move.
        {"third win in Class 2 reaches Class 1 with 3 points", 2, {1, 2, 1, 0, 0}, WIN, 1, {3, 0, 0, 0, 0},
         ClassChange::Up},
        {"a draw takes a slot and the oldest falls out", 10, {1, 1, 2, 2, 3}, DRAW, 10, {3, 1, 1, 2, 2},
         ClassChange::None},
        {"time-out wins count as wins", 10, {121, 121, 0, 0, 0}, WIN, 9, {}, ClassChange::Up},
        {"a time-out loss counts as a loss", 10, {2, 2, 0, 0, 0}, LOSS_ON_TIME, 11, {}, ClassChange::Down},
        {"promotion below Class 2 gives no points", 3, {1, 1, 0, 0, 0}, WIN_ON_TIME, 2, {}, ClassChange::Up},
        {"Class 17 falls to 18", 17, {2, 122, 0, 0, 0}, LOSS, 18, {}, ClassChange::Down},
        {"Class 18 keeps its class but empties its slots", 18, {2, 2, 1, 0, 0}, LOSS, 18, {}, ClassChange::Down},
        {"a win that fell out no longer counts", 10, {1, 2, 3, 3, 1}, WIN, 10, {1, 1, 2, 3, 3}, ClassChange::None},
        {"two wins and two losses stay", 10, {1, 2, 1, 2, 0}, DRAW, 10, {3, 1, 2, 1, 2}, ClassChange::None},
        {"first result", 14, {}, LOSS, 14, {2, 0, 0, 0, 0}, ClassChange::None},
        // Class 1: win points 0–30 in byte 13.
        {"30 points are the most", 1, {30, 0, 0, 0, 0}, WIN, 1, {30, 0, 0, 0, 0}, ClassChange::None},
        {"29 points and a win", 1, {29, 0, 0, 0, 0}, WIN_ON_TIME, 1, {30, 0, 0, 0, 0}, ClassChange::None},
        {"2 points and a loss keep Class 1", 1, {2, 0, 0, 0, 0}, LOSS, 1, {1, 0, 0, 0, 0}, ClassChange::None},
        {"1 point and a loss fall to Class 2", 1, {1, 0, 0, 0, 0}, LOSS_ON_TIME, 2, {}, ClassChange::Down},
        {"0 points and a loss fall to Class 2", 1, {0, 0, 0, 0, 0}, LOSS, 2, {}, ClassChange::Down},
        {"a draw in Class 1 changes nothing", 1, {3, 0, 0, 0, 0}, DRAW, 1, {3, 0, 0, 0, 0}, ClassChange::None},
        {"a win adds a point", 1, {15, 0, 0, 0, 0}, WIN, 1, {16, 0, 0, 0, 0}, ClassChange::None},
        // Damaged points are read as the nearest value of 0–30.
        {"points above 30 and a win", 1, {50, 0, 0, 0, 0}, WIN, 1, {30, 0, 0, 0, 0}, ClassChange::None},
        {"points above 30 and a loss", 1, {40, 0, 0, 0, 0}, LOSS, 1, {29, 0, 0, 0, 0}, ClassChange::None},
        {"negative points and a loss", 1, {-5, 0, 0, 0, 0}, LOSS, 2, {}, ClassChange::Down},
        // A damaged class byte goes through the slots; the rule moves it only
        // where it is 2 or more (up) and 17 or less (down). Odd, but it is the
        // ladder's rule: a 0 with three losses lands in Class 1.
        {"class 0 with three wins stays 0", 0, {1, 1, 0, 0, 0}, WIN, 0, {}, ClassChange::Up},
        {"class 0 with three losses", 0, {2, 2, 0, 0, 0}, LOSS, 1, {}, ClassChange::Down},
        {"class 19 with three losses stays", 19, {2, 2, 0, 0, 0}, LOSS, 19, {}, ClassChange::Down},
        {"class 25 with three wins", 25, {1, 1, 0, 0, 0}, WIN, 24, {}, ClassChange::Up},
        {"negative class keeps its slots", -3, {}, WIN, -3, {1, 0, 0, 0, 0}, ClassChange::None},
        {"highest byte with three wins", 127, {1, 1, 0, 0, 0}, WIN, 126, {}, ClassChange::Up},
        {"lowest byte with three losses", -128, {2, 2, 0, 0, 0}, LOSS, -127, {}, ClassChange::Down},
        // Codes that are neither wins nor losses are booked as draws.
        {"unknown code", 10, {1, 0, 0, 0, 0}, 7, 10, {3, 1, 0, 0, 0}, ClassChange::None},
        {"no result", 10, {2, 0, 0, 0, 0}, 0, 10, {3, 2, 0, 0, 0}, ClassChange::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // The bytes around the ladder must stay as they are.
        std::ranges::fill(ex_cGameInfo, 0x5a);
        // Must follow the fill, which overwrites the class byte and the slots too.
        setLadder(c.classBefore, c.slotsBefore);

        const ClassChange change = bookClassResult(c.code);

        EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], c.classAfter);
        EXPECT_EQ(slotsNow(), c.slotsAfter);
        EXPECT_STREQ(changeName(change), changeName(c.change));
        // The filler is not zero, so a byte cleared by mistake shows as well as one overwritten.
        for (int i = 0; i < GAME_INFO_RECORD_SIZE; ++i) {
            if (i < GAME_INFO_CLASS_BYTE || i >= GAME_INFO_RESULT_BYTE + GAME_INFO_RESULT_COUNT) {
                EXPECT_EQ(ex_cGameInfo[i], 0x5a) << "byte " << i;
            }
        }
    }
}

TEST_F(BookClassResultTest, CountsEveryOnlineGame)
{
    struct Case {
        int code;
        int wins;
        int losses;
        int draws;
    };
    const Case cases[] = {{WIN, 1, 0, 0},  {WIN_ON_TIME, 1, 0, 0}, {LOSS, 0, 1, 0},
                          {LOSS_ON_TIME, 0, 1, 0}, {DRAW, 0, 0, 1}, {0, 0, 0, 1}};
    for (int classNumber : {1, 10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "class " << classNumber << ", code " << c.code);
            // A first slot of 5 means 5 points in Class 1 and neither a win nor a loss in Class
            // 10, so one more result cannot move either class.
            setLadder(classNumber, {5, 0, 0, 0, 0});
            ex_nPlayer1Win = 4;
            ex_nPlayer1Lose = 5;
            ex_nPlayer1Draw = 6;
            bookClassResult(c.code);
            EXPECT_EQ(ex_nPlayer1Win, 4 + c.wins);
            EXPECT_EQ(ex_nPlayer1Lose, 5 + c.losses);
            EXPECT_EQ(ex_nPlayer1Draw, 6 + c.draws);
        }
    }
}

// A counter at the largest 32-bit value stays there, since one more would overflow a signed
// integer.
TEST_F(BookClassResultTest, FullCounterStaysFull)
{
    constexpr std::int32_t FULL = std::numeric_limits<std::int32_t>::max();
    ex_nPlayer1Win = FULL;
    ex_nPlayer1Lose = FULL;
    ex_nPlayer1Draw = FULL;
    for (int code : {WIN, LOSS, DRAW})
        bookClassResult(code);
    EXPECT_EQ(ex_nPlayer1Win, FULL);
    EXPECT_EQ(ex_nPlayer1Lose, FULL);
    EXPECT_EQ(ex_nPlayer1Draw, FULL);
}

// Adds a host that records its calls and points g_strGameInfoName into the test's save directory,
// where file_exists and file_bytes look. The base set-up has to run first, as it provides that
// directory.
class ClassResultUploadTest : public SaveDirTest {
protected:
    void SetUp() override
    {
        SaveDirTest::SetUp();
        fillSavePath(g_strGameInfoName, GAME_INFO_FILE_NAME);
    }

    // Keeps the order and any repeats, so comparing with a one-name list also rules out a second
    // call.
    std::vector<std::string> hostMethods()
    {
        std::vector<std::string> methods;
        for (const auto& call : m_Host.bridge().calls())
            methods.push_back(call.method);
        return methods;
    }

    RecordingHost m_Host;
};

TEST_F(ClassResultUploadTest, BookingAloneNeitherSavesNorUploads)
{
    setLadder(5, {});
    bookClassResult(WIN);
    EXPECT_FALSE(file_exists(GAME_INFO_FILE_NAME));
    EXPECT_TRUE(hostMethods().empty());
}

TEST_F(ClassResultUploadTest, SilentBookingSavesThenUploadsByResult)
{
    struct Case {
        int code;
        const char* szMethod;
    };
    // A draw goes up as a loss does: the host has no upload of its own for it.
    const Case cases[] = {{WIN, "doWinSavedData"},   {WIN_ON_TIME, "doWinSavedData"}, {LOSS, "doLoseSavedData"},
                          {LOSS_ON_TIME, "doLoseSavedData"}, {DRAW, "doLoseSavedData"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_Host.bridge().clear_calls();
        // Two wins in Class 2 make the codes end differently: a win reaches Class 1 with 3 points,
        // while a loss or a draw takes a slot and stays in Class 2. Only the wins may therefore
        // return Up.
        setLadder(2, {1, 1, 0, 0, 0});

        const ClassChange change = bookAndSaveClassResult(c.code);

        EXPECT_EQ(change == ClassChange::Up, c.code == WIN || c.code == WIN_ON_TIME);
        EXPECT_EQ(hostMethods(), std::vector<std::string>{c.szMethod});
        const std::vector<std::uint8_t> saved = file_bytes(GAME_INFO_FILE_NAME);
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(GAME_INFO_RECORD_SIZE));
        // The file must hold the ladder as booked: after a win both sides are class 1 and 3
        // points, which a save made before the booking would miss. The casts bring the unsigned
        // file bytes back to the signed type of the record.
        EXPECT_EQ(static_cast<std::int8_t>(saved[GAME_INFO_CLASS_BYTE]), ex_cGameInfo[GAME_INFO_CLASS_BYTE]);
        EXPECT_EQ(static_cast<std::int8_t>(saved[GAME_INFO_RESULT_BYTE]), ex_cGameInfo[GAME_INFO_RESULT_BYTE]);
    }
}

// The upload needs only the code, as no ladder is set here. Code 0 goes up as a loss, like a draw.
TEST_F(ClassResultUploadTest, UploadFollowsTheResult)
{
    for (int code : {WIN, WIN_ON_TIME, LOSS, LOSS_ON_TIME, DRAW, 0}) {
        SCOPED_TRACE(code);
        m_Host.bridge().clear_calls();
        uploadClassResult(code);
        const bool bWin = code == WIN || code == WIN_ON_TIME;
        EXPECT_EQ(hostMethods(), std::vector<std::string>{bWin ? "doWinSavedData" : "doLoseSavedData"});
    }
}

}  // namespace
