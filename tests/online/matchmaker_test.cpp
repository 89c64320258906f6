// Matchmaking among many searchers at once: each searcher is a real room
// client and the connection manager's matchmaker, stepped pass by pass the
// way the service thread steps it, against the in-process room service.
// Time is the passes' own (50 ms each), so every run is the same run.
#include "online/matchmaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "room_test_support.h"
#include "rooms/connector.h"
#include "rooms/memory_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = Matchmaker::Clock;

// A hundred of these passes make the five seconds allowed below: 100 x 50 ms = 5000 ms.
constexpr auto kPass = 50ms;
// Everybody must be in a game within 5 s of pressing the button.
constexpr int kPassesInFiveSeconds = 100;
constexpr const char* kStorageDown = "room storage unavailable";

// One player pressing ONLINE MATCH: its client, its matchmaker and its
// connection state, wired as the connection manager wires them.
class Searcher : public rooms::Listener {
public:
    // Connecting is left to the constructor body, when the matchmaker and the state used by the
    // callbacks have been built; m_Client is the first member and gets *this before they exist.
    // Setting the state after connect() relies on connectReturn() coming from a later service()
    // call, since an earlier CONNECTED would be overwritten here.
    Searcher(rooms::Service& service, int playerClass)
        : m_Client(*this, rooms::testing::kAppId, rooms::testing::kAppVersion,
                   rooms::make_in_process_connector(service))
    {
        m_Matchmaker.reset(playerClass);
        m_Client.connect("1", "searcher");
        m_cState = ONLINE_STATE_CONNECTING;
    }

    // One loop pass of the service thread at `now`.
    void pass(Clock::time_point now)
    {
        // The time is stored before service() because the callbacks fired there hand m_Now to the
        // matchmaker. The matchmaker's own pass comes last, so it sees the state those callbacks
        // left behind.
        m_Now = now;
        m_Client.service();
        note(m_Matchmaker.pass(m_Client, m_cState, now));
    }

    bool paired() const { return m_Client.getCurrentRoom().players.size() == 2; }
    std::string room() const { return m_Client.getCurrentRoom().name; }
    // Returns 0 when the room carries no class, a value outside the classes 1 to 18 used here.
    int room_class() const
    {
        const rooms::Properties properties = m_Client.getCurrentRoom().properties;
        const auto found = properties.find(MATCH_CLASS_PROPERTY);
        return found == properties.end() ? 0 : found->second;
    }
    bool gave_up() const { return m_bGaveUp; }

    // A failed connect leaves the state at CONNECTING, so such a searcher is never paired and the
    // test runs into its pass limit.
    void connectReturn(int errorCode, const std::string&) override
    {
        if (errorCode == rooms::error::kOk)
            m_cState = ONLINE_STATE_CONNECTED;
    }
    void joinRandomRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        note(m_Matchmaker.onJoinReturn(errorCode, m_cState, m_Now));
    }
    void createRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        note(m_Matchmaker.onCreateReturn(errorCode, m_cState, m_Now));
    }
    // An answer to a combined join-or-create is passed on as the answer to a create.
    void joinRandomOrCreateRoomReturn(int, const rooms::Properties&, int errorCode, const std::string&) override
    {
        note(m_Matchmaker.onCreateReturn(errorCode, m_cState, m_Now));
    }

private:
    // The flag is only ever raised, so a later outcome cannot hide that the search once gave up.
    void note(Matchmaker::Outcome outcome) { m_bGaveUp |= outcome == Matchmaker::Outcome::GaveUp; }

    rooms::Client m_Client;
    Matchmaker m_Matchmaker;
    std::atomic<std::uint8_t> m_cState{ONLINE_STATE_IDLE};
    Clock::time_point m_Now;
    bool m_bGaveUp = false;
};

// Steps every searcher, in `order`, pass after pass until all are paired or
// `limit` passes are over; returns the passes it took.
int run_passes(std::vector<std::unique_ptr<Searcher>>& searchers, const std::vector<std::size_t>& order,
               int limit = kPassesInFiveSeconds)
{
    // Time starts at the clock's zero point and advances before the first pass, so pass 1 happens
    // at 50 ms and pass 100 at 5 s.
    Clock::time_point now{};
    for (int pass = 1; pass <= limit; ++pass) {
        now += kPass;
        for (const std::size_t index : order)
            searchers[index]->pass(now);
        // Checked after the whole round, so all searchers have had the same number of passes when
        // the count is returned.
        if (std::all_of(searchers.begin(), searchers.end(), [](const auto& searcher) { return searcher->paired(); }))
            return pass;
    }
    // One more than the limit means not everybody was paired, which makes a caller's check against
    // the limit fail.
    return limit + 1;
}

