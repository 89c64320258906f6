// The session layer over a store that answers when the test says: what
// reaches a store, what is refused before, and answers that come late.
#include "rooms/room_rules.h"
#include "rooms/session_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace rooms {
namespace {

// Drives the session service with a recording object on each side: an outlet that keeps what
// clients would be sent, and a store that keeps join plans without answering them. A test passes
// client messages to receive(), looks at what reached either side, and finishes a join through
// answer() when it chooses. That makes the time between a request and its answer testable without
// threads or waiting. The sessions of a test share one outlet, so messages are cleared wherever an
// older one could be mistaken for the reply.
class RecordingOutlet final : public Outlet {
public:
    void deliver(const ServerMessage& message) override { m_vMessages.push_back(message); }

    std::vector<ServerMessage> m_vMessages;
};

// Keeps every join until the test answers it.
class PendingStore final : public RoomStore {
public:
    explicit PendingStore(StoreHost& host) : m_Host(host) {}

    bool available() const override { return m_bAvailable; }
    // Player numbers start 1000 above session numbers, so a test notices if one is used in place
    // of the other. Without m_bNumbers it acts as a store that has no number to give.
    std::optional<int> new_player(int session) override
    {
        if (!m_bNumbers)
            return std::nullopt;
        return session + kFirstPlayer;
    }
    // Keeps a copy, so a test can examine the plan and take the player number from it long after
    // the call has returned.
    void join(const JoinPlan& plan) override { m_vJoins.push_back(plan); }
    void leave(int player, const std::string&) override { m_vLeavers.push_back(player); }
    void route(int, const std::string&, const ServerMessage&) override {}
    std::uint64_t rooms_visited() const override { return 0; }

    // Finishes a join from outside any call to the service, so it takes the service's mutex itself
    // before join_finished. The result is false when the service no longer wants the answer, and
    // the store then has to undo the join.
    bool answer(const JoinOutcome& outcome)
    {
        const std::lock_guard lock(m_Host.service_mutex());
        return m_Host.join_finished(outcome);
    }

    static constexpr int kFirstPlayer = 1000;
    StoreHost& m_Host;
    // Both switches may be flipped in the middle of a test: the first governs joins, the second
    // the numbers handed out at hello.
    bool m_bAvailable = true;
    bool m_bNumbers = true;
    std::vector<JoinPlan> m_vJoins;
    std::vector<int> m_vLeavers;
};

class SessionLayer : public ::testing::Test {
protected:
    SessionLayer()
        : m_Service([this](StoreHost& host) {
              // Ownership goes to the service with the returned pointer. The raw pointer kept here
              // is for inspection only and is good for as long as m_Service lives.
              auto store = std::make_unique<PendingStore>(host);
              m_pStore = store.get();
              return store;
          }, {}, [] { return kDraw; })
    {
    }

    // A session that has said hello.
    int identified_session()
    {
        const int session = m_Service.open_session(m_Outlet);
        EXPECT_TRUE(m_Service.receive(session, Hello{"app", "1.0.0", "id", "ann"}));
        // Drops the Welcome, so that a test sees only what its own requests bring about.
        m_Outlet.m_vMessages.clear();
        return session;
    }

    // Null when nothing was delivered or the latest message is of another type. The pointer leads
    // into the outlet's vector, so fetch it again after each further request or answer.
    const JoinResult* last_join_result() const
    {
        return m_Outlet.m_vMessages.empty() ? nullptr : std::get_if<JoinResult>(&m_Outlet.m_vMessages.back());
    }

