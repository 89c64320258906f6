/*
 * Runs the bridge's outgoing calls against a recording host and checks the Java class, method
 * name, JNI signature and arguments that reach it. HostCallsTest restores the shared globals
 * around each test, because several calls take their arguments from them, and only_call() isolates
 * a single call in the record. SavedDataCallsTest adds known counters and records, so the progress
 * block can be compared byte by byte. The two tests outside the fixtures install bridges of their
 * own and put the previous one back at the end.
 */
#include "recording_host.h"
#include "state_fixture.h"

#include "bridge/host_calls.h"
#include "state/shared_state.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::HostValue;
using Bytes = std::vector<std::uint8_t>;

class HostCallsTest : public testing::Test {
protected:
    void SetUp() override { restoreLoadTimeState(); }
    void TearDown() override { restoreLoadTimeState(); }

    // The one call made by `call`.
    engine::RecordingHostBridge::Call only_call(const std::function<void()>& call)
    {
        // Forgets calls from earlier cases, so the count below concerns this one alone.
        m_host.bridge().clear_calls();
        call();
        const auto& calls = m_host.bridge().calls();
        // An ASSERT cannot be used in a function that returns a value. If nothing was recorded, an
        // empty Call is returned, so the caller's comparisons fail instead of reading the front of
        // an empty list.
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? engine::RecordingHostBridge::Call {} : calls.front();
    }

    RecordingHost m_host;
};