std::vector<std::size_t> in_order(std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

// Each room holds exactly two of the searchers.
void expect_in_pairs(const std::vector<std::unique_ptr<Searcher>>& searchers)
{
    // Counts searchers by room name. Twenty paired searchers give ten names with a count of 2; a
    // searcher in a room with somebody else's partner, or in none, shows up as a wrong count or an
    // empty name.
    std::map<std::string, int> members;
    for (const auto& searcher : searchers)
        ++members[searcher->room()];
    for (const auto& [room, count] : members) {
        SCOPED_TRACE(room);
        EXPECT_FALSE(room.empty());
        EXPECT_EQ(count, 2);
    }
}

TEST(SimultaneousSearch, TwoPlayersPressingAtTheSameInstantAlwaysMeet)
{
    constexpr int kRuns = 100;
    // The classes come from one fixed seed and each room service is seeded with its run number, so
    // a failing run can be repeated from the number in its trace.
    std::mt19937 random(2027);
    std::uniform_int_distribution<int> anyClass(1, 18);
    int paired = 0;
    for (int run = 0; run < kRuns; ++run) {
        const int first = anyClass(random);
        const int second = anyClass(random);
        SCOPED_TRACE("run " + std::to_string(run) + ": Classes " + std::to_string(first) + " and " +
                     std::to_string(second));
        rooms::MemoryService service({}, rooms::seeded_random(static_cast<std::uint32_t>(run)));
        std::vector<std::unique_ptr<Searcher>> searchers;
        searchers.push_back(std::make_unique<Searcher>(service, first));
        searchers.push_back(std::make_unique<Searcher>(service, second));
        // Both step in the same pass; which of them the service hears first alternates.
        const std::vector<std::size_t> order = run % 2 == 0 ? std::vector<std::size_t>{0, 1}
                                                            : std::vector<std::size_t>{1, 0};
        const int passes = run_passes(searchers, order);
        EXPECT_LE(passes, kPassesInFiveSeconds);
        if (searchers[0]->paired() && searchers[0]->room() == searchers[1]->room())
            ++paired;
    }
    EXPECT_EQ(paired, kRuns);
}

TEST(SimultaneousSearch, TwentyPlayersOfMixedClassesAreAllPairedWithinFiveSeconds)
{
    // Holds both ends of the ladder, classes that occur several times and some that have only near
    // neighbours, so exact matches and widened searches both occur.
    const int classes[] = {1, 18, 10, 10, 5, 9, 15, 15, 15, 3, 2, 17, 12, 7, 1, 18, 6, 11, 14, 8};
    for (const bool bReversed : {false, true}) {
        SCOPED_TRACE(bReversed ? "heard last to first" : "heard first to last");
        rooms::MemoryService service({}, rooms::seeded_random(7));
        std::vector<std::unique_ptr<Searcher>> searchers;
        for (const int playerClass : classes)
            searchers.push_back(std::make_unique<Searcher>(service, playerClass));
        // Only the stepping order is turned round; the searchers are created, and call connect(),
        // in the same order both times.
        std::vector<std::size_t> order = in_order(searchers.size());
        if (bReversed)
            std::reverse(order.begin(), order.end());
        EXPECT_LE(run_passes(searchers, order), kPassesInFiveSeconds);
        expect_in_pairs(searchers);
    }
}

TEST(SimultaneousSearch, ALoneSearcherWaitsInARoomOfItsOwnClassThatAClassSearchFinds)
{
    rooms::MemoryService service({}, rooms::seeded_random(1));
    std::vector<std::unique_ptr<Searcher>> searchers;
    searchers.push_back(std::make_unique<Searcher>(service, 15));
    // Nobody else is there to join, so all 40 passes (2 s) run and the returned count says
    // nothing.
    run_passes(searchers, {0}, 40);
    EXPECT_EQ(searchers[0]->room_class(), 15) << "the room it made after the whole ladder was searched";

    // The searcher is not stepped any more from here on. Its room stays in the service, and that
    // is enough for the finder's exact class search to succeed.
    rooms::testing::TestPlayer finder(rooms::make_in_process_connector(service));
    ASSERT_TRUE(rooms::testing::connect(finder));
    ASSERT_TRUE(finder.m_Client.opJoinRandomRoom(rooms::testing::class_search("C0 = 15")));
    EXPECT_TRUE(rooms::testing::pump_until({&finder}, [&] { return finder.m_Client.getIsInRoom(); }));
}

// The room service of several front ends with its storage away: every join
// is refused as the Redis store refuses it, until the storage is back.
class StorageOutage final : public rooms::Service {
public:
    explicit StorageOutage(rooms::Service& inner) : m_Inner(inner) {}

    int open_session(rooms::Outlet& outlet) override
    {
        // The outlet is remembered under the session number of the inner service, so a refusal can
        // be delivered to the right client without the inner service taking part.
        const int session = m_Inner.open_session(outlet);
        m_Outlets[session] = &outlet;
        return session;
    }
    bool receive(int session, const rooms::ClientMessage& message) override
    {
        // Only join messages are held back; connecting and all other traffic still reach the inner
        // service during the outage. The refusal repeats the kind of the request, so the client
        // can tell which operation failed.
        const auto* join = std::get_if<rooms::Join>(&message);
        if (!join || !m_bDown)
            return m_Inner.receive(session, message);
        m_Outlets.at(session)->deliver(rooms::JoinResult{join->kind, rooms::error::kConnectFailed, kStorageDown, {}});
        return true;
    }
    void close_session(int session, std::string_view reason) override { m_Inner.close_session(session, reason); }
    std::size_t session_count() const override { return m_Inner.session_count(); }
    std::size_t room_count() const override { return m_Inner.room_count(); }

    bool m_bDown = true;

private:
    // Not owned: the inner service has to outlive this wrapper, which is why the test declares it
    // first.
    rooms::Service& m_Inner;
    std::unordered_map<int, rooms::Outlet*> m_Outlets;
};

TEST(SimultaneousSearch, SearchersMeetOnceTheRoomStorageIsBackAndGiveUpWhenItStaysAway)
{
    struct Case {
        const char* name;
        int downPasses;  // 50 ms each; -1: it never comes back
    };
    // Passes are 50 ms, so 40 of them make 2 s and 400 make 20 s.
    const Case cases[] = {{"back after 2 s", 40}, {"back after 20 s", 400}, {"never back", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rooms::MemoryService memory({}, rooms::seeded_random(3));
        StorageOutage service(memory);
        std::vector<std::unique_ptr<Searcher>> searchers;
        searchers.push_back(std::make_unique<Searcher>(service, 4));
        searchers.push_back(std::make_unique<Searcher>(service, 16));
        Clock::time_point now{};
        int pass = 0;
        // Both must have reached the same end. If one were paired and the other had given up, the
        // loop would run to its limit of 12,000 passes, or 600 s of simulated time, and the checks
        // below would fail.
        const auto done = [&] {
            return (searchers[0]->paired() && searchers[1]->paired()) ||
                   (searchers[0]->gave_up() && searchers[1]->gave_up());
        };
        // Ten minutes of passes at most: a search that hangs fails here.
        for (; pass < 12'000 && !done(); ++pass) {
            // Set before the searchers are stepped: with 40 down passes, passes 0 to 39 are
            // refused and pass 40 is the first that gets through.
            service.m_bDown = c.downPasses < 0 || pass < c.downPasses;
            now += kPass;
            for (auto& searcher : searchers)
                searcher->pass(now);
        }
        if (c.downPasses < 0) {
            EXPECT_TRUE(searchers[0]->gave_up() && searchers[1]->gave_up());
            // After the loop, pass is the number of passes run, so giving up has to fall between
            // 400 and 800 of them. The lower bound fits the case above, where searchers must still
            // be trying when the storage returns after 20 s.
            EXPECT_GE(pass * kPass, 20s) << "retried for a while first";
            EXPECT_LE(pass * kPass, 40s) << "then told the player";
            EXPECT_EQ(memory.room_count(), 0u);
        } else {
            EXPECT_TRUE(searchers[0]->paired());
            EXPECT_EQ(searchers[0]->room(), searchers[1]->room());
            // Counts from the first pass with storage, which leaves 200 passes for both to retry
            // and meet.
            EXPECT_LE((pass - c.downPasses) * kPass, 10s) << "found soon after the storage returned";
        }
    }
}

}  // namespace
