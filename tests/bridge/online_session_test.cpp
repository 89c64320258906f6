/*
 * Checks that the online-play functions reach the installed session and do nothing when there is
 * none. A recording session turns each request into a line of text, and one helper calls the
 * bridge functions in a fixed order so that the lines can be compared as a list. The session is
 * installed as a plain pointer, and setOnlineSession returns the one it replaces.
 */
#include "state_fixture.h"

#include "bridge/online_session.h"
#include "state/shared_state.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Writes down every request as one line.
class RecordingSession final : public OnlineSession {
public:
    void connect(const char* appId, const char* appVersion, int playerClass) override
    {
        m_vLines.push_back(std::string("connect ") + appId + " " + appVersion + " " + std::to_string(playerClass));
    }
    void disconnect() override { m_vLines.push_back("disconnect"); }
    void set_delay_end() override { m_vLines.push_back("delay-end"); }
    void send_rematch() override { m_vLines.push_back("rematch"); }
    void send_move(std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) override
    {
        // std::to_string promotes the signed bytes to int, so 122 is written as digits and not as
        // a letter.
        m_vLines.push_back("move " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                           std::to_string(d));
    }
    void send_promotion(std::int8_t piece) override { m_vLines.push_back("promotion " + std::to_string(piece)); }

    std::vector<std::string> m_vLines;
};

void call_every_bridge_function()
{
    doMultiQuickStart();
    doPieceMove(1, 6, 122, 7);
    doPromotion(7);
    doRematchRequest();
    doMultiPlayDelayEnd();
    doMultiPlayEnd();
}

class OnlineSessionTest : public testing::Test {
protected:
    void SetUp() override { restoreLoadTimeState(); }
    void TearDown() override
    {
        // A session may be a local object of the test body and is gone by now, so the pointer must
        // not survive into the next test.
        setOnlineSession(nullptr);
        restoreLoadTimeState();
    }
};

TEST_F(OnlineSessionTest, WithoutASessionNothingHappens)
{
    call_every_bridge_function();
    EXPECT_EQ(setOnlineSession(nullptr), nullptr);
}

TEST_F(OnlineSessionTest, RequestsReachTheInstalledSession)
{
    RecordingSession session;
    EXPECT_EQ(setOnlineSession(&session), nullptr);
    // The class is not passed by the caller; connect has to pick up this 12 from the game info.
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 12;

    call_every_bridge_function();

    const std::string appId = onlineAppId();
    EXPECT_EQ(session.m_vLines, (std::vector<std::string> {"connect " + appId + " 1.0.0 12", "move 1 6 122 7",
                                                           "promotion 7", "rematch", "delay-end", "disconnect"}));
    EXPECT_EQ(setOnlineSession(nullptr), &session);
    // The second round must add nothing to the six lines already recorded.
    call_every_bridge_function();
    EXPECT_EQ(session.m_vLines.size(), 6u) << "an uninstalled session was still called";
}

TEST_F(OnlineSessionTest, ApplicationIdIsAUuid)
{
    const std::string id = onlineAppId();
    // A UUID is written as 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12, so four hyphens
    // make 36 characters and fall at indexes 8, 13, 18 and 23.
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], '-');
        } else {
            // The cast is needed because std::isxdigit is undefined for negative char values.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])));
        }
    }
}

}  // namespace