    // A fixed draw in place of a random one, so that the plan's value can be compared exactly.
    static constexpr std::uint32_t kDraw = 77;
    // Must stay declared before m_Service. The factory sets it while the service is being built,
    // and a later declaration would reset it to null afterwards.
    PendingStore* m_pStore = nullptr;
    // Declared before the service and so destroyed after it: sessions still open at the end never
    // refer to an outlet that is gone.
    RecordingOutlet m_Outlet;
    SessionService m_Service;
};

Join sql_search(const std::string& filter)
{
    Join join;
    join.request.lobbyType = kLobbySql;
    join.request.lobbyName = "mylobby";
    join.request.sqlFilter = filter;
    return join;
}

TEST_F(SessionLayer, JoinsTheRulesRefuseNeverReachTheStore)
{
    Join filterInDefaultLobby = sql_search("C0 = 1");
    filterInDefaultLobby.request.lobbyType = kLobbyDefault;
    Join badOptions;
    badOptions.kind = JoinKind::Create;
    // One above the limit, the smallest value the rules must refuse.
    badOptions.options.maxPlayers = kMaxRoomPlayers + 1;
    Join badRequest;
    badRequest.request.maxPlayers = -1;
    struct Case {
        const char* name;
        Join join;
        int errorCode;
        const char* reason;  // null: the filter parser's own
    };
    const Case cases[] = {
        {"a filter outside an SQL lobby", filterInDefaultLobby, error::kInvalidRequest, kFilterNeedsSqlLobby},
        {"a malformed filter", sql_search("C0 = = 1"), error::kMalformedFilter, nullptr},
        {"a bad search", badRequest, error::kInvalidRequest, kBadJoinRequest},
        {"a room that cannot be made", badOptions, error::kInvalidRequest, kBadRoomOptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so that no earlier request can influence the outcome.
        const int session = identified_session();
        // True means the session goes on: a refused join is answered with an error but does not
        // cost the player the connection.
        EXPECT_TRUE(m_Service.receive(session, c.join));
        const JoinResult* result = last_join_result();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorCode, c.errorCode);
        EXPECT_EQ(result->kind, c.join.kind);
        if (c.reason)
            EXPECT_EQ(result->message, c.reason);
        else
            EXPECT_FALSE(result->message.empty());
    }
    EXPECT_TRUE(m_pStore->m_vJoins.empty());
}

TEST_F(SessionLayer, AStoreGetsTheCheckedJoinWithItsFilterParsedAndADraw)
{
    const int session = identified_session();
    // The bound is tried from both sides below: 3 must match and 2 must not, which tells ">=" from
    // ">" and from a filter that accepts everything.
    Join join = sql_search("C0 >= 3");
    join.kind = JoinKind::RandomOrCreate;
    join.options.maxPlayers = kMaxRoomPlayers + 1;  // made only if nothing matches: the store decides
    ASSERT_TRUE(m_Service.receive(session, join));
    ASSERT_EQ(m_pStore->m_vJoins.size(), 1u);
    const JoinPlan& plan = m_pStore->m_vJoins.front();
    EXPECT_EQ(plan.player, session + PendingStore::kFirstPlayer);
    EXPECT_EQ(plan.playerName, "ann");
    EXPECT_EQ(plan.draw, kDraw);
    // The same room size makes a plain create fail before the store. Here it only marks the plan,
    // since the search may still find a room and never need the options.
    EXPECT_FALSE(plan.createValid);
    EXPECT_EQ(plan.searchLobbyKey, lobby_key(plan.world, kLobbySql, "mylobby"));
    EXPECT_TRUE(plan.filter.matches({{"C0", 3}}));
    EXPECT_FALSE(plan.filter.matches({{"C0", 2}}));
    EXPECT_TRUE(m_Outlet.m_vMessages.empty()) << "no answer until the store's";
}

// A store that answers later (Redis) leaves the player joining meanwhile.
TEST_F(SessionLayer, ASecondJoinWhileTheFirstIsUnderWayIsRefused)
{
    const int session = identified_session();
    ASSERT_TRUE(m_Service.receive(session, sql_search("")));
    // Accepted as a message but refused as a join: an unanswered join already counts as being in a
    // room, and the store still holds only the first.
    ASSERT_TRUE(m_Service.receive(session, sql_search("")));
    EXPECT_EQ(m_pStore->m_vJoins.size(), 1u);
    const JoinResult* refused = last_join_result();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorCode, error::kInvalidRequest);
    EXPECT_EQ(refused->message, kAlreadyInRoom);

    const int player = m_pStore->m_vJoins.front().player;
    // The answer names the player, not the session, so the service has to find its way back from
    // the number it was given at hello.
    JoinOutcome entered{player, JoinKind::Random, error::kOk, {}, room_key("world", "room-1"), {}};
    entered.room.name = "room-1";
    EXPECT_TRUE(m_pStore->answer(entered));
    const JoinResult* result = last_join_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorCode, error::kOk);
    EXPECT_EQ(m_Service.room_count(), 1u);

    m_Service.close_session(session, "gone");
    EXPECT_EQ(m_pStore->m_vLeavers, std::vector<int>{player}) << "a player in a room leaves it on the way out";
}

TEST_F(SessionLayer, AnAnswerForAPlayerWhoHasGoneIsTurnedDown)
{
    const int session = identified_session();
    ASSERT_TRUE(m_Service.receive(session, sql_search("")));
    const int player = m_pStore->m_vJoins.front().player;
    // Closing comes before the answer, the reverse of the test above. The player never entered a
    // room, so the store is not told of a leave.
    m_Service.close_session(session, "gone");
    EXPECT_TRUE(m_pStore->m_vLeavers.empty()) << "not yet in a room";
    // Successful as far as the store knows, but nobody is left to receive it. False tells the
    // store that the place it gave out must be freed.
    EXPECT_FALSE(m_pStore->answer({player, JoinKind::Random, error::kOk, {}, room_key("world", "room-1"), {}}))
        << "the store takes it out again";
}

