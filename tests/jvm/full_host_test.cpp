/*
 * Drives the native entry points and the host calls of libtidemark.so through a real JVM inside
 * the test process. Reports travel from Java into native code, where state changes wait in a queue
 * until run_main_thread_tasks() runs them. Sign-in messages go into the message queue at once.
 * Calls in the other direction pass through the host bridge and are read back as text with
 * take_host_calls(), which returns what was recorded since the last read. Most checks therefore
 * follow one order: report, release the Java references, run the main-thread tasks, then compare
 * globals, save files and recorded calls.
 */
#include "jvm_host.h"

#include "bridge/host_calls.h"
#include "bridge/message_queue.h"
#include "bridge/promotion_entry_points.h"
#include "bridge/remote_hosts.h"
#include "engine/core/main_thread.h"
#include "engine/host/host_bridge.h"
#include "engine/services/http.h"
#include "more/more_manager.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <dlfcn.h>

#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses plain symbol look-up and no fixture, so a renamed or hidden symbol shows up here by name
// instead of as a failed call in a later test.
TEST(JvmLibrary, ExportsEveryEntryPointUnderItsJavaName)
{
    // The Java_ names follow the JNI pattern of package, class and method joined by underscores,
    // so moving or renaming the Java class changes them. SDL_main is looked up by name as well, in
    // the game host's helper.
    const char* names[] = {
        "JNI_OnLoad",
        "SDL_main",
        "Java_com_quenlab_tidemark_TidemarkActivity_setCountryLangVername",
        "Java_com_quenlab_tidemark_TidemarkActivity_setGooPlayMessage",
        "Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdLoaded",
        "Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdUndo",
        "Java_com_quenlab_tidemark_TidemarkActivity_setAchievement",
        "Java_com_quenlab_tidemark_TidemarkActivity_setSavedData",
        "Java_com_quenlab_util_MoreManager_NativeMoreSet",
        "Java_com_quenlab_util_MoreManager_NativeInstallPackage",
    };
    // RTLD_NOLOAD gives a handle only if the library is already in the process. Without it dlopen
    // would load the file itself and the check below could not tell that the test runs against
    // other code.
    void* library = dlopen(TIDEMARK_LIBRARY_DIR "/libtidemark.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the test is not using libtidemark.so";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(library, name), nullptr);
    }
    // Gives back only the reference that dlopen added; the library stays loaded for the tests that
    // follow.
    dlclose(library);
}

using JvmEntryTest = JvmHostTest;

// The application object is SDL_main's to make; loading installs the host.
// This host is the activity alone: the load's look-up of every host method
// names the consent classes it lacks, and nothing else.
TEST_F(JvmEntryTest, LoadingInstallsTheJniHostWithoutComplaint)
{
    // A call that arrives in the Java log shows that a working bridge is in place without the test
    // installing one.
    doHomepageCall();
    EXPECT_EQ(take_host_calls(), "doHomepageCall\n");
    // logged_lines() covers the whole process, so this exact comparison also fails if a test that
    // ran earlier in the same process logged a line.
    EXPECT_EQ(logged_lines(), (std::vector<std::string>{"warning host class com/quenlab/util/GdprManager not found",
                                                         "warning host class com/quenlab/util/AgreeManager not found"}))
        << "every native method registered and every activity method found";
}

