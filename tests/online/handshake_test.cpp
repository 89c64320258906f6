/*
 * Drives a Handshake by hand, with no network and no thread, and checks when settle() hands out an
 * outcome and when it stays empty. Each test plays both sides by reporting what was sent and what
 * was received, then reads back the kind, the value or the phase. Agreeing the colours starts a
 * game, and during it the same object judges whether an opponent's move, promotion or rematch
 * request counts. The later tests therefore begin from a settled exchange.
 */
#include "online/handshake.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/message_queue.h"
#include "state/shared_state.h"

namespace {

using Step = std::function<void(Handshake&)>;

struct OrderCase {
    std::string name;
    std::vector<Step> steps;  // settle() is tried after every step
};

TEST(Handshake, InfoSettlesOnceBothSidesAreInWhateverTheOrder)
{
    // This side's second draw, 40, is supplied just before its info is marked as sent; the first
    // draw, 50, comes from reset() below.
    const Step sent = [](Handshake& h) {
        h.infoToSend(40);
        h.infoSent();
    };
    const Step received = [](Handshake& h) { h.infoReceived({10, 10}); };
    // Runs both halves before settle() is tried, so neither half is ever seen alone. The peer's
    // info comes first here.
    const Step both = [&](Handshake& h) {
        received(h);
        sent(h);
    };
    const OrderCase cases[] = {
        {"own info first", {sent, received}},
        {"the peer's first", {received, sent}},
        {"both at once", {both}},
    };
    for (const OrderCase& order : cases) {
        SCOPED_TRACE(order.name);
        Handshake handshake;
        handshake.reset({50, 0});
        // Every outcome is collected instead of stopping at the first, so a settle() that fired
        // twice would fail the size check.
        std::vector<Handshake::Settled> settled;
        for (const Step& step : order.steps) {
            step(handshake);
            if (const auto outcome = handshake.settle(false))
                settled.push_back(*outcome);
        }
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].kind, MSG_COLOR);
        EXPECT_EQ(settled[0].value, COLOR_WHITE) << "first draw 50 beats 10";
        EXPECT_EQ(handshake.phase(), HANDSHAKE_SETTLED);
        EXPECT_FALSE(handshake.settle(false)) << "settled once only";
    }
}

struct DrawCase {
    std::string name;
    Handshake::Draws mine;
    Handshake::Draws theirs;
    bool bMaster;
    std::int8_t colour;
};

// First draws are compared first, then second draws, and the master client flag counts when both
// are equal. With (70, 10) against (70, 90) the 70s tie and 10 loses to 90, so this side is black;
// with (3, 0) against (2, 127) the 3 already wins and 127 is not looked at.
TEST(Handshake, DrawsDecideTheColoursAndTheMasterClientBreaksATie)
{
    const DrawCase cases[] = {
        {"A (70, 10) against B (70, 90): A plays black", {70, 10}, {70, 90}, false, COLOR_BLACK},
        {"B (70, 90) against A (70, 10): B plays white", {70, 90}, {70, 10}, false, COLOR_WHITE},
        {"the first draw decides", {3, 0}, {2, 127}, false, COLOR_WHITE},
        {"equal draws: the master client plays white", {64, 64}, {64, 64}, true, COLOR_WHITE},
        {"equal draws: the other player plays black", {64, 64}, {64, 64}, false, COLOR_BLACK},
    };
    for (const DrawCase& draw : cases) {
        SCOPED_TRACE(draw.name);
        Handshake handshake;
        // The second draw is not known to reset(); the 0 is replaced by infoToSend() on the next
        // line.
        handshake.reset({draw.mine.first, 0});
        handshake.infoToSend(draw.mine.second);
        handshake.infoSent();
        handshake.infoReceived(draw.theirs);
        const auto settled = handshake.settle(draw.bMaster);
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->value, draw.colour);
    }
}

