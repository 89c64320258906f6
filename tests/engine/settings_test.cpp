/*
 * Exercises the key-value settings store through a JSON file in a scratch directory. A test sets
 * values, calls flush and then builds a second store on the same path, so what the second one
 * reads can only have come from the disk. Other tests put damaged contents into the file or make
 * the write fail, and the last two cover a store without a path and the process-wide instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "service_test_support.h"

namespace {

using engine_test::FileSizeLimit;
using test_support::ScratchDirectory;

class SettingsFile : public testing::Test {
protected:
    std::string path() const { return scratch.file("settings.json"); }
    // A store as a new run of the program finds it.
    engine::Settings restart() const { return engine::Settings(path()); }

    // GoogleTest builds a new fixture object for each test, so files from one test are not seen by
    // the next, while restart() finds what the same test flushed earlier.
    ScratchDirectory scratch;
};

TEST_F(SettingsFile, AbsentKeysGiveTheDefaults)
{
    const engine::Settings store = restart();
    // The defaults are deliberately not all false or 0: true here and 7 below would expose a
    // getter that ignores its second argument.
    EXPECT_TRUE(store.get_bool("GDPR_CHECK_ON", true));
    EXPECT_FALSE(store.get_bool("GDPR_AGREE", false));
    EXPECT_EQ(store.get_int("POLICY_VER", 0), 0);
    EXPECT_EQ(store.get_int("CDN_CHKDAY", 7), 7);
    EXPECT_EQ(store.get_string("GDPR_COUNTRY", ""), "");
    EXPECT_EQ(store.get_string("AGREE_SAVETIME", "never"), "never");
}

TEST_F(SettingsFile, FlushedValuesSurviveARestart)
{
    engine::Settings store = restart();
    store.set_string("GDPR_COUNTRY", "KR");
    store.set_bool("GDPR_AGREE", true);
    store.set_bool("GDPR_CHECK_ON", false);
    store.set_int("POLICY_VER", 20220101);
    store.set_int("NEGATIVE", -5);
    store.set_string("AGREE_SAVETIME", "1700000000");
    ASSERT_TRUE(store.flush());

    const engine::Settings again = restart();
    // The defaults passed here differ from the stored values, so a key lost on the way to the disk
    // cannot pass by falling back.
    EXPECT_EQ(again.get_string("GDPR_COUNTRY", ""), "KR");
    EXPECT_TRUE(again.get_bool("GDPR_AGREE", false));
    EXPECT_FALSE(again.get_bool("GDPR_CHECK_ON", true));
    EXPECT_EQ(again.get_int("POLICY_VER", 0), 20220101);
    EXPECT_EQ(again.get_int("NEGATIVE", 0), -5);
    EXPECT_EQ(again.get_string("AGREE_SAVETIME", ""), "1700000000");
}

TEST_F(SettingsFile, WritesAreSeenAtOnceButKeptOnlyByFlush)
{
    engine::Settings store = restart();
    store.set_int("POLICY_VER", 1);
    ASSERT_TRUE(store.flush());
    // From here POLICY_VER is 2 in memory and 1 on disk, and CDN_CHKDAY exists in memory only, so
    // a restart must read 1 and the default 7.
    store.set_int("POLICY_VER", 2);
    store.set_int("CDN_CHKDAY", 3);

    EXPECT_EQ(store.get_int("POLICY_VER", 0), 2);
    const engine::Settings again = restart();
    EXPECT_EQ(again.get_int("POLICY_VER", 0), 1);
    EXPECT_EQ(again.get_int("CDN_CHKDAY", 7), 7);
}

TEST_F(SettingsFile, AKeyReadAsAnotherTypeGivesTheDefault)
{
    engine::Settings store = restart();
    store.set_int("POLICY_VER", 1);
    store.set_string("GDPR_COUNTRY", "1");
    store.set_bool("GDPR_AGREE", true);
    ASSERT_TRUE(store.flush());

    const engine::Settings again = restart();
    // Nothing is converted between types: the number 1 is not true, the text "1" is not a number,
    // and true is neither text nor 1.
    EXPECT_FALSE(again.get_bool("POLICY_VER", false));
    EXPECT_EQ(again.get_int("GDPR_COUNTRY", 9), 9);
    EXPECT_EQ(again.get_string("GDPR_AGREE", "d"), "d");
    EXPECT_EQ(again.get_int("GDPR_AGREE", 9), 9);
}

TEST_F(SettingsFile, ADamagedFileReadsAsEmptyAndCanBeRewritten)
{
    const std::string damaged[] = {
        "",
        "not json at all",
        "{\"GDPR_AGREE\": tru",
        "[true, 1, \"KR\"]",
        "\"GDPR_AGREE\"",
        std::string("\x00\xff\xfe{", 4),
        // Deeper than the JSON reader goes: it throws rather than fails.
        std::string(5000, '[') + std::string(5000, ']'),
        "{\"GDPR_AGREE\": " + std::string(5000, '[') + "true" + std::string(5000, ']') + "}",
        // Values of types the store never writes are dropped.
        "{\"GDPR_AGREE\": {\"nested\": true}, \"POLICY_VER\": 2.5, \"CDN_CHKDAY\": 99999999999}",
    };
    for (const std::string& contents : damaged) {
        SCOPED_TRACE(testing::PrintToString(contents));
        // All rounds share one path, so this also overwrites the GDPR_AGREE flushed by the round
        // before; otherwise the check for false below would fail.
        ASSERT_TRUE(engine::write_file_atomically(path(), contents));

        engine::Settings store = restart();
        EXPECT_TRUE(store.get_bool("GDPR_CHECK_ON", true));
        EXPECT_FALSE(store.get_bool("GDPR_AGREE", false));
        // In the last case 2.5 must not be cut to 2, and 99999999999, too large for a 32-bit int,
        // must not wrap: both keys give their defaults.
        EXPECT_EQ(store.get_int("POLICY_VER", 0), 0);
        EXPECT_EQ(store.get_int("CDN_CHKDAY", 7), 7);

        store.set_bool("GDPR_AGREE", true);
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(restart().get_bool("GDPR_AGREE", false));
    }
}

TEST_F(SettingsFile, KeepsReadableValuesBesideDamagedOnes)
{
    // The file is valid JSON and only the list under POLICY_VER is unusable, so that key alone is
    // dropped.
    ASSERT_TRUE(engine::write_file_atomically(path(), "{\"GDPR_COUNTRY\": \"DE\", \"POLICY_VER\": [1]}"));
    const engine::Settings store = restart();
    EXPECT_EQ(store.get_string("GDPR_COUNTRY", ""), "DE");
    EXPECT_EQ(store.get_int("POLICY_VER", 0), 0);
}

TEST_F(SettingsFile, AFailedFlushLeavesTheStoredValues)
{
    engine::Settings store = restart();
    store.set_int("POLICY_VER", 20220101);
    ASSERT_TRUE(store.flush());

    // With 4096 digits in one value the new contents cannot fit in the 64 bytes allowed below, so
    // the write has to fail partway.
    store.set_string("AGREE_SAVETIME", std::string(4096, '9'));
    {
        // The limit applies to the whole process, so the inner block ends it before anything else
        // is done with files.
        const FileSizeLimit diskFull(64);
        EXPECT_FALSE(store.flush());
    }

    const engine::Settings again = restart();
    EXPECT_EQ(again.get_int("POLICY_VER", 0), 20220101);
    EXPECT_EQ(again.get_string("AGREE_SAVETIME", ""), "");
    // The settings file must be the only entry: a failed flush may not leave a partly written
    // temporary file behind.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"settings.json"});
}

TEST(Settings, AStoreWithoutAFileCannotFlush)
{
    engine::Settings store;
    store.set_bool("GDPR_AGREE", true);
    EXPECT_TRUE(store.get_bool("GDPR_AGREE", false));
    EXPECT_FALSE(store.flush());
}

TEST(Settings, ProcessWideStoreCanBeReplacedAndRestored)
{
    const ScratchDirectory scratch;
    auto installed = std::make_unique<engine::Settings>(scratch.file("settings.json"));
    // Taken before the move, which leaves installed null. It serves only to compare addresses.
    engine::Settings* expected = installed.get();

    std::unique_ptr<engine::Settings> previous = engine::set_settings(std::move(installed));
    EXPECT_EQ(&engine::settings(), expected);
    engine::settings().set_int("POLICY_VER", 3);
    EXPECT_TRUE(engine::settings().flush());

    // Putting the earlier store back keeps this change from reaching other tests in the same
    // process. The 3 read below comes from a new store on the same file, not from the replaced
    // one.
    engine::set_settings(std::move(previous));
    EXPECT_NE(&engine::settings(), expected);
    EXPECT_EQ(engine::Settings(scratch.file("settings.json")).get_int("POLICY_VER", 0), 3);
}

}  // namespace