// The JVM runs the load hook again when a library that depends on this one
// is loaded; a host call in flight must keep its bridge.
TEST_F(JvmEntryTest, LoadingTwiceKeepsTheBridgeAndTheEntryPoints)
{
    void* library = dlopen(TIDEMARK_LIBRARY_DIR "/libtidemark.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto onLoad = reinterpret_cast<jint (*)(JavaVM*, void*)>(dlsym(library, "JNI_OnLoad"));
    ASSERT_NE(onLoad, nullptr);
    // Only the address is kept, to show later that the second load did not replace the object.
    const engine::HostBridge* pBridge = &engine::host_bridge();
    // Keeps host calls running on another thread while the load hook runs below, so that a bridge
    // swapped or destroyed by the hook would be hit in use.
    std::thread caller([] {
        for (int i = 0; i < 50; ++i)
            doHelp();
    });
    EXPECT_EQ(onLoad(jvm(), nullptr), JNI_VERSION_1_6);
    // The caller must be finished before the log is emptied below, or a late doHelp line would end
    // up in the final comparison.
    caller.join();
    dlclose(library);

    EXPECT_EQ(&engine::host_bridge(), pBridge);
    // Throws away the doHelp lines of the thread, so that the last check sees the toast alone.
    take_host_calls();
    call_entry("setRewardAdUndo", "(I)V", 2);
    run_main_thread_tasks();
    // The undo count starts at 3 and the reward adds 2. A reward applied twice, as by doubly
    // registered entry points, would give 7.
    EXPECT_EQ(ex_nUndoItem, 5);
    EXPECT_EQ(take_host_calls(), "doToastMessage 2 Reward\n");
}

// Arrays are measured before they are copied: however long, a block that is
// not the 20 bytes changes nothing, and a text too long for its buffer counts
// as empty.
TEST_F(JvmEntryTest, HugeArraysAreRefusedAsTooLong)
{
    JNIEnv* env = jvm_env();
    // 1 << 20 is 1,048,576 bytes, far beyond the 20 of a saved block, the 6 of a message and the
    // short text buffers.
    const std::string huge(1 << 20, '\1');
    const Bytes statistics = file_bytes(GAME_INFO_FILE_NAME);
    // Starts from a value other than 1, so that the fallback to 1 for an empty language code can
    // be seen.
    ex_cLanguage = 2;
    const jbyteArray block = java_bytes(huge);
    call_entry("setSavedData", "(IIIII[B)V", 8, 6, 2, 30, 9, block);
    call_entry("setGooPlayMessage", "([B)V", block);
    call_entry("setCountryLangVername", "([B[B[B)V", block, block, block);
    // The reference goes before the main-thread tasks run, so a queued task has to work on its own
    // copy and not on the Java array.
    env->DeleteLocalRef(block);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nPlayer1Win, 0);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), statistics);
    EXPECT_EQ(getCommonMsgCnt(), 0);
    EXPECT_EQ(ex_cLanguage, 1) << "the language code read as empty";
    // An empty country leaves the flag as it was, which is the empty text here.
    EXPECT_STREQ(ex_szPlayer1Flag, "");
}

// However many host threads report at once, the queue for the main thread
// stays bounded: past its limit reports are refused, with one warning.
TEST_F(JvmEntryTest, AFullQueueRefusesReportsAndSaysSoOnce)
{
    // The log is shared by the whole process, so the test counts from here and not from zero.
    const std::size_t linesBefore = logged_lines().size();
    // Nothing runs the tasks in between, so these reports fill the queue exactly to its limit and
    // the next one is the first to be refused.
    for (std::size_t i = 0; i < engine::kMaxPendingMainThreadTasks; ++i)
        call_entry("setRewardAdLoaded", "()V");
    call_entry("setRewardAdUndo", "(I)V", 5);
    // Refused as well, but without a line of its own: the single warning below names only
    // setRewardAdUndo, the first report turned away.
    call_entry("setAchievement", "(I)V", 3);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(ex_cAchieve[3], 0);
    const std::vector<std::string> lines = logged_lines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back(), "warning main thread is not keeping up: setRewardAdUndo refused");

    call_entry("setRewardAdUndo", "(I)V", 2);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nUndoItem, 5) << "reports are taken again once the main thread caught up";
}

