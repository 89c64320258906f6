/*
 * Checks the mark kept on disk while an online game's result is still missing from the player's
 * totals. The mark counts as an unbooked game only while its bytes are well formed and the totals
 * have not moved since it was written.
 */
#include "state/pending_loss.h"

#include <gtest/gtest.h>

#include <vector>

#include "state/save_files.h"
#include "state/shared_state.h"
#include "state_fixture.h"

namespace {

using PendingLossTest = SaveDirTest;

TEST_F(PendingLossTest, AMarkLeftByTheLastRunIsUnbookedUntilAGameIsBooked)
{
    ex_nPlayer1Win = 4;
    ex_nPlayer1Lose = 2;
    EXPECT_FALSE(isOnlineGameLeftUnbooked()) << "no mark";
    ASSERT_TRUE(markOnlineGamePending());
    EXPECT_TRUE(file_exists(PENDING_LOSS_FILE_NAME));
    EXPECT_TRUE(isOnlineGameLeftUnbooked());

    // Booked, but ended before the mark was cleared: the next start only clears it.
    ++ex_nPlayer1Lose;
    // The mark is still on disk here; only the losses went from 2 to 3, and that alone turns the
    // answer to false.
    EXPECT_FALSE(isOnlineGameLeftUnbooked());
    ASSERT_TRUE(clearOnlineGamePending());
    EXPECT_FALSE(file_exists(PENDING_LOSS_FILE_NAME));
    EXPECT_TRUE(clearOnlineGamePending()) << "clearing no mark is no failure";
}

TEST_F(PendingLossTest, ADamagedMarkCountsAsNone)
{
    // With totals of zero, the trailing zero bytes below cannot be turned down merely for
    // differing from them.
    ex_nPlayer1Win = ex_nPlayer1Lose = ex_nPlayer1Draw = 0;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {'P', 'D', 'N'},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {'X', 'D', 'N', 'L', 0, 0, 0, 0},
    };
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        write_file(PENDING_LOSS_FILE_NAME, bytes);
        EXPECT_FALSE(isOnlineGameLeftUnbooked());
    }
}

}  // namespace