TEST(Handshake, ARematchStartsOnlyWhenBothSidesAskedForIt)
{
    Handshake handshake;
    handshake.infoSent();
    handshake.infoReceived({1, 1});
    ASSERT_TRUE(handshake.settle(false));

    // No gameEnded() is needed first: once this side has sent its own request, the peer's counts.
    handshake.rematchSent();
    EXPECT_FALSE(handshake.settle(false)) << "only this side asked";
    EXPECT_TRUE(handshake.isGameSettled());
    handshake.rematchReceived(7);
    const auto settled = handshake.settle(false);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->kind, MSG_REMATCH);
    EXPECT_EQ(settled->value, 7);
}

TEST(Handshake, AnInfoAfterTheColoursAreSettledChangesNothing)
{
    Handshake handshake;
    handshake.infoSent();
    EXPECT_TRUE(handshake.infoReceived({1, 1}));
    // The return value tells whether the info was taken, so a repeat is refused even before
    // settle() has run.
    EXPECT_FALSE(handshake.infoReceived({99, 99})) << "a second info from the same meeting";
    ASSERT_TRUE(handshake.settle(false));
    EXPECT_FALSE(handshake.infoReceived({99, 99}));
    EXPECT_FALSE(handshake.settle(false));
}

TEST(Handshake, AResetForgetsAMeetingThatWasNotSettled)
{
    Handshake handshake;
    handshake.infoSent();
    // The reset drops the mark that this side's info went out, so the next peer's info alone
    // cannot settle anything.
    handshake.reset();
    handshake.infoReceived({1, 1});
    EXPECT_FALSE(handshake.settle(false)) << "this side's info went to the player who left";
    EXPECT_EQ(handshake.phase(), HANDSHAKE_INFO);
}

// A game agreed by the info exchange, as both sides see it once settled.
Handshake settled_game()
{
    Handshake handshake;
    handshake.infoSent();
    handshake.infoReceived({1, 1});
    // The peer's draws of 1 and 1 give it white, which the move test relies on when it expects the
    // opponent to move first.
    EXPECT_TRUE(handshake.settle(false));
    return handshake;
}

TEST(Handshake, ARematchRequestCountsOnlyOnceThisSidesGameHasEnded)
{
    Handshake meeting;
    EXPECT_FALSE(meeting.rematchReceived(5)) << "before any game was agreed";
    EXPECT_EQ(meeting.phase(), HANDSHAKE_NONE);

    Handshake handshake = settled_game();
    EXPECT_FALSE(handshake.rematchReceived(5)) << "during the game";
    EXPECT_FALSE(handshake.rematchReceived(5)) << "twice during the game";
    // Requests refused during the game are not kept for later. After the game ends, the peer has
    // to ask again, and the value 6 of that new request is the one settled.
    handshake.gameEnded();
    handshake.rematchSent();
    EXPECT_FALSE(handshake.settle(false)) << "the requests of the game did not count";
    EXPECT_TRUE(handshake.rematchReceived(6));
    const auto settled = handshake.settle(false);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->value, 6);
    EXPECT_FALSE(handshake.rematchReceived(6)) << "the new game is running";
}

TEST(Handshake, TheOpponentIsNeverMoreThanOneMoveAheadAndPromotesOncePerMove)
{
    Handshake meeting;
    EXPECT_FALSE(meeting.moveReceived()) << "no game yet";

    Handshake handshake = settled_game();
    EXPECT_FALSE(handshake.promotionReceived()) << "no move to promote";
    EXPECT_TRUE(handshake.moveReceived()) << "the opponent has white";
    EXPECT_FALSE(handshake.moveReceived()) << "a second move before this side's";
    EXPECT_TRUE(handshake.promotionReceived());
    EXPECT_FALSE(handshake.promotionReceived()) << "one choice per move";
    // Sending a move gives the opponent the right to one more; after gameEnded() the same call no
    // longer does.
    handshake.moveSent();
    EXPECT_TRUE(handshake.moveReceived());
    handshake.gameEnded();
    handshake.moveSent();
    EXPECT_FALSE(handshake.moveReceived()) << "after the result";
}

}  // namespace