// Sets up recognisable state, makes the host calls one after another and compares the whole log,
// so a missing, doubled or reordered call fails as surely as a wrong argument.
TEST_F(JvmEntryTest, EveryHostCallReachesItsJavaMethod)
{
    // The values all differ, so two swapped arguments would change the expected text.
    ex_cLanguage = 7;
    ex_cAiLevel = 4;
    ex_nPlayer1Win = 11;
    ex_nPlayer1Lose = 22;
    ex_nPlayer1Draw = 33;
    ex_nAIScore = 44;
    ex_nUndoItem = 55;
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 5;
    ex_cGameInfo[GAME_INFO_RESULT_BYTE] = 121;
    ex_cInfo[INFO_REVIEW_BYTE] = 10;
    ex_cAchieve[12] = 1;
    // The 20 bytes of the saved block in hex: six of game info, where 5 is 05 and 121 is 79, then
    // the review byte 10 as 0a, then 13 achievements with only the last one set.
    const std::string block = "057900000000" "0a" "00000000000000000000000001";
    const std::string counters = " 11 22 33 44 55 ";

    // std::function lets the plain functions stand in one table with the lambdas that supply a
    // text. The order must match the expected log below.
    const std::function<void()> calls[] = {
        [] { doGameCall("com.quenlab.tidemark"); }, doHomepageCall, doFacebookQuenlab, doYoutubeQuenlab, doEtcLink,
        doHelp, doWikipedia, doMultiLogin, doMultiLogout, doLeaderboards, doAchievement, dofirstAi, dofirstMulti,
        dofirstGibo, doAiSavedData, doWinSavedData, doLoseSavedData, doBannerAdOn, doMiddleAdOn, doAllAdOff,
        doFullAdOn, doRewardAdOn, doExit, [] { doToastMessage("3 Reward"); },
        [] { doFirebaseAnalytics("Play10,Timestamp,2024"); },
    };
    for (const auto& call : calls)
        call();

    // Only doAiSavedData puts the AI level, 4, before the counters; the win and lose calls start
    // with the counters.
    EXPECT_EQ(take_host_calls(), "doGameCall com.quenlab.tidemark\n"
                                 "doHomepageCall\ndoFacebookQuenlab\ndoYoutubeQuenlab\ndoEtcLink\ndoHelp\n"
                                 "doWikipedia 7\n"
                                 "doMultiLogin\ndoMultiLogout\ndoLeaderboards\ndoAchievement\n"
                                 "dofirstAi\ndofirstMulti\ndofirstGibo\n"
                                 "doAiSavedData 4" + counters + block + "\n"
                                 "doWinSavedData" + counters + block + "\n"
                                 "doLoseSavedData" + counters + block + "\n"
                                 "doBannerAdOn\ndoMiddleAdOn\ndoAllAdOff\ndoFullAdOn\ndoRewardAdOn\ndoExit\n"
                                 "doToastMessage 3 Reward\n"
                                 "doFirebaseAnalytics Play10,Timestamp,2024\n");
}

// The emoji takes four bytes in UTF-8 but a surrogate pair in Java, and JNI's own modified UTF-8
// writes it differently, so plain UTF-8 cannot simply be handed to NewStringUTF.
TEST_F(JvmEntryTest, TextCrossesIntactIncludingCharactersBeyondTheBasicPlane)
{
    doToastMessage("네트워크 ≠ réseau 🎉");
    // C3 opens a two-byte sequence, but the bracket cannot continue it. The lone byte becomes
    // U+FFFD, which is EF BF BD, and the bracket survives.
    doToastMessage("broken \xC3( text");
    EXPECT_EQ(take_host_calls(), "doToastMessage 네트워크 ≠ réseau 🎉\ndoToastMessage broken \xEF\xBF\xBD( text\n");
}

