/*
 * Calls the entry points of the phone's host by name with text arguments, as a script does, and
 * checks the effect on globals, the message queue, the recorded host calls or the registered
 * handlers. An empty result means success; otherwise it is an unknown-name or usage message. The
 * state touched is global, so a test sets the values it compares beforehand, and the fixture
 * supplies a scratch save directory, a recording bridge and an empty queue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge/message_queue.h"
#include "bridge/promotion_entry_points.h"
#include "engine/host/recording_host_bridge.h"
#include "host_entry_points.h"
#include "service_test_support.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

using tidemark::call_host_entry_point;

class HostEntryPointsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saves written by an entry point land in the scratch directory.
        setSaveDirectory(scratch.path());
        auto recording = std::make_unique<engine::RecordingHostBridge>();
        recording->provide_every_method();
        // Taken before ownership moves to the engine; not to be used after TearDown removes the
        // bridge.
        host = recording.get();
        engine::set_host_bridge(std::move(recording));
        clearCommonMsg();
    }
    void TearDown() override
    {
        engine::set_host_bridge(nullptr);
        clearCommonMsg();
    }

    test_support::ScratchDirectory scratch;
    engine::RecordingHostBridge* host = nullptr;
};

TEST_F(HostEntryPointsTest, ReachTheCoreWithScriptArguments)
{
    ex_nUndoItem = 2;
    EXPECT_EQ(call_host_entry_point("setRewardAdUndo", {"3"}), "");
    // The count is added to the stock, 2 + 3 = 5, while the toast below names only the 3 that were
    // given.
    EXPECT_EQ(ex_nUndoItem, 5);
    ASSERT_EQ(host->calls_of("doToastMessage").size(), 1u);
    EXPECT_EQ(host->calls_of("doToastMessage")[0].args, std::vector<engine::HostValue>{std::string("3 Reward")});

    ex_cRewardAdLoad = 0;
    EXPECT_EQ(call_host_entry_point("setRewardAdLoaded", {}), "");
    EXPECT_EQ(ex_cRewardAdLoad, 1);

    EXPECT_EQ(call_host_entry_point("setCountryLangVername", {"JP", "ja_JP", "1.0.0"}), "");
    // The language index comes from the second argument and the player's flag from the first, the
    // country code.
    EXPECT_EQ(ex_cLanguage, 2);
    EXPECT_STREQ(ex_szPlayer1Flag, "JP");

    // The text is hex, two digits a byte: "67" becomes the message kind and "01" the signed-in
    // state, which arrive as ex_cMsg[0] and ex_cMsg[1].
    EXPECT_EQ(call_host_entry_point("setGooPlayMessage", {"6701"}), "");
    ASSERT_EQ(getCommonMsgCnt(), 1);
    getCommonMsg();
    EXPECT_EQ(ex_cMsg[0], MSG_SIGN_IN);
    EXPECT_EQ(ex_cMsg[1], 1);

    ex_cAchieve[4] = 0;
    EXPECT_EQ(call_host_entry_point("setAchievement", {"4"}), "");
    EXPECT_NE(ex_cAchieve[4], 0);
}

TEST_F(HostEntryPointsTest, RestoresSavedDataFromAHexBlock)
{
    // Six bytes written out plus 28 zero digits make 40 digits, a block of 20 bytes.
    const std::string block = "0c0102030405" + std::string(28, '0');
    EXPECT_EQ(call_host_entry_point("setSavedData", {"10", "4", "2", "900", "7", block}), "");
    EXPECT_EQ(ex_nPlayer1Win, 10);
    EXPECT_EQ(ex_nPlayer1Lose, 4);
    EXPECT_EQ(ex_nPlayer1Draw, 2);
    EXPECT_EQ(ex_nUndoItem, 7);
}

TEST_F(HostEntryPointsTest, CrossPromotionReportsReachTheirHandlers)
{
    std::vector<MoreSetReport> reports;
    std::vector<std::string> installed;
    setPromotionHandlers([&reports](const MoreSetReport& report) { reports.push_back(report); },
                         [&installed](const std::string& package) { installed.push_back(package); });
    // The last two texts arrive in the report as the integers screen and noAuto.
    EXPECT_EQ(call_host_entry_point("NativeMoreSet", {"iOS_APPID", "webp", "DE", "com.quenlab.tidemark", "x", "1", "1"}),
              "");
    EXPECT_EQ(call_host_entry_point("NativeInstallPackage", {"com.quenlab.baduk"}), "");
    // The handlers refer to the local vectors, so they are taken out before those go out of scope.
    setPromotionHandlers({}, {});

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].idKind, "iOS_APPID");
    EXPECT_EQ(reports[0].imgType, "webp");
    EXPECT_EQ(reports[0].country, "DE");
    EXPECT_EQ(reports[0].package, "com.quenlab.tidemark");
    EXPECT_EQ(reports[0].screen, 1);
    EXPECT_EQ(reports[0].noAuto, 1);
    EXPECT_EQ(installed, std::vector<std::string>{"com.quenlab.baduk"});
}

TEST_F(HostEntryPointsTest, RefusesNamesAndArgumentsItCannotUse)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    // The cases cover a misspelt name, too few or too many arguments, text where a number belongs,
    // and hex with an odd number of digits ("671") or with other letters ("zz01"). Every usage
    // message names the arguments in the order they are expected.
    const Case cases[] = {
        {"setRewardAdUnd", {"3"}, "unknown host entry point 'setRewardAdUnd'"},
        {"setRewardAdUndo", {}, "usage: host setRewardAdUndo COUNT"},
        {"setRewardAdUndo", {"three"}, "usage: host setRewardAdUndo COUNT"},
        {"setRewardAdUndo", {"3", "4"}, "usage: host setRewardAdUndo COUNT"},
        {"setRewardAdLoaded", {"1"}, "usage: host setRewardAdLoaded"},
        {"setGooPlayMessage", {"671"}, "usage: host setGooPlayMessage HEXBYTES"},
        {"setGooPlayMessage", {"zz01"}, "usage: host setGooPlayMessage HEXBYTES"},
        {"setCountryLangVername", {"KR", "ko"}, "usage: host setCountryLangVername COUNTRY LANGUAGE VERSION"},
        {"setSavedData", {"1", "2", "3", "4", "x", "00"}, "usage: host setSavedData WINS LOSSES DRAWS SCORE UNDO HEXBLOCK"},
        {"NativeMoreSet", {"AOS_PACKAGE", "png", "KR", "com.quenlab.tidemark", "x", "one", "0"},
         "usage: host NativeMoreSet IDKIND IMGTYPE COUNTRY PACKAGE EXTRA SCREEN NOAUTO"},
        {"NativeInstallPackage", {}, "usage: host NativeInstallPackage PACKAGE"},
    };
    // A known value, so that the check after the loop shows that refused calls, even {"3", "4"}
    // with its usable first number, leave the stock alone.
    ex_nUndoItem = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call_host_entry_point(c.name, c.args), c.error);
    }
    EXPECT_EQ(ex_nUndoItem, 2);
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

}  // namespace