TEST_F(HostCallsTest, EveryCallUsesItsMethodAndSignature)
{
    // doWikipedia passes the current language on, so this 7 must come back as its int argument in
    // the table below.
    ex_cLanguage = 7;
    struct Case {
        const char* method;
        const char* signature;
        std::function<void()> call;
        std::vector<HostValue> args;
    };
    // Signatures are in JNI notation: (I)V takes an int and returns nothing, and
    // (Ljava/lang/String;)V takes a string. Functions without parameters go into the table as they
    // are, while those with an argument are wrapped in a lambda that supplies it.
    const Case cases[] = {
        {"doGameCall", "(Ljava/lang/String;)V", [] { doGameCall("com.quenlab.tidemark"); },
         {std::string("com.quenlab.tidemark")}},
        {"doHomepageCall", "()V", doHomepageCall, {}},
        {"doFacebookQuenlab", "()V", doFacebookQuenlab, {}},
        {"doYoutubeQuenlab", "()V", doYoutubeQuenlab, {}},
        {"doEtcLink", "()V", doEtcLink, {}},
        {"doHelp", "()V", doHelp, {}},
        {"doWikipedia", "(I)V", doWikipedia, {std::int32_t {7}}},
        {"doMultiLogin", "()V", doMultiLogin, {}},
        {"doMultiLogout", "()V", doMultiLogout, {}},
        {"doLeaderboards", "()V", doLeaderboards, {}},
        {"doAchievement", "()V", doAchievement, {}},
        {"dofirstAi", "()V", dofirstAi, {}},
        {"dofirstMulti", "()V", dofirstMulti, {}},
        {"dofirstGibo", "()V", dofirstGibo, {}},
        {"doBannerAdOn", "()V", doBannerAdOn, {}},
        {"doMiddleAdOn", "()V", doMiddleAdOn, {}},
        {"doAllAdOff", "()V", doAllAdOff, {}},
        {"doFullAdOn", "()V", doFullAdOn, {}},
        {"doRewardAdOn", "()V", doRewardAdOn, {}},
        {"doExit", "()V", doExit, {}},
        {"doToastMessage", "(Ljava/lang/String;)V", [] { doToastMessage("3 Reward"); }, {std::string("3 Reward")}},
        {"doFirebaseAnalytics", "(Ljava/lang/String;)V", [] { doFirebaseAnalytics("Play10,Timestamp,x"); },
         {std::string("Play10,Timestamp,x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const auto call = only_call(c.call);
        EXPECT_EQ(call.className, "com/quenlab/tidemark/TidemarkActivity");
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.signature, c.signature);
        EXPECT_EQ(call.args, c.args);
        EXPECT_TRUE(call.found) << "arguments do not fit the signature";
    }
}

TEST(HostMethodCheck, EveryMethodIsLookedUpAtOnceAndTheMissingOnesAreNamed)
{
    auto bridge = std::make_unique<engine::RecordingHostBridge>();
    engine::RecordingHostBridge& host = *bridge;
    auto previous = engine::set_host_bridge(std::move(bridge));
    host.provide_every_method();
    EXPECT_TRUE(checkHostMethods().empty());
    EXPECT_TRUE(host.calls().empty()) << "looked up, never called";

    auto partial = std::make_unique<engine::RecordingHostBridge>();
    partial->provide(HOST_ACTIVITY_CLASS, "doExit", "()V");
    partial->provide(HOST_AGREE_CLASS, "agm_getLanguage", "()Ljava/lang/String;");
    // The bridge handed back here is not kept, so the first one is destroyed and host must not be
    // used from this line on.
    engine::set_host_bridge(std::move(partial));
    const std::vector<std::string> missing = checkHostMethods();
    // An entry is matched as a whole: class with slashes, a dot, the method, a space and the
    // signature. A method listed with another signature would therefore not match.
    const auto lists = [&missing](const std::string& method) {
        return std::ranges::find(missing, method) != missing.end();
    };
    EXPECT_FALSE(lists("com/quenlab/tidemark/TidemarkActivity.doExit ()V"));
    EXPECT_FALSE(lists("com/quenlab/util/AgreeManager.agm_getLanguage ()Ljava/lang/String;"));
    EXPECT_TRUE(lists("com/quenlab/util/GdprManager.gdpr_getCountry ()Ljava/lang/String;"));
    EXPECT_TRUE(lists("com/quenlab/util/AgreeManager.agm_openUrl (Ljava/lang/String;)V"));
    EXPECT_TRUE(lists("com/quenlab/tidemark/TidemarkActivity.doToastMessage (Ljava/lang/String;)V"));
    engine::set_host_bridge(std::move(previous));
}

TEST_F(HostCallsTest, MissingTextIsPassedAsEmpty)
{
    // A null pointer must still give one argument, an empty string, so that the call fits its
    // one-string signature.
    EXPECT_EQ(only_call([] { doGameCall(nullptr); }).args, std::vector<HostValue> {std::string()});
}

class SavedDataCallsTest : public HostCallsTest {
protected:
    void SetUp() override
    {
        // Runs first because it resets the globals that are filled in below.
        HostCallsTest::SetUp();
        // The counters all differ, so two passed in the wrong order show up as a wrong number.
        ex_nPlayer1Win = 11;
        ex_nPlayer1Lose = 22;
        ex_nPlayer1Draw = 33;
        ex_nAIScore = 44;
        ex_nUndoItem = 55;
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 5;
        const std::int8_t results[] = {1, 2, 121, 3, 122};
        std::copy(std::begin(results), std::end(results), ex_cGameInfo + GAME_INFO_RESULT_BYTE);
        ex_cInfo[INFO_REVIEW_BYTE] = 10;
        for (int i = 0; i < ACHIEVE_RECORD_SIZE; ++i)
            ex_cAchieve[i] = static_cast<std::int8_t>(i + 100);
    }

    // Twenty bytes: the class 5, the five results 1, 2, 121, 3 and 122, the review byte 10, then
    // the thirteen achievement bytes 100 to 112.
    const Bytes m_block = {5, 1, 2, 121, 3, 122, 10, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
};

TEST_F(SavedDataCallsTest, ProgressBlockLayout)
{
    EXPECT_EQ(makeProgressBlock(), m_block);
}

TEST_F(SavedDataCallsTest, OnlineResultsPassCountersInHostOrder)
{
    const std::vector<HostValue> expected = {std::int32_t {11}, std::int32_t {22}, std::int32_t {33},
                                             std::int32_t {44}, std::int32_t {55}, m_block};
    const std::pair<const char*, std::function<void()>> calls[] = {{"doWinSavedData", doWinSavedData},
                                                                   {"doLoseSavedData", doLoseSavedData}};
    for (const auto& [method, call] : calls) {
        SCOPED_TRACE(method);
        const auto made = only_call(call);
        EXPECT_EQ(made.method, method);
        EXPECT_EQ(made.signature, "(IIIII[B)V");
        EXPECT_EQ(made.args, expected);
        EXPECT_TRUE(made.found);
    }
}

TEST_F(SavedDataCallsTest, ComputerWinLeadsWithTheWidenedLevel)
{
    // The level is a signed byte, so -1 must reach the host as the int -1 and not as 255. It comes
    // before the five counters, which gives the signature its sixth I.
    ex_cAiLevel = -1;
    const auto made = only_call(doAiSavedData);
    EXPECT_EQ(made.signature, "(IIIIII[B)V");
    EXPECT_EQ(made.args, (std::vector<HostValue> {std::int32_t {-1}, std::int32_t {11}, std::int32_t {22},
                                                  std::int32_t {33}, std::int32_t {44}, std::int32_t {55}, m_block}));
    EXPECT_TRUE(made.found);
}

TEST(HostCallsWithoutHost, RewardAdvertIsUsedUpEvenWhenTheHostLacksTheMethod)
{
    auto bridge = std::make_unique<engine::RecordingHostBridge>();
    // This bridge provides no methods, so the attempt is recorded with found set to false.
    engine::RecordingHostBridge* host = bridge.get();
    auto previous = engine::set_host_bridge(std::move(bridge));
    // Starts as loaded, so that the change to 0 can be seen. The flag must be cleared even though
    // the call finds no method.
    ex_cRewardAdLoad = 1;

    doRewardAdOn();

    EXPECT_EQ(ex_cRewardAdLoad, 0);
    ASSERT_EQ(host->calls().size(), 1u);
    EXPECT_FALSE(host->calls().front().found);
    engine::set_host_bridge(std::move(previous));
}

}  // namespace