// A refusal has to return nullopt and also leave the thread usable: failed JNI look-ups raise a
// Java exception, and while one is pending most further JNI calls are not allowed.
TEST_F(JvmEntryTest, MalformedHostCallsAreRefusedWithoutCallingJava)
{
    using engine::HostValue;
    const std::vector<HostValue> text = {std::string("x")};
    const std::vector<HostValue> number = {std::int32_t {3}};
    const std::vector<HostValue> none;
    struct Case {
        const char* what;
        const char* className;
        const char* method;
        const char* signature;
        // Held by reference, so the argument vectors above must live as long as the table.
        const std::vector<HostValue>& args;
    };
    const Case cases[] = {
        {"unknown class", "com/quenlab/tidemark/Missing", "doWikipedia", "(I)V", number},
        {"unknown method", HOST_ACTIVITY_CLASS, "doNothing", "(I)V", number},
        {"wrong signature", HOST_ACTIVITY_CLASS, "doWikipedia", "(Ljava/lang/String;)V", text},
        {"argument of the wrong type", HOST_ACTIVITY_CLASS, "doWikipedia", "(I)V", text},
        {"missing argument", HOST_ACTIVITY_CLASS, "doWikipedia", "(I)V", none},
        {"unsupported type", HOST_ACTIVITY_CLASS, "doWikipedia", "(J)V", number},
        {"damaged signature", HOST_ACTIVITY_CLASS, "doWikipedia", "(I", number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::host_bridge().call_static(c.className, c.method, c.signature, c.args), std::nullopt);
    }
    // A valid call on the same thread after the refusals. Its line being the only one in the log
    // also shows that none of the cases reached Java.
    doWikipedia();
    EXPECT_EQ(take_host_calls(), "doWikipedia 1\n") << "a refused call left the JVM upset";
}

// JNI requires a thread that was attached to detach before it ends, so the call must undo the
// attachment it made.
TEST_F(JvmEntryTest, AThreadTheJvmDoesNotKnowIsAttachedForTheCall)
{
    std::thread([] {
        doHelp();
        void* env = nullptr;
        // Asked from inside the thread, since GetEnv reports on the calling thread only.
        EXPECT_EQ(jvm()->GetEnv(&env, JNI_VERSION_1_6), JNI_EDETACHED) << "left attached";
    }).join();
    EXPECT_EQ(take_host_calls(), "doHelp\n");
}

// The rows run in order on the same globals, so an empty or overlong field shows the value of an
// earlier row: the empty version in row two keeps 1.0.3, and the 12 characters in row four keep
// 1.0.4, while 11 characters still fit.
TEST_F(JvmEntryTest, CountryLanguageAndVersion)
{
    struct Case {
        std::string country, language, version;
        const char* flag;
        int index;
        const char* versionName;
    };
    const Case cases[] = {
        {"KR", "zh_TW", "1.0.3", "KR", 3, "1.0.3"},
        {"CN", "zh_CN", "", "CN", 9, "1.0.3"},
        // A 4-byte country code is too long for its buffer and counts as empty.
        {"BRAZ", "pt_BR", "1.0.4", "CN", 6, "1.0.4"},
        {"", "en_US", "123456789012", "CN", 1, "1.0.4"},
        {"USA", "ko", "12345678901", "USA", 0, "12345678901"},
    };
    JNIEnv* env = jvm_env();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Queues a message anew in each round, so that the empty queue checked at the end is the
        // work of this report.
        setCommonMsg("v\0\0\0\0\0", 6);
        const jbyteArray country = java_bytes(c.country);
        const jbyteArray language = java_bytes(c.language);
        const jbyteArray version = java_bytes(c.version);
        call_entry("setCountryLangVername", "([B[B[B)V", country, language, version);
        env->DeleteLocalRef(country);
        env->DeleteLocalRef(language);
        env->DeleteLocalRef(version);
        run_main_thread_tasks();
        EXPECT_STREQ(ex_szPlayer1Flag, c.flag);
        EXPECT_EQ(ex_cLanguage, c.index);
        EXPECT_STREQ(ex_szVername, c.versionName);
        EXPECT_EQ(getCommonMsgCnt(), 0) << "queued messages survived";
    }
}

