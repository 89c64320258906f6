/*
 * Runs the native library against an activity class that lacks one method the library registers
 * and one it calls. The tests read what is left behind: the log lines, the host's own record of
 * calls, or the game state and the save file. After a native entry they run the main-thread tasks
 * before looking at the state.
 */
#include "jvm_host.h"

#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;

// This host class has no doToastMessage and does not declare setAchievement.
using LackingHostTest = JvmHostTest;

// The load also looks up every host method at once: the missing one, and
// the consent classes this host does not have, are reported there.
TEST_F(LackingHostTest, ANativeMethodTheClassLacksIsReportedAtLoad)
{
    // The whole log is compared, so the order of the lines counts and an extra line fails the test
    // too.
    const std::vector<std::string> expected = {
        "warning cannot register native com/quenlab/tidemark/TidemarkActivity.setAchievement (I)V",
        "warning host method com/quenlab/tidemark/TidemarkActivity.doToastMessage (Ljava/lang/String;)V not found",
        "warning host class com/quenlab/util/GdprManager not found",
        "warning host class com/quenlab/util/AgreeManager not found"};
    EXPECT_EQ(logged_lines(), expected);
    call_entry("setRewardAdUndo", "(I)V", 1);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nUndoItem, 4) << "the other native methods were registered all the same";
}

TEST_F(LackingHostTest, AMissingHostMethodIsLoggedOnce)
{
    doToastMessage("one");
    doToastMessage("two");
    const std::vector<std::string> lines = logged_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "warning host method com/quenlab/tidemark/TidemarkActivity.doToastMessage "
                         "(Ljava/lang/String;)V not found"),
              1);
}

TEST_F(LackingHostTest, MissingMethodLeavesItsCallWithoutEffect)
{
    doExit();
    // Taking the calls also empties the record, so the next check sees a single doExit.
    EXPECT_EQ(take_host_calls(), "doExit\n");
    doToastMessage("hello");
    doExit();
    EXPECT_EQ(take_host_calls(), "doExit\n") << "a failed lookup upset the calls after it";
}

TEST_F(LackingHostTest, RewardIsGrantedWithoutItsToast)
{
    call_entry("setRewardAdUndo", "(I)V", 2);
    run_main_thread_tasks();
    // The 2 granted must reach memory and the info file although the toast cannot be shown.
    EXPECT_EQ(ex_nUndoItem, 5);
    EXPECT_TRUE(ex_bRewardAdUndo);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 0, 5, 0, 0, 0, 0}));
    doHelp();
    EXPECT_EQ(take_host_calls(), "doHelp\n");
}

}  // namespace