TEST_F(SessionLayer, AStoreThatCannotTakeJoinsOrGiveNumbersIsReportedDown)
{
    const int session = identified_session();
    // The session said hello while the store was still up, so only the join fails and the session
    // itself is kept.
    m_pStore->m_bAvailable = false;
    ASSERT_TRUE(m_Service.receive(session, sql_search("")));
    const JoinResult* result = last_join_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->errorCode, error::kConnectFailed);
    EXPECT_TRUE(m_pStore->m_vJoins.empty());

    m_pStore->m_bNumbers = false;
    const int newcomer = m_Service.open_session(m_Outlet);
    // Without a number there is no player, so receive() returns false. The Welcome with its error
    // is still delivered first, and the client learns the reason.
    EXPECT_FALSE(m_Service.receive(newcomer, Hello{"app", "1.0.0", "id", "bob"})) << "the link ends";
    const auto* welcome = std::get_if<Welcome>(&m_Outlet.m_vMessages.back());
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->errorCode, error::kConnectFailed);
}

TEST_F(SessionLayer, RequestsBeforeHelloEndTheSession)
{
    // Even a Ping, which needs no player, ends a session that has not said hello.
    const ClientMessage requests[] = {Join{}, Leave{}, RaiseEvent{}, Ping{}};
    for (const ClientMessage& request : requests) {
        SCOPED_TRACE(request.index());
        const int session = m_Service.open_session(m_Outlet);
        EXPECT_FALSE(m_Service.receive(session, request));
        m_Service.close_session(session, "refused");
    }
    // These sessions end without a reply of any kind; false from receive() is the only sign.
    EXPECT_TRUE(m_Outlet.m_vMessages.empty());
    EXPECT_TRUE(m_pStore->m_vJoins.empty());
}

// Each kind of request the rate holds back, and how it is refused.
TEST_F(SessionLayer, RequestsPastTheRateAreRefusedThenTheSessionEnds)
{
    // Two requests a second, with at most three at once.
    constexpr RequestRate kRate{2, 3};
    std::chrono::steady_clock::time_point now{};
    // The service reads the time through this reference, so the test moves its clock by changing
    // now, and no real time has to pass.
    m_Service.limit_requests(kRate, [&now] { return now; });
    Join create;
    create.kind = JoinKind::Create;
    struct Case {
        const char* name;
        ClientMessage request;
        std::size_t refusal;  // the alternative of the reply
        JoinKind kind;        // of a refused join
    };
    const Case cases[] = {
        {"a random join", sql_search("C0 = 1"), ServerMessage(JoinResult{}).index(), JoinKind::Random},
        {"a create", create, ServerMessage(JoinResult{}).index(), JoinKind::Create},
        {"an event", RaiseEvent{1, {'m'}}, ServerMessage(ErrorReply{}).index(), {}},
    };
    // The clock is not set back between cases. Each new session can still send three at once, so
    // the allowance belongs to the session.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int session = identified_session();
        // True when the request was refused for its rate. One let through
        // is answered by the rules or held by the store.
        const auto refused = [&](const ClientMessage& request) {
            m_Outlet.m_vMessages.clear();
            EXPECT_TRUE(m_Service.receive(session, request));
            EXPECT_LE(m_Outlet.m_vMessages.size(), 1u);
            if (m_Outlet.m_vMessages.empty())
                return false;
            const ServerMessage& reply = m_Outlet.m_vMessages.front();
            bool forRate = false;
            std::visit(
                [&](const auto& message) {
                    // The replies are different types without a common base, so the fields are
                    // looked for at compile time. A type lacking them leaves forRate false.
                    if constexpr (requires { message.errorCode; message.message; })
                        forRate = message.message == "too many requests" && message.errorCode == error::kInvalidRequest;
                    // Only a join's reply has a kind. It must repeat the kind that was asked for,
                    // so that the client can tell which request failed.
                    if constexpr (requires { message.kind; })
                        forRate = forRate && message.kind == c.kind;
                },
                reply);
            return forRate && reply.index() == c.refusal;
        };
        // All three pass the rate, though the rules may refuse them, as with a second join while
        // the first is pending. They use up the allowance all the same, and the hello has taken
        // none of it.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(refused(c.request)) << i;
        EXPECT_TRUE(refused(c.request));
        // Pings are never held back.
        m_Outlet.m_vMessages.clear();
        // If a ping cost anything, the debt would now be two, the next second would only just pay
        // it off, and the request after that would be refused.
        EXPECT_TRUE(m_Service.receive(session, Ping{}));
        ASSERT_EQ(m_Outlet.m_vMessages.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<Pong>(m_Outlet.m_vMessages.front()));
        // A second later two more have come in: the debt of one is paid
        // and one more is let through.
        now += std::chrono::seconds(1);
        EXPECT_FALSE(refused(c.request));
        // One that goes on regardless is refused, then ended.
        EXPECT_TRUE(refused(c.request));
        // From nothing left, these two refusals bring the debt to two. The next request would make
        // it three, as much as the whole burst, and it ends the session without a reply.
        EXPECT_TRUE(refused(c.request));
        m_Outlet.m_vMessages.clear();
        EXPECT_FALSE(m_Service.receive(session, c.request));
        EXPECT_TRUE(m_Outlet.m_vMessages.empty());
        m_Service.close_session(session, "ended");
    }
}

}  // namespace
}  // namespace rooms