// The host may sign in before the main thread has taken the language report.
TEST_F(JvmEntryTest, LanguageReportDropsOnlyTheMessagesQueuedBeforeIt)
{
    JNIEnv* env = jvm_env();
    // Queued before the language report, so this is the message that must go.
    setCommonMsg("v\0\0\0\0\0", 6);
    const jbyteArray country = java_bytes("KR");
    const jbyteArray language = java_bytes("ko_KR");
    const jbyteArray version = java_bytes("1.0.0");
    const jbyteArray signIn = java_bytes(std::string("g\1", 2));
    call_entry("setCountryLangVername", "([B[B[B)V", country, language, version);
    // Enters the queue at once, while the language report still waits for the main thread. The
    // report must therefore drop what was queued when it arrived, not what is there when its task
    // runs.
    call_entry("setGooPlayMessage", "([B)V", signIn);
    for (const jbyteArray array : {country, language, version, signIn})
        env->DeleteLocalRef(array);
    run_main_thread_tasks();

    EXPECT_EQ(ex_cLanguage, 0);
    ASSERT_EQ(getCommonMsgCnt(), 1);
    // Moves the waiting message into ex_cMsg, where its bytes can be read.
    getCommonMsg();
    EXPECT_EQ(ex_cMsg[0], 'g');
    EXPECT_EQ(ex_cMsg[1], 1);
}

// A null array counts as empty: the language falls back from 2 to 1, no message is queued, and the
// restored counters are dropped although the numbers themselves were given.
TEST_F(JvmEntryTest, NullArraysAreSafe)
{
    ex_cLanguage = 2;
    call_entry("setCountryLangVername", "([B[B[B)V", nullptr, nullptr, nullptr);
    call_entry("setGooPlayMessage", "([B)V", nullptr);
    call_entry("setSavedData", "(IIIII[B)V", 1, 2, 3, 4, 5, nullptr);
    run_main_thread_tasks();
    EXPECT_EQ(ex_cLanguage, 1);
    EXPECT_EQ(getCommonMsgCnt(), 0);
    EXPECT_EQ(ex_nPlayer1Win, 0);
}

TEST_F(JvmEntryTest, SignInMessagesGoStraightToTheQueue)
{
    JNIEnv* env = jvm_env();
    // Seven bytes, one more than a message holds, so it is refused whole and not cut short.
    const jbyteArray tooLong = java_bytes(std::string("g\1\2\3\4\5\6", 7));
    const jbyteArray shortMessage = java_bytes(std::string("g\1", 2));
    call_entry("setGooPlayMessage", "([B)V", tooLong);
    call_entry("setGooPlayMessage", "([B)V", shortMessage);
    env->DeleteLocalRef(tooLong);
    env->DeleteLocalRef(shortMessage);

    // No main-thread turn needed: the queue is locked itself.
    ASSERT_EQ(getCommonMsgCnt(), 1);
    getCommonMsg();
    // Compares all six bytes, since a two-byte message must be filled up with zeros and not with
    // remains of an earlier one.
    EXPECT_EQ(std::vector<std::int8_t>(ex_cMsg, ex_cMsg + MESSAGE_SIZE), (std::vector<std::int8_t> {'g', 1, 0, 0, 0, 0}));
}

TEST_F(JvmEntryTest, StateChangesWaitForTheMainThread)
{
    call_entry("setRewardAdLoaded", "()V");
    call_entry("setRewardAdUndo", "(I)V", 3);
    call_entry("setAchievement", "(I)V", 2);
    // The entry points have returned, yet nothing has changed: the reports are still waiting in
    // the queue.
    EXPECT_EQ(ex_cRewardAdLoad, 0);
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(ex_cAchieve[2], 0);

    run_main_thread_tasks();
    EXPECT_EQ(ex_cRewardAdLoad, 1);
    EXPECT_EQ(ex_nUndoItem, 6);
    EXPECT_TRUE(ex_bRewardAdUndo);
    EXPECT_EQ(ex_cAchieve[2], 1);
    // The undo count is the little-endian number at offset 4, here 3 + 3 = 6. Reading the file
    // shows that the task saved the state as well as changing it.
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 0, 6, 0, 0, 0, 0}));
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), (Bytes {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(take_host_calls(), "doToastMessage 3 Reward\n");
}

// Achievements are numbered 0 to 12, so 13 and -1 lie just outside on either side. A reward of 0
// must not even show a toast.
TEST_F(JvmEntryTest, RewardOfNothingAndUnknownAchievementsChangeNothing)
{
    const Bytes info = file_bytes(INFO_FILE_NAME);
    const Bytes achievements = file_bytes(ACHIEVE_FILE_NAME);
    call_entry("setRewardAdUndo", "(I)V", 0);
    call_entry("setAchievement", "(I)V", 13);
    call_entry("setAchievement", "(I)V", -1);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), info);
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), achievements);
    EXPECT_EQ(take_host_calls(), "");
}

