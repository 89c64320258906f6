// A lobby full of waiting rooms with many listed properties, and players
// joining at random over and over: a join looks at a bounded number of
// rooms however big the lobby, and two players who look for each other by
// class still meet. The same over the memory store and over Redis.
#include "room_test_support.h"
#include "rooms/room_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rooms::testing {
namespace {

constexpr int kWaitingRooms = 600;     // well over a search's reach
constexpr int kListedProperties = 32;  // as many as a room may list
constexpr int kJoinRounds = 4;
constexpr int kJoiners = 20;
constexpr int kRealClass = 7;          // no waiting room has it

// Every listed property set, none of them class kRealClass.
RoomOptions crowded_room(int index)
{
    RoomOptions options = class_room(index % kRealClass);
    for (int i = 0; i < kListedProperties; ++i) {
        const std::string name = "C" + std::to_string(i);
        options.customProperties[name] = i == 0 ? index % kRealClass : index + i;
        if (i > 0)
            options.listedProperties.push_back(name);
    }
    return options;
}

class JoinCost : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (std::string(GetParam()) == "memory") {
            m_pService = std::make_unique<MemoryService>(Service::LogLine{}, counting_draws());
            return;
        }
        if (!test_support::ScratchRedis::installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
        shared_redis().flush();
        m_pService = redis_front_end(shared_redis().endpoint());
    }

    TestPlayer& connected_player()
    {
        TestPlayer& player = *m_vPlayers.emplace_back(std::make_unique<TestPlayer>(make_in_process_connector(*m_pService)));
        EXPECT_TRUE(connect(player));
        return player;
    }

    // Services every player until `done` holds.
    bool pump_all(const std::function<bool()>& done)
    {
        return pump_until({}, [&] {
            for (auto& player : m_vPlayers)
                player->m_Client.service();
            return done();
        }, 20s);
    }

    std::unique_ptr<SessionService> m_pService;
    std::vector<std::unique_ptr<TestPlayer>> m_vPlayers;  // destroyed before the service
};

TEST_P(JoinCost, AJoinLooksAtABoundedNumberOfRoomsAndRealPlayersStillMeet)
{
    std::vector<TestPlayer*> waiting;
    for (int i = 0; i < kWaitingRooms; ++i) {
        TestPlayer& creator = connected_player();
        ASSERT_TRUE(creator.m_Client.opCreateRoom("", crowded_room(i)));
        waiting.push_back(&creator);
    }
    ASSERT_TRUE(pump_all([&] { return std::all_of(waiting.begin(), waiting.end(), [](TestPlayer* p) { return p->saw("create 0"); }); }));

    // Joins that every waiting room answers, or none: each looks at no more
    // than a search's reach.
    const char* filters[] = {"C1 >= 0", "C1 >= 0 OR C0 = 99", "C0 != 99", "C2 < 0", ""};
    std::vector<TestPlayer*> joiners;
    for (int i = 0; i < kJoiners; ++i)
        joiners.push_back(&connected_player());
    int joins = 0;
    const std::uint64_t visitedBefore = m_pService->rooms_visited();
    for (int round = 0; round < kJoinRounds; ++round) {
        for (std::size_t i = 0; i < joiners.size(); ++i) {
            joiners[i]->clear_log();
            ASSERT_TRUE(joiners[i]->m_Client.opJoinRandomRoom(class_search(filters[(i + round) % std::size(filters)])));
            ++joins;
        }
        ASSERT_TRUE(pump_all([&] {
            return std::all_of(joiners.begin(), joiners.end(), [](TestPlayer* p) { return !p->lines_starting("join random").empty(); });
        }));
        for (TestPlayer* joiner : joiners) {
            if (joiner->m_Client.getIsInRoom()) {
                ASSERT_TRUE(joiner->m_Client.opLeaveRoom());
            }
        }
        ASSERT_TRUE(pump_all([&] { return std::none_of(joiners.begin(), joiners.end(), [](TestPlayer* p) { return p->m_Client.getIsInRoom(); }); }));
    }
    const std::uint64_t visited = m_pService->rooms_visited() - visitedBefore;
    EXPECT_LE(visited, static_cast<std::uint64_t>(joins) * kMaxRoomsVisited);
    EXPECT_GT(visited, 0u);

    // Two real players of one class: the index takes the seeker straight to the one room of that class.
    TestPlayer& host = connected_player();
    TestPlayer& seeker = connected_player();
    ASSERT_TRUE(host.m_Client.opCreateRoom("", class_room(kRealClass)));
    ASSERT_TRUE(pump_all([&] { return host.saw("create 0"); }));
    const std::uint64_t beforeSeeker = m_pService->rooms_visited();
    ASSERT_TRUE(seeker.m_Client.opJoinRandomRoom(class_search("1 <= C0 AND C0 <= 18 AND C0 = " + std::to_string(kRealClass))));
    ASSERT_TRUE(pump_all([&] { return !seeker.lines_starting("join random").empty(); }));
    EXPECT_TRUE(seeker.saw("join random 0"));
    EXPECT_EQ(seeker.m_Client.getCurrentRoom().name, host.m_Client.getCurrentRoom().name);
    EXPECT_EQ(m_pService->rooms_visited() - beforeSeeker, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, JoinCost, ::testing::Values("memory", "redis"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace rooms::testing