TEST_F(JvmEntryTest, RestoredProgressNeedsTheWholeBlock)
{
    JNIEnv* env = jvm_env();
    // The length is given because the block contains zero bytes; without it the text would end at
    // the fifth byte.
    const std::string block("\x04\x01\x01\x02\x00\x03\x0a\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07", 20);
    const Bytes statistics = file_bytes(GAME_INFO_FILE_NAME);

    // One byte short, so the counters passed beside it must be ignored too: a restore happens
    // completely or not at all.
    const jbyteArray shortBlock = java_bytes(block.substr(0, 19));
    call_entry("setSavedData", "(IIIII[B)V", 8, 6, 2, 30, 9, shortBlock);
    env->DeleteLocalRef(shortBlock);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nPlayer1Win, 0);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), statistics);

    const jbyteArray wholeBlock = java_bytes(block);
    call_entry("setSavedData", "(IIIII[B)V", 8, 6, 2, 30, 9, wholeBlock);
    env->DeleteLocalRef(wholeBlock);
    run_main_thread_tasks();
    EXPECT_EQ(ex_nPlayer1Win, 8);
    EXPECT_EQ(ex_nUndoItem, 9);
    // The seventh byte of the block, 10, lands at offset 3, and the last number of the report, 9,
    // becomes the undo count at offset 4.
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 10, 9, 0, 0, 0, 0}));
    // Three four-byte counters, the first six bytes of the block, then 30 as a four-byte number
    // make 22 bytes. The second and third counters are stored in the opposite order to the
    // arguments, 2 before 6.
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME),
              (Bytes {8, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 4, 1, 1, 2, 0, 3, 30, 0, 0, 0}));
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), (Bytes {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
}

}  // namespace

namespace {

constexpr const char* MORE_CLASS = "com/quenlab/util/MoreManager";
// Five strings and two ints, in the order in which more_set() passes them. The arguments go
// through a variadic call, so the compiler cannot catch a mismatch.
constexpr const char* MORE_SET_SIGNATURE =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II)V";

// The cross-promotion class's entry points, with a recording HTTP in place
// of the network and a content host set.
class JvmMoreTest : public JvmHostTest {
protected:
    void SetUp() override
    {
        JvmHostTest::SetUp();
        auto http = std::make_unique<engine::FakeHttp>();
        // Taken before ownership moves to the engine, because the unique_ptr is empty afterwards.
        m_pHttp = http.get();
        m_pPreviousHttp = engine::set_http(std::move(http));
        setRemoteHosts({"cdn.test", "", ""});
        MoreManager::closeInstance();
        // The game's application object does this as the library loads; the
        // counting stand-in of this program does not.
        MoreManager::connect_host_entry_points();
    }
    void TearDown() override
    {
        // Closes the instance while the fake HTTP is still installed, so that it does not meet the
        // real one on its way out.
        MoreManager::closeInstance();
        setPromotionHandlers({}, {});
        setRemoteHosts({});
        // Puts the earlier HTTP back. The fake is no longer owned by the engine after this, so
        // m_pHttp must not be used any more.
        engine::set_http(std::move(m_pPreviousHttp));
        JvmHostTest::TearDown();
    }

    // NativeMoreSet with these texts (null for a missing one).
    void more_set(const char* idKind, const char* imgType, const char* country, const char* package,
                  const char* extra, int screen, int noAuto)
    {
        JNIEnv* env = jvm_env();
        jstring texts[] = {idKind ? java_text(idKind) : nullptr, imgType ? java_text(imgType) : nullptr,
                           country ? java_text(country) : nullptr, package ? java_text(package) : nullptr,
                           extra ? java_text(extra) : nullptr};
        call_class_entry(MORE_CLASS, "NativeMoreSet", MORE_SET_SIGNATURE, texts[0], texts[1], texts[2], texts[3],
                         texts[4], screen, noAuto);
        for (const jstring text : texts) {
            if (text)
                env->DeleteLocalRef(text);
        }
        // Runs after the strings are released, so the entry point must have copied the texts
        // before it returned.
        run_main_thread_tasks();
    }

    // Borrowed from the engine, which owns the fake between SetUp and TearDown.
    engine::FakeHttp* m_pHttp = nullptr;

private:
    std::unique_ptr<engine::Http> m_pPreviousHttp;
};

// The id kind and image type must be known ones, and the package and extra must be present; only
// the country may be missing, as the second row shows. A refused report sends no request.
TEST_F(JvmMoreTest, ACompleteReportStartsTheCatalogue)
{
    struct Case {
        const char* what;
        const char* idKind;
        const char* imgType;
        const char* country;
        const char* package;
        const char* extra;
        int screen;
        bool bStarted;
    };
    const Case cases[] = {
        {"by package, webp, rows", "AOS_PACKAGE", "webp", "KR", "com.quenlab.tidemark", "x", 0, true},
        {"by store id, png, columns", "iOS_APPID", "png", nullptr, "1234567", "x", 2, true},
        {"an unknown id kind", "PACKAGE", "png", "KR", "com.quenlab.tidemark", "x", 0, false},
        {"an unknown image type", "AOS_PACKAGE", "gif", "KR", "com.quenlab.tidemark", "x", 0, false},
        {"no package", "AOS_PACKAGE", "png", "KR", nullptr, "x", 0, false},
        {"no extra", "AOS_PACKAGE", "png", "KR", "com.quenlab.tidemark", nullptr, 0, false},
        {"nothing at all", nullptr, nullptr, nullptr, nullptr, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests pile up over the rows, so each row checks only the difference it made.
        const std::size_t before = m_pHttp->requests().size();
        more_set(c.idKind, c.imgType, c.country, c.package, c.extra, c.screen, 0);
        ASSERT_EQ(m_pHttp->requests().size() - before, c.bStarted ? 1u : 0u);
        if (c.bStarted) {
            EXPECT_EQ(m_pHttp->requests().back(), "https://cdn.test/moregame/main.json");
            // Any screen value other than 0 is expected to mean columns, hence 2 in the second
            // row.
            EXPECT_EQ(MoreManager::getInstance()->screen(), c.screen ? MoreManager::SCREEN_COLUMN : MoreManager::SCREEN_ROW);
        }
        run_main_thread_tasks();
    }
}

// Each report adds one name, in order of arrival. The null comes last and must leave the two
// earlier names alone without adding an empty one.
TEST_F(JvmMoreTest, InstalledPackagesAddUpAndNullIsIgnored)
{
    JNIEnv* env = jvm_env();
    for (const char* package : {"com.quenlab.baduk", "com.quenlab.janggi"}) {
        const jstring text = java_text(package);
        call_class_entry(MORE_CLASS, "NativeInstallPackage", "(Ljava/lang/String;)V", text);
        env->DeleteLocalRef(text);
    }
    call_class_entry(MORE_CLASS, "NativeInstallPackage", "(Ljava/lang/String;)V", nullptr);
    run_main_thread_tasks();
    EXPECT_EQ(MoreManager::getInstance()->installed_packages(),
              (std::vector<std::string>{"com.quenlab.baduk", "com.quenlab.janggi"}));
}

}  // namespace
